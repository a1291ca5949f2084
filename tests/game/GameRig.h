// A headless game for tests: a NullDevice, scripted input and small maps
// written to temporary files.
#pragma once

#include <filesystem>
#include <string>
#include <vector>

#include "engine/modVimblo3D.h"
#include "game/ReplayScript.h"
#include "game/modGame.h"
#include "platform/NullDevice.h"
#include "records/Error.h"
#include "records/FileIO.h"
#include "records/MapFiles.h"
#include "tests/MapShapes.h"
#include "tests/TestSupport.h"

namespace vimblo::test {

inline EntityRecord Actor(float x, float y, float z, uint8_t kind = kKindActor) {
    return EntityAt(kind, x, y, z);
}

// A compiled map of these quads (1..) and stored entities (1..), one texture.
inline CompiledMap MakeMap(const std::vector<CompiledBuffer>& quads,
                           const std::vector<EntityRecord>& entities = {}) {
    return MapOf(quads, entities, "floor.bmp");
}

class CountingWindow : public GameWindow {
  public:
    int Minimised = 0;
    void Minimise() override { ++Minimised; }
};

// The game as the replay tool runs it: no textures, no mesh.
class GameRig {
  public:
    ReplayInput input;
    NullDevice device;
    CountingWindow window;
    Vimblo3D engine;
    Game game{engine, input, input, input, window};
    TempDir folder;
    std::string mapFile = folder / "map.vcm";

    GameRig() {
        engine.device = &device;
        engine.MouseDevice = &input;
    }

    void Start(const CompiledMap& map) {
        WriteCompiledMap(mapFile, map);
        game.MapPath = mapFile;
        game.StartUp(StartUpOptions{.LoadMesh = false, .LoadTextures = false});
    }

    // One pass at `tick` with `keys` ("-" or a comma list) down and this
    // mouse motion arriving before it.
    PassResult Pass(uint32_t tick, const std::string& keys = "-", int32_t dx = 0, int32_t dy = 0) {
        ReplayLine line = ParseReplayScript(std::to_string(tick) + " " + keys + " " +
                                                std::to_string(dx) + " " + std::to_string(dy),
                                            "pass")
                              .at(0);
        input.Apply(line);
        return game.GameFrame();
    }

    // Passes every `stepMs` from the current tick; the first call of a run
    // starts the clock (that first pass is skipped, as in the game).
    void Run(int passes, const std::string& keys = "-", uint32_t stepMs = 20) {
        for (int i = 0; i < passes; ++i) {
            tick_ += stepMs;
            Pass(tick_, keys);
        }
    }
    // The next tick Run would use.
    uint32_t NextTick(uint32_t stepMs = 20) { return tick_ += stepMs; }

    EntityRecord& Player() { return game.Entity.Entities.at(size_t(game.PlayerIndex)); }
    EntityRecord& Entry(int i) { return game.Entity.Entities.at(size_t(i)); }

  private:
    uint32_t tick_ = 100000;
};

}  // namespace vimblo::test
