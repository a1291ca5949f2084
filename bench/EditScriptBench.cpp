// Events a second through `vimblo edit`, as a user's script drives it: the
// selection dragged back and forth, each move a full RedrawAll as in the
// window, on the demo level and on a level of every slot. The tool's start
// and load are taken out: a run of one move is timed beside the long run, and
// the difference is divided among the other moves.
#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>

#include "bench/BenchMaps.h"
#include "editor/modEditor.h"
#include "records/MapFiles.h"

namespace vimblo::bench {
namespace {

namespace fs = std::filesystem;

constexpr int kMoves = 400;

// Every slot in use: floor squares in a grid, a wall on every fourth.
std::string FullLevel(const fs::path& dir) {
    auto map = std::make_unique<EditorMap>();
    map->Header.Ambient = 0x00FFFFFF;
    map->Header.BufferCount = kEditorSlots;
    for (int i = 0; i < kEditorSlots; ++i) {
        BufferRecord& b = map->Buffers[size_t(i)];
        SetGridBuffer(b, i);
        RoundBufferCentre(b);
    }
    const std::string path = (dir / "Full.vem").string();
    WriteEditorMap(path, *map);
    return path;
}

// A right click picks the item nearest the view's middle; the left button
// then drags it between two cells, `moves` times.
std::string Script(const fs::path& dir, int moves) {
    const std::string path = (dir / ("drag-" + std::to_string(moves) + ".txt")).string();
    std::ofstream s(path);
    s << "move 0 0 88 96\ndown 0 2 88 96\nup 0 2 88 96\ndown 0 1 88 96\n";
    for (int i = 0; i < moves; ++i)
        s << "move 0 1 " << (i % 2 ? 88 : 120) << " 96\n";
    s << "up 0 1 88 96\n";
    return path;
}

double Seconds(const std::string& command) {
    const auto start = std::chrono::steady_clock::now();
    if (std::system(command.c_str()) != 0)
        throw VimbloError(command + " failed");
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

void BM_EditScriptMove(benchmark::State& state) {
    const fs::path dir =
        fs::temp_directory_path() / ("vimblo-bench-edit-" + std::to_string(getpid()));
    fs::create_directories(dir);
    const fs::path bin = ProgramFolder();
    const std::string level = state.range(0) ? FullLevel(dir) : (bin / "Demo.vem").string();
    auto run = [&](const std::string& script) {
        return "'" + (bin / "vimblo").string() + "' edit '" + level + "' '" + script +
               "' --library '" + (bin / "Editor.cfg").string() + "' >/dev/null";
    };
    const std::string longRun = run(Script(dir, kMoves)), shortRun = run(Script(dir, 1));
    for (auto _ : state) {
        const double moves = Seconds(longRun) - Seconds(shortRun);
        state.SetIterationTime(moves / (kMoves - 1));
    }
    state.SetItemsProcessed(state.iterations());
    fs::remove_all(dir);
}

BENCHMARK(BM_EditScriptMove)
    ->Arg(0)
    ->Arg(1)
    ->ArgName("full")
    ->UseManualTime()
    ->Iterations(3)
    ->Unit(benchmark::kMicrosecond);

}  // namespace
}  // namespace vimblo::bench
