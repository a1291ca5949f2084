// The batched quad drawing against the one-draw-per-quad drawing on the real
// GL device: the same image, pixel for pixel, at the game's 800 x 600.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "engine/clsVimbloMesh.h"
#include "engine/modVimblo.h"
#include "engine/modVimblo3D.h"
#include "platform/GlDevice.h"
#include "platform/GlWindow.h"
#include "records/Frames.h"
#include "records/MapFiles.h"
#include "tools/make-assets/Random.h"
#include "tools/make-assets/Stress.h"

namespace vimblo {
namespace {

constexpr int kWidth = 800, kHeight = 600;

// A texture of random texels: wrong texture coordinates, a wrong texture or
// a wrongly scaled one show.
Image Texels(uint32_t seed, int width, int height) {
    SeededRandom rng(seed);
    Image img;
    img.Width = width;
    img.Height = height;
    for (int i = 0; i < width * height; ++i) {
        img.Rgba.insert(img.Rgba.end(), {uint8_t(rng.Below(256)), uint8_t(rng.Below(256)),
                                         uint8_t(rng.Below(256)), 255});
    }
    return img;
}

// Sizes the device handles in different ways: powers of two of different
// sizes, two textures of one other size, an odd size, and one too large to be
// copied into an array with the others.
const int kTextureSizes[][2] = {{8, 8}, {16, 4}, {32, 32}, {12, 10}, {12, 10}, {5, 7}, {1024, 512}};

class BatchedDrawTest : public ::testing::Test {
  protected:
    void SetUp() override {
        setenv("SDL_VIDEODRIVER", "offscreen", 0);
        window = std::make_unique<GlWindow>("batched draw test", kWidth, kHeight, true);
        engine.device = &device;
        engine.ScreenWidth = kWidth;
        engine.ScreenHeight = kHeight;
        engine.InitDevice(window.get(), 1);
        device.SetRenderState(D3DRS_AMBIENT, 0xFFFFFF);
    }
    void TearDown() override {
        engine.ReleaseDevice();
        window.reset();
    }

    // A map as the game loads it, its textures from the program folder's Data/.
    void Load(const CompiledMap& map, const std::string& programFolder) {
        engine.ProgramFolder = programFolder;
        for (const std::string& name : map.TextureNames)
            engine.Textures.push_back(device.CreateTextureFromFile(engine.DataPath(name)));
        engine.Scene = map.Header;
        engine.CompiledBuffers = map.Buffers;
        device.SetRenderState(D3DRS_AMBIENT, map.Header.Ambient);
    }

    // The frame DrawFrame draws from `camera`, batched or one draw per quad.
    std::vector<uint8_t> Frame(bool batched, const CameraRecord& camera) {
        engine.BatchQuads = batched;
        engine.BuildVertexBuffers();
        engine.DrawFrame(camera);
        if (DrawAfterQuads)
            DrawAfterQuads();
        return device.ReadBackBuffer();
    }
    // What the game draws after the quads (its actors' meshes), depth-tested
    // against what the quads left in the depth buffer.
    std::function<void()> DrawAfterQuads;

    // Both ways from each camera; the first differing pixel is reported.
    void ExpectSameImages(const std::vector<CameraRecord>& cameras) {
        for (size_t c = 0; c < cameras.size(); ++c) {
            std::vector<uint8_t> perQuad = Frame(false, cameras[c]);
            std::vector<uint8_t> batched = Frame(true, cameras[c]);
            ASSERT_EQ(perQuad.size(), size_t(kWidth) * kHeight * 4);
            ASSERT_EQ(batched.size(), perQuad.size());
            size_t blue = 0;
            for (size_t i = 0; i < perQuad.size(); i += 4) {
                if (perQuad[i] != batched[i] || perQuad[i + 1] != batched[i + 1] ||
                    perQuad[i + 2] != batched[i + 2]) {
                    size_t p = i / 4;
                    FAIL() << "camera " << c << ": pixel (" << p % kWidth << ", " << p / kWidth
                           << ") is " << int(batched[i]) << "," << int(batched[i + 1]) << ","
                           << int(batched[i + 2]) << " batched, " << int(perQuad[i]) << ","
                           << int(perQuad[i + 1]) << "," << int(perQuad[i + 2]) << " per quad";
                }
                blue += perQuad[i] == 0 && perQuad[i + 1] == 0 && perQuad[i + 2] == 255;
            }
            // The quads fill a good part of the frame: the comparison means something.
            EXPECT_LT(blue, perQuad.size() / 4 * 9 / 10) << "camera " << c;
        }
    }

    std::unique_ptr<GlWindow> window;
    GlDevice device;
    Vimblo3D engine;
};

TEST_F(BatchedDrawTest, SameImageAsOneDrawPerQuadOnOverlappingQuadsInRuns) {
    // Quads around the camera in all directions, many of them sharing planes
    // (equal depths, where the drawing order decides), with textures of
    // several sizes in runs and an empty texture among them.
    uint32_t seed = 0;
    for (const auto& size : kTextureSizes)
        engine.Textures.push_back(device.CreateTexture(Texels(seed++, size[0], size[1])));
    engine.Textures.push_back(0);
    const int textures = int(engine.Textures.size());
    SeededRandom rng(20240611);
    engine.CompiledBuffers.assign(1, CompiledBuffer{});
    int16_t texture = 0;
    for (int i = 0; i < 600; ++i) {
        if (rng.Below(6) == 0)
            texture = int16_t(rng.Below(uint32_t(textures)));
        // Planes x, y or z = a multiple of 2 (shared by many quads), or any slope.
        Vector3 c{float(rng.Range(-12, 12)), float(rng.Range(-12, 12)), float(rng.Range(-6, 6))};
        Vector3 a{float(rng.Range(-3, 3)), float(rng.Range(-3, 3)), float(rng.Range(-3, 3))};
        Vector3 b{float(rng.Range(-3, 3)), float(rng.Range(-3, 3)), float(rng.Range(-3, 3))};
        switch (rng.Below(4)) {
            case 0:
                c.X = float(2 * rng.Below(7) - 6), a.X = b.X = 0;
                break;
            case 1:
                c.Y = float(2 * rng.Below(7) - 6), a.Y = b.Y = 0;
                break;
            case 2:
                c.Z = float(2 * rng.Below(3) - 2), a.Z = b.Z = 0;
                break;
            default:
                break;
        }
        CompiledBuffer q;
        q.TextureIndex = texture;
        const float su[4] = {-1, 1, -1, 1}, sv[4] = {-1, -1, 1, 1};
        const float uv = float(rng.Range(0.5, 3));
        for (int k = 0; k < 4; ++k) {
            Vector3 w{c.X + su[k] * a.X + sv[k] * b.X, c.Y + su[k] * a.Y + sv[k] * b.Y,
                      c.Z + su[k] * a.Z + sv[k] * b.Z};
            q.Vertex[k].Pos = WorldToRender(w);
            q.Vertex[k].Tu = (su[k] + 1) / 2 * uv;
            q.Vertex[k].Tv = (sv[k] + 1) / 2 * uv;
            q.Corner[k] = w;
        }
        engine.CompiledBuffers.push_back(q);
    }
    engine.Scene.BufferCount = int16_t(engine.CompiledBuffers.size() - 1);
    std::vector<CameraRecord> cameras;
    for (float yaw : {0.0f, 75.0f, 190.0f, 300.0f}) {
        CameraRecord c;
        c.Yaw = yaw;
        c.Pitch = yaw > 100 ? -20.0f : 15.0f;
        DirectionFromAngles(c);
        cameras.push_back(c);
    }
    ExpectSameImages(cameras);

    // A texture replaced by a larger one (as the editor's Change Texture
    // does) and another released and made again: the same images still.
    device.ReleaseTexture(engine.Textures[2]);
    engine.Textures[2] = device.CreateTexture(Texels(seed++, 64, 128));
    device.ReleaseTexture(engine.Textures[4]);
    engine.Textures[4] = device.CreateTexture(Texels(seed++, 12, 10));
    ExpectSameImages(cameras);
}

TEST_F(BatchedDrawTest, SameImageAsOneDrawPerQuadOnTheDemoLevel) {
    const char* bin = std::getenv("VIMBLO_BIN");
    ASSERT_NE(bin, nullptr) << "VIMBLO_BIN names the program folder";
    CompiledMap map = ReadCompiledMap(std::string(bin) + "/Demo.vcm");
    Load(map, bin);
    // From where the level's stored actors stand, looking four ways.
    std::vector<CameraRecord> cameras;
    for (size_t e = 1; e < map.Entities.size() && cameras.size() < 8; ++e) {
        for (float yaw : {0.0f, 90.0f, 180.0f, 270.0f}) {
            CameraRecord c = map.Entities[e].Placement;
            c.Z -= 2;
            c.Yaw = yaw;
            c.Pitch = 10;
            DirectionFromAngles(c);
            cameras.push_back(c);
        }
    }
    ASSERT_FALSE(cameras.empty());
    ExpectSameImages(cameras);
}

TEST_F(BatchedDrawTest, SameImageAsOneDrawPerQuadOnAStressMap) {
    // The field the benchmarks draw: walls hide much of it.
    const char* bin = std::getenv("VIMBLO_BIN");
    ASSERT_NE(bin, nullptr) << "VIMBLO_BIN names the program folder";
    Load(StressMap(4000), bin);
    // Tigers all over the field, many of them partly or wholly behind walls:
    // the quads left out must leave the depth buffer as it was.
    engine.AddMesh("Data/tiger.x");
    DrawAfterQuads = [this] {
        for (int i = -12; i <= 12; ++i) {
            for (int j = -12; j <= 12; ++j)
                engine.Meshes[1]->DrawMesh(float(i) * 3.1f, float(j) * 2.9f, 1.5f,
                                           float(i * j) * 0.3f, 0, 0);
        }
    };
    std::vector<CameraRecord> cameras;
    for (float yaw : {45.0f, 160.0f, 280.0f}) {
        for (float pitch : {10.0f, -25.0f}) {
            CameraRecord c;
            c.X = yaw / 40;
            c.Z = -1.6f;
            c.Yaw = yaw;
            c.Pitch = pitch;
            DirectionFromAngles(c);
            cameras.push_back(c);
        }
    }
    ExpectSameImages(cameras);
}

}  // namespace
}  // namespace vimblo
