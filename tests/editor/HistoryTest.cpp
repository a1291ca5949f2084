// The undo history on its own (steps, labels, the saved point, the memory
// bound), then every kind of editor step undone and redone byte for byte,
// sequences of them against a saved file, and delete and duplicate.
#include <functional>
#include <map>
#include <tuple>

#include "editor/History.h"
#include "editor/frmEditor.h"
#include "editor/modCompile.h"
#include "editor/modEditor.h"
#include "tests/editor/EditorTestSupport.h"

using namespace vimblo;
using namespace vimblo::test;

namespace {

// Checks undo in two layers. The first tests hand a History small byte states directly and read
// back what its undo, redo, labels and saved point answer. The later ones drive an Editor by mouse
// events and commands, with LevelBytes() or a saved file as the measure of whether a level came
// back exactly. The editor tests build a level first and reset its history after that, so the
// set-up is not itself an undoable step.
std::vector<uint8_t> Bytes(std::initializer_list<uint8_t> b) {
    return b;
}

// ---- the history on its own ---------------------------------------------

TEST(History, StepsUndoAndRedoInOrderWithTheirLabels) {
    History h;
    h.Reset(Bytes({0, 0, 0, 0}));
    EXPECT_FALSE(h.CanUndo());
    // Recording a state equal to the current one returns false and makes no step, so a command
    // that changed nothing leaves no dead entry for the user to undo.
    EXPECT_FALSE(h.Record("Nothing", Bytes({0, 0, 0, 0})));
    EXPECT_TRUE(h.Record("First", Bytes({1, 0, 0, 0})));
    EXPECT_TRUE(h.Record("Second", Bytes({1, 0, 0, 2})));
    EXPECT_EQ(h.UndoLabel(), "Second");
    EXPECT_EQ(h.RedoLabel(), "");

    EXPECT_EQ(h.Undo(), Bytes({1, 0, 0, 0}));
    EXPECT_EQ(h.UndoLabel(), "First");
    EXPECT_EQ(h.RedoLabel(), "Second");
    EXPECT_EQ(h.Undo(), Bytes({0, 0, 0, 0}));
    EXPECT_FALSE(h.CanUndo());
    EXPECT_EQ(h.Undo(), Bytes({0, 0, 0, 0}));  // nothing left: no change
    EXPECT_EQ(h.Redo(), Bytes({1, 0, 0, 0}));

    // A new step drops what was undone.
    EXPECT_TRUE(h.Record("Third", Bytes({1, 3, 0, 0})));
    EXPECT_FALSE(h.CanRedo());
    // "Third" was recorded on top of {1, 0, 0, 0}, so undo passes through that state to the start.
    // "Second" with its last byte 2 is no longer on the way.
    EXPECT_EQ(h.Undo(), Bytes({1, 0, 0, 0}));
    EXPECT_EQ(h.Undo(), Bytes({0, 0, 0, 0}));
}

// The lengths go 3, 5, 1 and back again, so a step has to bring back the length as well as the
// bytes that differ.
TEST(History, ALevelOfAnotherLengthIsRestoredWhole) {
    History h;
    h.Reset(Bytes({1, 2, 3}));
    h.Record("Grow", Bytes({1, 9, 3, 4, 5}));
    h.Record("Shrink", Bytes({7}));
    EXPECT_EQ(h.Undo(), Bytes({1, 9, 3, 4, 5}));
    EXPECT_EQ(h.Undo(), Bytes({1, 2, 3}));
    EXPECT_EQ(h.Redo(), Bytes({1, 9, 3, 4, 5}));
    EXPECT_EQ(h.Redo(), Bytes({7}));
}

TEST(History, TheMemoryBoundDropsTheOldestStepsButKeepsTheNewest) {
    std::vector<uint8_t> level(1000, 0);
    History h(3000);
    h.Reset(level);
    for (int i = 0; i < 50; ++i) {
        level.assign(1000, uint8_t(i + 1));  // every byte changes: 2000 bytes a step
        h.Record("Fill", level);
        EXPECT_LE(h.Bytes(), 3000u + 2000u) << i;
    }
    EXPECT_EQ(h.StepCount(), 1u);
    EXPECT_EQ(h.Undo(), std::vector<uint8_t>(1000, 49));
    EXPECT_FALSE(h.CanUndo());
}

// ---- editor steps ---------------------------------------------------------

const std::array<Vector3, 4> kSquare = {Vector3{0, 0, 0}, Vector3{0, 5, 0}, Vector3{5, 5, 0},
                                        Vector3{5, 0, 0}};

class HistoryTest : public EditorTest {
  protected:
    // A level of two buffers, a player start and an enemy, its history fresh.
    void TwoBuffersAndEntities() {
        SetNames({"a.bmp", "b.bmp", ""});
        PutBuffer(1, kSquare);
        std::array<Vector3, 4> wall = kSquare;
        for (Vector3& p : wall)
            p.X += 8;
        PutBuffer(2, wall, 1);
        PutEntity(1, kKindPlayerStart, -1, 1, -1);
        PutEntity(2, kKindActor, -9, 2, -1);
        ed->RedrawAll();
        ed->ResetHistory();
    }
    // The end of a command as the window ends it, with the step its entry
    // of the commands table names (none for the views' mouse events).
    void End(const char* control = nullptr) {
        ed->EndCommand(control ? frmEditor::FindCommand(control)->Step : nullptr);
    }
    // A left drag in view v from pixel to pixel, moving through the middle;
    // each event a command of its own.
    void Drag(int v, float x0, float y0, float x1, float y1) {
        ed->Pic2DMouseMove(v, 0, x0, y0);
        End();
        ed->Pic2DMouseDown(v, kLeftButton, x0, y0);
        End();
        ed->Pic2DMouseMove(v, kLeftButton, (x0 + x1) / 2, (y0 + y1) / 2);
        End();
        ed->Pic2DMouseMove(v, kLeftButton, x1, y1);
        End();
        ed->Pic2DMouseUp(v, kLeftButton);
        End();
    }
    void Rotate() {
        ed->RotateTexture();
        End("mnuRotate");
    }
    // An entity ("E") or a buffer selected as the user does, by right clicks.
    void Select(const std::string& kind, int16_t index) {
        if (kind == "E") {
            SelectEntity(index);
        } else {
            SelectBuffer(index);
        }
    }
};

TEST_F(HistoryTest, EveryKindOfChangeIsOneStepThatUndoAndRedoRestoreByteForByte) {
    // Views 200 pixels wide: scale 10, editor 0 at pixel 100.
    struct Case {
        const char* label;
        std::function<void()> act;
        const char* control = nullptr;  // the command the act ends as
    };
    const Case cases[] = {
        {"Add Buffer", [this] { ed->AddBuffer(); }, "cmdPridaj"},
        {"Move Vertex",
         [this] {
             Select("", 1);
             Drag(0, 100, 100, 130, 120);  // grabs vertex 0 at (0, 0)
         }},
        {"Move Buffer",
         [this] {
             Select("", 2);
             Drag(0, 205, 125, 225, 145);  // inside buffer 2, on no vertex
         }},
        {"Apply Texture",
         [this] {
             Select("", 1);
             Choose(1);  // the click on the box gives the slot to the buffer
         }},
        {"Delete Buffer",
         [this] {
             Select("", 1);
             ed->DeleteSelected();
         },
         "mnuDelete"},
        {"Duplicate Buffer",
         [this] {
             Select("", 2);
             ed->DuplicateSelected();
         },
         "mnuDuplicate"},
        {"Add Enemy",
         [this] {
             ed->Pic2DMouseMove(0, 0, 125, 125);
             End();
             ed->AddEnemy(0);
         },
         "mnuAddEnemy"},
        {"Move Player Start",
         [this] {
             ed->Pic2DMouseMove(0, 0, 135, 135);
             End();
             ed->AddPlayerStart(0);
         },
         "mnuAddStart"},
        {"Move Entity",
         [this] {
             Select("E", 2);
             Drag(1, 50, 50, 70, 30);
         }},
        {"Delete Player Start",
         [this] {
             Select("E", 1);
             ed->DeleteSelected();
         },
         "mnuDelete"},
        {"Rotate Texture",
         [this] {
             Select("", 2);
             ed->RotateTexture();
         },
         "mnuRotate"},
        // The library's steps: the names come back with the level.
        {"Change Texture",
         [this] {
             Choose(1);
             dialogs.OpenAnswers = {folder / "c.bmp"};
             dialogs.Choices = {0};  // Replace
             ed->ChangeTexture();
         }},
        {"Delete Texture",
         [this] {
             Choose(0);
             dialogs.Choices = {0};  // Delete
             ed->DeleteTexture();
         }},
        {"Add Texture",
         [this] {
             dialogs.OpenAnswers = {folder / "c.bmp"};
             ed->AddTexture();  // into slot 2, the last: the library grows
         }},
    };
    WriteBytes(folder / "c.bmp", TinyBmp(3, 3, 3));
    for (const char* name : {"a.bmp", "b.bmp"})
        WriteBytes(folder / ("Data/" + std::string(name)), TinyBmp(1, 2, 3));
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        ed = std::make_unique<Editor>(engine);
        ed->dialogs = &dialogs;
        SetViewWidth(200);
        TwoBuffersAndEntities();
        const std::vector<uint8_t> before = ed->HistoryState();
        c.act();
        End(c.control);
        const std::vector<uint8_t> after = ed->HistoryState();
        ASSERT_NE(after, before);
        EXPECT_EQ(ed->history().StepCount(), 1u);
        EXPECT_EQ(ed->history().UndoLabel(), c.label);
        ed->Undo();
        EXPECT_EQ(ed->HistoryState(), before);
        EXPECT_EQ(ed->history().RedoLabel(), c.label);
        ed->Redo();
        EXPECT_EQ(ed->HistoryState(), after);
    }
}

TEST_F(HistoryTest, AClickWithoutAMoveAndAPickAreNoSteps) {
    TwoBuffersAndEntities();
    Select("", 1);
    ed->Pic2DMouseMove(0, 0, 100, 100);
    ed->Pic2DMouseDown(0, kLeftButton, 100, 100);
    ed->Pic2DMouseUp(0, kLeftButton);
    ed->Pic2DMouseDown(0, kRightButton, 150, 150);
    ed->Pic2DMouseUp(0, kRightButton);
    EXPECT_FALSE(ed->history().CanUndo());
}

TEST_F(HistoryTest, UndoDuringADragEndsTheDragAsAStepAndTakesItBack) {
    TwoBuffersAndEntities();
    const std::vector<uint8_t> before = ed->LevelBytes();
    Select("", 1);
    ed->Pic2DMouseMove(0, 0, 100, 100);
    ed->Pic2DMouseDown(0, kLeftButton, 100, 100);
    ed->Pic2DMouseMove(0, kLeftButton, 140, 100);
    ed->Undo();
    EXPECT_EQ(ed->LevelBytes(), before);
    // The release that follows records nothing more.
    ed->Pic2DMouseMove(0, kLeftButton, 150, 100);
    ed->Pic2DMouseUp(0, kLeftButton);
    EXPECT_EQ(ed->LevelBytes(), before);
    EXPECT_EQ(ed->history().RedoLabel(), "Move Vertex");
}

TEST_F(HistoryTest, AfterASequenceOfEditsAndAsManyUndosSaveWritesTheSameFile) {
    TwoBuffersAndEntities();
    const std::string first = folder / "first.vem", second = folder / "second.vem";
    ed->SaveEditorMap(first);

    ed->AddBuffer();
    End("cmdPridaj");
    Select("", 3);
    Drag(0, 150, 150, 170, 110);  // vertex 2 of the new buffer
    ed->DuplicateSelected();
    End("mnuDuplicate");
    Select("", 1);
    ed->DeleteSelected();
    End("mnuDelete");
    ed->Pic2DMouseMove(0, 0, 125, 125);
    End();
    ed->AddPlayerStart(0);
    End("mnuAddStart");
    ed->AddPlayerStart(0);  // the same cell again: turns it
    End("mnuAddStart");
    ed->AddEnemy(0);
    End("mnuAddEnemy");
    Select("E", 3);
    ed->DeleteSelected();
    End("mnuDelete");
    ASSERT_EQ(ed->history().StepCount(), 8u);
    ed->Undo();
    ed->Undo();
    ed->Redo();  // redo and undo in between change nothing of the end result
    while (ed->history().CanUndo())
        ed->Undo();
    ed->SaveEditorMap(second);
    EXPECT_TRUE(ReadBytes(first) == ReadBytes(second));
}

TEST_F(HistoryTest, LoadStartsAFreshHistoryAndSelectionsPastTheCountAreDropped) {
    TwoBuffersAndEntities();
    const std::string file = folder / "level.vem";
    ed->SaveEditorMap(file);
    ed->AddBuffer();
    End("cmdPridaj");
    ed->LoadEditorMap(file);
    EXPECT_FALSE(ed->history().CanUndo());

    ed->AddBuffer();
    End("cmdPridaj");
    Select("", 3);
    ed->Undo();
    EXPECT_EQ(ed->NumBuffers, 2);
    EXPECT_EQ(ed->SelectedIndex(), 0);
}

// ---- delete and duplicate -------------------------------------------------

TEST_F(HistoryTest, DeleteShiftsTheLaterSlotsDownSoTheLevelIsAsIfNeverAdded) {
    // Level A: three buffers, the middle one deleted. Level B: never had it.
    auto build = [&](bool withMiddle) {
        ed = std::make_unique<Editor>(engine);
        SetNames({"a.bmp", "b.bmp", "c.bmp"});
        std::array<Vector3, 4> middle = kSquare, last = kSquare;
        for (Vector3& p : middle)
            p.Z -= 4;
        for (Vector3& p : last)
            p.X += 9;
        PutBuffer(1, kSquare, 0);
        int slot = 2;
        if (withMiddle)
            PutBuffer(slot++, middle, 1);
        PutBuffer(slot, last, 2);
        ed->RedrawAll();
    };
    build(true);
    Select("", 2);
    ed->DeleteSelected();
    EXPECT_EQ(ed->NumBuffers, 2);
    EXPECT_EQ(ed->SelectedIndex(), 0);
    EXPECT_EQ(ed->Buffers[2].TextureIndex, 2);
    const std::string deleted = folder / "a.vcm", never = folder / "b.vcm";
    const std::string deletedMap = folder / "a.vem", neverMap = folder / "b.vem";
    ASSERT_TRUE(MapCompiler(*ed).CompileMap(deleted));
    ed->SaveEditorMap(deletedMap);

    build(false);
    ASSERT_TRUE(MapCompiler(*ed).CompileMap(never));
    ed->SaveEditorMap(neverMap);
    EXPECT_TRUE(ReadBytes(deleted) == ReadBytes(never));
    EXPECT_TRUE(ReadBytes(deletedMap) == ReadBytes(neverMap));

    // The freed slot is taken again by the next Add Buffer.
    ed->AddBuffer();
    EXPECT_EQ(ed->NumBuffers, 3);
}

TEST_F(HistoryTest, DeleteWithNothingSelectedDoesNothing) {
    TwoBuffersAndEntities();
    ASSERT_EQ(ed->SelectedIndex(), 0);
    ed->DeleteSelected();
    EXPECT_EQ(ed->NumBuffers, 2);
    EXPECT_FALSE(ed->history().CanUndo());
}

TEST_F(HistoryTest, DuplicateCopiesOneUnitAlongXAndYIntoANewSlotAndSelectsIt) {
    TwoBuffersAndEntities();
    Select("", 2);
    ed->DuplicateSelected();
    ASSERT_EQ(ed->NumBuffers, 3);
    EXPECT_EQ(ed->SelectedKind(), SelectionKind::Buffer);
    EXPECT_EQ(ed->SelectedIndex(), 3);
    const BufferRecord &from = ed->Buffers[2], &copy = ed->Buffers[3];
    for (int k = 0; k < 4; ++k) {
        EXPECT_EQ(copy.Vertex[k].X, from.Vertex[k].X + 1) << k;
        EXPECT_EQ(copy.Vertex[k].Y, from.Vertex[k].Y + 1) << k;
        EXPECT_EQ(copy.Vertex[k].Z, from.Vertex[k].Z) << k;
    }
    EXPECT_EQ(copy.TextureIndex, 1);

    // An enemy is copied too (one unit along editor x is world -1); the
    // player start is not: a level has one.
    Select("E", 2);
    ed->DuplicateSelected();
    ASSERT_EQ(ed->NumEntities, 3);
    EXPECT_EQ(ed->Entities[3].Kind, kKindActor);
    EXPECT_EQ(ed->Entities[3].Placement.X, -10.0f);
    EXPECT_EQ(ed->Entities[3].Placement.Y, 3.0f);
    EXPECT_EQ(ed->SelectedIndex(), 3);
    Select("E", 1);
    ed->DuplicateSelected();
    EXPECT_EQ(ed->NumEntities, 3);
    EXPECT_EQ(dialogs.Messages.size(), 1u);
}

TEST_F(HistoryTest, DuplicateIntoAFullTableIsRefusedWithNothingChanged) {
    for (int i = 1; i <= kEditorSlots; ++i)
        ed->Buffers[size_t(i)].InUse = kTrue;
    ed->NumBuffers = kEditorSlots;
    PutBuffer(5, kSquare);  // the only buffer whose centre is not at the origin
    ed->ResetHistory();
    Select("", 5);
    ed->DuplicateSelected();
    EXPECT_EQ(ed->SelectedIndex(), 5);
    EXPECT_FALSE(ed->history().CanUndo());
    EXPECT_EQ(dialogs.Messages.size(), 1u);
}

std::vector<float> Coordinates(const std::array<Vector3, 4>& v) {
    std::vector<float> c;
    for (const Vector3& p : v)
        c.insert(c.end(), {p.X, p.Y, p.Z});
    return c;
}

// The texture coordinates the preview gives each corner position of buffer 1.
std::map<std::tuple<float, float, float>, std::pair<float, float>> CornerMapping(Editor& ed,
                                                                                 Vimblo3D& e) {
    ed.BuildPreview();
    std::map<std::tuple<float, float, float>, std::pair<float, float>> m;
    for (const BufferVertex& v : e.CompiledBuffers[1].Vertex)
        m[{v.Pos.X, v.Pos.Y, v.Pos.Z}] = {v.Tu, v.Tv};
    return m;
}

TEST_F(HistoryTest, RotateTextureTurnsTheCornersOneStepAndTheTextureAQuarter) {
    // A wall 8 wide and 4 high ("up" is negative z in the editor).
    const std::array<Vector3, 4> wall = {Vector3{0, 0, 0}, Vector3{0, 0, -4}, Vector3{8, 0, -4},
                                         Vector3{8, 0, 0}};
    PutBuffer(1, wall);
    PutEntity(1, kKindActor, 0, 0, 0);
    ed->ResetHistory();
    Rotate();  // nothing selected: no step
    EXPECT_FALSE(ed->history().CanUndo());
    Select("", 1);
    const auto before = CornerMapping(*ed, engine);

    Rotate();
    EXPECT_EQ(Coordinates(ed->Buffers[1].Vertex),
              Coordinates({wall[1], wall[2], wall[3], wall[0]}));
    EXPECT_EQ(ed->history().UndoLabel(), "Rotate Texture");
    // The same four corners, each with the coordinates of its neighbour
    // turned a quarter: one repeat per 4 units along both edges still.
    const auto after = CornerMapping(*ed, engine);
    ASSERT_EQ(after.size(), 4u);
    std::vector<std::pair<float, float>> was, now;
    for (const auto& [pos, uv] : before) {
        ASSERT_TRUE(after.count(pos));
        was.push_back(uv);
        now.push_back(after.at(pos));
    }
    EXPECT_NE(was, now);
    float maxU = 0, maxV = 0;
    for (const auto& [u, v] : now)
        maxU = std::max(maxU, u), maxV = std::max(maxV, v);
    EXPECT_EQ(maxU, 2.0f);  // along the 8-wide edge now (it ran up the wall)
    EXPECT_EQ(maxV, 1.0f);  // up the 4-high edge

    for (int i = 0; i < 3; ++i)
        Rotate();
    EXPECT_EQ(Coordinates(ed->Buffers[1].Vertex), Coordinates(wall));  // four turns: as it was
    EXPECT_EQ(ed->history().StepCount(), 4u);

    // An entity selected, or a buffer slot that the count no longer reaches
    // (the level's data written from outside): no step.
    Select("E", 1);
    Rotate();
    EXPECT_EQ(ed->history().StepCount(), 4u);
    PutBuffer(7, wall);
    Select("", 7);
    ed->Buffers[7] = BufferRecord{};
    ed->NumBuffers = 1;
    ed->ResetHistory();
    Rotate();
    EXPECT_FALSE(ed->history().CanUndo());
}

}  // namespace
