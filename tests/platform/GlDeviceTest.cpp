// The drawing path on real GL: the engine's DrawFrame on a GlDevice, read back.
#include <functional>

#include "tests/platform/RenderFixture.h"

namespace vimblo {
namespace {

const Rgb kBlue{0, 0, 255}, kRed{255, 0, 0}, kGreen{0, 255, 0}, kWhite{255, 255, 255},
    kBlack{0, 0, 0}, kYellow{255, 255, 0}, kMagenta{255, 0, 255};

// Where fraction q (0..1, left to right) of a quad of half-size `half` facing
// the camera at distance d lands on the screen, as a fraction of its width
// (the field of view is 45 degrees, the aspect ratio 1).
double OnScreen(double q, double d, double half) {
    return 0.5 + (2 * q - 1) * half / d / (2 * 0.41421356);
}

TEST_F(RenderTest, EmptyMapClearsToPureBlue) {
    Load({}, {});
    Draw();
    ASSERT_EQ(pixels.size(), size_t(kWidth) * kHeight * 4);
    for (size_t i = 0; i < pixels.size(); i += 4) {
        ASSERT_EQ(pixels[i], 0);
        ASSERT_EQ(pixels[i + 1], 0);
        ASSERT_EQ(pixels[i + 2], 255);
        ASSERT_EQ(pixels[i + 3], 255);
    }
}

TEST_F(RenderTest, QuadShowsTextureTimesAmbientAndNeverItsVertexColour) {
    struct Case {
        const char* name;
        bool textured;
        Rgb texel;
        uint32_t ambient;
        Rgb want;
    } cases[] = {
        {"texture x grey ambient", true, {200, 100, 50}, 0x808080, {100, 50, 25}},
        {"ambient channels apart", true, {255, 255, 255}, 0xFF8000, {255, 128, 0}},
        {"ambient 0 is black", true, {200, 200, 200}, 0x000000, kBlack},
        {"no texture: the lit colour", false, {}, 0x40C0FF, {64, 192, 255}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Load({FacingQuad(10, 2, 0)}, {c.textured ? SolidImage(1, 1, {c.texel}) : Image{}},
             c.ambient);
        Draw();
        EXPECT_TRUE(Near(At(0.5, 0.5), c.want));
        EXPECT_TRUE(Near(At(0.05, 0.05), kBlue));
    }
}

TEST_F(RenderTest, NearerQuadWinsWhateverTheDrawingOrder) {
    CompiledBuffer nearQuad = FacingQuad(5, 1, 0), farQuad = FacingQuad(10, 3, 1);
    std::vector<Image> images = {SolidImage(1, 1, {kRed}), SolidImage(1, 1, {kGreen})};
    for (bool nearFirst : {true, false}) {
        SCOPED_TRACE(nearFirst ? "near drawn first" : "near drawn last");
        Load(nearFirst ? std::vector{nearQuad, farQuad} : std::vector{farQuad, nearQuad}, images);
        Draw();
        EXPECT_TRUE(Near(At(0.5, 0.5), kRed));
        EXPECT_TRUE(Near(At(OnScreen(0.95, 10, 3), 0.5), kGreen));
    }
}

TEST_F(RenderTest, NothingNearerThanTheNearPlaneShows) {
    // At 0.7 units the quad is in front of the near plane (1): it is clipped.
    Load({FacingQuad(0.7f, 0.5f, 0), FacingQuad(10, 3, 1)},
         {SolidImage(1, 1, {kRed}), SolidImage(1, 1, {kGreen})});
    Draw();
    EXPECT_TRUE(Near(At(0.5, 0.5), kGreen));
}

TEST_F(RenderTest, TextureCoordinatesWrapAndSampleTheNearestTexel) {
    // Texel columns red | green; beyond u = 1 the texture repeats.
    Load({FacingQuad(10, 3, 0, 1.25f)}, {SolidImage(2, 1, {kRed, kGreen})});
    Draw();
    EXPECT_TRUE(Near(At(OnScreen(0.3, 10, 3), 0.5), kRed));    // u = 0.375
    EXPECT_TRUE(Near(At(OnScreen(0.6, 10, 3), 0.5), kGreen));  // u = 0.75
    EXPECT_TRUE(Near(At(OnScreen(0.92, 10, 3), 0.5), kRed));   // u = 1.15 -> 0.15
}

TEST_F(RenderTest, TextureRowZeroIsTheTopAndTexelsDoNotBlend) {
    // 2 x 2: red, green on the top row; white, black below.
    Load({FacingQuad(10, 3, 0)}, {SolidImage(2, 2, {kRed, kGreen, kWhite, kBlack})});
    Draw();
    // Just beside the centre, linear filtering would mix neighbours 60/40.
    double a = OnScreen(0.45, 10, 3), b = OnScreen(0.55, 10, 3);
    EXPECT_TRUE(Near(At(a, a), kRed, 0));
    EXPECT_TRUE(Near(At(b, a), kGreen, 0));
    EXPECT_TRUE(Near(At(a, b), kWhite, 0));
    EXPECT_TRUE(Near(At(b, b), kBlack, 0));
}

TEST_F(RenderTest, CameraLooksAlongItsHeadingAndPitch) {
    // One quad 10 units out along each world axis but +x, each its own colour.
    const float h = 2;
    Load({WorldQuad({0, -10, 0}, {h, 0, 0}, {0, 0, h}, 0),
          WorldQuad({-10, 0, 0}, {0, h, 0}, {0, 0, h}, 1),
          WorldQuad({0, 10, 0}, {h, 0, 0}, {0, 0, h}, 2),
          WorldQuad({0, 0, -10}, {h, 0, 0}, {0, h, 0}, 3),
          WorldQuad({0, 0, 10}, {h, 0, 0}, {0, h, 0}, 4)},
         {SolidImage(1, 1, {kRed}), SolidImage(1, 1, {kGreen}), SolidImage(1, 1, {kMagenta}),
          SolidImage(1, 1, {kYellow}), SolidImage(1, 1, {kWhite})});
    struct Case {
        float yaw, pitch;
        Rgb want;
    } cases[] = {
        {0, 0, kRed},        // along -y
        {90, 0, kGreen},     // along -x
        {180, 0, kMagenta},  // along +y
        {0, 90, kYellow},    // straight up, -z
        {0, -90, kWhite},    // straight down, +z
        {37, 90, kYellow},   // a heading does not spoil a vertical view
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "yaw " << c.yaw << " pitch " << c.pitch);
        Draw(CameraAt(0, 0, 0, c.yaw, c.pitch));
        EXPECT_TRUE(Near(At(0.5, 0.5), c.want));
        EXPECT_TRUE(Near(At(0.02, 0.02), kBlue));
    }
}

TEST_F(RenderTest, CameraPositionMovesTheView) {
    // Camera 2 units along -x of the quad: the quad's centre is 2 units to the
    // screen's left (screen right is world -x when looking along -y).
    Load({FacingQuad(10, 1, 0)}, {SolidImage(1, 1, {kRed})});
    Draw(CameraAt(-2, 0, 0, 0, 0));
    EXPECT_TRUE(Near(At(OnScreen(0.5 - 2.0 / 2, 10, 1), 0.5), kRed));
    EXPECT_TRUE(Near(At(0.5, 0.5), kBlue));
}

TEST_F(RenderTest, PresentScalesTheBackBufferIntoAClientAreaOfAnotherSize) {
    Load({FacingQuad(10, 2, 0)}, {SolidImage(1, 1, {kRed})});
    Draw();
    window->Resize(300, 90);
    device.EndScene();
    device.Present();
    ASSERT_EQ(window->ClientWidth(), 300);
    ASSERT_EQ(window->Shown.size(), size_t(300) * 90 * 4);
    // Away from the quad's edges (near 0.26 and 0.74) colours are unmixed.
    for (double fx : {0.02, 0.15, 0.35, 0.5, 0.65, 0.85, 0.98}) {
        for (double fy : {0.02, 0.15, 0.5, 0.85, 0.98}) {
            SCOPED_TRACE(testing::Message() << "at " << fx << ", " << fy);
            EXPECT_TRUE(Near(PixelAt(window->Shown, 300, 90, fx, fy), At(fx, fy)));
        }
    }
    EXPECT_EQ(device.BackBufferWidth(), kWidth);
    EXPECT_EQ(device.BackBufferHeight(), kHeight);
}

TEST_F(RenderTest, PresentIntoAClientAreaOfTheSameSizeShowsTheBackBufferExactly) {
    // Textured, so that neighbouring pixels differ and a shifted copy shows.
    std::vector<Rgb> texels;
    for (int i = 0; i < 64; ++i)
        texels.push_back({(i * 37) % 256, (i * 91) % 256, (i * 53) % 256});
    Load({FacingQuad(3, 2, 0, 3)}, {SolidImage(8, 8, texels)});
    Draw();
    window->Resize(kWidth, kHeight);
    device.EndScene();
    device.Present();
    ASSERT_EQ(window->ClientWidth(), kWidth);
    ASSERT_EQ(window->ClientHeight(), kHeight);
    EXPECT_EQ(window->Shown, pixels);
}

TEST_F(RenderTest, BackBufferOfSizeZeroTakesTheClientSizeAndKeepsIt) {
    window->Resize(90, 70);
    GlDevice second;
    second.Create(window.get(), 0, 0);
    window->Resize(200, 50);
    EXPECT_EQ(second.BackBufferWidth(), 90);
    EXPECT_EQ(second.BackBufferHeight(), 70);
    EXPECT_EQ(second.ReadBackBuffer().size(), size_t(90) * 70 * 4);
    second.Release();
}

TEST_F(RenderTest, MisuseIsAnErrorAndTheDeviceKeepsWorking) {
    engine.BatchQuads = false;  // a 96-byte buffer of one quad to misuse
    Load({FacingQuad(10, 2, 0)}, {SolidImage(1, 1, {kRed})});
    TextureHandle texture = engine.Textures[0];
    VertexBufferHandle buffer = engine.VertexBuffers[1];
    MeshData triangle;
    triangle.Subsets.resize(1);
    triangle.Subsets[0].Vertices.resize(3);
    triangle.Subsets[0].Indices = {0, 1, 2};
    MeshHandle mesh = device.CreateMesh(triangle);
    uint8_t bytes[24] = {};

    struct Case {
        const char* name;
        std::function<void(GlDevice&)> call;
    } cases[] = {
        {"unknown texture", [](GlDevice& d) { d.SetTexture(0, 9999); }},
        {"buffer handle as texture", [&](GlDevice& d) { d.SetTexture(0, buffer); }},
        {"texture handle as buffer", [&](GlDevice& d) { d.SetStreamSource(0, texture, 24); }},
        {"unknown buffer fill", [&](GlDevice& d) { d.FillVertexBuffer(9999, 0, bytes, 24); }},
        {"fill past the end", [&](GlDevice& d) { d.FillVertexBuffer(buffer, 80, bytes, 24); }},
        {"wrong stride", [&](GlDevice& d) { d.SetStreamSource(0, buffer, 32); }},
        {"strip past the buffer's end",
         [&](GlDevice& d) {
             d.SetStreamSource(0, buffer, 24);
             d.DrawPrimitive(D3DPT_TRIANGLESTRIP, 1, 2);
         }},
        {"draw with no buffer",
         [](GlDevice& d) {
             d.SetStreamSource(0, 0, 24);
             d.DrawPrimitive(D3DPT_TRIANGLESTRIP, 0, 2);
         }},
        {"unknown mesh", [](GlDevice& d) { d.DrawSubset(9999, 0); }},
        {"subset out of range", [&](GlDevice& d) { d.DrawSubset(mesh, 1); }},
        {"mesh index past its vertices",
         [&](GlDevice& d) {
             MeshData bad = triangle;
             bad.Subsets[0].Indices[2] = 3;
             d.CreateMesh(bad);
         }},
        {"image with too few pixels",
         [](GlDevice& d) {
             Image img = SolidImage(1, 1, {kRed});
             img.Width = 2;
             d.CreateTexture(img);
         }},
        {"second scene", [](GlDevice& d) { d.BeginScene(); }},
        {"back buffer re-created", [&](GlDevice& d) { d.Create(window.get(), 10, 10); }},
        {"unsupported render state", [](GlDevice& d) { d.SetRenderState(27, 1); }},
        {"run with an unknown texture",
         [&](GlDevice& d) {
             d.SetStreamSource(0, buffer, 24);
             d.DrawTexturedRuns({{texture, 0, 1}, {9999, 0, 1}});
         }},
        {"run past the buffer's end",
         [&](GlDevice& d) {
             d.SetStreamSource(0, buffer, 24);
             d.DrawTexturedRuns({{texture, 2, 1}});
         }},
        {"runs with no buffer",
         [&](GlDevice& d) {
             d.SetStreamSource(0, 0, 24);
             d.DrawTexturedRuns({{texture, 0, 1}});
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_THROW(c.call(device), VimbloError);
    }
    // A released texture is gone; an empty one still leaves the stage bare.
    device.ReleaseTexture(texture);
    EXPECT_THROW(device.SetTexture(0, texture), VimbloError);
    engine.Textures[0] = 0;
    Draw();
    EXPECT_TRUE(Near(At(0.5, 0.5), kWhite));

    GlDevice fresh;
    EXPECT_THROW(fresh.SetTexture(0, 0), VimbloError);
}

}  // namespace
}  // namespace vimblo
