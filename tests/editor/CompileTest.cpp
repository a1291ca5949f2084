// The map compiler: progress lines, renumbered textures, the entity filter,
// the bytes it writes, the levels it refuses; a level built through the
// handlers end to end.
#include <cmath>
#include <cstring>

#include "editor/modCompile.h"
#include "editor/modEditor.h"
#include "records/Packing.h"
#include "tests/editor/EditorTestSupport.h"

using namespace vimblo;
using namespace vimblo::test;

namespace {

// Hands out the given ticks in turn, then the last one.
class ScriptedClock : public Clock {
  public:
    // The list must hold at least one tick, since GetTickCount reads ticks_[next_] without asking
    // whether it is there.
    explicit ScriptedClock(std::vector<uint32_t> ticks) : ticks_(std::move(ticks)) {}
    uint32_t GetTickCount() override {
        uint32_t t = ticks_[next_];
        // The index stops on the last element, so a caller that reads the clock more often than
        // scripted sees time stand still.
        if (next_ + 1 < ticks_.size())
            ++next_;
        return t;
    }

  private:
    std::vector<uint32_t> ticks_;
    size_t next_ = 0;
};

// GoogleTest builds a new fixture for each case, so the compiler and the collected lines start
// fresh; only a case that compiles in a loop has to clear them itself.
class CompileTest : public EditorTest {
  protected:
    // `ed` is dereferenced here, before SetUp can run, so the base fixture must have made the
    // editor in its own constructor.
    CompileTest() : compiler(*ed) {
        compiler.AfterLine = [this](const std::string& line) { lines.push_back(line); };
    }

    MapCompiler compiler;
    std::vector<std::string> lines;
};

TEST_F(CompileTest, PrintsTheNineteenProgressLinesIntoTheBoxAndTheCallback) {
    // Unsigned subtraction gives 296 ms up to the wrap plus 1500 ms after it; a signed or wider
    // difference would not come out as 1 s.
    ScriptedClock clock({4294967000u, 1500u});  // 1796 ms across the wrap of the counter
    // The compiler is given the address of a local, so it may compile only while this body runs.
    compiler.clock = &clock;
    // Both buffers use slot 0, which is why the lines below count one texture but two buffers.
    AddBufferWithTexture(0);
    AddBufferWithTexture(0);
    ASSERT_TRUE(compiler.CompileMap(folder / "out.vcm"));
    ASSERT_EQ(lines.size(), 19u);
    // rfind with position 0 tests for a prefix; the rest of the line is left unchecked.
    EXPECT_EQ(lines[0].rfind("Starting at ", 0), 0u);
    EXPECT_EQ(lines[17].rfind("Finished at ", 0), 0u);
    const std::vector<std::string> middle = {"",
                                             "",
                                             "Proccesing Buffers",
                                             "OK",
                                             "",
                                             "Proccesing Textures",
                                             "1 Textures OK",
                                             "",
                                             "Finishing Buffers",
                                             "2 Buffers OK",
                                             "",
                                             "Proccesing Entities",
                                             "",
                                             "Proccesing Lights",
                                             "",
                                             ""};
    EXPECT_EQ(std::vector<std::string>(lines.begin() + 1, lines.begin() + 17), middle);
    EXPECT_EQ(lines[18], "Compiling Time: 1 s");

    const std::vector<DrawCommand>& box = ed->picProcess.Commands;
    ASSERT_EQ(box.size(), 19u);
    // The box must carry the same texts in the same order as the callback, one text command for
    // each line.
    for (size_t i = 0; i < 19; ++i) {
        EXPECT_EQ(box[i].kind, DrawCommand::kText);
        EXPECT_EQ(box[i].text, lines[i]);
        // One line below the other.
        if (i > 0) {
            EXPECT_GT(box[i].y1, box[i - 1].y1);
        }
    }
}

TEST_F(CompileTest, TheCompileTimeIsInWholeSecondsRoundedDown) {
    // 999 ms is the largest time that still counts as 0 s; rounding to nearest would print 1.
    ScriptedClock clock({1000u, 1999u});
    compiler.clock = &clock;
    AddBufferWithTexture(0);
    ASSERT_TRUE(compiler.CompileMap(folder / "out.vcm"));
    EXPECT_EQ(lines.back(), "Compiling Time: 0 s");
}

TEST_F(CompileTest, KeepsOnlyUsedTexturesRenumberedInSlotOrder) {
    SetNames({"a.bmp", "", "c.bmp", "d.bmp", "e.bmp", ""});  // LibraryTop 5, slot 1 empty
    // Slots are used in the order 3, 1, 3, but numbers go out by slot: 1 becomes 0 and 3 becomes
    // 1. Numbering by first use would swap them.
    AddBufferWithTexture(3);
    AddBufferWithTexture(1);
    AddBufferWithTexture(3);
    ASSERT_TRUE(compiler.CompileMap(folder / "out.vcm"));
    EXPECT_EQ(lines[7], "2 Textures OK");
    CompiledMap m = ReadCompiledMap(folder / "out.vcm");
    // The header holds the highest texture index, not the number of names: two textures give 1.
    // BufferCount, by contrast, is the plain number of buffers.
    EXPECT_EQ(m.Header.TextureCount, 1);
    EXPECT_EQ(m.TextureNames, (std::vector<std::string>{"", "d.bmp"}));
    // Three buffers make four entries, because entry 0 is written too and real buffers start at 1.
    ASSERT_EQ(m.Buffers.size(), 4u);
    EXPECT_EQ(m.Buffers[1].TextureIndex, 1);
    EXPECT_EQ(m.Buffers[2].TextureIndex, 0);
    EXPECT_EQ(m.Buffers[3].TextureIndex, 1);
    // The editor's own buffers still name their library slots.
    EXPECT_EQ(ed->Buffers[1].TextureIndex, 3);
}

TEST_F(CompileTest, KeepsOnlyTheEntitiesThatExistAndTheHeadersOtherFields) {
    AddBufferWithTexture(0);
    PutEntity(1, 5, 1, 2, 3);
    // The entity put with 0 is the one left out, so entity 3 moves up to place 2 in the file.
    PutEntity(2, 0, 9, 9, 9);
    PutEntity(3, 1, 4, 5, 6);
    // A value in the reserved field shows that the record is carried over whole; the packed
    // comparison below would catch its loss.
    ed->Entities[3].Motion.Reserved = 0xABCD;
    ed->Header.MeshCount = 4;
    ed->Header.Reserved = 7;
    ed->Header.Ambient = 0x102030;
    ASSERT_TRUE(compiler.CompileMap(folder / "out.vcm"));
    CompiledMap m = ReadCompiledMap(folder / "out.vcm");
    EXPECT_EQ(m.Header.EntityCount, 2);
    ASSERT_EQ(m.Entities.size(), 3u);
    EXPECT_EQ(Pack(m.Entities[0]), Pack(EntityRecord{}));
    EXPECT_EQ(Pack(m.Entities[1]), Pack(ed->Entities[1]));
    EXPECT_EQ(Pack(m.Entities[2]), Pack(ed->Entities[3]));
    EXPECT_EQ(m.Header.MeshCount, 4);
    EXPECT_EQ(m.Header.Reserved, 7);
    EXPECT_EQ(m.Header.Ambient, 0x102030u);
    EXPECT_EQ(m.Header.BufferCount, 1);
    EXPECT_EQ(ed->Header.EntityCount, 0);  // the editor's header is not changed
}

TEST_F(CompileTest, TheDefaultBufferCompilesToTheseBytesWithTheirNegativeZeros) {
    SetNames({"wall.bmp", "", ""});
    AddBufferWithTexture(0);
    ASSERT_TRUE(compiler.CompileMap(folder / "out.vcm"));
    std::vector<uint8_t> file = ReadBytes(folder / "out.vcm");

    ByteWriter w;
    w.I16(0);
    // -0.0f equals 0.0f in a float comparison but differs in its sign bit, so only a comparison of
    // bytes can tell them apart.
    const float z = -0.0f;
    // Render vertex k: position from editor vertex 1, 2, 0, 3; colour 0; U(k), V(k).
    const float vertices[4][5] = {
        {0, z, -5, 0, 0}, {5, z, -5, 0, 1.25f}, {0, z, z, 1.25f, 0}, {5, z, z, 1.25f, 1.25f}};
    // An editor vertex (x, y, z) is drawn at (x, -z, -y): vertex 1, (0, 5, 0), becomes (0, -0,
    // -5). The coordinate 1.25 is the edge length 5 divided by 4.
    for (const auto& v : vertices) {
        w.F32(v[0]);
        w.F32(v[1]);
        w.F32(v[2]);
        w.U32(0);
        w.F32(v[3]);
        w.F32(v[4]);
    }
    // Corners keep the editor's order 0 to 3 and negate x alone, so x = 0 turns into -0 while y
    // and z stay positive zeros.
    const float corners[4][3] = {{z, 0, 0}, {z, 5, 0}, {-5, 5, 0}, {-5, 0, 0}};
    for (const auto& c : corners) {
        for (float f : c)
            w.F32(f);
    }
    // 2 bytes of index, 4 vertices of 24 bytes and 4 corners of 12 make 146; this also guards the
    // offsets used below.
    ASSERT_EQ(w.Data().size(), size_t(kCompiledBufferSize));
    ASSERT_GE(file.size(), size_t(kMapHeaderSize + 2 * kCompiledBufferSize));
    std::vector<uint8_t> entry0(file.begin() + kMapHeaderSize,
                                file.begin() + kMapHeaderSize + kCompiledBufferSize);
    std::vector<uint8_t> entry1(file.begin() + kMapHeaderSize + kCompiledBufferSize,
                                file.begin() + kMapHeaderSize + 2 * kCompiledBufferSize);
    EXPECT_EQ(entry0, std::vector<uint8_t>(kCompiledBufferSize, 0));
    EXPECT_EQ(entry1, w.Data());
}

TEST_F(CompileTest, TwoCompilesOfAnUnchangedLevelWriteIdenticalFiles) {
    // Read in pairs, these ticks give compiles of 5 s and 89 s, so a time that found its way into
    // the file would make the two differ.
    ScriptedClock clock({0, 5000, 10000, 99999});
    compiler.clock = &clock;
    AddBufferWithTexture(0);
    PutEntity(1, 5, 1, 2, 3);
    ASSERT_TRUE(compiler.CompileMap(folder / "one.vcm"));
    ASSERT_TRUE(compiler.CompileMap(folder / "two.vcm"));
    EXPECT_EQ(ReadBytes(folder / "one.vcm"), ReadBytes(folder / "two.vcm"));
}

TEST_F(CompileTest, RefusedLevelsWriteNothingAndKeepAnOldFileWhole) {
    // Buffer 1 is valid in the cases with buffers, so the message has to name buffer 2. In the
    // last case slot 1100 lies within the 1200 names and must be refused by a separate limit.
    struct Case {
        const char* what;
        int numNames;
        int16_t slot;  // texture of buffer 2; buffer 1 uses slot 0
        bool noBuffers;
        const char* problem;
    } cases[] = {
        {"no buffers", 3, 0, true, "no buffers"},
        {"slot past LibraryTop", 6, 6, false, "buffer 2 uses texture slot 6"},
        {"negative slot", 3, -1, false, "buffer 2 uses texture slot -1"},
        {"slot past SlotMap", 1200, 1100, false, "buffer 2 uses texture slot 1100"},
    };
    const std::vector<uint8_t> old = {1, 2, 3, 4};
    for (const Case& c : cases) {
        SetNames(std::vector<std::string>(size_t(c.numNames), ""));
        // The editor is shared by all turns of the loop, so the buffers of the case before are
        // dropped first.
        ed->NumBuffers = 0;
        if (!c.noBuffers) {
            AddBufferWithTexture(0);
            AddBufferWithTexture(0);
            ed->Buffers[2].TextureIndex = c.slot;
        }
        WriteBytes(folder / "old.vcm", old);
        lines.clear();
        EXPECT_FALSE(compiler.CompileMap(folder / "old.vcm")) << c.what;
        EXPECT_NE(compiler.Problem().find(c.problem), std::string::npos) << compiler.Problem();
        EXPECT_EQ(ReadBytes(folder / "old.vcm"), old) << c.what;
        // Not even the starting line may appear: the level is checked before any progress is
        // reported.
        EXPECT_TRUE(lines.empty()) << c.what;
    }
}

TEST_F(CompileTest, ATargetThatCannotBeWrittenIsReportedNotSaved) {
    // The level itself is valid, so the failure can come only from the missing folder.
    AddBufferWithTexture(0);
    EXPECT_FALSE(compiler.CompileMap(folder / "no/such/folder/out.vcm"));
    EXPECT_NE(compiler.Problem().find("out.vcm"), std::string::npos) << compiler.Problem();
}

// A level made as a user's clicks make it, compiled and read back as the game reads it.
TEST_F(CompileTest, ALevelBuiltThroughTheHandlersCompilesToTheExpectedQuads) {
    WriteBytes(folder / "floor.bmp", TinyBmp(0, 255, 0));
    SetNames({"", "", ""});
    ed->RedrawAll();  // the first paint sets the views' scales (10 pixels a unit)

    ed->AddBuffer();  // buffer 1, the 5 x 5 square, slot 0
    // Right click on its centre (2, 2) in view 0 selects it.
    ed->Pic2DMouseMove(0, 0, 125, 125);
    ed->Pic2DMouseDown(0, kRightButton, 125, 125);
    ed->Pic2DMouseUp(0, kRightButton);
    ASSERT_EQ(ed->SelectedIndex(), 1);
    // Drag vertex 2 from (5, 5) to (8, 6) in view 0 ...
    ed->Pic2DMouseMove(0, 0, 150, 150);
    // In view 0 unit (0, 0) lies at pixel (100, 100): 150 is 5 units, and the release point (180,
    // 160) is (8, 6).
    ed->Pic2DMouseDown(0, kLeftButton, 150, 150);
    ed->Pic2DMouseMove(0, kLeftButton, 180, 160);
    ed->Pic2DMouseUp(0, kLeftButton);
    // ... and vertex 0 down to z = 2 in view 1 (x stays 0).
    ed->Pic2DMouseMove(1, 0, 100, 100);
    // Vertex 1, (0, 5, 0), has the same x and z as vertex 0 and so lies under the same pixel; the
    // corners checked below show that only vertex 0 moves.
    ed->Pic2DMouseDown(1, kLeftButton, 100, 100);
    ed->Pic2DMouseMove(1, kLeftButton, 100, 120);
    ed->Pic2DMouseUp(1, kLeftButton);

    // Put a bitmap into slot 1 and give it to buffer 1.
    ed->SelectTextureBox(1);
    // The answer must be queued before ChangeTexture, which asks for the file through the dialogs.
    dialogs.OpenAnswers.push_back(folder / "floor.bmp");
    ed->ChangeTexture();
    ed->SelectTextureBox(1);
    EXPECT_EQ(ed->Buffers[1].TextureIndex, 1);

    // A second buffer on slot 2 (empty).
    ed->SelectTextureBox(2);
    ed->AddBuffer();
    ASSERT_EQ(ed->NumBuffers, 2);
    ASSERT_TRUE(dialogs.Messages.empty());

    ASSERT_TRUE(compiler.CompileMap(folder / "level.vcm"));
    CompiledMap m = ReadCompiledMap(folder / "level.vcm");
    ASSERT_EQ(m.Header.BufferCount, 2);
    // Slot 0 is used by no buffer and drops out, so slots 1 and 2 become 0 and 1. A used slot
    // keeps its place even when its name is empty.
    EXPECT_EQ(m.TextureNames, (std::vector<std::string>{"floor.bmp", ""}));
    const CompiledBuffer& q = m.Buffers[1];
    EXPECT_EQ(q.TextureIndex, 0);
    // Corners (world frame) are the edited vertices with x negated.
    const float corners[4][3] = {{0, 0, 2}, {0, 5, 0}, {-8, 6, 0}, {-5, 0, 0}};
    for (int k = 0; k < 4; ++k) {
        // EXPECT_EQ takes -0 and 0 as equal, so the table can write plain zeros.
        EXPECT_EQ(q.Corner[k].X, corners[k][0]) << k;
        EXPECT_EQ(q.Corner[k].Y, corners[k][1]) << k;
        EXPECT_EQ(q.Corner[k].Z, corners[k][2]) << k;
    }
    // Render vertex 1 is editor vertex 2 (8, 6, 0) as (8, -0, -6).
    EXPECT_EQ(q.Vertex[1].Pos.X, 8.0f);
    EXPECT_EQ(q.Vertex[1].Pos.Z, -6.0f);
    // Automatic coordinates follow the edited edges: |v3 - v2| = sqrt(9 + 36).
    EXPECT_FLOAT_EQ(q.Vertex[2].Tu, std::sqrt(45.0f) / 4);
    EXPECT_EQ(m.Buffers[2].TextureIndex, 1);
    // The second square still has its default corner, so the drags on buffer 1 did not carry over
    // to it.
    EXPECT_EQ(m.Buffers[2].Corner[2].X, -5.0f);
}

}  // namespace
