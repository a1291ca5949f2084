// The vimblo tool's replay and validate commands, run as processes.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>

#include "platform/ImageFiles.h"
#include "records/Names.h"
#include "tests/game/GameRig.h"
#include "tests/tools/ToolRun.h"

namespace vimblo {
namespace {

using test::Actor;
using test::Floor;
using test::Lines;
using test::MakeMap;
using test::Quote;
using test::RunVimblo;
using Outcome = test::ToolOutcome;

// Writes the bytes as they are, zero bytes included. The unnamed stream is destroyed at the end of
// the statement, so the file is flushed and closed before a test starts the tool on it.
void WriteText(const std::string& path, const std::string& text) {
    std::ofstream(path, std::ios::binary) << text;
}

// The tail of an entity's JSON object, from the key after "kind" to its closing brace. An expected
// line is built by putting an index and a kind in front of it.
const char kZeroEntity[] =
    "\"x\":0,\"y\":0,\"z\":0,\"yaw\":0,\"pitch\":0,\"vx\":0,\"vy\":0,\"vz\":0,"
    "\"standing_on\":0,\"fire_delay\":0,\"hit\":0}";

// Gives each replay test a folder of its own with a compiled map in it. Replay writes the script
// beside the map and runs the tool on the pair, so a test needs to state just the script text.
class ReplayTool : public ::testing::Test {
  protected:
    TempDir dir;
    // Both paths are built from dir, and members are initialised in the order they are declared,
    // so dir has to stay above them.
    const std::string map = dir / "map.vcm", script = dir / "script.txt";
    // The default map has no quads. A test that needs another one writes it over the same path
    // before it calls Replay.
    void SetUp() override { WriteCompiledMap(map, MakeMap({})); }
    Outcome Replay(const std::string& text) {
        WriteText(script, text);
        return RunVimblo("replay " + Quote(map) + " " + Quote(script));
    }
};

TEST_F(ReplayTool, OneJsonLinePerPassInTheDocumentedForm) {
    // Four script lines give two passes, because the comment and the blank line count as none.
    Outcome o = Replay("# start\n1000 - 0 0\n\n1020 W 0 0\n");
    ASSERT_EQ(o.exitCode, 0) << o.err;
    std::vector<std::string> lines = Lines(o.out);
    ASSERT_EQ(lines.size(), 2u) << o.out;
    // The whole first line is compared, which fixes the order of the keys and the form of the
    // numbers. The first pass has no earlier tick to measure from, so ran is false and frame_time
    // is 0.
    EXPECT_EQ(lines[0], std::string("{\"pass\":1,\"tick\":1000,\"ran\":false,\"frame_time\":0,") +
                            "\"camera\":{\"x\":0,\"y\":0,\"z\":0},\"entities\":[" +
                            "{\"index\":1,\"kind\":5," + kZeroEntity + "," +
                            "{\"index\":2,\"kind\":5," + kZeroEntity + "]}");
    // The second pass runs: 20 ms, the camera 2 up from the player, gravity.
    EXPECT_EQ(lines[1].rfind("{\"pass\":2,\"tick\":1020,\"ran\":true,\"frame_time\":0.0199999996,"
                             "\"camera\":{\"x\":0,\"y\":0,\"z\":-2},",
                             0),
              0u)
        << lines[1];
    // One pass of 0.02 s adds about 0.2 to the downward speed, which is 10 a second each second.
    // Down is positive z here, as the camera's -2 for "2 up" shows. The digits are those of a
    // float close to 0.2.
    EXPECT_NE(lines[1].find("\"vz\":0.199999988"), std::string::npos) << lines[1];
}

TEST_F(ReplayTool, EscapeEndsTheReplayWithExitCodeZero) {
    Outcome o = Replay("1000 - 0 0\n1010 - 0 0\n1020 Escape 0 0\n1030 - 0 0\n");
    ASSERT_EQ(o.exitCode, 0) << o.err;
    std::vector<std::string> lines = Lines(o.out);
    // The Escape pass is still printed, and the fourth script line is not: three lines for four
    // passes.
    ASSERT_EQ(lines.size(), 3u) << o.out;
    EXPECT_EQ(
        lines[2].rfind("{\"pass\":3,\"tick\":1020,\"ran\":true,\"frame_time\":0.00999999978,", 0),
        0u)
        << lines[2];
    // The exit key comes last, after the entities array has closed. The lines before it do not
    // carry the key at all, not even as false.
    EXPECT_NE(lines[2].find("}],\"exit\":true}"), std::string::npos) << lines[2];
    EXPECT_EQ(lines[1].find("exit"), std::string::npos);
}

TEST_F(ReplayTool, UnreadableLineIsAnErrorNamingItsLineNumber) {
    Outcome o = Replay("1000 - 0 0\n# fine\n1020 Jump 0 0\n");
    EXPECT_EQ(o.exitCode, 1);
    // The first line is a good pass, yet nothing is printed for it: the script is read to its end
    // before the first pass runs. The number in the message counts comment lines too, hence 3.
    EXPECT_EQ(o.out, "") << "nothing runs";
    EXPECT_NE(o.err.find("line 3"), std::string::npos) << o.err;
    EXPECT_NE(o.err.find("Jump"), std::string::npos) << o.err;
}

TEST_F(ReplayTool, MissingFilesAndWrongArgumentsFail) {
    // The script has to exist, so that the first case can fail on nothing but its map.
    WriteText(script, "1000 - 0 0\n");
    struct Case {
        std::string args, mention;
    };
    const Case cases[] = {
        {"replay /nonexistent/m.vcm " + Quote(script), "/nonexistent/m.vcm"},
        {"replay " + Quote(map) + " /nonexistent/s.txt", "/nonexistent/s.txt"},
        {"replay " + Quote(map), "usage"},
    };
    for (const Case& c : cases) {
        Outcome o = RunVimblo(c.args);
        EXPECT_EQ(o.exitCode, 1) << c.args;
        EXPECT_NE(o.err.find(c.mention), std::string::npos) << o.err;
    }
}

TEST_F(ReplayTool, EnemyWalksTowardsThePlayer) {
    // Replaces the map from SetUp with a floor and two actors. Replay reads the file afresh, so
    // writing it before the call is enough.
    WriteCompiledMap(
        map, MakeMap({Floor(-50, -50, 50, 50, 1.55f)}, {Actor(40, 40, 0, 7), Actor(10, 0, 0)}));
    std::string text = "1000 - 0 0\n";
    // Ticks 1020 to 2000 in steps of 20 make 50 passes that run. With the pass at 1000 that sets
    // the clock, 51 lines come out.
    for (int t = 1020; t <= 2000; t += 20)
        text += std::to_string(t) + " - 0 0\n";
    Outcome o = Replay(text);
    ASSERT_EQ(o.exitCode, 0) << o.err;
    std::vector<std::string> lines = Lines(o.out);
    ASSERT_EQ(lines.size(), 51u);
    // Entry 2, after 50 passes of 0.04 towards -x.
    const std::string enemy = "{\"index\":2,\"kind\":5,\"x\":";
    size_t at = lines.back().find(enemy);
    ASSERT_NE(at, std::string::npos) << lines.back();
    // Reads the number that follows the matched text; strtod stops at the comma after it. The walk
    // is 50 * 0.04 = 2, so x goes from 10 to 8, and the tolerance takes up float rounding over the
    // passes.
    EXPECT_NEAR(std::strtod(lines.back().c_str() + at + enemy.size(), nullptr), 8, 1e-3);
    EXPECT_NE(lines.back().find("\"yaw\":-270"), std::string::npos);
}

// Gives validate a data folder built for the test, holding the actor's files, one good image and
// one that cannot be decoded. What a test expects then depends on the texture names it puts in the
// map.
class ValidateTool : public ::testing::Test {
  protected:
    TempDir dir;
    const std::string map = dir / "map.vcm", data = dir / "Data";
    void SetUp() override {
        std::filesystem::create_directories(data);
        // The game also loads the actor mesh and its bitmaps from Data/.
        for (const auto& f :
             std::filesystem::directory_iterator(std::string(getenv("VIMBLO_BIN")) + "/Data")) {
            // Copies just the files whose names begin with "tiger". The map textures in the
            // program's Data folder stay out, so a test names grass.png instead.
            if (f.path().filename().string().rfind("tiger", 0) == 0)
                std::filesystem::copy_file(f.path(), data + "/" + f.path().filename().string());
        }
        // 2 x 2 pixels of 4 bytes each make the 16 bytes.
        WritePng(data + "/grass.png", 2, 2, std::vector<uint8_t>(16, 90));
        // The file exists and starts with a bitmap's two signature letters, but no valid header
        // follows. It stands for a texture that is found and does not decode, apart from one that
        // is missing.
        WriteText(data + "/broken.bmp", "BM not really a bitmap");
    }
    Outcome Validate(const CompiledMap& m) {
        WriteCompiledMap(map, m);
        return RunVimblo("validate " + Quote(map) + " --data " + Quote(data));
    }
};

TEST_F(ValidateTool, AMapTheGameLoadsPasses) {
    // A floor under the player's start at the origin, a little below its feet.
    CompiledMap m = MakeMap({Floor(-1, -1, 1, 1, 1.55f)});
    m.TextureNames = {"grass.png"};
    Outcome o = Validate(m);
    EXPECT_EQ(o.exitCode, 0) << o.out << o.err;
    // The output is compared whole, so a warning printed before the verdict would fail the test as
    // well.
    EXPECT_EQ(o.out, map + ": ok\n");
}

TEST_F(ValidateTool, ListsEveryProblemOneALine) {
    CompiledMap m = MakeMap({Floor(0, 0, 1, 1, 0), Floor(0, 0, 1, 1, 0), Floor(0, 0, 1, 1, 0)});
    // The header holds the highest texture index, not the number of names: four names, so 3.
    m.Header.TextureCount = 3;
    m.TextureNames = {"grass.png", "missing.png", "", "broken.bmp"};
    // 4 is the first index past the table and -2 lies below it. Quad 2 keeps its valid index and
    // must not be listed.
    m.Buffers[1].TextureIndex = 4;
    m.Buffers[3].TextureIndex = -2;
    Outcome o = Validate(m);
    EXPECT_EQ(o.exitCode, 1);
    std::vector<std::string> lines = Lines(o.out);
    ASSERT_EQ(lines.size(), 5u) << o.out;
    // Quads come first and then textures, each in rising order. Texture 0, grass.png, loads and
    // gets no line.
    const char* expected[] = {"quad 1 has TextureIndex 4", "quad 3 has TextureIndex -2",
                              "texture 1 \"missing.png\"", "texture 2 has an empty name",
                              "texture 3 \"broken.bmp\""};
    for (size_t i = 0; i < lines.size(); ++i) {
        EXPECT_EQ(lines[i].rfind(map + ":", 0), 0u) << lines[i];
        EXPECT_NE(lines[i].find(expected[i]), std::string::npos) << lines[i];
    }
}

TEST_F(ValidateTool, AFileThatDoesNotReadIsOneProblem) {
    std::vector<uint8_t> bytes = SerializeCompiledMap(MakeMap({Floor(0, 0, 1, 1, 0)}));
    struct Case {
        const char* what;
        std::vector<uint8_t> bytes;
    };
    // The header takes 14 bytes and a quad record 146, so 100 bytes end inside the first record.
    std::vector<uint8_t> shortFile(bytes.begin(), bytes.begin() + 100);
    std::vector<uint8_t> negative = bytes;
    negative[4] = 0xFF;
    negative[5] = 0xFF;  // BufferCount -1
    std::vector<uint8_t> unsafe = bytes;
    // The name "floor.bmp" scrambled; make it "../or.bmp".
    size_t nameAt = bytes.size() - 9;
    // Names are stored with each byte XORed with the constant, so the new characters get the same
    // treatment. Three replace three, which leaves the stored length right and makes the path
    // itself the one thing wrong.
    for (int k = 0; k < 3; ++k)
        unsafe[nameAt + k] = uint8_t("../"[k] ^ kScrambleConstant);
    const Case cases[] = {{"short", shortFile}, {"negative count", negative}, {"unsafe", unsafe}};
    for (const Case& c : cases) {
        WriteFileAtomically(map, c.bytes);
        Outcome o = RunVimblo("validate " + Quote(map) + " --data " + Quote(data));
        EXPECT_EQ(o.exitCode, 1) << c.what;
        std::vector<std::string> lines = Lines(o.out);
        ASSERT_EQ(lines.size(), 1u) << c.what << ": " << o.out;
        EXPECT_EQ(lines[0].rfind(map + ": offset ", 0), 0u) << lines[0];
    }
    Outcome missing = RunVimblo("validate /nonexistent/x.vcm");
    EXPECT_EQ(missing.exitCode, 1);
    EXPECT_NE(missing.out.find("/nonexistent/x.vcm"), std::string::npos) << missing.out;
}

// vimblo info reads what the project's writers write and refuses the rest.
TEST(InfoTool, ReadsEachKindOfFileAndRefusesMalformedOnes) {
    TempDir dir;
    const std::string vcm = dir.Path() + "/m.vcm", vem = dir.Path() + "/m.vem",
                      cfg = dir.Path() + "/Editor.cfg", bad = dir.Path() + "/bad.vcm";
    CompiledMap map = MakeMap({Floor(-5, -5, 5, 5, 2)}, {Actor(1, 2, 0)});
    // Two names: the header stores the highest index, 1.
    map.TextureNames.push_back("wall.bmp");
    // The count in the file is 1 while info prints a texture_count of 2, so the tool has to add
    // one to the stored index.
    map.Header.TextureCount = 1;
    WriteCompiledMap(vcm, map);
    EditorMap level;
    level.Header.Ambient = 0x00FFFFFF;
    level.Header.BufferCount = 1;
    // An editor map's buffers start at entry 0, unlike a compiled map's quads, which the tests
    // address from 1.
    level.Buffers[0].InUse = kTrue;
    WriteEditorMap(vem, level);
    WriteTextureLibrary(cfg, TextureLibrary{{"stone.bmp", "", "w\xe9t.bmp"}});
    // The length is given because the text starts with zero bytes and would otherwise end at once.
    // The bytes ff 7f promise 32 767 buffers in a file of 8 bytes.
    WriteText(bad, std::string("\x00\x00\x00\x00\xff\x7f\x00\x00", 8));

    struct Case {
        std::string file;
        int exitCode;
        std::vector<std::string> inOutput;
    } cases[] = {
        {vcm,
         0,
         {"\"type\":\"compiled map\"", "\"buffer_count\":1", "\"actors\":1",
          "\"highest_texture_index\":1",
          "\"texture_count\":2,\"textures\":[\"floor.bmp\",\"wall.bmp\"]",
          "\"ambient\":\"0x00FFFFFF\""}},
        {vem, 0, {"\"type\":\"editor map\"", "\"buffers\":1", "\"buffers_in_use\":1"}},
        {cfg, 0, {"\"library_top\":2", "[\"stone.bmp\",\"\",\"w\\u00e9t.bmp\"]"}},
        {bad, 1, {bad, "offset"}},
        {dir.Path() + "/missing.vem", 1, {"missing.vem"}},
        {dir.Path() + "/notes.txt", 1, {"unknown kind of file"}},
    };
    // The last two files are never created. notes.txt is still refused as an unknown kind, not as
    // missing, so the name is judged before the file is opened.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.file);
        Outcome o = RunVimblo("info " + Quote(c.file));
        EXPECT_EQ(o.exitCode, c.exitCode);
        // A description goes to stdout and a refusal to stderr, and either one takes a single
        // line.
        const std::string& text = c.exitCode == 0 ? o.out : o.err;
        EXPECT_EQ(Lines(text).size(), 1u) << text;
        for (const std::string& s : c.inOutput)
            EXPECT_NE(text.find(s), std::string::npos) << text;
    }
}

}  // namespace
}  // namespace vimblo
