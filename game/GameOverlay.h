// What the game window draws over each frame, apart from the game's rules: a
// crosshair, a fading tracer for each shot from below the eye to where it
// stopped, a hit marker on the crosshair after a hit, and the enemy's red
// tint held for a while after it was hit. Times come from the game's tick
// clock; the lines are in pixels of the window's client area.
#pragma once

#include <cstdint>
#include <map>
#include <vector>

#include "game/modGame.h"
#include "platform/api/Input.h"
#include "platform/api/Overlay.h"
#include "records/Records.h"

namespace vimblo {

class GameOverlay : public GameEvents {
  public:
    explicit GameOverlay(Clock& clock) : clock_(clock) {}

    static constexpr uint32_t kTracerMs = 150;     // a tracer fades out over this
    static constexpr uint32_t kTintMs = 200;       // the red tint lasts this long
    static constexpr uint32_t kHitMarkerMs = 200;  // and the hit marker
    // Tracers leave this far below the eye (world units).
    static constexpr float kTracerDrop = 0.6f;

    // GameEvents
    void FrameDrawn(const CameraRecord& camera) override;
    void ShotStopped(const Vector3& from, const Vector3& to, bool hitEnemy) override;
    bool TintRed(int16_t index, bool hit) override;

    // The lines over the frame that the window shows now (the frame drawn
    // from the camera of the last FrameDrawn), for a client area of
    // width x height; tracers that have faded out are dropped.
    OverlayLines Lines(int width, int height);

    size_t TracerCount() const { return tracers_.size(); }

  private:
    struct Tracer {
        Vector3 From, To;  // world frame
        uint32_t Tick = 0;
    };
    void AddTracer(OverlayLines& out, const Tracer& t, float alpha, int width, int height) const;

    Clock& clock_;
    CameraRecord frameCamera_;
    std::vector<Tracer> tracers_;
    std::map<int16_t, uint32_t> tintTicks_;  // index -> last tick drawn hit
    bool marker_ = false;
    uint32_t markerTick_ = 0;
};

}  // namespace vimblo
