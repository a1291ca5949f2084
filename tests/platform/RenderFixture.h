// Render tests on the real GL device: a hidden window on SDL's offscreen
// driver (no X server needed; an explicit SDL_VIDEODRIVER wins), the engine
// on a GlDevice, and helpers to build quads in the world frame and read
// pixels back.
#pragma once

#include <gtest/gtest.h>

#include <array>
#include <cstdlib>
#include <memory>
#include <vector>

#include "engine/modVimblo.h"
#include "engine/modVimblo3D.h"
#include "platform/GlDevice.h"
#include "platform/GlWindow.h"
#include "records/Error.h"
#include "records/Frames.h"

namespace vimblo {

struct Rgb {
    int r = 0, g = 0, b = 0;
};

inline std::ostream& operator<<(std::ostream& os, const Rgb& c) {
    return os << "(" << c.r << ", " << c.g << ", " << c.b << ")";
}

// Within `tolerance` per channel: 8-bit rounding of products differs by one.
inline ::testing::AssertionResult Near(const Rgb& got, const Rgb& want, int tolerance = 2) {
    if (std::abs(got.r - want.r) <= tolerance && std::abs(got.g - want.g) <= tolerance &&
        std::abs(got.b - want.b) <= tolerance) {
        return ::testing::AssertionSuccess();
    }
    return ::testing::AssertionFailure() << "got " << got << ", want " << want;
}

inline Image SolidImage(int w, int h, const std::vector<Rgb>& texels) {
    Image img;
    img.Width = w;
    img.Height = h;
    for (const Rgb& t : texels) {
        img.Rgba.insert(img.Rgba.end(), {uint8_t(t.r), uint8_t(t.g), uint8_t(t.b), 255});
    }
    return img;
}

// A square quad in the world frame: centre c, half-extent vectors `right` and
// `down` (as seen by the camera), texture coordinates 0..uvScale with v = 0
// at the top edge. Vertex colours are set to green: they must not show.
inline CompiledBuffer WorldQuad(Vector3 c, Vector3 right, Vector3 down, int16_t texture,
                                float uvScale = 1) {
    CompiledBuffer q;
    q.TextureIndex = texture;
    const float su[4] = {-1, 1, -1, 1}, sv[4] = {-1, -1, 1, 1};
    for (int k = 0; k < 4; ++k) {
        Vector3 w{c.X + su[k] * right.X + sv[k] * down.X, c.Y + su[k] * right.Y + sv[k] * down.Y,
                  c.Z + su[k] * right.Z + sv[k] * down.Z};
        q.Vertex[k].Pos = WorldToRender(w);
        q.Vertex[k].Colour = 0xFF00FF00;
        q.Vertex[k].Tu = (su[k] + 1) / 2 * uvScale;
        q.Vertex[k].Tv = (sv[k] + 1) / 2 * uvScale;
        q.Corner[k] = w;
    }
    return q;
}

// A quad facing a camera at the origin with yaw 0, pitch 0 (looking along
// world -y, screen right is world -x, screen down is world +z), at distance d.
inline CompiledBuffer FacingQuad(float d, float half, int16_t texture, float uvScale = 1) {
    return WorldQuad({0, -d, 0}, {-half, 0, 0}, {0, 0, half}, texture, uvScale);
}

inline CameraRecord CameraAt(float x, float y, float z, float yaw, float pitch) {
    CameraRecord c;
    c.X = x;
    c.Y = y;
    c.Z = z;
    c.Yaw = yaw;
    c.Pitch = pitch;
    DirectionFromAngles(c);
    return c;
}

// Pixel of RGBA pixels (top row first) at fractions of the width and height.
inline Rgb PixelAt(const std::vector<uint8_t>& rgba, int w, int h, double fx, double fy) {
    int x = int(fx * w), y = int(fy * h);
    const uint8_t* p = &rgba.at((size_t(y) * size_t(w) + size_t(x)) * 4);
    return {p[0], p[1], p[2]};
}

// Keeps what each Present showed in the window, read before the swap.
class CapturingWindow : public GlWindow {
  public:
    using GlWindow::GlWindow;
    void PresentTexture(uint32_t texture, int, int) override {
        DrawTexture(texture);
        Shown = ReadClientPixels();
        Swap();
    }
    std::vector<uint8_t> Shown;
};

class RenderTest : public ::testing::Test {
  protected:
    static constexpr int kWidth = 160, kHeight = 120;

    void SetUp() override {
        setenv("SDL_VIDEODRIVER", "offscreen", 0);
        // The window is larger than the back buffer: on the offscreen driver
        // a window's surface does not grow past its first size.
        window = std::make_unique<CapturingWindow>("render test", 2 * kWidth, 2 * kHeight, true);
        engine.device = &device;
        engine.ScreenWidth = kWidth;
        engine.ScreenHeight = kHeight;
        engine.InitDevice(window.get(), 1);
    }
    void TearDown() override {
        engine.ReleaseDevice();
        window.reset();
    }

    // The map: its quads (entry 0 is added), its textures (0 = none), ambient.
    void Load(const std::vector<CompiledBuffer>& quads, const std::vector<Image>& images,
              uint32_t ambient = 0xFFFFFF) {
        engine.CompiledBuffers.assign(1, CompiledBuffer{});
        engine.CompiledBuffers.insert(engine.CompiledBuffers.end(), quads.begin(), quads.end());
        engine.Scene.BufferCount = int16_t(quads.size());
        engine.Textures.clear();
        for (const Image& img : images) {
            engine.Textures.push_back(img.Width ? device.CreateTexture(img) : 0);
        }
        device.SetRenderState(D3DRS_AMBIENT, ambient);
        engine.BuildVertexBuffers();
    }

    void Draw(const CameraRecord& camera = CameraAt(0, 0, 0, 0, 0)) {
        engine.DrawFrame(camera);
        pixels = device.ReadBackBuffer();
    }

    // Pixel at fractions of the width and height from the top-left corner.
    Rgb At(double fx, double fy) const { return PixelAt(pixels, kWidth, kHeight, fx, fy); }

    std::unique_ptr<CapturingWindow> window;
    GlDevice device;
    Vimblo3D engine;
    std::vector<uint8_t> pixels;
};

}  // namespace vimblo
