// Where the benchmarks find the stress maps, and the sizes they run at.
#pragma once

#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <string>

#include "records/Error.h"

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

}  // namespace vimblo::bench
