// The engine's use of the device, read from a NullDevice's call log: the
// set-up order, a frame's order, the mesh's tint and world transform, and the
// texture table's bounds.
#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "engine/Matrix.h"
#include "engine/clsVimbloMesh.h"
#include "engine/modVimblo.h"
#include "engine/modVimblo3D.h"
#include "platform/NullDevice.h"
#include "records/Error.h"

namespace vimblo {
namespace {

using Lines = std::vector<std::string>;

// The mouse and the cursor write into the device's log, so that one log
// shows the order of everything InitDevice does.
class LoggedMouse : public Mouse {
  public:
    // Takes the log by reference, so whatever is written here lands between the device's own lines
    // in call order.
    explicit LoggedMouse(Lines& log) : log_(log) {}
    void SetCommonDataFormat(int format) override {
        log_.push_back("Mouse SetCommonDataFormat " + std::to_string(format));
    }
    void Acquire() override { log_.push_back("Mouse Acquire"); }
    // Reports a default state and writes nothing, so a read of the mouse would not show up in the
    // log.
    MouseState GetDeviceStateMouse() override { return {}; }

  private:
    // A reference, not a copy: the log must outlive this object. The fixture's device does outlive
    // the mouse and cursor, which are locals of a test body.
    Lines& log_;
};

class LoggedCursor : public Cursor {
  public:
    explicit LoggedCursor(Lines& log) : log_(log) {}
    void ShowCursor(bool show) override {
        log_.push_back(std::string("ShowCursor ") + (show ? "1" : "0"));
    }

  private:
    Lines& log_;
};

// What the device held at each DrawSubset.
class SubsetDevice : public NullDevice {
  public:
    // Held by value, because DrawMesh puts the world transform back before it returns; by then the
    // device no longer shows what a subset was drawn with.
    struct Draw {
        Material material;
        TextureHandle texture;
        Matrix world;
    };
    std::vector<Draw> Draws;
    void DrawSubset(MeshHandle mesh, int subset) override {
        // The state is recorded first, then the call goes on to NullDevice, so its own handling of
        // the draw still takes place.
        Draws.push_back({CurrentMaterial, CurrentTexture, MatrixFromRows(Transforms[D3DTS_WORLD])});
        NullDevice::DrawSubset(mesh, subset);
    }
};

class Vimblo3DTest : public ::testing::Test {
  protected:
    void SetUp() override {
        device.Logging = true;
        engine.device = &device;
    }
    // Quads 1..n, quad i using texture table entry textureOf[i - 1].
    void SetQuads(const std::vector<int16_t>& textureOf) {
        // Quads count from 1 and entry 0 of the table is a blank, so the table is one longer than
        // BufferCount. For {1, 0, 2} the count is 3 and the table has 4 entries.
        engine.Scene.BufferCount = int16_t(textureOf.size());
        engine.CompiledBuffers.assign(textureOf.size() + 1, CompiledBuffer{});
        for (size_t i = 0; i < textureOf.size(); ++i) {
            CompiledBuffer& c = engine.CompiledBuffers[i + 1];
            c.TextureIndex = textureOf[i];
            for (int k = 0; k < 4; ++k) {
                // Values differ by vertex and by field, so a swapped or shifted field shows.
                // Vertex 3 of quad 2 (i = 1) gets position (1, 3, -3), colour 0x04080C10, Tu 1.5
                // and Tv -0.75.
                c.Vertex[k].Pos = {float(i), float(k), -float(k)};
                c.Vertex[k].Colour = uint32_t(0x01020304 * (k + 1));
                c.Vertex[k].Tu = 0.5f * float(k);
                c.Vertex[k].Tv = -0.25f * float(k);
            }
        }
    }
    // Log lines from the first one that starts with `from`.
    Lines LogFrom(const std::string& from) const {
        for (size_t i = 0; i < device.Log.size(); ++i) {
            // With a start position of 0, rfind can match only at the beginning of the line, which
            // makes this a prefix test.
            if (device.Log[i].rfind(from, 0) == 0)
                return Lines(device.Log.begin() + long(i), device.Log.end());
        }
        // No such line gives an empty list, so a comparison with the expected lines fails instead
        // of passing by chance.
        return {};
    }

    // Declared before the engine and so destroyed after it: the engine keeps a plain pointer to
    // this device.
    SubsetDevice device;
    Vimblo3D engine;
};

TEST_F(Vimblo3DTest, InitDeviceSetsUpInOrderAndLeavesASceneOpen) {
    LoggedMouse mouse(device.Log);
    LoggedCursor cursor(device.Log);
    engine.MouseDevice = &mouse;
    engine.cursor = &cursor;
    engine.ScreenWidth = 800;
    engine.ScreenHeight = 600;
    engine.InitDevice(nullptr, 1);
    // The whole log is compared, so an extra call fails the test just as a missing or misplaced
    // one does. It ends with BeginScene, and the frame that DrawFrame logs starts with the
    // matching EndScene.
    EXPECT_EQ(device.Log, (Lines{
                              "ShowCursor 1",
                              "Create 800 600",
                              "SetRenderState D3DRS_CULLMODE 1",
                              "SetRenderState D3DRS_ZENABLE 1",
                              "SetRenderState D3DRS_FILLMODE 3",
                              "SetTextureStageState 0 D3DTSS_ADDRESSU 1",
                              "SetTextureStageState 0 D3DTSS_ADDRESSV 1",
                              "SetRenderState D3DRS_LIGHTING 1",
                              "SetVertexShader 322",
                              "Mouse SetCommonDataFormat 2",
                              "Mouse Acquire",
                              "BeginScene",
                          }));
}

TEST_F(Vimblo3DTest, DrawFramePresentsClearsToBlueAndDrawsQuadsInIndexOrder) {
    struct Case {
        const char* name;
        std::vector<int16_t> quads;
    } cases[] = {{"no quads", {}}, {"three quads, one with an empty texture", {1, 0, 2}}};
    engine.BatchQuads = false;  // the per-quad path; QuadBatchTest has the batched one
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The device and engine are shared by both cases. Without this, LogFrom would find the
        // EndScene of the earlier case.
        device.Log.clear();
        engine.Textures = {40, 0, 42};  // entry 1 is empty
        SetQuads(c.quads);
        // Runs after SetQuads, whose table it reads, and before the frame. Anything it logs comes
        // ahead of EndScene and is skipped by LogFrom.
        engine.BuildVertexBuffers();
        CameraRecord camera;
        engine.DrawFrame(camera);
        Lines want = {"EndScene",
                      "Present",
                      "Clear 3 255 1.000000 0",
                      "BeginScene",
                      "SetTransform D3DTS_WORLD",
                      "SetTransform D3DTS_VIEW",
                      "SetTransform D3DTS_PROJECTION",
                      "SetMaterial",
                      "SetVertexShader 322"};
        for (size_t i = 1; i <= c.quads.size(); ++i) {
            // The handle is read back from the engine rather than written as a number, since the
            // buffers are built anew for each case.
            std::string vb = std::to_string(engine.VertexBuffers[i]);
            // Quads {1, 0, 2} with textures {40, 0, 42} give handles 0, 40 and 42. The quad whose
            // entry is empty is still drawn, with texture 0.
            want.push_back("SetTexture 0 " +
                           std::to_string(engine.Textures[size_t(c.quads[i - 1])]));
            // A vertex takes 24 bytes: 12 of position, 4 of colour and 4 each for Tu and Tv. The
            // four vertices of a quad make a strip of 2 triangles.
            want.push_back("SetStreamSource 0 " + vb + " 24");
            want.push_back("DrawPrimitive D3DPT_TRIANGLESTRIP 0 2");
        }
        // The list stops at the last quad's draw, so this also checks that the frame leaves its
        // scene open.
        EXPECT_EQ(LogFrom("EndScene"), want);
        // The quads are drawn with the white material: ambient 1, all else 0.
        const Material& m = device.CurrentMaterial;
        EXPECT_EQ(m.Ambient.r + m.Ambient.g + m.Ambient.b + m.Ambient.a, 4);
        EXPECT_EQ(m.Diffuse.r + m.Diffuse.a + m.Specular.r + m.Emissive.r + m.Power, 0);
    }
}

TEST_F(Vimblo3DTest, VertexBuffersHoldTheQuadsVerticesUnchanged) {
    engine.BatchQuads = false;  // one buffer per quad
    SetQuads({0, 0});
    engine.BuildVertexBuffers();
    ASSERT_EQ(engine.VertexBuffers.size(), 3u);
    EXPECT_EQ(engine.VertexBuffers[0], 0u);
    for (size_t i = 1; i <= 2; ++i) {
        const std::vector<uint8_t>& bytes = device.VertexBufferBytes.at(engine.VertexBuffers[i]);
        // Four vertices of 24 bytes each.
        ASSERT_EQ(bytes.size(), 96u);
        for (int k = 0; k < 4; ++k) {
            BufferVertex v;
            // Fields are read at fixed offsets 0, 12, 16 and 20, so the byte layout itself is
            // tested. For vertex 2, which starts at byte 48, the colour is at 60, Tu at 64 and Tv
            // at 68.
            std::memcpy(&v.Pos, &bytes[size_t(k) * 24], 12);
            std::memcpy(&v.Colour, &bytes[size_t(k) * 24 + 12], 4);
            std::memcpy(&v.Tu, &bytes[size_t(k) * 24 + 16], 4);
            std::memcpy(&v.Tv, &bytes[size_t(k) * 24 + 20], 4);
            const BufferVertex& want = engine.CompiledBuffers[i].Vertex[size_t(k)];
            EXPECT_EQ(v.Pos.X, want.Pos.X);
            EXPECT_EQ(v.Pos.Z, want.Pos.Z);
            EXPECT_EQ(v.Pos.Y, want.Pos.Y);
            EXPECT_EQ(v.Colour, want.Colour);
            EXPECT_EQ(v.Tu, want.Tu);
            EXPECT_EQ(v.Tv, want.Tv);
        }
    }
}

TEST_F(Vimblo3DTest, TextureIndexOutsideTheTableIsAnError) {
    engine.Textures = {7, 8};
    EXPECT_EQ(engine.TextureAt(1), 8u);
    // The valid indexes are 0 and 1, so these are the nearest bad ones on either side.
    for (int bad : {-1, 2}) {
        SCOPED_TRACE(bad);
        EXPECT_THROW(engine.TextureAt(bad), VimbloError);
        SetQuads({0, int16_t(bad)});
        // Building must accept the bad index: the error is expected only when DrawQuads looks the
        // texture up.
        engine.BuildVertexBuffers();
        // The count runs on across both bad values, so it is reset to count this pass alone.
        device.DrawCalls = 0;
        EXPECT_THROW(engine.DrawQuads(), VimbloError);
        EXPECT_EQ(device.DrawCalls, 1);  // quad 1 was drawn, quad 2 stopped it
    }
}

// A mesh of two subsets set up by hand: no file needed to check the drawing.
class DrawMeshTest : public Vimblo3DTest {
  protected:
    void SetUp() override {
        // The base set-up comes first, as it gives the engine its device.
        Vimblo3DTest::SetUp();
        MeshData data;
        data.Subsets.resize(2);
        mesh = std::make_unique<clsVimbloMesh>(engine);
        mesh->Mesh = device.CreateMesh(data);
        mesh->MaterialCount = 2;
        mesh->Materials.assign(3, Material{});
        mesh->Materials[0].Diffuse = {0.5f, 0.5f, 0.5f, 1};
        // Subsets 0 and 1 get different handles, so a mix-up between them shows. The third entry
        // lies beyond MaterialCount.
        mesh->MaterialTextures = {11, 12, 0};
    }
    // Belongs to the derived fixture, so it is destroyed while the engine and device still exist.
    std::unique_ptr<clsVimbloMesh> mesh;
};

// Only kTrue tints; 1 draws as plainly as 0 does. The tinted case comes first and again last, so a
// tint that stuck to the mesh would spoil the untinted draws between them.
TEST_F(DrawMeshTest, RedMinusOneTintsThatDrawOnly) {
    struct Case {
        int16_t red;
        ColorValue ambient;
    } cases[] = {
        {kTrue, {1, 0, 0, 1}}, {0, {1, 1, 1, 1}}, {1, {1, 1, 1, 1}}, {kTrue, {1, 0, 0, 1}}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.red);
        device.Draws.clear();
        mesh->DrawMesh(1, 2, 3, 0, 0, c.red);
        ASSERT_EQ(device.Draws.size(), 2u);
        for (size_t s = 0; s < 2; ++s) {
            const ColorValue& a = device.Draws[s].material.Ambient;
            EXPECT_EQ(a.r, c.ambient.r);
            EXPECT_EQ(a.g, c.ambient.g);
            EXPECT_EQ(a.b, c.ambient.b);
            EXPECT_EQ(device.Draws[s].texture, mesh->MaterialTextures[s]);
        }
        // The file's diffuse colour is kept; only the ambient changes.
        EXPECT_EQ(device.Draws[0].material.Diffuse.r, 0.5f);
    }
}

TEST_F(DrawMeshTest, TurnsHalfAboutTheVerticalMovesIntoPlaceThenResetsTheWorld) {
    mesh->DrawMesh(1, 2, 3, 0, 0, 0);
    // The world-frame position (1, 2, 3) is the render-frame point (-1, -3, -2).
    const Matrix& w = device.Draws.at(0).world;
    // Zero yaw still leaves a half turn: (1, 0, 0) becomes (-1, 0, 0) and then moves to (-2, -3,
    // -2), while (0, 1, 0) keeps its height and ends at (-1, -2, -2). Moving before turning would
    // put the origin at (1, -3, 2).
    struct Case {
        Vector3 in, out;
    } cases[] = {{{0, 0, 0}, {-1, -3, -2}},
                 {{1, 0, 0}, {-2, -3, -2}},
                 {{0, 1, 0}, {-1, -2, -2}},
                 {{0, 0, 1}, {-1, -3, -3}}};
    for (const Case& c : cases) {
        Vector3 p = Vec3TransformCoord(c.in, w);
        EXPECT_NEAR(p.X, c.out.X, 1e-5);
        EXPECT_NEAR(p.Y, c.out.Y, 1e-5);
        EXPECT_NEAR(p.Z, c.out.Z, 1e-5);
    }
    // Anything drawn later in the scene is placed by its own coordinates.
    const Matrix after = MatrixFromRows(device.Transforms.at(D3DTS_WORLD));
    // Compared exactly, without a tolerance: the world must be the identity itself, not a turn
    // undone by its inverse.
    for (int i = 0; i < 4; ++i) {
        for (int j = 0; j < 4; ++j)
            EXPECT_EQ(after.m[i][j], i == j ? 1 : 0);
    }
    // The reset is the last call logged, so it follows the drawing of both subsets.
    EXPECT_EQ(device.Log.back(), "SetTransform D3DTS_WORLD");
}

}  // namespace
}  // namespace vimblo
