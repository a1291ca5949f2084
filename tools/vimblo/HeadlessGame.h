// The game as the vimblo tool runs it: the same start-up and passes, with
// scripted input (clock, keyboard, mouse, pump), a null device, no window,
// no textures and no mesh.
#pragma once

#include <string>

#include "engine/modVimblo3D.h"
#include "game/ReplayScript.h"
#include "game/modGame.h"
#include "platform/NullDevice.h"

namespace vimblo {

class HeadlessGame {
  public:
    HeadlessGame() {
        Engine.device = &Device;
        Engine.MouseDevice = &Input;
    }
    HeadlessGame(const HeadlessGame&) = delete;
    HeadlessGame& operator=(const HeadlessGame&) = delete;

    // Loads the map and runs the start-up; the passes follow with Pass.
    void Start(const std::string& mapPath) {
        Play.MapPath = mapPath;
        Play.StartUp(StartUpOptions{.LoadMesh = false, .LoadTextures = false});
    }
    // The same with the map already read from `mapPath`.
    void Start(const std::string& mapPath, const CompiledMap& map) {
        Play.MapPath = mapPath;
        Play.StartUp(StartUpOptions{.LoadMesh = false, .LoadTextures = false, .Map = &map});
    }
    // One pass with this line's tick, keys and mouse motion.
    PassResult Pass(const ReplayLine& line) {
        Input.Apply(line);
        return Play.GameFrame();
    }

    ReplayInput Input;
    NullDevice Device;
    GameWindow Window;
    Vimblo3D Engine;
    Game Play{Engine, Input, Input, Input, Window};
};

}  // namespace vimblo
