// The vimblo tool as a user meets it: help for every command, option values
// that say what they expect, validate's verdicts and warnings, replays from
// pipes with bounded lines, outside text kept to one short line, and the
// compile's warning for a map the game would refuse.
#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <limits>

#include "platform/GltfFile.h"
#include "platform/api/Image.h"
#include "records/FileIO.h"
#include "records/Names.h"
#include "tests/HostileBitmaps.h"
#include "tests/tools/ToolSupport.h"

namespace vimblo {
namespace {

using namespace tooltest;
namespace fs = std::filesystem;

// ---- Help and arguments ------------------------------------------------------

TEST(VimbloTool, HelpForEveryCommandIsOnStdoutWithExitCodeZero) {
    TempDir dir;
    const char* commands[] = {"info", "validate", "replay", "compile", "render", "export"};
    std::vector<std::pair<std::string, std::string>> calls = {{"help", "usage: vimblo COMMAND"},
                                                              {"--help", "usage: vimblo COMMAND"},
                                                              {"-h", "usage: vimblo COMMAND"}};
    // Six commands in three forms, with the three general calls above and the one below, make 22
    // runs.
    for (const char* c : commands) {
        for (const char* form : {"help %s", "%s --help", "%s -h"}) {
            char buf[64];
            // The longest result, "validate --help", is 15 characters, well inside the buffer. The
            // usage text expected for a form names the command it was asked about, not the general
            // usage.
            std::snprintf(buf, sizeof buf, form, c);
            calls.push_back({buf, std::string("usage: vimblo ") + c});
        }
    }
    // Help wherever it stands among the command's arguments.
    calls.push_back({"render m.vcm --help", "usage: vimblo render"});
    for (const auto& [args, expect] : calls) {
        SCOPED_TRACE(args);
        Outcome o = Shell(dir, Vimblo() + " " + args);
        EXPECT_EQ(o.exitCode, 0);
        // The usage line has to open the output, and stderr has to stay empty, so that help can be
        // piped to a pager or a search.
        EXPECT_EQ(o.out.rfind(expect, 0), 0u) << o.out;
        EXPECT_EQ(o.err, "");
    }
    // A file really named --help is still reachable by its path.
    EXPECT_NE(Shell(dir, Vimblo() + " info ./--help").err.find("./--help"), std::string::npos);
}

TEST(VimbloTool, BadArgumentsSayWhatIsExpected) {
    TempDir dir;
    const std::string map = dir / "m.vcm";
    // The map is a good one, so the render and validate cases can fail on nothing but their
    // options.
    WriteCompiledMap(map, Map({StartFloor()}));
    struct Case {
        std::string args, expect;
    } cases[] = {
        {"render " + Sh(map) + " --camera 1,2 --out o.png",
         "--camera X,Y,Z,YAW,PITCH: got \"1,2\""},
        {"render " + Sh(map) + " --camera 0,0,0,0,nan --out o.png",
         "--camera X,Y,Z,YAW,PITCH: got \"0,0,0,0,nan\""},
        {"render " + Sh(map) + " --camera 0,0,0,0,1e39 --out o.png",
         "--camera X,Y,Z,YAW,PITCH: got \"0,0,0,0,1e39\""},
        {"render " + Sh(map) + " --camera 0,0,0,0,0 --out o.png --size 10",
         "--size WxH (whole pixels 1..16384): got \"10\""},
        {"render " + Sh(map) + " --camera 0,0,0,0,0 --out o.bmp",
         "--out FILE.png: got \"o.bmp\" (render writes PNG files only)"},
        {"render " + Sh(map) + " --camera", "--camera needs a value: --camera X,Y,Z,YAW,PITCH"},
        {"validate " + Sh(map) + " --data", "--data needs a value: --data DIR"},
        {"validate " + Sh(map) + " --frob", "unknown option \"--frob\""},
        {"compile a.vem b.vcm --library", "--library needs a value: --library Editor.cfg"},
        {"compile a.vem b.vcm c.vcm", "unexpected argument \"c.vcm\""},
        {"info a b", "unexpected argument \"b\"; usage: vimblo info FILE"},
        {"replay " + Sh(map), "usage: vimblo replay MAP.vcm SCRIPT"},
    };
    // The files a.vem, a and b are not created here, and the expected messages still speak of the
    // arguments: these are checked before a file is opened. 1e39 is a valid number but exceeds the
    // largest float, about 3.4e38, and is refused just as nan is.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.args);
        Outcome o = Shell(dir, Vimblo() + " " + c.args);
        EXPECT_EQ(o.exitCode, 1);
        EXPECT_NE(o.err.find(c.expect), std::string::npos) << o.err;
        EXPECT_EQ(Lines(o.err).size(), 1u) << o.err;
        EXPECT_FALSE(fs::exists(dir / "o.bmp"));
    }
}

// ---- validate ----------------------------------------------------------------

TEST(VimbloTool, AnEditorMapWhereACompiledMapBelongsIsNamedAsOneAndHowToCompileIt) {
    TempDir dir;
    EditorMap level;
    level.Header.BufferCount = 1;
    level.Buffers[0].InUse = kTrue;
    WriteEditorMap(dir / "level.vem", level);
    // The same bytes under a compiled map's extension. The answer has to be the same for both
    // names, so it must come from the contents and not from the file name.
    fs::copy_file(dir / "level.vem", dir / "renamed.vcm");
    dir.Write("script.txt", "0 - 0 0\n");
    // validate reports it as its one problem on stdout; the others fail with it.
    const struct {
        // The command's name goes before the map's path and `after` behind it; onStdout tells
        // which stream carries the message.
        const char* command;
        std::string after;
        bool onStdout;
    } commands[] = {
        {"validate", "", true},
        {"replay", " " + Sh(dir / "script.txt"), false},
        {"render", " --camera 0,0,0,0,0 --out " + Sh(dir / "o.png"), false},
        {"export", " " + Sh(dir / "o.glb"), false},
    };
    for (const auto& c : commands) {
        for (const char* name : {"level.vem", "renamed.vcm"}) {
            SCOPED_TRACE(std::string(c.command) + " " + name);
            Outcome o = Shell(dir, Vimblo() + " " + c.command + " " + Sh(dir / name) + c.after);
            EXPECT_EQ(o.exitCode, 1);
            const std::string& said = c.onStdout ? o.out : o.err;
            ASSERT_EQ(Lines(said).size(), 1u) << said;
            EXPECT_NE(said.find("is an editor map"), std::string::npos) << said;
            // The advice repeats the path the user gave, so the command in the message can be
            // copied. OUT.vcm is left for the user to fill in.
            EXPECT_NE(said.find("vimblo compile " + (dir / name) + " OUT.vcm"), std::string::npos)
                << said;
            // The refusal has to come before render or export creates its file.
            EXPECT_FALSE(fs::exists(dir / "o.png") || fs::exists(dir / "o.glb"));
        }
    }
}

TEST(VimbloValidate, ATextureLibraryIsNamedAsOne) {
    TempDir dir;
    TextureLibrary lib;
    // The empty name in the middle is a free slot. A library with a gap in it must still be
    // recognised as one.
    lib.Names = {"wall.bmp", "", "floor.bmp"};
    WriteTextureLibrary(dir / "Editor.cfg", lib);
    Outcome o = Shell(dir, Vimblo() + " validate " + Sh(dir / "Editor.cfg"));
    EXPECT_EQ(o.exitCode, 1);
    EXPECT_EQ(o.out, (dir / "Editor.cfg") +
                         ": this is a texture library (Editor.cfg), not a "
                         "compiled map\n");
    // With a byte more it is no library, and is not reported as one.
    const std::vector<uint8_t> bytes = ReadWholeFile(dir / "Editor.cfg");
    // One zero byte at the end is enough to break the match. The file is still refused, but with
    // some other reason, because the library's layout has to account for the whole file.
    dir.Write("odd.vcm", std::string(bytes.begin(), bytes.end()) + '\0');
    o = Shell(dir, Vimblo() + " validate " + Sh(dir / "odd.vcm"));
    EXPECT_EQ(o.exitCode, 1);
    EXPECT_EQ(o.out.find("texture library"), std::string::npos) << o.out;
}

TEST(VimbloValidate, WarnsAboutUnplayableStartsAndIgnoredBytesWithoutRefusing) {
    TempDir dir;
    EntityRecord away = Entity(kKindFree, 100, 100, 0);  // the player starts in this entry
    // Each row is a map that loads, together with the one warning it should cause. Positive z is
    // down: the floor at -5 hangs over the player, who falls just as with no floor. Quads count
    // from 1, so the low ceiling added after StartFloor is quad 2.
    struct Case {
        const char* what;
        CompiledMap map;
        size_t extraBytes;
        std::string warning;  // empty: none
    } cases[] = {
        {"standing on a floor", Map({StartFloor()}), 0, ""},
        {"no quad at all", Map({}), 0, "starts at (0, 0, 0) with no quad below it"},
        {"a floor only above", Map({Floor(-20, -20, 20, 20, -5)}), 0, "falls for ever"},
        {"a stored start beside the floor", Map({StartFloor()}, {away}), 0,
         "starts at (100, 100, 0) with no quad below it"},
        {"a floor at the feet", Map({Floor(-20, -20, 20, 20, 0)}), 0,
         "starts at (0, 0, 0) inside quad 1"},
        {"a floor at head height", Map({StartFloor(), Floor(-2, -2, 2, 2, -2.5f)}), 0,
         "inside quad 2 (it lies within 1.5 of the first probe point): it cannot move"},
        {"bytes after the last name", Map({StartFloor()}), 3,
         "offset 396: 3 bytes after the last texture name are not part of the map"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        std::vector<uint8_t> bytes = SerializeCompiledMap(c.map);
        // With extraBytes 0 this changes nothing. The map of one floor ends at 14 + 2 * 146 + 79 +
        // 2 + 9 = 396: header, two quad records, one entity record, name length and "stone.bmp".
        // The first added byte therefore sits at offset 396.
        bytes.resize(bytes.size() + c.extraBytes, 0x42);
        WriteFileAtomically(dir / "m.vcm", bytes);
        Outcome o = Shell(dir, Vimblo() + " validate " + Sh(dir / "m.vcm"));
        EXPECT_EQ(o.exitCode, 0) << o.out;
        std::vector<std::string> lines = Lines(o.out);
        // A warning adds a line in front of the verdict but changes neither the "ok" nor the exit
        // code. Scripts that look at the code alone keep accepting such a map.
        ASSERT_EQ(lines.size(), c.warning.empty() ? 1u : 2u) << o.out;
        EXPECT_EQ(lines.back(), (dir / "m.vcm") + ": ok");
        if (!c.warning.empty()) {
            EXPECT_EQ(lines[0].rfind("warning: " + (dir / "m.vcm") + ": ", 0), 0u) << lines[0];
            EXPECT_NE(lines[0].find(c.warning), std::string::npos) << lines[0];
        }
    }
}

// Fast stored projectiles over many quads: validate warns that a pass may
// stop them at its budget, in the words the game's loader writes on stderr;
// a map whose passes cannot reach it gets no such line.
TEST(VimbloValidate, TellsAMapWhoseProjectilesMayReachThePassBudgetAsTheGameDoes) {
    TempDir dir;
    // One floor to stand on and 300 more below it, from z 3 down to 32.9 in steps of 0.1. They
    // give a fast projectile many quads to be tested against.
    std::vector<CompiledBuffer> floors = {StartFloor()};
    for (int k = 0; k < 300; ++k)
        floors.push_back(Floor(-20, -20, 20, 20, 3 + 0.1f * float(k)));
    // Builds the same map for a given speed, so the two runs below differ in nothing else. The
    // first stored entry is the one the player starts in, which is why a free entry goes ahead of
    // the actor and the two projectiles.
    auto withShots = [&](float speed) {
        std::vector<EntityRecord> entities = {Entity(kKindFree, 0, 0, 0),
                                              Entity(kKindActor, 5, 0, 0)};
        for (int k = 0; k < 2; ++k) {
            entities.push_back(Entity(kKindProjectile, 0, 0, 0));
            // Sets the speed on the entry just added, so it must follow the push_back.
            entities.back().Shot.Speed = speed;
        }
        return Map(floors, entities);
    };
    const std::string script = "1000 - 0 0\n1100 - 0 0\n";
    WriteFileAtomically(dir / "script.txt", std::vector<uint8_t>(script.begin(), script.end()));
    for (float speed : {1e9f, 10.0f}) {
        SCOPED_TRACE(speed);
        WriteCompiledMap(dir / "m.vcm", withShots(speed));
        Outcome v = Shell(dir, Vimblo() + " validate " + Sh(dir / "m.vcm"));
        Outcome r =
            Shell(dir, Vimblo() + " replay " + Sh(dir / "m.vcm") + " " + Sh(dir / "script.txt"));
        EXPECT_EQ(v.exitCode, 0) << v.out;
        EXPECT_EQ(r.exitCode, 0) << r.err;
        std::vector<std::string> lines = Lines(v.out);
        // The slow map is the control: just the verdict from validate, and nothing on stderr from
        // replay. 10 is exact as a float, so comparing with == is sound.
        if (speed == 10.0f) {
            EXPECT_EQ(lines.size(), 1u) << v.out;
            EXPECT_EQ(r.err, "");
            continue;
        }
        ASSERT_EQ(lines.size(), 2u) << v.out;
        EXPECT_NE(lines[0].find("a pass stops its projectiles there"), std::string::npos)
            << lines[0];
        // validate puts the warning on stdout ahead of its verdict, while replay puts it on
        // stderr, where it cannot mix with the JSON lines. The text has to match to the letter, so
        // a change of wording must reach both.
        EXPECT_EQ(r.err, lines[0] + "\n");
    }
}

// A path that is not plain text (a newline, a quote) is printed quoted, so
// that every line of validate's output is one problem or verdict and begins
// with the map it is about; a plain path is printed as it is.
TEST(VimbloValidate, PathsThatAreNotPlainArePrintedQuoted) {
    TempDir dir;
    // A newline and double quotes are legal in a Linux file name. Sh passes them to the tool
    // unchanged inside single quotes.
    const std::string folder = "odd\nfolder \"x\"";
    fs::create_directories(dir / folder);
    const std::string map = dir / (folder + "/m.vcm");
    // The printed form wraps the whole path in double quotes, turns the newline into a backslash
    // and an n, and puts a backslash before each inner quote.
    const std::string shown = "\"" + dir.Path() + "/odd\\nfolder \\\"x\\\"/m.vcm\"";
    struct Case {
        const char* what;
        CompiledMap map;
        std::string line;  // the last line, after the quoted path
    } cases[] = {
        {"a map that loads", Map({StartFloor()}), ": ok"},
        {"a quad with a texture outside the table",
         [] {
             CompiledMap m = Map({StartFloor()});
             // The map has one texture name, so index 5 lies outside its table.
             m.Buffers[1].TextureIndex = 5;
             return m;
         }(),
         ": offset "},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        WriteCompiledMap(map, c.map);
        Outcome o = Shell(dir, Vimblo() + " validate " + Sh(map));
        std::vector<std::string> lines = Lines(o.out);
        // A newline printed raw would split the message in two, so the count of one line already
        // proves the escaping.
        ASSERT_EQ(lines.size(), 1u) << o.out;
        EXPECT_EQ(lines[0].rfind(shown + c.line, 0), 0u) << lines[0];
    }
    // With the map gone, the same odd path leads to an open error, whose message has to quote it
    // in the same way. The ending is the system's own text for a missing file.
    fs::remove(map);
    Outcome missing = Shell(dir, Vimblo() + " validate " + Sh(map));
    EXPECT_EQ(missing.out, shown + ": cannot open: No such file or directory\n");
}

// validate loads the actor mesh and decodes every bitmap, as the game does.
TEST(VimbloValidate, RefusesWhatTheGameCannotLoadBesideTheMap) {
    TempDir dir;
    WriteCompiledMap(dir / "m.vcm", Map({StartFloor()}));
    // A header of another format and a few bytes, under the map's texture name.
    const std::string cutShort("\0\0\2\0\0\0\0\0\0\0\0\0\4\0\4\0\30\0\1\2", 20);
    // Each row makes at most one change to a copy of the program's data: `remove` deletes a file
    // and `replaceStone` overwrites stone.bmp. An empty string means no such change, and an empty
    // `expect` means the map must pass.
    struct Case {
        const char* what;
        std::string remove, replaceStone, expect;
    } cases[] = {
        {"everything there", "", "", ""},
        {"no actor mesh", "tiger.x", "", "actor mesh: "},
        {"a bitmap of the mesh missing", "tigerfur.bmp", "", "tiger.x: material "},
        {"a texture cut short", "", cutShort, "texture 0 \"stone.bmp\": "},
        // The probe's files: a decoder that read past its buffer on the first
        // and never ended on the second.
        {"a 16-bit PPM named stone.bmp", "", test::Ppm16(),
         "stone.bmp: a PNM (PBM, PGM or PPM) image, which the kit does not read"},
        {"a Radiance image cut short", "", test::CutShortHdr(),
         "stone.bmp: a Radiance HDR image, which the kit does not read"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // A new folder for each row, so the damage done by one row does not reach the next and the
        // program's own Data folder stays whole.
        TempDir data;
        for (const auto& f : fs::directory_iterator(ProgramData()))
            fs::copy_file(f.path(), data / f.path().filename().string());
        if (!c.remove.empty())
            fs::remove(data / c.remove);
        if (!c.replaceStone.empty())
            data.Write("stone.bmp", c.replaceStone);
        Outcome o =
            Shell(dir, Vimblo() + " validate " + Sh(dir / "m.vcm") + " --data " + Sh(data.Path()));
        // The untouched copy has to pass. Without this row, the refusals below could come from a
        // bad copy and not from the change made to it.
        if (c.expect.empty()) {
            EXPECT_EQ(o.exitCode, 0) << o.out;
            continue;
        }
        EXPECT_EQ(o.exitCode, 1);
        // One missing or broken file gives one line, even where it keeps other things from
        // loading.
        ASSERT_EQ(Lines(o.out).size(), 1u) << o.out;
        EXPECT_NE(o.out.find(c.expect), std::string::npos) << o.out;
    }
}

// Bitmaps are decoded in the reader process: a reader that crashes on a
// bitmap is a refusal of validate and of export naming the file, and export
// writes nothing.
TEST(VimbloValidate, ABitmapReaderThatCrashesIsARefusalNamingTheFile) {
    TempDir dir;
    const char* bin = std::getenv("VIMBLO_BIN");
    ASSERT_NE(bin, nullptr);
    // A program folder put together for the test: the real tool and mesh reader, with the faulty
    // reader taking the bitmap reader's name. The tool picks up its helpers from the folder it
    // runs in, so the copies must stand side by side.
    const std::pair<std::string, std::string> programs[] = {
        {std::string(bin) + "/vimblo", "vimblo"},
        {std::string(bin) + "/vimblo-mesh-reader", "vimblo-mesh-reader"},
        {ProgramFolder() + "/faulty-bitmap-reader", "vimblo-bitmap-reader"},
    };
    for (const auto& [from, to] : programs) {
        fs::copy_file(from, dir / to);
        // Gives the owner read, write and execute rights, whatever mode the copies came with,
        // since the tool has to be able to start them.
        fs::permissions(dir / to, fs::perms::owner_all);
    }
    // The commands below pass no --data, so the tool falls back on the Data folder beside its own
    // program. That is why the files are copied here.
    fs::create_directories(dir / "Data");
    for (const auto& f : fs::directory_iterator(ProgramData()))
        fs::copy_file(f.path(), dir / ("Data/" + f.path().filename().string()));
    // The bytes are those of stone.bmp, a bitmap that other tests load without trouble. The
    // refusal can then be put down to the reader and not to the image.
    fs::copy_file(dir / "Data/stone.bmp", dir / "Data/crash.bmp");
    CompiledMap m = Map({StartFloor()});
    m.TextureNames = {"crash.bmp"};
    WriteCompiledMap(dir / "m.vcm", m);
    // Signal 11 is a segmentation fault on Linux. The tool has to survive the death of its reader
    // and turn it into an ordinary message with the file's path and exit code 1.
    const std::string refusal = dir / "Data/crash.bmp" +
                                ": cannot decode bitmap (malformed file?): the reader stopped on "
                                "signal 11";
    // The copy in the test's folder, not Vimblo(), which would run the built tool with its own
    // reader.
    const std::string tool = Sh(dir / "vimblo");
    Outcome v = Shell(dir, tool + " validate " + Sh(dir / "m.vcm"));
    EXPECT_EQ(v.exitCode, 1);
    EXPECT_NE(v.out.find(refusal), std::string::npos) << v.out;
    Outcome e = Shell(dir, tool + " export " + Sh(dir / "m.vcm") + " " + Sh(dir / "m.glb"));
    EXPECT_EQ(e.exitCode, 1);
    EXPECT_NE(e.err.find(refusal), std::string::npos) << e.err;
    EXPECT_FALSE(fs::exists(dir / "m.glb"));
}

// The smallest maps of the full-table fault: the game's entity table holds
// 32 767 entries and its pass must end; one entity more has no room.
TEST(VimbloValidate, AgreesWithReplayOnMapsAtTheEntityTableLimit) {
    TempDir dir;
    dir.Write("s.txt", "1000 - 0 0\n1020 W,Shift 0 0\n1040 Shift 0 0\n");
    // The largest number of stored entities that still loads, and one more. Both commands have to
    // change their answer at the same number.
    for (int stored : {32765, 32766}) {
        SCOPED_TRACE(stored);
        EntityRecord inert = Entity(7, 0, 0, 0);
        WriteCompiledMap(dir / "m.vcm",
                         Map({StartFloor()}, std::vector<EntityRecord>(size_t(stored), inert)));
        Outcome v = Shell(dir, Vimblo() + " validate " + Sh(dir / "m.vcm"));
        Outcome r = Shell(dir, Vimblo() + " replay " + Sh(dir / "m.vcm") + " " + Sh(dir / "s.txt"));
        if (stored == 32765) {
            EXPECT_EQ(v.exitCode, 0) << v.out;
            ASSERT_EQ(r.exitCode, 0) << r.err;
            std::vector<std::string> lines = Lines(r.out);
            ASSERT_EQ(lines.size(), 3u);
            // The third pass has filled the table: index 32 767 is in use, the largest value a
            // signed 16-bit number holds. Reaching this line also shows that the pass came to its
            // end with no entry left over.
            EXPECT_NE(lines[2].find("{\"index\":32767,"), std::string::npos);
        } else {
            EXPECT_EQ(v.exitCode, 1);
            EXPECT_NE(v.out.find("no room in the entity table"), std::string::npos) << v.out;
            EXPECT_EQ(r.exitCode, 1);
            EXPECT_NE(r.err.find("no room in the entity table"), std::string::npos) << r.err;
        }
    }
}

// A name with dots inside is an ordinary bare name all the way: validate
// takes it, and the export's glTF names its image beside it and reads back.
TEST(VimbloValidate, ANameWithTwoDotsInsideIsOrdinary) {
    TempDir dir;
    fs::create_directories(dir / "Data");
    for (const auto& f : fs::directory_iterator(ProgramData()))
        fs::copy_file(f.path(), dir / ("Data/" + f.path().filename().string()));
    // The data folder is copied first so that the oddly named bitmap can be added without touching
    // the program's own. Two dots matter here because a name is refused when they form a path
    // step, as in "../".
    fs::copy_file(dir / "Data/stone.bmp", dir / "Data/a..b.bmp");
    CompiledMap m = Map({StartFloor()});
    m.TextureNames = {"a..b.bmp"};
    WriteCompiledMap(dir / "m.vcm", m);
    const std::string data = " --data " + Sh(dir / "Data");
    Outcome v = Shell(dir, Vimblo() + " validate " + Sh(dir / "m.vcm") + data);
    EXPECT_EQ(v.exitCode, 0) << v.out;
    Outcome e =
        Shell(dir, Vimblo() + " export " + Sh(dir / "m.vcm") + " " + Sh(dir / "m.gltf") + data);
    ASSERT_EQ(e.exitCode, 0) << e.err;
    // The part of the image's name between "m." and ".a..b.png" is a hash the test does not know,
    // so it looks for a file with that beginning and ending. The export turns the .bmp into a .png
    // and keeps the inner dots.
    bool beside = false;
    for (const auto& f : fs::directory_iterator(dir.Path())) {
        const std::string name = f.path().filename().string();
        beside = beside || (name.rfind("m.", 0) == 0 && name.ends_with(".a..b.png"));
    }
    EXPECT_TRUE(beside) << "no m.HASH.a..b.png beside m.gltf";
    // Reading the glTF back has to follow the image's name to the file beside it, so the reader
    // must accept the two dots too.
    EXPECT_EQ(ErrorOf([&] { ReadGltf(dir / "m.gltf"); }), "");
}

// ---- replay --------------------------------------------------------------------

TEST(VimbloReplay, AScriptFromAPipeRunsAsTheSameScriptFromAFile) {
    TempDir dir;
    WriteCompiledMap(dir / "m.vcm", Map({StartFloor()}));
    // Six lines hold three passes; the comment and the blank line are there so that skipping them
    // is tested on a pipe as well.
    const std::string script = "# walk\n1000 - 0 0\n1020 W 5 0\n\n1040 W,Shift 0 -3\n";
    dir.Write("s.txt", script);
    const std::string replay = Vimblo() + " replay " + Sh(dir / "m.vcm") + " ";
    Outcome file = Shell(dir, replay + Sh(dir / "s.txt"));
    ASSERT_EQ(file.exitCode, 0) << file.err;
    ASSERT_EQ(Lines(file.out).size(), 3u);
    // Five ways to hand over the same bytes: a pipe and a redirected file, each as /dev/stdin and
    // as "-", and a process substitution. A pipe cannot be rewound, so the tool has to manage with
    // a single read from start to end.
    for (const std::string& line :
         {"cat " + Sh(dir / "s.txt") + " | " + replay + "/dev/stdin",
          replay + "/dev/stdin < " + Sh(dir / "s.txt"), replay + "<(cat " + Sh(dir / "s.txt") + ")",
          "cat " + Sh(dir / "s.txt") + " | " + replay + "-", replay + "- < " + Sh(dir / "s.txt")}) {
        SCOPED_TRACE(line);
        // <( ) is a bash feature, and std::system runs sh, so the line is handed to bash. It
        // already contains quoted paths; Sh escapes those quotes, so bash sees the line as written
        // above.
        Outcome o = Shell(dir, "bash -c " + Sh(line));
        EXPECT_EQ(o.exitCode, 0) << o.err;
        EXPECT_EQ(o.out, file.out);
    }
    // A bad line in a pipe still stops the replay before anything runs; standard
    // input is named so.
    for (const auto& [source, name] :
         {std::pair<std::string, std::string>{"/dev/stdin", "/dev/stdin"},
          {"-", "standard input"}}) {
        // The doubled backslashes leave \n for printf, which makes the line ends. The first line
        // is a good pass, and the empty output shows that it was not run before the second was
        // read.
        Outcome bad = Shell(dir, "printf '1000 - 0 0\\n1020 Jump 0 0\\n' | " + replay + source);
        EXPECT_EQ(bad.exitCode, 1);
        EXPECT_EQ(bad.out, "");
        EXPECT_EQ(bad.err.find("vimblo replay: " + name + ": line 2"), 0u) << bad.err;
    }
    // Nothing to run is an error, never a silent success.
    for (const std::string& empty : {std::string("true | ") + replay + "/dev/stdin",
                                     replay + "/dev/null", replay + "- </dev/null"}) {
        // The exit code of a pipeline is that of its last command, here the tool, so the code of
        // `true` cannot hide the failure.
        Outcome o = Shell(dir, empty);
        EXPECT_EQ(o.exitCode, 1) << empty;
        EXPECT_NE(o.err.find("no pass lines"), std::string::npos) << o.err;
    }
}

TEST(VimbloReplay, ALineIsBoundedAndALongerOneIsAnErrorNamingIt) {
    TempDir dir;
    WriteCompiledMap(dir / "m.vcm", Map({StartFloor()}));
    const std::string replay = Vimblo() + " replay " + Sh(dir / "m.vcm") + " ";
    // 4096 bytes with the spaces around its fields: still a line.
    std::string longest = "1000 - 0 0" + std::string(4086, ' ');
    dir.Write("longest.txt", longest + "\n");
    // 10 characters and 4086 spaces make 4096 bytes. The line end is not counted, or this script
    // would be refused.
    EXPECT_EQ(Shell(dir, replay + Sh(dir / "longest.txt")).exitCode, 0);
    // The second case adds one space to the longest line, making 4097 bytes. /dev/zero has no end
    // and no newline, so the tool must stop at the limit: reading a whole line before measuring it
    // would never finish.
    struct Case {
        std::string source;
        const char* line;
    } cases[] = {
        {"/dev/zero", "line 1"},
        {Sh(dir.Write("s.txt", "1000 - 0 0\n" + longest + " \n1020 - 0 0\n")), "line 2"},
        {"/dev/stdin < /dev/zero", "line 1"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.source);
        Outcome o = Shell(dir, replay + c.source);
        EXPECT_EQ(o.exitCode, 1);
        // The second case begins with a good pass, and still nothing is printed: the bound is
        // checked while the script is read, before the replay starts.
        EXPECT_EQ(o.out, "");
        EXPECT_NE(o.err.find(std::string(c.line) + ": longer than 4096 bytes"), std::string::npos)
            << o.err;
        EXPECT_EQ(Lines(o.err).size(), 1u);
    }
}

// ---- Outside text in messages --------------------------------------------------

TEST(VimbloTool, OutsideTextInMessagesIsQuotedEscapedAndShort) {
    TempDir dir;
    CompiledMap m = Map({StartFloor()});
    // Line ends and a terminal escape code in a texture name, which is text the tool takes from a
    // file it did not write. Printed raw, it could break the one-line messages or clear the user's
    // screen.
    m.TextureNames = {"line 1\nline 2\nline 3\nline 4\nline 5\nline 6\nline \x1b[2J 7.bmp"};
    WriteCompiledMap(dir / "m.vcm", m);
    WriteCompiledMap(dir / "ok.vcm", Map({StartFloor()}));
    dir.Write("escape.txt", "1000 \x1b[2J 0 0\n");
    // 4000 digits and an x make a field of 4001 bytes that is no number. The message shows its
    // beginning and gives the full length, which is the 4001 expected below.
    dir.Write("huge.txt", "1000 - 0 " + std::string(4000, '9') + "x\n");
    struct Case {
        const char* what;
        std::string args, shown;
        bool onStdout;
    } cases[] = {
        {"a texture name of seven lines", "validate " + Sh(dir / "m.vcm"),
         "\"line 1\\nline 2\\nline 3\\nline 4\\nline 5\\nline 6\\nline \\x1b[2J 7.bmp\"", true},
        {"a missing texture of seven lines, by its path", "validate " + Sh(dir / "m.vcm"),
         "/\"line 1\\nline 2", true},
        {"the export of that texture", "export " + Sh(dir / "m.vcm") + " " + Sh(dir / "m.glb"),
         "/\"line 1\\nline 2", false},
        {"an escape code in a script",
         "replay " + Sh(dir / "ok.vcm") + " " + Sh(dir / "escape.txt"), "unknown key \"\\x1b[2J\"",
         false},
        {"a field of 4000 bytes", "replay " + Sh(dir / "ok.vcm") + " " + Sh(dir / "huge.txt"),
         "...\" (4001 bytes)", false},
        {"an unknown command", "\x1b[2Jfrob", "unknown command \"\\x1b[2Jfrob\"", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Outcome o = Shell(dir, Vimblo() + " " + c.args);
        EXPECT_NE(o.exitCode, 0);
        const std::string& text = c.onStdout ? o.out : o.err;
        // Stands in as an empty string when nothing was printed, so the next check fails with a
        // message instead of indexing an empty vector.
        const std::string first = Lines(text).empty() ? "" : Lines(text)[0];
        EXPECT_NE(first.find(c.shown), std::string::npos) << text;
        // The whole text is searched, not just its first line: the escape byte must not reach the
        // terminal from any part of the output.
        EXPECT_EQ(text.find('\x1b'), std::string::npos) << text;
        // The bound holds for the field of 4000 bytes too, so long input has to be cut and not
        // just escaped.
        EXPECT_LT(first.size(), 400u);
    }
}

// ---- compile -------------------------------------------------------------------

// An editor level of buffers using these library slots, and these entities.
EditorMap Level(const std::vector<int16_t>& slots, const std::vector<EntityRecord>& entities = {}) {
    EditorMap level;
    level.Header.Ambient = 0x00FFFFFF;
    level.Header.BufferCount = int16_t(slots.size());
    level.Header.EntityCount = int16_t(entities.size());
    // Records are filled from entry 0, while the tool's messages count from 1: slots[0] becomes
    // "buffer 1". The entities below shift by one in the same way.
    for (size_t i = 0; i < slots.size(); ++i) {
        BufferRecord& b = level.Buffers[i];
        // A 40 x 40 square at the height of StartFloor, a little below the player's feet at the
        // origin. The start is then playable and adds no warning of its own.
        b.Vertex = {Vector3{-20, -20, 1.55f}, Vector3{-20, 20, 1.55f}, Vector3{20, 20, 1.55f},
                    Vector3{20, -20, 1.55f}};
        b.InUse = kTrue;
        b.TextureIndex = slots[i];
    }
    for (size_t i = 0; i < entities.size(); ++i)
        level.Entities[i] = entities[i];
    return level;
}

TEST(VimbloCompile, WarnsOnStderrWhenTheGameWouldRefuseTheMapItWrites) {
    TempDir dir;
    // Slot 0 is empty, slot 1 holds a bitmap the program has, and slot 2 names one it lacks. The
    // numbers given to Level below refer to these.
    WriteTextureLibrary(dir / "lib.cfg", TextureLibrary{{"", "stone.bmp", "missing.bmp"}});
    EntityRecord broken = Entity(kKindActor, 0, 0, 0);
    broken.Motion.Velocity.X = std::numeric_limits<float>::quiet_NaN();
    // The buffers sharing an empty slot are named together in one warning, so {0, 1, 0} gives
    // "buffers 1, 3". The NaN is reported at the start of its record: 14 + 2 * 146 + 2 * 79 = 464,
    // past the header, two quad records and entities 0 and 1.
    struct Case {
        const char* what;
        EditorMap level;
        std::vector<std::string> warnings;  // one a line, in order
    } cases[] = {
        {"every texture there", Level({1, 1}), {}},
        {"an empty slot",
         Level({0, 1, 0}),
         {"buffers 1, 3 use texture slot 0, which is empty: the game will not load this map "
          "until they get a texture"}},
        {"a missing bitmap",
         Level({2}),
         {"buffer 1 uses texture slot 2, whose bitmap does not load (\"missing.bmp\": "}},
        {"a NaN velocity",
         Level({1}, {Entity(kKindActor, 1, 1, 0), broken}),
         {"the game will not load this map: " + (dir / "out.vcm") +
          ": offset 464: entity 2 (an "
          "actor) holds a value that is not a finite number in VelX"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        WriteEditorMap(dir / "in.vem", c.level);
        Outcome o = Shell(dir, Vimblo() + " compile " + Sh(dir / "in.vem") + " " +
                                   Sh(dir / "out.vcm") + " --library " + Sh(dir / "lib.cfg"));
        // A warning does not make the compile fail. The map is written in each case, with the same
        // 19 lines on stdout, and the doubts go to stderr.
        EXPECT_EQ(o.exitCode, 0) << o.err;
        EXPECT_EQ(Lines(o.out).size(), 19u);
        std::vector<std::string> err = Lines(o.err);
        ASSERT_EQ(err.size(), c.warnings.size()) << o.err;
        for (size_t i = 0; i < err.size(); ++i) {
            // Compares the beginning of the line, so the details that follow, such as why a bitmap
            // did not load, are left open.
            EXPECT_EQ(err[i].rfind("vimblo compile: warning: " + c.warnings[i], 0), 0u) << err[i];
        }
        // Checks the warnings against validate on the file just written: it has to pass where
        // compile was silent and refuse where compile warned.
        Outcome v = Shell(dir, Vimblo() + " validate " + Sh(dir / "out.vcm"));
        EXPECT_EQ(v.exitCode, c.warnings.empty() ? 0 : 1) << v.out;
    }
    // The map is written as ever: an empty slot's name has length 0.
    WriteEditorMap(dir / "in.vem", Level({0}));
    Shell(dir, Vimblo() + " compile " + Sh(dir / "in.vem") + " " + Sh(dir / "out.vcm") +
                   " --library " + Sh(dir / "lib.cfg"));
    std::vector<uint8_t> bytes = ReadWholeFile(dir / "out.vcm");
    // The header, quad records 0 and 1, entity record 0, and the 2-byte length of the one name. No
    // name bytes follow, so the two zeros checked below are that length.
    ASSERT_EQ(bytes.size(), 14u + 2 * 146 + 79 + 2);
    EXPECT_EQ(bytes[bytes.size() - 2], 0);
    EXPECT_EQ(bytes[bytes.size() - 1], 0);
}

}  // namespace
}  // namespace vimblo
