#include "game/GameOverlay.h"

#include <algorithm>
#include <cmath>

#include "engine/Matrix.h"
#include "records/Frames.h"

namespace vimblo {

namespace {

// A point of the view in clip space (row vector times view and projection).
struct Clip {
    float X, Y, Z, W;
};

// The camera's view and projection, as the device draws the frame with.
Matrix ViewProjection(const CameraRecord& c) {
    Matrix view =
        MatrixMultiply(MatrixMultiply(MatrixTranslation(c.X, c.Z, c.Y), MatrixRotationY(-c.YawRad)),
                       MatrixRotationX(c.PitchRad));
    return MatrixMultiply(view, MatrixPerspectiveFovLH(3.1415927f / 4, 1, 1, 10000));
}

Clip ToClip(const Vector3& world, const Matrix& m) {
    Vector3 r = WorldToRender(world);
    float v[4] = {r.X, r.Y, r.Z, 1};
    float out[4] = {0, 0, 0, 0};
    for (int j = 0; j < 4; ++j) {
        for (int i = 0; i < 4; ++i)
            out[j] += v[i] * m.m[i][j];
    }
    return Clip{out[0], out[1], out[2], out[3]};
}

Clip Lerp(const Clip& a, const Clip& b, float t) {
    return Clip{a.X + (b.X - a.X) * t, a.Y + (b.Y - a.Y) * t, a.Z + (b.Z - a.Z) * t,
                a.W + (b.W - a.W) * t};
}

uint8_t Alpha(float a) {
    return uint8_t(std::clamp(a, 0.0f, 1.0f) * 255.0f + 0.5f);
}

// A stroke along the direction d from `inner` to `outer` off the centre (cx, cy).
OverlayLine Stroke(float cx, float cy, const float (&d)[2], float inner, float outer, float width) {
    OverlayLine l;
    l.X1 = cx + d[0] * inner;
    l.Y1 = cy + d[1] * inner;
    l.X2 = cx + d[0] * outer;
    l.Y2 = cy + d[1] * outer;
    l.Width = width;
    return l;
}

}  // namespace

void GameOverlay::FrameDrawn(const CameraRecord& camera) {
    frameCamera_ = camera;
}

void GameOverlay::ShotStopped(const Vector3& from, const Vector3& to, bool hitEnemy) {
    uint32_t now = clock_.GetTickCount();
    // World z grows downward: below the eye is a larger z.
    tracers_.push_back(Tracer{Vector3{from.X, from.Y, from.Z + kTracerDrop}, to, now});
    if (hitEnemy) {
        marker_ = true;
        markerTick_ = now;
    }
}

bool GameOverlay::TintRed(int16_t index, bool hit) {
    uint32_t now = clock_.GetTickCount();
    if (hit) {
        tintTicks_[index] = now;
        return true;
    }
    auto it = tintTicks_.find(index);
    return it != tintTicks_.end() && now - it->second < kTintMs;
}

void GameOverlay::AddTracer(OverlayLines& out, const Tracer& t, float alpha, int width,
                            int height) const {
    Matrix m = ViewProjection(frameCamera_);
    Clip a = ToClip(t.From, m), b = ToClip(t.To, m);
    // Only the part in front of the near plane (z >= 0 in clip space) shows.
    if (a.Z < 0 && b.Z < 0)
        return;
    if (a.Z < 0)
        a = Lerp(a, b, a.Z / (a.Z - b.Z));
    else if (b.Z < 0)
        b = Lerp(b, a, b.Z / (b.Z - a.Z));
    if (!(a.W > 0) || !(b.W > 0))
        return;
    // The 800 x 600 picture fills the client area, so the view's -1..1 does.
    auto px = [&](const Clip& c) { return (c.X / c.W + 1) * 0.5f * float(width); };
    auto py = [&](const Clip& c) { return (1 - c.Y / c.W) * 0.5f * float(height); };
    OverlayLine l;
    l.X1 = px(a);
    l.Y1 = py(a);
    l.X2 = px(b);
    l.Y2 = py(b);
    if (!std::isfinite(l.X1) || !std::isfinite(l.Y1) || !std::isfinite(l.X2) ||
        !std::isfinite(l.Y2))
        return;
    l.Width = std::max(2.0f, float(height) / 200.0f);
    l.R = 255;
    l.G = 236;
    l.B = 150;
    l.A = Alpha(alpha);
    out.push_back(l);
}

OverlayLines GameOverlay::Lines(int width, int height) {
    OverlayLines out;
    uint32_t now = clock_.GetTickCount();
    tracers_.erase(std::remove_if(tracers_.begin(), tracers_.end(),
                                  [&](const Tracer& t) { return now - t.Tick >= kTracerMs; }),
                   tracers_.end());
    for (const Tracer& t : tracers_) {
        float age = float(now - t.Tick) / float(kTracerMs);
        AddTracer(out, t, 1 - age, width, height);
    }

    // The crosshair: four short arms around the centre, light on a dark edge
    // so that it shows on any wall; sized with the window.
    const float cx = float(width) / 2, cy = float(height) / 2;
    const float unit = std::max(1.0f, float(height) / 600.0f);
    const float gap = 4 * unit, arm = 12 * unit;
    auto cross = [&](float inner, float outer, float lineWidth, uint8_t grey, uint8_t a) {
        const float dirs[4][2] = {{1, 0}, {-1, 0}, {0, 1}, {0, -1}};
        for (const auto& d : dirs) {
            OverlayLine l = Stroke(cx, cy, d, inner, outer, lineWidth);
            l.R = l.G = l.B = grey;
            l.A = a;
            out.push_back(l);
        }
    };
    cross(gap - unit, arm + unit, 4 * unit, 0, 140);
    cross(gap, arm, 2 * unit, 240, 230);

    // The hit marker: four diagonal strokes around the crosshair, fading.
    if (marker_ && now - markerTick_ < kHitMarkerMs) {
        float alpha = 1 - float(now - markerTick_) / float(kHitMarkerMs);
        const float inner = 7 * unit, outer = 15 * unit;
        const float dirs[4][2] = {{1, 1}, {-1, 1}, {1, -1}, {-1, -1}};
        for (const auto& d : dirs) {
            OverlayLine l = Stroke(cx, cy, d, inner, outer, 2.5f * unit);
            l.A = Alpha(alpha);
            out.push_back(l);
        }
    } else {
        marker_ = false;
    }
    return out;
}

}  // namespace vimblo
