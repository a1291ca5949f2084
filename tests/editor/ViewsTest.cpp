// The orthographic views: mapping, what DrawView draws and in which order,
// and editing with the mouse.
#include <algorithm>
#include <cmath>

#include "editor/modEditor.h"
#include "engine/modVimblo.h"
#include "tests/editor/EditorTestSupport.h"

using namespace vimblo;
using namespace vimblo::test;

namespace {

using ViewsTest = EditorTest;

// The preview camera's marker, drawn last in every view: a square of four
// lines and its heading.
constexpr size_t kCameraMarker = 5;

const std::array<Vector3, 4> kSquare = {Vector3{0, 0, 0}, Vector3{0, 5, 0}, Vector3{5, 5, 0},
                                        Vector3{5, 0, 0}};

TEST_F(ViewsTest, MappingAtScaleTenAndEightPointEightFiveAndWithAnOffset) {
    struct Case {
        int width;
        int16_t offsetH;
        float h;
        int16_t px;
    } cases[] = {
        {200, 0, 0, 100},  {200, 0, -10, 0},
        {200, 0, 10, 200}, {177, 0, 0, 88},  // 10 x 8.85 = 88.5, ties to even
        {200, 3, 0, 130},
    };
    for (const Case& c : cases) {
        ed->SetViewSize(0, c.width, kDesignedViewHeight);
        PanTo(0, c.offsetH, 0);
        ed->DrawView(0);
        Editor::Pixel p = ed->MapToView(0, c.h, 0);
        EXPECT_EQ(p.X, c.px) << c.width << " " << c.offsetH << " " << c.h;
        EXPECT_EQ(p.Y, c.width == 200 ? 100 : 88);
        EXPECT_EQ(ed->ViewScale()[0], float(c.width) / 20.0f);
    }
}

TEST_F(ViewsTest, DrawViewClearsGridsThenOutlinesAndTheSelectionLast) {
    PutBuffer(1, kSquare);
    PutBuffer(2, {Vector3{1, 1, 0}, Vector3{1, 2, 0}, Vector3{2, 2, 0}, Vector3{2, 1, 0}});
    PutBuffer(3, kSquare);
    ed->Buffers[3].InUse = 0;  // a free slot is not drawn
    SelectBuffer(1);
    ed->DrawView(0);
    const std::vector<DrawCommand>& c = ed->pic2D[0].Commands;
    // Box, 21 x 2 grid lines, buffer 2's outline, buffer 1 in red with
    // markers, the preview camera.
    ASSERT_EQ(c.size(), 1u + 42 + 4 + 8 + kCameraMarker);
    EXPECT_EQ(c[0].kind, DrawCommand::kFilledBox);
    EXPECT_EQ(c[0].x2, 1000);
    EXPECT_EQ(c[0].colour, kViewBackground);
    for (int d = 0; d <= 20; ++d) {
        const DrawCommand& v = c[size_t(1 + 2 * d)];
        const DrawCommand& h = c[size_t(2 + 2 * d)];
        EXPECT_EQ(v.colour, kGridColour);
        EXPECT_EQ(v.x1, 10.0f * d);
        EXPECT_EQ(v.y2, 1000);
        EXPECT_EQ(h.y1, 10.0f * d);
        EXPECT_EQ(h.x2, 1000);
    }
    // Unselected outline 0-1, 1-2, 2-3, 0-3 of buffer 2 in the outline colour.
    const float outline[4][4] = {
        {110, 110, 110, 120}, {110, 120, 120, 120}, {120, 120, 120, 110}, {110, 110, 120, 110}};
    for (int i = 0; i < 4; ++i) {
        const DrawCommand& l = c[size_t(43 + i)];
        EXPECT_EQ(l.colour, 0xFFFFFFu);
        EXPECT_EQ(l.x1, outline[i][0]);
        EXPECT_EQ(l.y1, outline[i][1]);
        EXPECT_EQ(l.x2, outline[i][2]);
        EXPECT_EQ(l.y2, outline[i][3]);
    }
    // Selected: line j-(j+1) then a circle at j, j = 0..2, then 0-3 and circle 3.
    const DrawCommand::Kind kinds[8] = {
        DrawCommand::kLine, DrawCommand::kCircle, DrawCommand::kLine, DrawCommand::kCircle,
        DrawCommand::kLine, DrawCommand::kCircle, DrawCommand::kLine, DrawCommand::kCircle};
    const float circleAt[4][2] = {{100, 100}, {100, 150}, {150, 150}, {150, 100}};
    int circle = 0;
    for (int i = 0; i < 8; ++i) {
        const DrawCommand& s = c[size_t(47 + i)];
        EXPECT_EQ(s.kind, kinds[i]) << i;
        if (s.kind == DrawCommand::kLine) {
            EXPECT_EQ(s.colour, kSelectedColour);
        } else {
            EXPECT_EQ(s.colour, kMarkerColour);
            EXPECT_EQ(s.r, 2);
            EXPECT_EQ(s.x1, circleAt[circle][0]);
            EXPECT_EQ(s.y1, circleAt[circle][1]);
            ++circle;
        }
    }
    EXPECT_EQ(c[53].x1, 100);  // 0-3 line from vertex 0
    EXPECT_EQ(c[53].x2, 150);
}

TEST_F(ViewsTest, SelectionAndOutlineColourRules) {
    PutBuffer(1, kSquare);
    ed->Buffers[1].InUse = 0;
    SelectBuffer(1);
    ed->SetOutlineColour(0x00FF00);
    ed->DrawView(2);
    // A free slot that is the selection is still drawn in red.
    EXPECT_EQ(ed->pic2D[2].Commands.size(), 43u + 8 + kCameraMarker);

    ed->Buffers[1].InUse = kTrue;
    // An entity selected (one of no kind, which draws no marker): buffers in
    // the outline colour.
    PutEntity(1, kKindFree, -50, 50, 0);
    SelectEntity(1);
    ed->DrawView(2);
    const std::vector<DrawCommand>& drawn = ed->pic2D[2].Commands;
    ASSERT_EQ(drawn.size(), 43u + 4 + kCameraMarker);
    EXPECT_EQ(drawn[drawn.size() - 1 - kCameraMarker].colour, 0x00FF00u);
}

// The preview camera (world frame: the editor's x is -X) is marked in each
// view at its place, with a line 14 pixels long at most towards where it
// looks; a key or a mouse look in the preview moves the marks with it.
TEST_F(ViewsTest, ThePreviewCameraIsMarkedWhereItIsAndLooks) {
    auto marker = [&](int v) {
        const std::vector<DrawCommand>& c = ed->pic2D[v].Commands;
        EXPECT_GE(c.size(), kCameraMarker);
        return std::vector<DrawCommand>(c.end() - kCameraMarker, c.end());
    };
    struct Case {
        float yaw, pitch;
        float end[3][2];  // the heading's end in views 0, 1, 2 (the place is fixed)
    } cases[] = {
        {90, 0, {{144, 120}, {144, 90}, {120, 90}}},   // towards the editor's +x
        {180, 0, {{130, 134}, {130, 90}, {134, 90}}},  // towards +y
        {0, 90, {{130, 120}, {130, 76}, {120, 76}}},   // straight up, -z
    };
    // The editor point (3, 2, -1) is drawn at (130, 120) in the top view,
    // (130, 90) in the front view and (120, 90) in the side view.
    const float place[3][2] = {{130, 120}, {130, 90}, {120, 90}};
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.yaw) + " " + std::to_string(c.pitch));
        ed->PreviewCamera = CameraRecord{};
        ed->PreviewCamera.X = -3;
        ed->PreviewCamera.Y = 2;
        ed->PreviewCamera.Z = -1;
        ed->PreviewCamera.Yaw = c.yaw;
        ed->PreviewCamera.Pitch = c.pitch;
        DirectionFromAngles(ed->PreviewCamera);
        ed->RedrawAll();
        for (int v = 0; v < 3; ++v) {
            SCOPED_TRACE(v);
            const std::vector<DrawCommand> m = marker(v);
            for (const DrawCommand& d : m) {
                EXPECT_EQ(d.kind, DrawCommand::kLine);
                EXPECT_EQ(d.colour, kPreviewCameraColour);
            }
            // The square's top edge, then the heading.
            EXPECT_EQ(m[0].x1, place[v][0] - 4);
            EXPECT_EQ(m[0].y1, place[v][1] - 4);
            EXPECT_EQ(m[0].x2, place[v][0] + 4);
            EXPECT_EQ(m[4].x1, place[v][0]);
            EXPECT_EQ(m[4].y1, place[v][1]);
            EXPECT_NEAR(m[4].x2, c.end[v][0], 1e-3);
            EXPECT_NEAR(m[4].y2, c.end[v][1], 1e-3);
        }
    }
    // At yaw 180 the up arrow moves the camera one unit along +y: the top
    // view's mark goes 10 pixels down.
    ed->PreviewCamera.Pitch = 0;
    ed->PreviewCamera.Yaw = 180;
    DirectionFromAngles(ed->PreviewCamera);
    ed->Pic3DKeyDown(VK_UP);
    EXPECT_NEAR(marker(0)[4].y1, 130, 1e-3);
    // A mouse look of 180 degrees turns the heading back towards -y.
    ed->Pic3DMouseDown(0, 0);
    ed->Pic3DMouseMove(360, 0);
    EXPECT_NEAR(marker(0)[4].y2, 130 - 14, 1e-3);
}

TEST_F(ViewsTest, FarGeometryIsDrawnOffTheBoxWithoutStoppingTheRedraw) {
    PutBuffer(1, kSquare);
    ed->Buffers[1].Vertex[2].X = 1e9f;
    ed->RedrawAll();
    // The edges to the far corner end at the edge of the 16-bit pixel range.
    const std::vector<DrawCommand>& drawn = ed->pic2D[0].Commands;
    EXPECT_TRUE(std::any_of(drawn.begin(), drawn.end(), [](const DrawCommand& c) {
        return c.kind == DrawCommand::kLine && (c.x1 == 32767 || c.x2 == 32767);
    }));
    for (const DrawCommand& c : drawn) {
        EXPECT_LE(std::max(std::fabs(c.x1), std::fabs(c.x2)), 32768) << c.kind;
    }
}

TEST_F(ViewsTest, TheGridCursorFollowsTheMouseInEachView) {
    ed->DrawView(0);
    ed->DrawView(1);
    ed->DrawView(2);
    ed->Pic2DMouseMove(1, 0, 100, 140);  // x 0, z 4
    ed->Pic2DMouseMove(0, 0, 105, 37);
    EXPECT_EQ(ed->CursorX(), 0);
    EXPECT_EQ(ed->CursorY(), -7);
    EXPECT_EQ(ed->CursorZ(), 4);
    EXPECT_EQ(ed->lblPos(), "X: 0 Y: -7 Z: 4");

    ed->Pic2DMouseMove(1, 0, 129, 151);  // x 2, z 5
    EXPECT_EQ(ed->lblPos(), "X: 2 Y: -7 Z: 5");
    ed->Pic2DMouseMove(2, 0, 50, 0);  // y -5, z -10
    EXPECT_EQ(ed->lblPos(), "X: 2 Y: -5 Z: -10");

    PanTo(0, 3, 0);
    ed->Pic2DMouseMove(0, 0, 105, 37);
    EXPECT_EQ(ed->CursorX(), -3);
}

// Selects buffer 1 and presses the left button at pixel (x, y) of view v
// after moving the mouse there without a button.
void PressAt(Editor& ed, int v, float x, float y) {
    ed.Pic2DMouseMove(v, 0, x, y);
    ed.Pic2DMouseDown(v, kLeftButton, x, y);
}

TEST_F(ViewsTest, AVertexIsGrabbedOnlyStrictlyInsideFourPixelsLowerNumberFirst) {
    PutBuffer(1, {Vector3{0, 0, 0}, Vector3{0.3f, 0, 0}, Vector3{5, 5, 0}, Vector3{5, 0, 0}});
    SelectBuffer(1);
    ed->RedrawAll();
    struct Case {
        float x, y;
        uint8_t part;
    } cases[] = {
        {100, 104, 4},     // exactly 4.0 from vertex 0 (100, 100): not grabbed
        {100, 103.9f, 0},  // just inside
        {101, 100, 0},     // vertices 0 and 1 (103, 100) both near: 0 wins
        {103, 97, 1},     {150, 152, 2}, {130, 130, 4},  // nowhere near a vertex: the whole buffer
    };
    for (const Case& c : cases) {
        ed->Pic2DMouseUp(0, kLeftButton);
        ed->Pic2DMouseDown(0, kLeftButton, c.x, c.y);
        EXPECT_TRUE(ed->Drag().Dragging);
        EXPECT_EQ(ed->Drag().DragPart, c.part) << c.x << "," << c.y;
    }
}

TEST_F(ViewsTest, DragsKeepTheAxesAViewDoesNotShow) {
    const std::array<Vector3, 4> start = {Vector3{0, 0, 0.25f}, Vector3{0, 5, 0.25f},
                                          Vector3{5, 5, 0.25f}, Vector3{5, 0.25f, 0.25f}};
    struct Case {
        int view;
        bool keepsX, keepsY, keepsZ;
    } cases[] = {{0, false, false, true}, {1, false, true, false}, {2, true, false, false}};
    for (const Case& c : cases) {
        PutBuffer(1, start);
        SelectBuffer(1);
        ed->RedrawAll();
        // Vertex 0 lies within 4 pixels of (100, 100) in every view.
        PressAt(*ed, c.view, 100, 100);
        ASSERT_EQ(ed->Drag().DragPart, 0);
        ed->Pic2DMouseMove(c.view, kLeftButton, 175, 135);  // cell (7, 3)
        ed->Pic2DMouseUp(c.view, kLeftButton);
        const Vector3& v0 = ed->Buffers[1].Vertex[0];
        EXPECT_EQ(v0.X, c.keepsX ? 0.0f : 7.0f) << c.view;
        EXPECT_EQ(v0.Y, c.keepsY ? 0.0f : (c.view == 0 ? 3.0f : 7.0f)) << c.view;
        EXPECT_EQ(v0.Z, c.keepsZ ? 0.25f : 3.0f) << c.view;
        EXPECT_FALSE(ed->Drag().Dragging);
    }
}

TEST_F(ViewsTest, AWholeBufferDragMovesByWholeUnitsAndKeepsFractions) {
    PutBuffer(1,
              {Vector3{0.5f, 0, 0}, Vector3{0.5f, 5, 0}, Vector3{5.5f, 5, 0}, Vector3{5.5f, 0, 0}});
    SelectBuffer(1);
    ed->RedrawAll();
    PressAt(*ed, 0, 130, 130);  // cell (3, 3), inside, no vertex near
    ASSERT_EQ(ed->Drag().DragPart, 4);
    ed->Pic2DMouseMove(0, kLeftButton, 151, 119);  // cell (5, 1): +2, -2
    const BufferRecord& b = ed->Buffers[1];
    EXPECT_EQ(b.Vertex[0].X, 2.5f);
    EXPECT_EQ(b.Vertex[0].Y, -2.0f);
    EXPECT_EQ(b.Vertex[2].X, 7.5f);
    EXPECT_EQ(b.Vertex[2].Y, 3.0f);
    EXPECT_EQ(b.CentreX, 5);  // 2.5 + 2.5 + 7.5 + 7.5, rounded per step: 2, 4, 12, 20
    EXPECT_EQ(b.CentreY, 0);
    // The preview follows the drag.
    EXPECT_EQ(engine.CompiledBuffers[1].Corner[0].X, -2.5f);
}

// The centre is a 16-bit sum of the vertices: a step that would take it out of
// range is refused whole, and the drag goes on from where the buffer was.
TEST_F(ViewsTest, ADragWhoseCentreWouldOverflowIsRefusedWhole) {
    struct Case {
        const char* what;
        float pressX;
        int16_t offsetH;  // puts the cursor at x = -offsetH under pixel 100
    } cases[] = {
        {"whole buffer", 130, -9000},  // x 9000, 9000, 9005, 9005: sum 36010
        {"one vertex", 100, -32767},   // x 32767 + 0 + 5 + 5
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        PanTo(0, 0, 0);
        PutBuffer(1, kSquare);
        SelectBuffer(1);
        ed->RedrawAll();
        PressAt(*ed, 0, c.pressX, 100);
        const BufferRecord before = ed->Buffers[1];

        PanTo(0, c.offsetH, 0);  // a pan with the left button still held
        ASSERT_NO_THROW(ed->Pic2DMouseMove(0, kLeftButton, 100, 100));
        for (int k = 0; k < 4; ++k) {
            EXPECT_EQ(ed->Buffers[1].Vertex[k].X, before.Vertex[k].X) << k;
            EXPECT_EQ(ed->Buffers[1].Vertex[k].Y, before.Vertex[k].Y) << k;
        }
        EXPECT_EQ(ed->Buffers[1].CentreX, before.CentreX);
        EXPECT_EQ(ed->Buffers[1].CentreY, before.CentreY);
        EXPECT_NE(ed->lblPos().find("centre"), std::string::npos) << ed->lblPos();

        PanTo(0, 0, 0);
        ed->Pic2DMouseMove(0, kLeftButton, 110, 100);  // back in range: the drag goes on
        EXPECT_NE(ed->Buffers[1].Vertex[0].X, before.Vertex[0].X);
        EXPECT_EQ(ed->lblPos().find("centre"), std::string::npos) << ed->lblPos();
        ed->Pic2DMouseUp(0, kLeftButton);
    }
}

TEST_F(ViewsTest, LeftDragsChangeNothingWithoutASelectedBuffer) {
    PutBuffer(1, kSquare);
    ed->RedrawAll();
    // A drag left over from before: pressed on buffer 1, which a right click
    // then unselects (there is nothing else to pick).
    SelectBuffer(1);
    ed->Pic2DMouseDown(0, kLeftButton, 130, 130);
    ASSERT_TRUE(ed->Drag().Dragging);
    PickAt(*ed, Events(), 2, 2);
    ASSERT_EQ(ed->SelectedIndex(), 0);
    ed->Pic2DMouseMove(0, kLeftButton, 170, 170);
    EXPECT_EQ(ed->Buffers[1].Vertex[2].X, 5.0f);

    // An entity selected, but MoveMode emptied by Add Buffer: no buffer is edited.
    PutEntity(1, 5, 0, 0, 0);
    SelectEntity(1);
    ed->AddBuffer();
    ASSERT_EQ(ed->SelectedKind(), SelectionKind::Entity);
    ASSERT_EQ(ed->MoveMode(), MoveModeKind::EditBuffer);
    PressAt(*ed, 0, 100, 100);
    ed->Pic2DMouseMove(0, kLeftButton, 170, 170);
    EXPECT_EQ(ed->Buffers[1].Vertex[0].X, 0.0f);
    EXPECT_EQ(ed->Entities[1].Placement.X, 0.0f);
}

TEST_F(ViewsTest, PanningByEventsOfEightOneAndTwoPixels) {
    struct Case {
        int16_t startOffset;
        float dx;
        int16_t offset;
    } cases[] = {
        {0, 8, -2},  // content follows the mouse right: offset falls by 2
        {0, 1, 0},   // a quarter unit is dropped
        {1, 2, 0},   // 1 - 0.5 = 0.5 rounds to 0
        {0, 2, 0},   // -0.5 rounds to 0
        {0, -8, 2},
    };
    for (const Case& c : cases) {
        PanTo(1, c.startOffset, 0);
        ed->Pic2DMouseDown(1, kRightButton, 50, 60);
        ed->Pic2DMouseMove(1, kRightButton, 50 + c.dx, 60);
        EXPECT_EQ(ed->ViewOffsetH()[1], c.offset) << c.startOffset << " " << c.dx;
        EXPECT_EQ(ed->ViewOffsetV()[1], 0);
        EXPECT_EQ(ed->Drag().DragStartX, int16_t(50 + c.dx));
        ed->Pic2DMouseUp(1, kRightButton);
        EXPECT_FALSE(ed->Drag().Panned);
    }
    // Only the panned view is redrawn.
    EXPECT_FALSE(ed->pic2D[1].Commands.empty());
    EXPECT_TRUE(ed->pic2D[0].Commands.empty());
}

TEST_F(ViewsTest, ARightClickWithAnyMovementDoesNotPick) {
    PutBuffer(1, kSquare);
    ed->Pic2DMouseDown(0, kRightButton, 100, 100);
    ed->Pic2DMouseMove(0, kRightButton, 101, 100);  // no offset change
    ed->Pic2DMouseUp(0, kRightButton);
    EXPECT_EQ(ed->SelectedIndex(), 0);
    ed->Pic2DMouseDown(0, kRightButton, 101, 100);
    ed->Pic2DMouseMove(0, kRightButton, 101, 100);  // no movement at all
    ed->Pic2DMouseUp(0, kRightButton);
    EXPECT_EQ(ed->SelectedIndex(), 1);
}

TEST_F(ViewsTest, RepeatedPicksAlternateBetweenTwoBuffersWithOneCentre) {
    PutBuffer(1, kSquare, 0);
    PutBuffer(2, kSquare, 1);
    PutBuffer(3, {Vector3{9, 9, 0}, Vector3{9, 9, 0}, Vector3{9, 9, 0}, Vector3{9, 9, 0}});
    const int16_t expected[] = {1, 2, 1, 2};
    for (int16_t e : expected) {
        ed->PickNearest(0);
        EXPECT_EQ(ed->SelectedIndex(), e);
        EXPECT_EQ(ed->CurrentTexture(), e - 1);  // the pick takes the buffer's texture
    }
}

TEST_F(ViewsTest, PickingEntitiesAtEditorXMinusXAndMovingThem) {
    PutEntity(1, 5, 3, 0, 0);
    ed->DrawView(0);
    ed->DrawView(1);
    Choose(2);
    ed->Pic2DMouseMove(0, 0, 75, 100);  // editor x -3, y 0
    ed->Pic2DMouseDown(0, kRightButton, 75, 100);
    ed->Pic2DMouseUp(0, kRightButton);
    EXPECT_EQ(ed->SelectedKind(), SelectionKind::Entity);
    EXPECT_EQ(ed->MoveMode(), MoveModeKind::EMove);
    EXPECT_EQ(ed->SelectedIndex(), 1);
    EXPECT_EQ(ed->CurrentTexture(), 2);

    // Any left press moves it; view 1 sets X and Z and keeps Y.
    ed->Entities[1].Placement.Y = 8;
    ed->Pic2DMouseMove(1, 0, 150, 130);  // editor x 5, z 3
    ed->Pic2DMouseDown(1, kLeftButton, 150, 130);
    EXPECT_EQ(ed->Entities[1].Placement.X, -5.0f);
    EXPECT_EQ(ed->Entities[1].Placement.Y, 8.0f);
    EXPECT_EQ(ed->Entities[1].Placement.Z, 3.0f);
    ed->Pic2DMouseMove(0, kLeftButton, 120, 60);  // view 0: x 2, y -4
    EXPECT_EQ(ed->Entities[1].Placement.X, -2.0f);
    EXPECT_EQ(ed->Entities[1].Placement.Y, -4.0f);
    EXPECT_EQ(ed->Entities[1].Placement.Z, 3.0f);
}

TEST_F(ViewsTest, PickingRules) {
    // Nothing to pick on an empty level.
    ed->PickNearest(0);
    EXPECT_EQ(ed->SelectedIndex(), 0);
    // Nothing but the selection: it is dropped.
    PutBuffer(1, kSquare);
    SelectBuffer(1);
    ed->PickNearest(0);
    EXPECT_EQ(ed->SelectedIndex(), 0);
    ed->Pic2DMouseMove(0, 0, 105, 105);  // the cursor back at (0, 0)
    ASSERT_EQ(ed->CursorX(), 0);
    ASSERT_EQ(ed->CursorY(), 0);

    // An item 10000 or more away is never picked.
    PutBuffer(1, kSquare);
    ed->Buffers[1].CentreX = 20000;
    PutEntity(1, 5, -9999.6f, 0, 0);  // editor x 9999.6: rounds to 10000
    ed->PickNearest(0);
    EXPECT_EQ(ed->SelectedIndex(), 0);

    // Equal distances: buffers before entities; the view's own two axes only.
    PutBuffer(1, {Vector3{0, 0, 40}, Vector3{0, 0, 40}, Vector3{0, 0, 40}, Vector3{0, 0, 40}});
    PutEntity(1, 5, 0, 0, 0);
    ed->PickNearest(0);
    EXPECT_EQ(ed->SelectedKind(), SelectionKind::Buffer);
    EXPECT_EQ(ed->SelectedIndex(), 1);
    ed->PickNearest(0);
    EXPECT_EQ(ed->SelectedKind(), SelectionKind::Entity);
    // In view 1 the buffer is 40 away and the entity 0, but the entity is the
    // selection and skipped: the buffer wins.
    ed->PickNearest(1);
    EXPECT_EQ(ed->SelectedKind(), SelectionKind::Buffer);
    EXPECT_EQ(ed->MoveMode(), MoveModeKind::EditBuffer);
    EXPECT_EQ(ed->SelectedIndex(), 1);
}

}  // namespace
