// Entities in the editor: where Add Player Start and Add Enemy put them, the
// one start, the order the compiler writes them in, and their markers in
// the views and the preview.
#include "editor/modCompile.h"
#include "editor/modEditor.h"
#include "tests/editor/EditorTestSupport.h"

using namespace vimblo;
using namespace vimblo::test;

namespace {

class EntitiesTest : public EditorTest {
  protected:
    EntitiesTest() { ed->RedrawAll(); }
    // A horizontal rectangle at editor height z from (x0, y0) to (x1, y1).
    void Floor(int slot, float x0, float y0, float x1, float y1, float z) {
        PutBuffer(slot,
                  {Vector3{x0, y0, z}, Vector3{x0, y1, z}, Vector3{x1, y1, z}, Vector3{x1, y0, z}});
    }
    // The grid cursor put on the editor cell (h, u) of view v (scale 10).
    void CursorOn(int v, int h, int u) {
        ed->Pic2DMouseMove(v, 0, float((h + 10) * 10 + 5), float((u + 10) * 10 + 5));
    }
};

TEST_F(EntitiesTest, InTheTopViewBothStandOneUnitAboveTheHighestQuadUnderTheCell) {
    struct Case {
        const char* what;
        std::function<void()> level;
        int x, y;
        float z;  // editor z of the placed entity (up is -z)
    };
    const Case cases[] = {
        {"no quad: the cursor's height", [] {}, 2, 2, 3},
        {"one floor", [this] { Floor(1, 0, 0, 5, 5, 0); }, 2, 2, -1},
        {"on the floor's edge", [this] { Floor(1, 0, 0, 5, 5, 0); }, 5, 0, -1},
        {"beside the floor", [this] { Floor(1, 0, 0, 5, 5, 0); }, 6, 2, 3},
        {"the higher of two floors",
         [this] {
             Floor(1, 0, 0, 5, 5, 0);
             Floor(2, -5, -5, 10, 10, -4);
             Floor(3, 0, 0, 5, 5, 6);
         },
         1, 1, -5},
        {"an upright wall is no floor",
         [this] {
             PutBuffer(1,
                       {Vector3{0, 2, 0}, Vector3{0, 2, -5}, Vector3{5, 2, -5}, Vector3{5, 2, 0}});
         },
         2, 2, 3},
        {"a free slot is no floor",
         [this] {
             Floor(1, 0, 0, 5, 5, 0);
             ed->Buffers[1].InUse = 0;
         },
         2, 2, 3},
        {"a ramp, at its height under the cell",
         [this] {
             PutBuffer(1,
                       {Vector3{0, 0, 0}, Vector3{0, 4, 0}, Vector3{4, 4, -4}, Vector3{4, 0, -4}});
         },
         1, 2, -2},
    };
    for (const Case& c : cases) {
        for (bool enemy : {false, true}) {
            SCOPED_TRACE(std::string(c.what) + (enemy ? ", enemy" : ", start"));
            ed = std::make_unique<Editor>(engine);
            SetViewWidth(200);
            c.level();
            ed->RedrawAll();
            CursorOn(1, 0, 3);  // cursor height 3
            CursorOn(0, c.x, c.y);
            if (enemy) {
                ed->AddEnemy(0);
            } else {
                ed->AddPlayerStart(0);
            }
            ASSERT_EQ(ed->NumEntities, 1);
            const EntityRecord& e = ed->Entities[1];
            EXPECT_EQ(e.Kind, enemy ? uint8_t(kKindActor) : kKindPlayerStart);
            EXPECT_EQ(e.Placement.X, float(-c.x));  // world X is editor -x
            EXPECT_EQ(e.Placement.Y, float(c.y));
            EXPECT_NEAR(e.Placement.Z, c.z, 1e-5);
            EXPECT_EQ(ed->SelectedKind(), SelectionKind::Entity);
            EXPECT_EQ(ed->SelectedIndex(), 1);
        }
    }
}

TEST_F(EntitiesTest, InTheFrontAndSideViewsTheyTakeTheCursorAsItIs) {
    Floor(1, 0, 0, 5, 5, 0);
    CursorOn(0, 2, 3);
    CursorOn(1, 1, -6);  // x 1, z -6; y stays 3
    ed->AddEnemy(1);
    EXPECT_EQ(ed->Entities[1].Placement.X, -1.0f);
    EXPECT_EQ(ed->Entities[1].Placement.Y, 3.0f);
    EXPECT_EQ(ed->Entities[1].Placement.Z, -6.0f);
}

TEST_F(EntitiesTest, ALevelHasOneStartThatPlacingAgainMovesAndOnItsCellTurns) {
    Floor(1, 0, 0, 9, 9, 0);
    CursorOn(0, 1, 1);
    ed->AddEnemy(0);
    ed->AddPlayerStart(0);
    CursorOn(0, 4, 4);
    ed->AddPlayerStart(0);
    ASSERT_EQ(ed->NumEntities, 2);
    EXPECT_EQ(ed->PlayerStart(), 2);
    EXPECT_EQ(ed->Entities[2].Placement.X, -4.0f);
    EXPECT_EQ(ed->Entities[2].Placement.Yaw, 0.0f);
    for (float yaw : {90.0f, 180.0f, 270.0f, 0.0f}) {
        ed->AddPlayerStart(0);
        ed->EndCommand();  // the step as the model named it
        EXPECT_EQ(ed->Entities[2].Placement.Yaw, yaw);
    }
    EXPECT_EQ(ed->history().UndoLabel(), "Turn Player Start");
}

TEST_F(EntitiesTest, AFullEntityTableRefusesAnotherWithNothingChanged) {
    ed->NumEntities = kEditorSlots;
    ed->ResetHistory();
    ed->AddEnemy(0);
    ed->EndCommand("Add Enemy");
    ed->AddPlayerStart(0);
    ed->EndCommand();
    EXPECT_EQ(ed->NumEntities, kEditorSlots);
    EXPECT_FALSE(ed->history().CanUndo());
    EXPECT_EQ(dialogs.Messages.size(), 2u);
}

// ---- the compiled entities ------------------------------------------------

TEST_F(EntitiesTest, TheStartCompilesFirstAsAFreeEntryThenTheFirstEnemy) {
    Floor(1, 0, 0, 5, 5, 0);
    PutEntity(1, kKindProjectile, 1, 1, 1);
    PutEntity(2, kKindActor, -2, 2, -1);
    PutEntity(3, kKindPlayerStart, -3, 3, -1);
    ed->Entities[3].Placement.Yaw = 90;
    ed->Entities[3].Motion.Velocity.Z = 5;  // only position and heading go
    PutEntity(4, kKindFree, 0, 0, 0);
    PutEntity(5, kKindActor, -4, 4, -1);
    MapCompiler compiler(*ed);
    const std::vector<EntityRecord> out = compiler.CompiledEntities();
    ASSERT_EQ(out.size(), 5u);
    EXPECT_EQ(out[1].Kind, kKindFree);
    EXPECT_EQ(out[1].Placement.X, -3.0f);
    EXPECT_EQ(out[1].Placement.Y, 3.0f);
    EXPECT_EQ(out[1].Placement.Z, -1.0f);
    EXPECT_EQ(out[1].Placement.Yaw, 90.0f);
    EXPECT_EQ(out[1].Motion.Velocity.Z, 0.0f);
    // Entry 2, the game's enemy, is the first enemy; the rest keep slot order.
    EXPECT_EQ(out[2].Placement.X, -2.0f);
    EXPECT_EQ(out[3].Kind, kKindProjectile);
    EXPECT_EQ(out[4].Placement.X, -4.0f);

    const std::string file = folder / "level.vcm";
    ASSERT_TRUE(compiler.CompileMap(file));
    EXPECT_EQ(ReadCompiledMap(file).Header.EntityCount, 4);
}

TEST_F(EntitiesTest, WithoutAStartTheEntitiesKeepTheirSlotOrder) {
    Floor(1, 0, 0, 5, 5, 0);
    PutEntity(1, kKindProjectile, 1, 1, 1);
    PutEntity(2, kKindActor, -2, 2, -1);
    const std::vector<EntityRecord> out = MapCompiler(*ed).CompiledEntities();
    ASSERT_EQ(out.size(), 3u);
    EXPECT_EQ(out[1].Kind, kKindProjectile);
    EXPECT_EQ(out[2].Kind, kKindActor);
}

TEST_F(EntitiesTest, TwoStartsFromAFileAreRefusedWithWhy) {
    Floor(1, 0, 0, 5, 5, 0);
    PutEntity(1, kKindPlayerStart, 0, 0, 0);
    PutEntity(2, kKindPlayerStart, 1, 0, 0);
    MapCompiler compiler(*ed);
    EXPECT_FALSE(compiler.CompileMap(folder / "level.vcm"));
    EXPECT_NE(compiler.Problem().find("2 player starts"), std::string::npos) << compiler.Problem();
    EXPECT_FALSE(fs::exists(folder / "level.vcm"));
}

// ---- markers --------------------------------------------------------------

// The colours drawn at pixel (x, y) of a list: circles centred there and
// lines that start there.
std::vector<uint32_t> ColoursAt(const DisplayList& list, float x, float y) {
    std::vector<uint32_t> colours;
    for (const DrawCommand& c : list.Commands) {
        if ((c.kind == DrawCommand::kCircle || c.kind == DrawCommand::kLine) && c.x1 == x &&
            c.y1 == y)
            colours.push_back(c.colour);
    }
    return colours;
}

TEST_F(EntitiesTest, EveryViewMarksTheStartWithItsHeadingAndTheEnemyApart) {
    PutEntity(1, kKindPlayerStart, -2, 3, -1);  // editor (2, 3, -1)
    ed->Entities[1].Placement.Yaw = 90;
    PutEntity(2, kKindActor, -5, 5, 0);
    ed->RedrawAll();
    // Start: pixel (120, 130) in the top view; its heading (yaw 90 walks
    // along editor +x) is a line from there to the right.
    const std::vector<uint32_t> start = ColoursAt(ed->pic2D[0], 120, 130);
    const std::vector<uint32_t> enemyTop = ColoursAt(ed->pic2D[0], 145, 145);  // a corner
    ASSERT_FALSE(start.empty());
    ASSERT_FALSE(enemyTop.empty());
    EXPECT_NE(start[0], enemyTop[0]);
    bool heading = false;
    for (const DrawCommand& c : ed->pic2D[0].Commands) {
        heading = heading || (c.kind == DrawCommand::kLine && c.x1 == 120 && c.y1 == 130 &&
                              c.x2 > 125 && c.y2 == 130);
    }
    EXPECT_TRUE(heading);
    // The front view (x, z) and the side view (y, z) mark them too.
    EXPECT_FALSE(ColoursAt(ed->pic2D[1], 120, 90).empty());
    EXPECT_FALSE(ColoursAt(ed->pic2D[2], 130, 90).empty());

    // Selected, the start is drawn in the selection colour with a ring.
    SelectEntity(1);
    ed->RedrawAll();
    const std::vector<uint32_t> selected = ColoursAt(ed->pic2D[0], 120, 130);
    EXPECT_NE(std::find(selected.begin(), selected.end(), kSelectedColour), selected.end());
    EXPECT_NE(std::find(selected.begin(), selected.end(), kMarkerColour), selected.end());
}

TEST_F(EntitiesTest, DeleteRemovesTheSelectedEntityAndTheLaterOnesMoveDown) {
    PutEntity(1, kKindActor, -1, 1, 0);
    PutEntity(2, kKindPlayerStart, -2, 2, 0);
    PutEntity(3, kKindActor, -3, 3, 0);
    SelectEntity(2);
    ed->DeleteSelected();
    EXPECT_EQ(ed->NumEntities, 2);
    EXPECT_EQ(ed->PlayerStart(), 0);
    EXPECT_EQ(ed->Entities[2].Placement.X, -3.0f);
    EXPECT_EQ(ed->Entities[3].Kind, kKindFree);
    EXPECT_EQ(ed->SelectedIndex(), 0);
    EXPECT_EQ(ed->MoveMode(), MoveModeKind::EditBuffer);
}

TEST_F(EntitiesTest, ThePreviewDrawsAMarkerForEachEntityWithoutAMesh) {
    PutEntity(1, kKindPlayerStart, -2, 3, -1);
    PutEntity(2, kKindFree, 0, 0, 0);
    PutEntity(3, kKindActor, -5, 5, -1);
    ed->BuildPreview();
    device.Logging = true;
    ed->DrawPreview();
    int markers = 0;
    for (const std::string& line : device.Log)
        markers += line == "DrawPrimitive D3DPT_TRIANGLESTRIP 4 2" ? 1 : 0;
    // The start and the enemy (no mesh is loaded); the free slot draws nothing.
    EXPECT_EQ(markers, 2);
    ed->ReleaseGraphics();
}

}  // namespace
