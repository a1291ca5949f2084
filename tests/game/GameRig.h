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
#include "tests/TestSupport.h"

namespace vimblo::test {

// A quad from four world-frame corners, in order around it.
inline CompiledBuffer Quad(Vector3 c0, Vector3 c1, Vector3 c2, Vector3 c3) {
    CompiledBuffer q;
    q.Corner = {c0, c1, c2, c3};
    for (int k = 0; k < 4; ++k)
        q.Vertex[k].Pos = Vector3{-q.Corner[k].X, -q.Corner[k].Z, -q.Corner[k].Y};
    return q;
}

// Horizontal rectangle x0..x1, y0..y1 at world height z (z grows downward).
inline CompiledBuffer Floor(float x0, float y0, float x1, float y1, float z) {
    return Quad({x0, y0, z}, {x1, y0, z}, {x1, y1, z}, {x0, y1, z});
}

// Vertical rectangle in the plane x = const, y0..y1, z0..z1.
inline CompiledBuffer WallX(float x, float y0, float y1, float z0, float z1) {
    return Quad({x, y0, z0}, {x, y1, z0}, {x, y1, z1}, {x, y0, z1});
}

// Vertical rectangle in the plane y = const.
inline CompiledBuffer WallY(float y, float x0, float x1, float z0, float z1) {
    return Quad({x0, y, z0}, {x1, y, z0}, {x1, y, z1}, {x0, y, z1});
}

inline EntityRecord Actor(float x, float y, float z, uint8_t kind = kKindActor) {
    EntityRecord e;
    e.Kind = kind;
    e.Placement.X = x;
    e.Placement.Y = y;
    e.Placement.Z = z;
    return e;
}

// A compiled map of these quads (1..) and stored entities (1..), one texture.
inline CompiledMap MakeMap(const std::vector<CompiledBuffer>& quads,
                           const std::vector<EntityRecord>& entities = {}) {
    CompiledMap m;
    m.Header.Ambient = 0x00FFFFFF;
    m.Header.BufferCount = int16_t(quads.size());
    m.Header.EntityCount = int16_t(entities.size());
    m.Header.TextureCount = 0;
    m.Buffers.push_back(CompiledBuffer{});
    m.Buffers.insert(m.Buffers.end(), quads.begin(), quads.end());
    m.Entities.push_back(EntityRecord{});
    m.Entities.insert(m.Entities.end(), entities.begin(), entities.end());
    m.TextureNames = {"floor.bmp"};
    return m;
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
