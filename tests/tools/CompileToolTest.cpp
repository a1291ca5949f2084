// vimblo compile as a process: the same bytes as the editor's own compile,
// and refusals with one line on stderr that leave the old output whole.
#include "editor/modCompile.h"
#include "editor/modEditor.h"
#include "records/FileIO.h"
#include "tests/editor/EditorTestSupport.h"
#include "tests/tools/ToolRun.h"

using namespace vimblo;
using namespace vimblo::test;

namespace {

// Runs the vimblo compile program on levels and libraries saved by an editor in the test's own
// process, then compares exit code, output text and files. The success test compiles one saved
// level twice, once with the tool and once through the fixture's MapCompiler after a load, and
// wants equal bytes. The refusal tests record the bytes of the files at risk first and read them
// again after each run, so a refusal that still wrote something shows up.
class CompileTool : public EditorTest {
  protected:
    // The base class is built before the members, so ed can already be used to make the compiler.
    CompileTool() : compiler(*ed) {}

    MapCompiler compiler;
};

TEST_F(CompileTool, TheToolCompilesAsTheEditorDoesAfterLoad) {
    // Bitmaps of the program's Data/, so the map compiled is one the game loads.
    SetNames({"stone.bmp", "brick.bmp", "wood.bmp"});
    // The tool gets the editor's names through this file; both compiles have to see the same
    // library.
    WriteTextureLibrary(folder / "lib.cfg", ed->Library());
    AddBufferWithTexture(2);
    AddBufferWithTexture(1);
    PutEntity(1, 5, 1, 2, 3);
    ed->Buffers[1].U = {9, 9, 9, 9};  // stale: the load's preview build rewrites them
    ed->SaveEditorMap(folder / "in.vem");

    ToolOutcome r =
        RunVimblo("compile " + Quote(folder / "in.vem") + " " + Quote(folder / "out.vcm") +
                  " --library " + Quote(folder / "lib.cfg"));
    EXPECT_EQ(r.exitCode, 0) << r.err;
    EXPECT_EQ(r.err, "");
    std::vector<std::string> out = Lines(r.out);
    // Ends the test on a wrong count, since out[7] and out[10] below need those lines to exist.
    ASSERT_EQ(out.size(), 19u) << r.out;
    // Two, although the library has three names: the two buffers were added with textures 2 and 1.
    EXPECT_EQ(out[7], "2 Textures OK");
    EXPECT_EQ(out[10], "2 Buffers OK");

    // The same bytes as the editor's own Load then Compile.
    ed->LoadEditorMap(folder / "in.vem");
    ASSERT_TRUE(compiler.CompileMap(folder / "editor.vcm"));
    EXPECT_EQ(ReadBytes(folder / "out.vcm"), ReadBytes(folder / "editor.vcm"));
    // Equal bytes alone would not show stale coordinates, which both compiles could share; 1.25
    // instead of the 9 set above does.
    EXPECT_EQ(ReadCompiledMap(folder / "out.vcm").Buffers[1].Vertex[2].Tu, 1.25f);
}

TEST_F(CompileTool, TheToolRefusesWithOneLineOnStderrAndKeepsTheOldOutput) {
    // Three bytes set beforehand, so that both a rewritten and a removed output would be noticed.
    const std::vector<uint8_t> old = {7, 7, 7};
    WriteBytes(folder / "out.vcm", old);
    ed->SaveEditorMap(folder / "empty.vem");  // a level with no buffers

    ToolOutcome r =
        RunVimblo("compile " + Quote(folder / "empty.vem") + " " + Quote(folder / "out.vcm"));
    EXPECT_EQ(r.exitCode, 1);
    EXPECT_EQ(r.err, "vimblo compile: " + (folder / "empty.vem") + ": the level has no buffers\n");
    EXPECT_EQ(r.out, "");
    EXPECT_EQ(ReadBytes(folder / "out.vcm"), old);

    struct Case {
        const char* what;
        std::string args;
    } bad[] = {
        {"missing input", "compile '" + (folder / "none.vem") + "' '" + (folder / "out.vcm") + "'"},
        {"missing library", "compile '" + (folder / "empty.vem") + "' '" + (folder / "out.vcm") +
                                "' --library '" + (folder / "none.cfg") + "'"},
        {"one argument", "compile '" + (folder / "empty.vem") + "'"},
    };
    for (const Case& c : bad) {
        ToolOutcome b = RunVimblo(c.args);
        EXPECT_EQ(b.exitCode, 1) << c.what;
        EXPECT_EQ(Lines(b.err).size(), 1u) << c.what << ": " << b.err;
        EXPECT_EQ(ReadBytes(folder / "out.vcm"), old) << c.what;
    }
}

TEST_F(CompileTool, TheOutputIsNeverTheLevelOrTheLibraryItCompilesFrom) {
    SetNames({"stone.bmp"});
    WriteTextureLibrary(folder / "lib.cfg", ed->Library());
    AddBufferWithTexture(0);
    ed->SaveEditorMap(folder / "level.vem");
    const std::vector<uint8_t> level = ReadBytes(folder / "level.vem");
    const std::vector<uint8_t> library = ReadBytes(folder / "lib.cfg");
    const std::string in = Quote(folder / "level.vem"), lib = Quote(folder / "lib.cfg");
    // The second path names the level with an extra ./ in it, so comparing the two arguments as
    // text would not find that they are one file.
    const std::string outputs[] = {in, Quote(folder / "./level.vem"), lib};
    for (const std::string& out : outputs) {
        SCOPED_TRACE(out);
        ToolOutcome r = RunVimblo("compile " + in + " " + out + " --library " + lib);
        EXPECT_EQ(r.exitCode, 1);
        EXPECT_EQ(Lines(r.err).size(), 1u) << r.err;
        EXPECT_NE(r.err.find("is the file being compiled from"), std::string::npos) << r.err;
        EXPECT_EQ(ReadBytes(folder / "level.vem"), level);
        EXPECT_EQ(ReadBytes(folder / "lib.cfg"), library);
    }
}

}  // namespace
