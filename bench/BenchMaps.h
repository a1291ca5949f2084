// Where the benchmarks find the stress maps, and the sizes they run at.
#pragma once

#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <string>

#include "records/Error.h"
#include "records/Records.h"

namespace vimblo::bench {

// The quad counts of the stress maps (make-assets --stress N).
constexpr int kStressSizes[] = {1000, 4000, 16000, 32000};

// The program folder: Data/ and the demo maps are beside the benchmarks.
inline std::filesystem::path ProgramFolder() {
    return std::filesystem::read_symlink("/proc/self/exe").parent_path();
}

// $VIMBLO_BENCH_DIR, else the folder make-assets writes them to by default
// (bench/ beside the program folder).
inline std::filesystem::path StressFolder() {
    if (const char* dir = std::getenv("VIMBLO_BENCH_DIR"))
        return dir;
    return ProgramFolder().parent_path() / "bench";
}

inline std::string StressMapPath(int quads) {
    std::filesystem::path p = StressFolder() / ("Stress-" + std::to_string(quads) + ".vcm");
    if (!std::filesystem::exists(p)) {
        throw VimbloError(p.string() + " is missing: make-assets --stress " +
                          std::to_string(quads) + " writes it");
    }
    return p.string();
}

// Buffer `i` of the editor benchmarks' full level: floor squares of 5 in a
// grid of 32 across, a wall on every fourth, textures in runs of 16. The
// caller rounds its centre.
inline void SetGridBuffer(BufferRecord& b, int i) {
    const float x = float((i % 32) * 5 - 80), y = float((i / 32) * 5 - 80);
    if (i % 4 == 0) {
        b.Vertex = {Vector3{x, y, 0}, Vector3{x, y, 5}, Vector3{x + 5, y, 5}, Vector3{x + 5, y, 0}};
    } else {
        b.Vertex = {Vector3{x, y, 0}, Vector3{x, y + 5, 0}, Vector3{x + 5, y + 5, 0},
                    Vector3{x + 5, y, 0}};
    }
    b.InUse = kTrue;
    b.TextureIndex = int16_t((i / 16) % 3);
}

}  // namespace vimblo::bench
