// The batched drawing of the map's quads on a logging NullDevice: one vertex
// buffer for all quads, one draw call per run of quads sharing a texture.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <iterator>
#include <string>
#include <vector>

#include "engine/modVimblo.h"
#include "engine/modVimblo3D.h"
#include "platform/NullDevice.h"
#include "records/Error.h"

namespace vimblo {
namespace {

using Lines = std::vector<std::string>;

struct Batch {
    NullDevice device;
    Vimblo3D engine;
    Batch() {
        device.Logging = true;
        engine.device = &device;
        engine.Textures = {40, 41, 42};
    }
    // Quads 1..n, quad i with TextureIndex textureOf[i - 1].
    void SetQuads(const std::vector<int16_t>& textureOf) {
        engine.Scene.BufferCount = int16_t(textureOf.size());
        engine.CompiledBuffers.assign(textureOf.size() + 1, CompiledBuffer{});
        for (size_t i = 0; i < textureOf.size(); ++i)
            engine.CompiledBuffers[i + 1].TextureIndex = textureOf[i];
    }
    // The log after the frame's set-up (from the first SetStreamSource).
    Lines DrawLog() {
        device.Log.clear();
        engine.DrawFrame(CameraRecord{});
        for (size_t i = 0; i < device.Log.size(); ++i) {
            if (device.Log[i].rfind("SetStreamSource", 0) == 0)
                return Lines(device.Log.begin() + long(i), device.Log.end());
        }
        return {};
    }
};

TEST(QuadBatch, OneDrawPerRunOfQuadsSharingATextureInIndexOrder) {
    struct Case {
        const char* name;
        std::vector<int16_t> quads;
        Lines draws;  // after "SetStreamSource 0 <batch> 24"
    } cases[] = {
        {"no quads", {}, {}},
        {"one quad", {2}, {"SetTexture 0 42", "DrawPrimitive D3DPT_TRIANGLELIST 0 2"}},
        {"runs, and a texture coming back later",
         {1, 1, 0, 2, 2, 2, 1},
         {"SetTexture 0 41", "DrawPrimitive D3DPT_TRIANGLELIST 0 4", "SetTexture 0 40",
          "DrawPrimitive D3DPT_TRIANGLELIST 12 2", "SetTexture 0 42",
          "DrawPrimitive D3DPT_TRIANGLELIST 18 6", "SetTexture 0 41",
          "DrawPrimitive D3DPT_TRIANGLELIST 36 2"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Batch b;
        b.SetQuads(c.quads);
        b.engine.BuildVertexBuffers();
        Lines want;
        if (!c.quads.empty())
            want.push_back("SetStreamSource 0 " + std::to_string(b.engine.Batch.Buffer()) + " 24");
        want.insert(want.end(), c.draws.begin(), c.draws.end());
        EXPECT_EQ(b.DrawLog(), want);
        EXPECT_EQ(b.device.LiveVertexBuffers, c.quads.empty() ? 0 : 1);
    }
}

TEST(QuadBatch, QuadsWhoseTexturesBecomeTheSameAreJoinedAtTheNextFrame) {
    Batch b;
    b.SetQuads({0, 1, 2});
    b.engine.BuildVertexBuffers();
    EXPECT_EQ(b.DrawLog().size(), 7u);  // stream, then three textures and draws
    b.engine.Textures[1] = 40;          // now the same texture as entry 0
    const Lines want = {"SetStreamSource 0 " + std::to_string(b.engine.Batch.Buffer()) + " 24",
                        "SetTexture 0 40", "DrawPrimitive D3DPT_TRIANGLELIST 0 4",
                        "SetTexture 0 42", "DrawPrimitive D3DPT_TRIANGLELIST 12 2"};
    EXPECT_EQ(b.DrawLog(), want);
}

TEST(QuadBatch, RefillsInPlaceAndGrowsOnlyWhenFull) {
    Batch b;
    b.SetQuads(std::vector<int16_t>(10, 0));
    b.engine.BuildVertexBuffers();
    VertexBufferHandle first = b.engine.Batch.Buffer();
    const uint32_t room = b.engine.Batch.Capacity();
    ASSERT_GE(room, 10u);
    // Refills up to the room there is keep the buffer.
    for (uint32_t n : {3u, room}) {
        b.SetQuads(std::vector<int16_t>(n, 1));
        b.engine.FillQuadBatch();
        EXPECT_EQ(b.engine.Batch.Buffer(), first);
    }
    // One more quad: a larger buffer replaces it, and nothing is left behind.
    b.SetQuads(std::vector<int16_t>(room + 1, 1));
    b.engine.FillQuadBatch();
    EXPECT_NE(b.engine.Batch.Buffer(), first);
    EXPECT_GE(b.engine.Batch.Capacity(), room + 1);
    EXPECT_EQ(b.device.LiveVertexBuffers, 1);
    EXPECT_EQ(b.device.VertexBufferBytes.at(b.engine.Batch.Buffer()).size(),
              size_t(b.engine.Batch.Capacity()) * 6 * 24);
    b.engine.ReleaseDevice();
    EXPECT_EQ(b.device.LiveVertexBuffers, 0);
}

TEST(QuadBatch, QuadCountChangedSinceTheFillIsAnErrorNotAStaleFrame) {
    Batch b;
    b.SetQuads({0, 0, 0});
    b.engine.BuildVertexBuffers();
    b.engine.DrawFrame(CameraRecord{});
    b.engine.Scene.BufferCount = 2;
    EXPECT_THROW(b.engine.DrawFrame(CameraRecord{}), VimbloError);
    b.device.DrawCalls = 0;
    b.engine.BuildVertexBuffers();
    b.engine.DrawFrame(CameraRecord{});
    EXPECT_EQ(b.device.DrawCalls, 1);
}

// A device that says it draws pixels, so the engine leaves out quads that lie
// wholly outside the view.
class PixelDevice : public NullDevice {
  public:
    bool DrawsPixels() const override { return true; }
};

TEST(QuadBatch, QuadsWhollyOutOfViewAreLeftOutAndTheRunsSplitAroundThem) {
    PixelDevice device;
    device.Logging = true;
    Vimblo3D engine;
    engine.device = &device;
    engine.Textures = {40};
    // The camera at the world origin with yaw 0 looks along world -y, which is
    // render +z. Quads (render frame) ahead, behind, far off to the side, and
    // one reaching into view from behind the camera.
    struct Quad {
        const char* name;
        float x, z, half;
        bool drawn;
    } quads[] = {
        {"ahead", 0, 20, 1, true},
        {"behind", 0, -20, 1, false},
        {"far to the right", 200, 20, 1, false},
        {"ahead again", 3, 30, 1, true},
        {"from behind into view", 0, -5, 10, true},
    };
    engine.Scene.BufferCount = int16_t(std::size(quads));
    engine.CompiledBuffers.assign(std::size(quads) + 1, CompiledBuffer{});
    for (size_t i = 0; i < std::size(quads); ++i) {
        const Quad& q = quads[i];
        const float du[4] = {-1, 1, -1, 1}, dv[4] = {-1, -1, 1, 1};
        for (int k = 0; k < 4; ++k) {
            engine.CompiledBuffers[i + 1].Vertex[k].Pos =
                Vector3{q.x + du[k] * q.half, dv[k] * q.half, q.z};
        }
        // The one reaching in from behind lies along the view, not across it.
        if (q.half == 10) {
            for (int k = 0; k < 4; ++k) {
                Vector3& p = engine.CompiledBuffers[i + 1].Vertex[k].Pos;
                p = Vector3{0.5f, du[k], q.z + dv[k] * q.half};
            }
        }
    }
    engine.BuildVertexBuffers();
    CameraRecord camera;
    DirectionFromAngles(camera);
    device.Log.clear();
    engine.DrawFrame(camera);
    Lines draws;
    for (const std::string& line : device.Log) {
        if (line.rfind("DrawPrimitive", 0) == 0)
            draws.push_back(line);
    }
    // Quad 1 alone, then quads 4 and 5 together (vertices 18.. of the batch).
    EXPECT_EQ(draws, (Lines{"DrawPrimitive D3DPT_TRIANGLELIST 0 2",
                            "DrawPrimitive D3DPT_TRIANGLELIST 18 4"}));

    // Turned round, the quad behind is the one in view.
    camera.Yaw = 180;
    DirectionFromAngles(camera);
    device.Log.clear();
    engine.DrawFrame(camera);
    draws.clear();
    for (const std::string& line : device.Log) {
        if (line.rfind("DrawPrimitive", 0) == 0)
            draws.push_back(line);
    }
    EXPECT_EQ(draws, (Lines{"DrawPrimitive D3DPT_TRIANGLELIST 6 2",
                            "DrawPrimitive D3DPT_TRIANGLELIST 24 2"}));
}

// The quads of the frame's draw calls, from a logging device's lines.
std::vector<uint32_t> DrawnQuads(const Lines& log) {
    std::vector<uint32_t> quads;
    for (const std::string& line : log) {
        unsigned start = 0, count = 0;
        if (std::sscanf(line.c_str(), "DrawPrimitive D3DPT_TRIANGLELIST %u %u", &start, &count) ==
            2) {
            for (unsigned q = start / 6; q < (start + 3 * count) / 6; ++q)
                quads.push_back(q);
        }
    }
    return quads;
}

TEST(QuadBatch, LongRowsOfQuadsKeepExactlyThoseInViewAndThoseNotHidden) {
    // Quads facing the camera in a row 20 ahead across x = -500..500, many
    // blocks of them, in view where |x| is within about 9.3; then the same
    // row behind a wall 10 ahead that spans x = -15..15 (the last quad).
    PixelDevice device;
    device.Logging = true;
    device.Create(nullptr, 800, 600);
    Vimblo3D engine;
    engine.device = &device;
    engine.Textures = {40};
    for (bool wall : {false, true}) {
        SCOPED_TRACE(wall ? "behind a wall" : "in the open");
        std::vector<float> xs;
        for (int x = -500; x <= 500; x += 4)
            xs.push_back(float(x) + 0.5f);
        engine.Scene.BufferCount = int16_t(xs.size() + (wall ? 1 : 0));
        engine.CompiledBuffers.assign(size_t(engine.Scene.BufferCount) + 1, CompiledBuffer{});
        const float du[4] = {-1, 1, -1, 1}, dv[4] = {-1, -1, 1, 1};
        for (size_t i = 0; i < xs.size(); ++i) {
            for (int k = 0; k < 4; ++k)
                engine.CompiledBuffers[i + 1].Vertex[k].Pos = Vector3{xs[i] + du[k], dv[k], 20};
        }
        if (wall) {
            for (int k = 0; k < 4; ++k) {
                engine.CompiledBuffers.back().Vertex[k].Pos = Vector3{15 * du[k], 15 * dv[k], 10};
            }
        }
        engine.BuildVertexBuffers();
        CameraRecord camera;
        DirectionFromAngles(camera);
        device.Log.clear();
        engine.DrawFrame(camera);
        std::vector<uint32_t> expected;
        if (wall) {
            expected.push_back(uint32_t(xs.size()));
        } else {
            for (size_t i = 0; i < xs.size(); ++i) {
                if (std::fabs(xs[i]) < 9.3f)
                    expected.push_back(uint32_t(i));
            }
        }
        EXPECT_EQ(DrawnQuads(device.Log), expected);
    }
}

}  // namespace
}  // namespace vimblo
