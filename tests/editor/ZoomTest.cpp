// Zooming a view with the wheel about the mouse, the rules that follow the
// scale, and fitting the level into the views.
#include <cmath>

#include "editor/modEditor.h"
#include "records/Numbers.h"
#include "tests/editor/EditorTestSupport.h"

using namespace vimblo;
using namespace vimblo::test;

namespace {

using ZoomTest = EditorTest;

// The editor cell under pixel (x, y) of view 0, as the grid cursor takes it.
std::pair<int, int> CellUnder(Editor& ed, float x, float y) {
    ed.Pic2DMouseMove(0, 0, x, y);
    return {ed.CursorX(), ed.CursorY()};
}

TEST_F(ZoomTest, TheCellUnderTheMouseStaysUnderItAtEveryScale) {
    struct Case {
        float x, y;
        int notches;
    };
    const Case cases[] = {{37, 151, 1},  {37, 151, 3}, {190, 12, -2},
                          {100, 100, 6}, {3, 197, -1}, {123.5f, 77.25f, 9}};
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.x) + "," + std::to_string(c.y) + " by " +
                     std::to_string(c.notches));
        ed = std::make_unique<Editor>(engine);
        SetViewWidth(200);
        PanTo(0, 3, -2);  // panned before
        ed->RedrawAll();
        const auto before = CellUnder(*ed, c.x, c.y);
        const float scale = ed->ViewScale()[0];
        ed->ZoomView(0, c.notches, c.x, c.y);
        const float expected =
            std::clamp(scale * std::pow(1.25f, float(c.notches)), kMinViewScale, kMaxViewScale);
        EXPECT_NEAR(ed->ViewScale()[0], expected, expected * 1e-5f);
        EXPECT_EQ(CellUnder(*ed, c.x, c.y), before);
        // The next redraw keeps the zoomed scale.
        ed->RedrawAll();
        EXPECT_NEAR(ed->ViewScale()[0], expected, expected * 1e-5f);
    }
}

TEST_F(ZoomTest, TheScaleStaysBetweenFourAndSixtyFourPixelsPerUnit) {
    ed->RedrawAll();
    ed->ZoomView(0, 40, 50, 50);
    EXPECT_EQ(ed->ViewScale()[0], kMaxViewScale);
    ed->ZoomView(0, -80, 50, 50);
    EXPECT_EQ(ed->ViewScale()[0], kMinViewScale);
    // Only the view under the mouse zooms.
    EXPECT_EQ(ed->ViewScale()[1], 10.0f);
}

TEST_F(ZoomTest, DrawingGrabbingAndTheGridFollowTheScale) {
    PutBuffer(1, {Vector3{0, 0, 0}, Vector3{0, 5, 0}, Vector3{5, 5, 0}, Vector3{5, 0, 0}});
    SelectBuffer(1);
    ed->RedrawAll();
    ed->ZoomView(0, -4, 0, 0);  // 10 / 1.25^4 = 4.096 px a unit, about the corner
    const float s = ed->ViewScale()[0];
    const int16_t oh = ed->ViewOffsetH()[0], ov = ed->ViewOffsetV()[0];
    // Vertex 2 at (5, 5) is drawn where the scale puts it, and grabbed there.
    const Editor::Pixel p = ed->MapToView(0, 5, 5);
    EXPECT_EQ(p.X, int16_t(std::nearbyint((float(oh) + 10 + 5) * s)));
    EXPECT_EQ(p.Y, int16_t(std::nearbyint((float(ov) + 10 + 5) * s)));
    ed->Pic2DMouseMove(0, 0, p.X, p.Y);
    ed->Pic2DMouseDown(0, kLeftButton, p.X, p.Y);
    EXPECT_EQ(ed->Drag().DragPart, 2);
    ed->Pic2DMouseUp(0, kLeftButton);
    // The grid reaches across the whole box: lines up to 200 pixels.
    float furthest = 0;
    for (const DrawCommand& c : ed->pic2D[0].Commands) {
        if (c.kind == DrawCommand::kLine && c.colour == kGridColour)
            furthest = std::max(furthest, c.x1);
    }
    EXPECT_GE(furthest + s, 200.0f);
}

TEST_F(ZoomTest, FitShowsEveryBufferAndEntityInEveryView) {
    PutBuffer(1, {Vector3{-20, -4, 0}, Vector3{-20, 6, 0}, Vector3{12, 6, 0}, Vector3{12, -4, 0}});
    PutBuffer(2, {Vector3{0, 0, -15}, Vector3{0, 2, -15}, Vector3{2, 2, -15}, Vector3{2, 0, -15}});
    PutEntity(1, kKindActor, -20, 20, -3);  // editor (20, 20, -3)
    for (int v = 0; v < 3; ++v)
        ed->SetViewSize(v, 200, 150);
    ed->FitLevel();
    const float points[][3] = {{-20, -4, 0}, {12, 6, 0}, {0, 0, -15}, {20, 20, -3}};
    static constexpr int kH[3] = {0, 0, 1}, kU[3] = {1, 2, 2};
    for (int v = 0; v < 3; ++v) {
        EXPECT_GE(ed->ViewScale()[size_t(v)], kMinViewScale) << v;
        for (const auto& at : points) {
            const Editor::Pixel p = ed->MapToView(v, at[kH[v]], at[kU[v]]);
            EXPECT_GE(p.X, 0) << v;
            EXPECT_LE(p.X, 200) << v;
            EXPECT_GE(p.Y, 0) << v;
            EXPECT_LE(p.Y, 150) << v;
        }
    }
    // An empty level goes back to the start-up view.
    ed = std::make_unique<Editor>(engine);
    SetViewWidth(200);
    PanTo(1, 7, 0);
    ed->ZoomView(1, 2, 10, 10);
    ed->FitLevel();
    EXPECT_EQ(ed->ViewScale()[1], 10.0f);
    EXPECT_EQ(ed->ViewOffsetH()[1], 0);
}

}  // namespace
