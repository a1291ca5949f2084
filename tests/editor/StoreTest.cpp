// The store: adding buffers, their rounded centres, giving them the current
// texture, and Load and Save of editor maps.
#include <functional>

#include "editor/modEditor.h"
#include "records/Packing.h"
#include "tests/HostileBitmaps.h"
#include "tests/editor/EditorTestSupport.h"

using namespace vimblo;
using namespace vimblo::test;

namespace {

using StoreTest = EditorTest;

// The tests compare corner by corner, so the order counts: it is the order in which AddBuffer
// writes them, round a 5 x 5 square in the plane z = 0 that starts at the origin.
const std::array<Vector3, 4> kSquare = {Vector3{0, 0, 0}, Vector3{0, 5, 0}, Vector3{5, 5, 0},
                                        Vector3{5, 0, 0}};

TEST_F(StoreTest, AddBufferOnAnEmptyLevelMakesTheCentredSquareInSlotOne) {
    Choose(2);  // an empty slot: the new buffer takes it all the same
    ed->AddBuffer();
    const BufferRecord& b = ed->Buffers[1];
    EXPECT_EQ(ed->NumBuffers, 1);
    for (int k = 0; k < 4; ++k) {
        EXPECT_EQ(b.Vertex[k].X, kSquare[k].X) << k;
        EXPECT_EQ(b.Vertex[k].Y, kSquare[k].Y) << k;
        EXPECT_EQ(b.Vertex[k].Z, 0.0f) << k;
    }
    EXPECT_EQ(b.InUse, kTrue);
    EXPECT_EQ(b.TextureIndex, 2);
    // 10 / 4 = 2.5 rounds to even.
    EXPECT_EQ(b.CentreX, 2);
    EXPECT_EQ(b.CentreY, 2);
    EXPECT_EQ(b.CentreZ, 0);
    EXPECT_EQ(ed->SelectedIndex(), 0);
    // The add ends in a full redraw: the new outline shows in view 0.
    EXPECT_FALSE(ed->pic2D[0].Commands.empty());
    EXPECT_EQ(engine.Scene.BufferCount, 1);

    // With an entity selected, a new buffer empties MoveMode and leaves the
    // selection.
    PutEntity(1, kKindActor, 20, 20, 0);
    SelectEntity(1);
    ASSERT_EQ(ed->MoveMode(), MoveModeKind::EMove);
    ed->AddBuffer();
    EXPECT_EQ(ed->MoveMode(), MoveModeKind::EditBuffer);
    EXPECT_EQ(ed->SelectedKind(), SelectionKind::Entity);
    EXPECT_EQ(ed->SelectedIndex(), 1);
}

TEST_F(StoreTest, AddBufferReusesTheFirstFreeSlotElseAppends) {
    for (int i = 1; i <= 3; ++i)
        PutBuffer(i, kSquare);
    // Clearing InUse is all it takes to free a slot. NumBuffers stays 3, since it marks the
    // highest slot handed out and not how many are in use.
    ed->Buffers[2].InUse = 0;
    ed->Buffers[2].Vertex[0].Z = 7;  // left over in the reused slot
    ed->AddBuffer();
    EXPECT_EQ(ed->NumBuffers, 3);
    EXPECT_EQ(ed->Buffers[2].InUse, kTrue);
    EXPECT_EQ(ed->Buffers[2].Vertex[2].X, 5.0f);
    // The add leaves this Z as it found it, so the zeros in the test above come from a slot that
    // was empty before.
    EXPECT_EQ(ed->Buffers[2].Vertex[0].Z, 7.0f);

    // Slots 1 to 3 are all taken now, so this one goes to NumBuffers + 1 = 4.
    ed->AddBuffer();
    EXPECT_EQ(ed->NumBuffers, 4);
    EXPECT_EQ(ed->Buffers[4].InUse, kTrue);
}

TEST_F(StoreTest, AddBufferWithEveryOneOfTheThousandSlotsTakenIsRefused) {
    for (int i = 1; i <= kEditorSlots; ++i)
        ed->Buffers[size_t(i)].InUse = kTrue;
    ed->NumBuffers = kEditorSlots;
    PutEntity(1, kKindActor, 20, 20, 0);
    SelectEntity(1);
    ASSERT_EQ(ed->MoveMode(), MoveModeKind::EMove);
    ed->AddBuffer();
    EXPECT_EQ(ed->NumBuffers, kEditorSlots);
    EXPECT_EQ(ed->MoveMode(), MoveModeKind::EMove);
    EXPECT_NE(ed->lblPos().find("1000"), std::string::npos) << ed->lblPos();
}

TEST_F(StoreTest, CentresRoundEveryStepAndHalvesToEven) {
    struct Case {
        // Each value goes to X, Y and Z of its corner alike, so that one row checks three axes.
        float x[4];
        int16_t centre;
    } cases[] = {
        {{1, 1, 1, 3}, 2},              // 6 / 4 = 1.5
        {{1, 2, 3, 4}, 2},              // 10 / 4 = 2.5
        {{3, 3, 3, 4}, 3},              // 13 / 4 = 3.25
        {{0.3f, 0.3f, 0.3f, 1.2f}, 0},  // running sums 0, 0, 0, 1: not round(2.1 / 4)
        {{-1, -1, -1, -3}, -2},         // -1.5
        {{2.5f, 0, 0, 0}, 0},           // the first sum 2.5 rounds to 2, then 2 / 4
    };
    for (const Case& c : cases) {
        BufferRecord& b = ed->Buffers[1];
        for (int k = 0; k < 4; ++k)
            b.Vertex[k] = Vector3{c.x[k], c.x[k], c.x[k]};
        // The sum is rounded to even after each corner, then its quarter is rounded again. For
        // 2.5, 0, 0, 0 that gives 2, 2, 2, 2 and 2 / 4 = 0.5, so 0; rounding once at the end would
        // give 0.625, so 1.
        ed->UpdateBufferCentre(1);
        EXPECT_EQ(b.CentreX, c.centre) << c.x[0] << " " << c.x[3];
        EXPECT_EQ(b.CentreY, c.centre);
        EXPECT_EQ(b.CentreZ, c.centre);
    }
}

TEST_F(StoreTest, ApplyCurrentTextureOnlyGivesAFilledSlotToASelectedBuffer) {
    SetNames({"", "wall.bmp", ""});
    PutBuffer(1, kSquare, 0);
    // Buffer 2 holds a slot past the library, as a loaded map may: a pick of
    // it makes that slot the current one.
    PutBuffer(2, {Vector3{20, 0, 0}, Vector3{20, 5, 0}, Vector3{25, 5, 0}, Vector3{25, 0, 0}}, 40);
    PutEntity(1, kKindActor, 20, 20, 0);
    struct Case {
        const char* what;
        std::function<void()> select;
        int box;     // the texture box clicked (it applies its slot); -1 none
        int buffer;  // the buffer looked at
        int16_t expected;
        bool changes;
    } cases[] = {
        {"nothing selected", [] {}, 1, 1, 0, false},
        {"entity selected", [&] { SelectEntity(1); }, 1, 1, 0, false},
        {"empty slot", [&] { SelectBuffer(1); }, 2, 1, 0, false},
        {"buffer selected, filled slot", [&] { SelectBuffer(1); }, 1, 1, 1, true},
        {"slot past the library", [&] { SelectBuffer(2); }, -1, 2, 40, false},
    };
    for (const Case& c : cases) {
        c.select();
        device.DrawCalls = 0;
        ed->pic2D[0].Commands.clear();
        if (c.box >= 0) {
            ed->SelectTextureBox(c.box);
        } else {
            ed->ApplyCurrentTexture();
        }
        EXPECT_EQ(ed->Buffers[size_t(c.buffer)].TextureIndex, c.expected) << c.what;
        // Only a change redraws.
        EXPECT_EQ(ed->pic2D[0].Commands.empty(), !c.changes) << c.what;
    }
}

TEST_F(StoreTest, SaveThenLoadRestoresEverySlotAndTheCountsButNotTheSelection) {
    PutBuffer(1, kSquare, 1);
    PutBuffer(2, kSquare, 0);
    ed->Buffers[700].Vertex[3].Z = 9.5f;  // past the count, still saved
    PutEntity(1, 5, 3, 4, 5);
    ed->Entities[999].Placement.Yaw = 45;
    ed->Header.MeshCount = 3;
    ed->Header.TextureCount = 7;
    ed->RedrawAll();  // as the editor has done before any save: coordinates are current
    ed->SaveEditorMap(folder / "level.vem");
    EXPECT_EQ(fs::file_size(folder / "level.vem"), kEditorMapSize);
    const std::vector<uint8_t> saved = ReadBytes(folder / "level.vem");

    Vimblo3D otherEngine;
    Editor other(otherEngine);
    // Buffer 2 of the level selected and slot 1 made current, then the same
    // level loaded again.
    other.LoadEditorMap(folder / "level.vem");
    ASSERT_TRUE(PickItem(other, ModelEvents(other), SelectionKind::Buffer, 2));
    ASSERT_TRUE(ChooseSlot(other, ModelEvents(other), 1));
    other.LoadEditorMap(folder / "level.vem");
    EXPECT_EQ(other.NumBuffers, 2);
    EXPECT_EQ(other.NumEntities, 1);
    EXPECT_EQ(other.Header.MeshCount, 3);
    EXPECT_EQ(other.Header.TextureCount, 7);
    EXPECT_EQ(other.SelectedIndex(), 2);
    EXPECT_EQ(other.CurrentTexture(), 1);
    // Load redraws: the preview quads exist.
    EXPECT_EQ(otherEngine.CompiledBuffers.size(), 3u);

    other.SaveEditorMap(folder / "again.vem");
    EXPECT_EQ(ReadBytes(folder / "again.vem"), saved);
}

TEST_F(StoreTest, SaveWritesTheCountsIntoACopyOfTheHeader) {
    PutBuffer(1, kSquare);
    // A stale count on purpose: the save must take its counts from NumBuffers and NumEntities
    // instead.
    ed->Header.BufferCount = 99;
    ed->SaveEditorMap(folder / "level.vem");
    EXPECT_EQ(ed->Header.BufferCount, 99);
    EditorMap m = ReadEditorMap(folder / "level.vem");
    EXPECT_EQ(m.Header.BufferCount, 1);
    EXPECT_EQ(m.Header.EntityCount, 0);
    EXPECT_EQ(m.Header.Ambient, 0x00FFFFFFu);
}

TEST_F(StoreTest, AFailedLoadChangesNothing) {
    PutBuffer(1, kSquare, 1);
    ed->Header.Ambient = 0x123456;
    EditorMap good;
    // Index 0 in the file is slot 1 in the editor, so a load that stopped halfway would show up as
    // 42 in Buffers[1].
    good.Buffers[0].Vertex[0].X = 42;
    std::vector<uint8_t> bytes = SerializeEditorMap(good);

    struct Case {
        const char* what;
        size_t offset;  // where a 16-bit count is patched; 0 = cut the file short
        int16_t value;
        const char* message;
    } cases[] = {
        {"buffer count above 1000", 4, 1001, "buffer count 1001"},
        {"negative buffer count", 4, -1, "buffer count -1"},
        {"entity count above 1000", 8, 1001, "entity count 1001"},
        {"short file", 0, 0, "171014"},
    };
    for (const Case& c : cases) {
        std::vector<uint8_t> b = bytes;
        if (c.offset == 0) {
            // One byte too few is enough, as the size has to match exactly.
            b.resize(b.size() - 1);
        } else {
            // Low byte first: 1001 is 0x03E9 and becomes E9 03, and -1 becomes FF FF.
            b[c.offset] = uint8_t(c.value);
            b[c.offset + 1] = uint8_t(uint16_t(c.value) >> 8);
        }
        WriteBytes(folder / "bad.vem", b);
        try {
            ed->LoadEditorMap(folder / "bad.vem");
            // Reached only if nothing was thrown. It records the failure without leaving the loop,
            // so the other cases still run.
            ADD_FAILURE() << c.what << ": loaded";
        } catch (const VimbloError& e) {
            EXPECT_NE(std::string(e.what()).find("bad.vem"), std::string::npos) << e.what();
            EXPECT_NE(std::string(e.what()).find(c.message), std::string::npos) << e.what();
        }
        // The bad file must be turned down before the first field of the open level is replaced.
        EXPECT_EQ(ed->NumBuffers, 1) << c.what;
        EXPECT_EQ(ed->Buffers[1].Vertex[0].X, 0.0f) << c.what;
        EXPECT_EQ(ed->Header.Ambient, 0x123456u) << c.what;
    }
    EXPECT_THROW(ed->LoadEditorMap(folder / "missing.vem"), VimbloError);
    EXPECT_EQ(ed->NumBuffers, 1);
}

TEST_F(StoreTest, LoadClearsASelectionPastTheNewLevelsCounts) {
    // The level loaded: 2 buffers and 1 entity.
    PutBuffer(1, kSquare);
    PutBuffer(2, kSquare);
    PutEntity(1, 5, 0, 0, 0);
    ed->SaveEditorMap(folder / "small.vem");

    // Before each load the level has a third buffer and a second entity.
    std::array<Vector3, 4> third = kSquare;
    for (Vector3& p : third)
        p.X += 10;
    struct Case {
        SelectionKind kind;
        int16_t index;
        bool addBuffer;  // Add Buffer after the selection: MoveMode emptied
        int16_t kept;    // SelectedIndex after the load
    } cases[] = {
        {SelectionKind::Buffer, 3, false, 0},  // a third buffer
        {SelectionKind::Buffer, 2, false, 2},  // the last buffer
        // a second entity, although there are 2 buffers
        {SelectionKind::Entity, 2, false, 0},
        {SelectionKind::Entity, 1, false, 1},  // the entity
        {SelectionKind::Entity, 2, true, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(int(c.kind)) + " " + std::to_string(c.index) +
                     (c.addBuffer ? " then Add Buffer" : ""));
        PutBuffer(3, third);
        PutEntity(2, 5, 7, 7, 0);
        ASSERT_TRUE(PickItem(*ed, Events(), c.kind, c.index));
        if (c.addBuffer)
            ed->AddBuffer();
        ed->LoadEditorMap(folder / "small.vem");
        EXPECT_EQ(ed->SelectedIndex(), c.kept);
        EXPECT_EQ(ed->NumBuffers, 2);
        EXPECT_EQ(ed->NumEntities, 1);
    }

    // Nothing selected is drawn, and a left drag edits nothing.
    PutBuffer(3, third);
    SelectBuffer(3);
    ed->LoadEditorMap(folder / "small.vem");
    for (const DrawCommand& d : ed->pic2D[0].Commands)
        EXPECT_NE(d.colour, kSelectedColour);
    const BufferRecord slot3 = ed->Buffers[3];
    ed->Pic2DMouseMove(0, 0, 100, 100);
    ed->Pic2DMouseDown(0, kLeftButton, 100, 100);
    ed->Pic2DMouseMove(0, kLeftButton, 150, 150);
    EXPECT_EQ(ed->Buffers[3].Vertex[0].X, slot3.Vertex[0].X);
}

TEST_F(StoreTest, TheLibraryAlwaysHasAtLeastThreeSlots) {
    TextureLibrary one;
    one.Names = {"a.bmp"};
    ed->SetLibrary(one);
    EXPECT_EQ(ed->LibraryTop(), 2);
    EXPECT_EQ(ed->Library().Names, (std::vector<std::string>{"a.bmp", "", ""}));
    EXPECT_EQ(engine.Textures.size(), 3u);
    EXPECT_EQ(ed->TexturePictures().size(), 3u);
}

TEST_F(StoreTest, LibraryGraphicsLoadFromDataAndAMissingBitmapIsReported) {
    WriteBytes(folder / "Data/a.bmp", TinyBmp(255, 0, 0));
    // The probe's files, which took a decoder that read every format down.
    const std::string ppm = test::Ppm16(), hdr = test::CutShortHdr();
    WriteBytes(folder / "Data/stone.bmp", {ppm.begin(), ppm.end()});
    WriteBytes(folder / "Data/sky.bmp", {hdr.begin(), hdr.end()});
    TextureLibrary lib;
    lib.Names = {"a.bmp", "", "gone.bmp", "stone.bmp", "sky.bmp"};
    ed->SetLibrary(lib);
    std::vector<std::string> problems = ed->LoadLibraryGraphics();
    ASSERT_EQ(problems.size(), 3u);
    EXPECT_NE(problems[0].find("gone.bmp"), std::string::npos);
    EXPECT_EQ(problems[1], "texture slot 3: " + folder / "Data/stone.bmp" +
                               ": a PNM (PBM, PGM or PPM) image, which the kit does not read");
    EXPECT_EQ(problems[2], "texture slot 4: " + folder / "Data/sky.bmp" +
                               ": a Radiance HDR image, which the kit does not read");
    EXPECT_NE(ed->TexturePictures()[0], 0u);
    EXPECT_NE(engine.Textures[0], 0u);
    EXPECT_EQ(ed->TexturePictures()[2], 0u);
    EXPECT_EQ(engine.Textures[2], 0u);
    EXPECT_EQ(ed->TextureNames()[2], "gone.bmp");

    ed->ReleaseGraphics();
    EXPECT_TRUE(pictures.Live.empty());
    EXPECT_EQ(device.LiveTextures, 0);
}

}  // namespace
