// DrawFrame on the real GL device (llvmpipe on SDL's offscreen driver) at
// 800 x 600 on each stress map: batched against one draw call per quad.
#include <benchmark/benchmark.h>

#include <cstdlib>
#include <memory>

#include "bench/BenchMaps.h"
#include "engine/modVimblo.h"
#include "engine/modVimblo3D.h"
#include "platform/GlDevice.h"
#include "platform/GlWindow.h"
#include "records/MapFiles.h"

namespace vimblo::bench {
namespace {

void BM_DrawFrame(benchmark::State& state) {
    setenv("SDL_VIDEODRIVER", "offscreen", 0);
    GlWindow window("DrawFrame benchmark", 800, 600, true);
    GlDevice device;
    Vimblo3D engine;
    engine.device = &device;
    engine.ProgramFolder = ProgramFolder().string();
    engine.ScreenWidth = 800;
    engine.ScreenHeight = 600;
    engine.BatchQuads = state.range(1) != 0;
    engine.InitDevice(&window, 1);

    CompiledMap map = ReadCompiledMap(StressMapPath(int(state.range(0))));
    for (const std::string& name : map.TextureNames)
        engine.Textures.push_back(device.CreateTextureFromFile(engine.DataPath(name)));
    engine.Scene = map.Header;
    engine.CompiledBuffers = std::move(map.Buffers);
    device.SetRenderState(D3DRS_AMBIENT, engine.Scene.Ambient);
    engine.BuildVertexBuffers();

    // An eye near the middle of the field, 3.6 above the floor (0.6 above
    // the walls' tops, so that walls hide less than at a player's height),
    // looking along the field and a little up: most of the map lies in
    // front of it, and about 2 400 of 16 000 quads are in view.
    CameraRecord camera;
    camera.Z = -1.6f;
    camera.Yaw = 45;
    camera.Pitch = 10;

    DirectionFromAngles(camera);
    engine.DrawFrame(camera);
    // The game's loop: one DrawFrame a pass. Each presents the frame before
    // it, which waits for that frame's drawing to finish, so the rate of the
    // loop is the frame rate (reading the picture back is no part of it).
    for (auto _ : state)
        engine.DrawFrame(camera);
    benchmark::DoNotOptimize(device.ReadBackBuffer());
    engine.ReleaseDevice();
}

void DrawArgs(benchmark::internal::Benchmark* b) {
    for (int quads : kStressSizes)
        for (int batched : {1, 0})
            b->Args({quads, batched});
    b->ArgNames({"quads", "batched"});
}

BENCHMARK(BM_DrawFrame)->Apply(DrawArgs)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace
}  // namespace vimblo::bench
