// The 3D preview: its camera keys and mouse look, the conversion of buffers
// into quads with automatic texture coordinates, and the frame it draws.
#include <cmath>
#include <cstring>

#include "editor/modEditor.h"
#include "platform/api/Input.h"
#include "tests/editor/EditorTestSupport.h"

using namespace vimblo;
using namespace vimblo::test;

namespace {

using PreviewTest = EditorTest;

TEST_F(PreviewTest, ArrowKeysMoveAlongTheHeadingCtrlAndShiftMoveDownAndUp) {
    EXPECT_EQ(ed->PreviewCamera.Z, -1.0f);
    // Positions to float precision (the engine's pi is 3.14159); the label
    // floors them, so a coordinate of -0.0000027 shows as -1.
    struct Case {
        int16_t key;
        float x, y, z;
        const char* label;
    } steps[] = {
        {VK_UP, 0, -1, -1, "X: 0 Y: -1 Z: -1"},   {VK_DOWN, 0, 0, -1, "X: -1 Y: -1 Z: -1"},
        {VK_LEFT, 1, 0, -1, "X: 0 Y: 0 Z: -1"},   {VK_RIGHT, 0, 0, -1, "X: -1 Y: 0 Z: -1"},
        {VK_CONTROL, 0, 0, 0, "X: -1 Y: 0 Z: 0"}, {VK_SHIFT, 0, 0, -1, "X: -1 Y: 0 Z: -1"},
        {'Q', 0, 0, -1, "X: -1 Y: 0 Z: -1"},
    };
    for (const Case& c : steps) {
        device.DrawCalls = 0;
        device.Log.clear();
        device.Logging = true;
        ed->Pic3DKeyDown(c.key);
        EXPECT_NEAR(ed->PreviewCamera.X, c.x, 1e-5) << c.key;
        EXPECT_NEAR(ed->PreviewCamera.Y, c.y, 1e-5) << c.key;
        EXPECT_EQ(ed->PreviewCamera.Z, c.z) << c.key;
        EXPECT_EQ(ed->lblPos(), c.label) << c.key;
        // Every key, also one that moves nothing, redraws the preview.
        EXPECT_EQ(device.Log.back(), "Present") << c.key;
    }
    EXPECT_EQ(ed->PreviewCamera.Yaw, 0.0f);
}

TEST_F(PreviewTest, TheLabelShowsTheFloorOfEachCoordinate) {
    ed->PreviewCamera.Y = -0.5f;
    ed->PreviewCamera.X = 2.75f;
    ed->Pic3DKeyDown('A');
    EXPECT_EQ(ed->lblPos(), "X: 2 Y: -1 Z: -1");
}

TEST_F(PreviewTest, MouseLookTurnsByHalfADegreePerPixelOnlyWhileAButtonIsHeld) {
    ed->Pic3DMouseMove(40, 0);  // no button: nothing
    EXPECT_EQ(ed->PreviewCamera.Yaw, 0.0f);

    ed->Pic3DMouseDown(10, 50);
    ed->Pic3DMouseMove(30, 50);
    EXPECT_EQ(ed->PreviewCamera.Yaw, 10.0f);
    EXPECT_NEAR(ed->PreviewCamera.YawRad, 10.0 / 57.295776, 1e-6);

    ed->PreviewCamera.Yaw = 355;
    ed->Pic3DMouseMove(50, 50);
    EXPECT_EQ(ed->PreviewCamera.Yaw, 5.0f);

    ed->Pic3DMouseMove(50, 500);  // down the box: pitch grows, stops at 90
    EXPECT_EQ(ed->PreviewCamera.Pitch, 90.0f);
    ed->Pic3DMouseMove(50, -1000);
    EXPECT_EQ(ed->PreviewCamera.Pitch, -90.0f);

    ed->Pic3DMouseUp();
    ed->Pic3DMouseMove(500, 500);
    EXPECT_EQ(ed->PreviewCamera.Yaw, 5.0f);
    EXPECT_EQ(ed->PreviewCamera.Pitch, -90.0f);
}

TEST_F(PreviewTest, TheDefaultBufferGetsAutomaticCoordinatesOfOneAndAQuarter) {
    engine.BatchQuads = false;  // reads the quad's own vertex buffer
    ed->AddBuffer();
    const BufferRecord& b = ed->Buffers[1];
    EXPECT_EQ(b.U[2], 1.25f);
    EXPECT_EQ(b.U[3], 1.25f);
    EXPECT_EQ(b.V[1], 1.25f);
    EXPECT_EQ(b.V[3], 1.25f);
    EXPECT_EQ(b.U[0], 0.0f);

    // The quad: render vertices from editor vertices 1, 2, 0, 3; four of the
    // coordinates; corners in the world frame; colours 0.
    ASSERT_EQ(engine.CompiledBuffers.size(), 2u);
    const CompiledBuffer& c = engine.CompiledBuffers[1];
    const float pos[4][3] = {{0, 0, -5}, {5, 0, -5}, {0, 0, 0}, {5, 0, 0}};
    const float tex[4][2] = {{0, 0}, {0, 1.25f}, {1.25f, 0}, {1.25f, 1.25f}};
    const float corner[4][3] = {{0, 0, 0}, {0, 5, 0}, {-5, 5, 0}, {-5, 0, 0}};
    for (int k = 0; k < 4; ++k) {
        EXPECT_EQ(c.Vertex[k].Pos.X, pos[k][0]) << k;
        EXPECT_EQ(c.Vertex[k].Pos.Y, pos[k][1]) << k;
        EXPECT_EQ(c.Vertex[k].Pos.Z, pos[k][2]) << k;
        EXPECT_EQ(c.Vertex[k].Tu, tex[k][0]) << k;
        EXPECT_EQ(c.Vertex[k].Tv, tex[k][1]) << k;
        EXPECT_EQ(c.Vertex[k].Colour, 0u);
        EXPECT_EQ(c.Corner[k].X, corner[k][0]) << k;
        EXPECT_EQ(c.Corner[k].Y, corner[k][1]) << k;
    }
    // The vertex buffer holds those 96 bytes.
    const std::vector<uint8_t>& bytes = device.VertexBufferBytes.at(engine.VertexBuffers[1]);
    ASSERT_EQ(bytes.size(), 96u);
    EXPECT_EQ(std::memcmp(bytes.data(), c.Vertex.data(), 96), 0);
}

TEST_F(PreviewTest, FixedMappingKeepsTheStoredCoordinatesAndADragChangesAutomaticOnes) {
    ed->AddBuffer();
    ed->AddBuffer();
    BufferRecord& fixed = ed->Buffers[2];
    fixed.FixedMapping = 1;
    fixed.U = {0.1f, 0.2f, 0.3f, 0.4f};
    fixed.V = {0.5f, 0.6f, 0.7f, 0.8f};
    ed->Buffers[1].Vertex[3].Y = 3;  // edge 3-2 now 2 long, edge 0-3 sqrt(34)
    ed->BuildPreview();
    EXPECT_EQ(fixed.U[2], 0.3f);
    EXPECT_EQ(engine.CompiledBuffers[2].Vertex[1].Tv, 0.6f);
    EXPECT_EQ(engine.CompiledBuffers[2].Vertex[0].Tu, 0.0f);  // the preview shows four only
    EXPECT_EQ(ed->Buffers[1].U[2], 0.5f);
    EXPECT_FLOAT_EQ(ed->Buffers[1].V[1], std::sqrt(34.0f) / 4);
}

TEST_F(PreviewTest, EveryBuildReplacesTheVertexBuffersAndTheFrameDrawsEachQuad) {
    engine.BatchQuads = false;  // the per-quad path; PreviewBatchTest has the batched one
    SetNames({"", "a.bmp", ""});
    engine.Textures[1] = 77;
    Choose(1);
    ed->AddBuffer();
    ed->AddBuffer();
    ed->Buffers[2].TextureIndex = 30;  // a slot past the library, as from a loaded map
    ed->RedrawAll();
    ed->RedrawAll();
    EXPECT_EQ(device.LiveVertexBuffers, 2);

    device.Logging = true;
    device.Log.clear();
    ed->DrawPreview();
    const std::vector<std::string> expected = {
        "Clear 3 255 1.000000 0",
        "BeginScene",
        "SetTransform D3DTS_WORLD",
        "SetTransform D3DTS_VIEW",
        "SetTransform D3DTS_PROJECTION",
        "SetMaterial",
        "SetRenderState D3DRS_AMBIENT 16777215",
        "SetTexture 0 77",
        "SetStreamSource 0 " + std::to_string(engine.VertexBuffers[1]) + " 24",
        "DrawPrimitive D3DPT_TRIANGLESTRIP 0 2",
        "SetTexture 0 0",
        "SetStreamSource 0 " + std::to_string(engine.VertexBuffers[2]) + " 24",
        "DrawPrimitive D3DPT_TRIANGLESTRIP 0 2",
        "EndScene",
        "Present"};
    EXPECT_EQ(device.Log, expected);
}

}  // namespace
