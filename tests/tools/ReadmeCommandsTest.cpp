// The README's command lines, run as written. In its indented blocks a line
// beginning "$ " is a command and the lines after it, up to a blank line or
// the next command, are what it prints (stdout and stderr as one). The lines
// run in order in one folder, as a reader would type them in build/bin with
// it on the PATH; the maps the examples name that a fresh build does not
// hold are made first, as the text around them describes them, and a file
// shown with `cat` holds what it shows. (The lines of
// make are the fresh_build test's; the windows of the programs are the e2e
// tests'.)
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <sstream>

#include "records/FileIO.h"
#include "tests/tools/ToolSupport.h"

namespace vimblo {
namespace {

using namespace tooltest;
namespace fs = std::filesystem;

struct ReadmeCommand {
    int line = 0;  // in README.md, from 1
    std::string command, output;
};

// Every command of the README's indented blocks, with what it prints; a line
// of a block that names the tool but is neither a command nor its output is
// reported, so that no example goes unrun by being written otherwise.
std::vector<ReadmeCommand> CommandsOf(const std::string& readme, std::vector<std::string>& loose) {
    std::vector<ReadmeCommand> commands;
    std::istringstream in(readme);
    bool inOutput = false, afterBlank = true, inBlock = false;
    int number = 0;
    for (std::string line; std::getline(in, line);) {
        ++number;
        const bool blank = line.find_first_not_of(' ') == std::string::npos;
        // An indented block starts after a blank line (not inside a list item).
        if (!blank && line.rfind("    ", 0) == 0 && (inBlock || afterBlank)) {
            inBlock = true;
        } else if (!blank) {
            inBlock = false;
        }
        afterBlank = blank;
        if (blank || !inBlock) {
            inOutput = false;
            continue;
        }
        const std::string text = line.substr(4);
        if (text.rfind("$ ", 0) == 0) {
            commands.push_back({number, text.substr(2), ""});
            inOutput = true;
        } else if (inOutput) {
            commands.back().output += text + "\n";
        } else if (text.rfind("vimblo ", 0) == 0) {
            loose.push_back(std::to_string(number) + ": " + text);
        }
    }
    return commands;
}

// An editor level of one buffer a slot, each a 40 x 40 floor.
EditorMap LevelOf(const std::vector<int16_t>& slots) {
    EditorMap level;
    level.Header.Ambient = 0x00FFFFFF;
    level.Header.BufferCount = int16_t(slots.size());
    for (size_t i = 0; i < slots.size(); ++i) {
        BufferRecord& b = level.Buffers[i];
        b.Vertex = {Vector3{-20, -20, 1.55f}, Vector3{-20, 20, 1.55f}, Vector3{20, 20, 1.55f},
                    Vector3{20, -20, 1.55f}};
        b.InUse = kTrue;
        b.TextureIndex = slots[i];
    }
    return level;
}

// The maps of the README's examples, as the README describes them.
const std::map<std::string, std::function<void(const std::string&)>> kExampleFiles = {
    // Its one floor is above the player's start.
    {"Floating.vcm",
     [](const std::string& path) { WriteCompiledMap(path, Map({Floor(-20, -20, 20, 20, -5)})); }},
    // A floor at the player's feet.
    {"Buried.vcm",
     [](const std::string& path) { WriteCompiledMap(path, Map({Floor(-20, -20, 20, 20, 0)})); }},
    // Three bytes after a playable map.
    {"Padded.vcm",
     [](const std::string& path) {
         std::vector<uint8_t> bytes = SerializeCompiledMap(Map({StartFloor()}));
         bytes.resize(bytes.size() + 3, 0x42);
         WriteFileAtomically(path, bytes);
     }},
    // Buffers 1 and 3 use slot 0, which Level.cfg leaves empty.
    {"Level.vem",
     [](const std::string& path) {
         WriteEditorMap(path, LevelOf({0, 1, 0}));
     }},
    {"Level.cfg",
     [](const std::string& path) {
         WriteTextureLibrary(path, TextureLibrary{{"", "stone.bmp"}});
     }},
    // No buffers at all.
    {"Empty.vem", [](const std::string& path) { WriteEditorMap(path, LevelOf({})); }},
};

TEST(Readme, EveryCommandLineRunsAsWrittenAndPrintsWhatItShows) {
    const std::string readme = ReadText(std::string(VIMBLO_SOURCE_DIR) + "/README.md");
    std::vector<std::string> loose;
    const std::vector<ReadmeCommand> commands = CommandsOf(readme, loose);
    EXPECT_TRUE(loose.empty()) << "lines that name the tool without \"$ \": " << loose.front();
    ASSERT_FALSE(commands.empty()) << "no command found in README.md";

    ASSERT_NE(std::getenv("VIMBLO_BIN"), nullptr);
    const std::string bin = fs::absolute(std::getenv("VIMBLO_BIN")).string();
    TempDir dir, capture;
    for (const char* name : {"Demo.vcm", "Demo.vem"})
        fs::copy_file(bin + "/" + name, dir / name);
    for (const auto& [name, make] : kExampleFiles)
        make(dir / name);
    // A file the README shows with `cat FILE` holds what it shows.
    for (const ReadmeCommand& c : commands) {
        if (c.command.rfind("cat ", 0) == 0 && !fs::exists(dir / c.command.substr(4)))
            WriteFileAtomically(dir / c.command.substr(4), {c.output.begin(), c.output.end()});
    }

    for (const ReadmeCommand& c : commands) {
        SCOPED_TRACE("README.md:" + std::to_string(c.line) + ": " + c.command);
        // Under the sanitizers, what the GL driver keeps until the end is no
        // leak of ours.
        const std::string driver =
            c.command.find("vimblo render") == std::string::npos
                ? ""
                : "export ASAN_OPTIONS=\"${ASAN_OPTIONS:+$ASAN_OPTIONS:}detect_leaks=0\" && ";
        const std::string line = "cd " + Sh(dir.Path()) + " && PATH=" + Sh(bin) + ":\"$PATH\" && " +
                                 driver + "( " + c.command + "\n) </dev/null >" +
                                 Sh(capture / "out") + " 2>&1";
        fs::remove(capture / "out");
        const int status = std::system(line.c_str());
        EXPECT_TRUE(WIFEXITED(status)) << status;
        EXPECT_EQ(ReadText(capture / "out"), c.output);
    }
}

// The README's export into out/ without its mkdir, and the other commands that
// write a file: the message names the missing folder and nothing is written.
TEST(Readme, AMissingOutputFolderIsNamed) {
    TempDir dir;
    const std::string bin = fs::absolute(std::getenv("VIMBLO_BIN")).string();
    fs::copy_file(bin + "/Demo.vcm", dir / "Demo.vcm");
    fs::copy_file(bin + "/Demo.vem", dir / "Demo.vem");
    struct Case {
        std::string args, written;
    } cases[] = {
        {"export Demo.vcm out/Demo.gltf", "out/Demo.gltf"},
        {"export Demo.vcm out/Demo.glb", "out/Demo.glb"},
        {"compile Demo.vem out/Demo.vcm", "out/Demo.vcm"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.args);
        Outcome o =
            Shell(dir, "cd " + Sh(dir.Path()) + " && " + Sh(bin + "/vimblo") + " " + c.args);
        EXPECT_EQ(o.exitCode, 1);
        EXPECT_EQ(o.err, "vimblo " + c.args.substr(0, c.args.find(' ')) + ": " + c.written +
                             ": cannot write it: the folder out does not exist\n");
        EXPECT_EQ(dir.Entries(),
                  (std::vector<std::string>{".err", ".out", "Demo.vcm", "Demo.vem"}));
    }
}

}  // namespace
}  // namespace vimblo
