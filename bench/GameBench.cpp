// The game's side: one GameFrame pass on a NullDevice (the player walking,
// the two stored actors chasing it), one NearestBuffer query, and LoadMap,
// on each stress map; the collision index against the linear scan.
#include <benchmark/benchmark.h>

#include <cmath>
#include <vector>

#include "bench/BenchMaps.h"
#include "engine/modVimblo3D.h"
#include "game/ReplayScript.h"
#include "game/modGame.h"
#include "platform/NullDevice.h"
#include "tools/make-assets/Random.h"
#include "tools/vimblo/HeadlessGame.h"

namespace vimblo::bench {
namespace {

// The headless game of `vimblo replay` on a stress map, with the player
// walking to and fro.
struct StressGame {
    HeadlessGame headless;
    Game& game = headless.Play;
    uint32_t tick = 1000;
    int pass = 0;

    StressGame(int quads, bool indexed) {
        headless.Start(StressMapPath(quads));
        game.Collide.UseIndex = indexed;
        // Settle: the first pass only starts the clock, then everyone lands.
        for (int i = 0; i < 200; ++i)
            Pass();
    }

    // W for 120 passes, then S for 120 with the mouse turning a little: the
    // player walks to and fro about the middle of the field.
    void Pass() {
        ReplayLine line;
        tick += 16;
        line.Tick = tick;
        const bool forward = (pass / 120) % 2 == 0;
        line.Keys = uint8_t(1u << (forward ? 1 : 2));  // W or S
        line.DX = forward ? 2 : -2;
        ++pass;
        benchmark::DoNotOptimize(headless.Pass(line));
    }
};

void BM_GameFramePass(benchmark::State& state) {
    StressGame g(int(state.range(0)), state.range(1) != 0);
    for (auto _ : state)
        g.Pass();
}

void BM_NearestBuffer(benchmark::State& state) {
    StressGame g(int(state.range(0)), state.range(1) != 0);
    // Points over the whole field, from below the floor to well above it.
    // The field is about sqrt(quads / 1.4) tiles of 2 units across.
    const float half = std::sqrt(float(state.range(0)) / 1.4f);
    SeededRandom rng(7);
    std::vector<Vector3> points(4096);
    for (Vector3& p : points)
        p = Vector3{float(rng.Range(-half, half)), float(rng.Range(-half, half)),
                    float(rng.Range(-4, 3))};
    size_t i = 0;
    for (auto _ : state) {
        benchmark::DoNotOptimize(g.game.Collide.NearestBuffer(points[i]));
        i = (i + 1) & (points.size() - 1);
    }
}

void BM_LoadMap(benchmark::State& state) {
    StressGame g(int(state.range(0)), true);
    for (auto _ : state)
        g.game.LoadMap(g.game.MapPath);
}

void StressArgs(benchmark::internal::Benchmark* b) {
    for (int quads : kStressSizes)
        for (int indexed : {1, 0})
            b->Args({quads, indexed});
    b->ArgNames({"quads", "indexed"});
}

BENCHMARK(BM_GameFramePass)->Apply(StressArgs)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_NearestBuffer)->Apply(StressArgs)->Unit(benchmark::kNanosecond);
BENCHMARK(BM_LoadMap)->Arg(32000)->ArgName("quads")->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace vimblo::bench
