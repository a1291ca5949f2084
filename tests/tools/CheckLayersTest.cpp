// scripts/check-layers on small trees: an include that crosses an arrow is
// reported with its file and line and fails the tree; quoted or in angle
// brackets, a foreign library's header is caught the same.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "tests/TestSupport.h"
#include "tests/tools/ToolSupport.h"

namespace vimblo {
namespace {

using tooltest::Outcome;
using tooltest::Sh;
using tooltest::Shell;

// Runs scripts/check-layers as a process on one small source tree per case and checks its exit
// code and stderr. A case names the file to write, the include to put in it and a part of the
// expected report; the loop builds the folders, writes the file and starts the script on that
// tree. A new TempDir for each case keeps the file of one case out of the report of another.
TEST(CheckLayers, ReportsEachIncludeThatCrossesAnArrow) {
    struct Case {
        const char* file;
        const char* include;
        const char* report;  // empty: the tree passes
    };
    // The path with .. begins with platform/api/, a folder engine/ may use, but leads on to
    // platform/GlDevice.h, so it has to be refused for the .. itself.
    const Case cases[] = {
        {"engine/A.cpp", "\"records/Records.h\"", ""},
        {"engine/A.cpp", "\"platform/api/Device.h\"", ""},
        {"engine/A.cpp", "\"Beside.h\"", ""},
        {"engine/A.cpp", "<vector>", ""},
        {"platform/A.cpp", "\"imgui.h\"", ""},
        {"game/app/A.cpp", "\"imgui.h\"", ""},
        {"engine/A.cpp", "\"game/modGame.h\"", "engine/A.cpp:2: includes game/modGame.h"},
        {"game/A.cpp", "\"platform/GlDevice.h\"", "game/A.cpp:2: includes platform/GlDevice.h"},
        {"engine/A.cpp", "<SDL.h>", "engine/A.cpp:2: includes <SDL.h>: only platform/"},
        {"engine/A.cpp", "\"imgui.h\"", "engine/A.cpp:2: includes \"imgui.h\": only platform/"},
        {"game/A.cpp", "\"SDL2/SDL.h\"", "game/A.cpp:2: includes \"SDL2/SDL.h\": only platform/"},
        {"editor/A.h", "\"stb_image.h\"", "editor/A.h:2: includes \"stb_image.h\": only platform/"},
        {"platform/api/A.h", "\"records/Records.h\"", ""},
        {"platform/api/A.h", "\"platform/GlDevice.h\"",
         "platform/api/A.h:2: includes platform/GlDevice.h"},
        {"platform/api/A.h", "<SDL.h>", "platform/api/A.h:2: includes <SDL.h>: only platform/"},
        {"engine/A.cpp", "\"platform/api/../GlDevice.h\"",
         "engine/A.cpp:2: includes platform/api/../GlDevice.h: a path with .."},
        {"records/A.cpp", "\"Device.h\"", "records/A.cpp:2: includes \"Device.h\": no such file"},
        {"tools/A.cpp", "\"tests/TestSupport.h\"", "only tests include tests/"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.file) + " " + c.include);
        TempDir tree;
        for (const char* folder : {"records", "engine", "platform/api", "game/app", "editor",
                                   "tools", "bench", "fuzz", "web"})
            std::filesystem::create_directories(tree / folder);
        // Lies beside engine/A.cpp, so the bare name "Beside.h" is found there; "Device.h" has no
        // such neighbour in records/ and is reported.
        tree.Write("engine/Beside.h", "#pragma once\n");
        tree.Write(c.file, std::string("#pragma once\n#include ") + c.include + "\n");
        const Outcome o = Shell(tree, Sh(std::string(VIMBLO_SOURCE_DIR) + "/scripts/check-layers") +
                                          " " + Sh(tree.Path()));
        if (!*c.report) {
            EXPECT_EQ(o.exitCode, 0) << o.err;
            continue;
        }
        EXPECT_EQ(o.exitCode, 1) << o.out;
        // Searches for a part, because some cases give only the end of the report.
        EXPECT_NE(o.err.find(c.report), std::string::npos) << o.err;
    }
}

}  // namespace
}  // namespace vimblo
