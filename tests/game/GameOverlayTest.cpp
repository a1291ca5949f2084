// What the game window draws over the frame: the tracers' lifetime and where
// they lie in the view, the held red tint, the hit marker, and that a game
// with the overlay attached plays exactly as one without.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <optional>
#include <string>
#include <vector>

#include "engine/modVimblo.h"
#include "game/GameOverlay.h"
#include "tests/game/GameRig.h"

namespace vimblo {
namespace {

using test::Actor;
using test::Floor;
using test::GameRig;
using test::MakeMap;
using test::WallY;

class TickClock : public Clock {
  public:
    uint32_t Now = 5000;
    uint32_t GetTickCount() override { return Now; }
};

constexpr int kWidth = 800, kHeight = 600;

// The overlay's lines that are not the crosshair or the hit marker: the
// tracers (drawn first, in the tracers' colour).
std::vector<OverlayLine> Tracers(GameOverlay& overlay) {
    std::vector<OverlayLine> tracers;
    for (const OverlayLine& l : overlay.Lines(kWidth, kHeight)) {
        if (l.R == 255 && l.G == 236 && l.B == 150)
            tracers.push_back(l);
    }
    return tracers;
}

// A camera at the origin looking along -y (yaw 0, pitch 0).
CameraRecord LookingAhead() {
    CameraRecord c;
    DirectionFromAngles(c);
    return c;
}

TEST(GameOverlay, ATracerFadesOutOverItsLifetime) {
    TickClock clock;
    GameOverlay overlay(clock);
    overlay.FrameDrawn(LookingAhead());
    overlay.ShotStopped({0, 0, 0}, {0, -50, 0}, false);
    struct Case {
        uint32_t age;
        std::optional<uint8_t> alpha;  // none: gone
    };
    // Opaque at first, fading evenly, gone at 150 ms.
    const Case cases[] = {{0, 255}, {75, 128}, {140, 17}, {149, 2}, {150, std::nullopt}};
    const uint32_t fired = clock.Now;
    for (const Case& c : cases) {
        clock.Now = fired + c.age;
        std::vector<OverlayLine> t = Tracers(overlay);
        if (c.alpha) {
            ASSERT_EQ(t.size(), 1u) << "at " << c.age << " ms";
            EXPECT_EQ(t[0].A, *c.alpha) << "at " << c.age << " ms";
        } else {
            EXPECT_TRUE(t.empty()) << "at " << c.age << " ms";
            EXPECT_EQ(overlay.TracerCount(), 0u) << "a faded tracer is dropped";
        }
    }
    // Ticks wrap at 2^32: a tracer fired just before the wrap still fades.
    clock.Now = 0xFFFFFFF0u;
    overlay.ShotStopped({0, 0, 0}, {0, -50, 0}, false);
    clock.Now = 0x40;
    EXPECT_EQ(Tracers(overlay).size(), 1u);
    clock.Now = 0x90;
    EXPECT_TRUE(Tracers(overlay).empty());
}

TEST(GameOverlay, ATracerRunsFromBelowTheEyeToWhereTheShotStopped) {
    TickClock clock;
    GameOverlay overlay(clock);
    overlay.FrameDrawn(LookingAhead());
    // Straight ahead: it ends at the centre of the view and comes up from
    // below it (the part behind the near plane is cut off).
    overlay.ShotStopped({0, 0, 0}, {0, -50, 0}, false);
    // Along -y and 10 to the right (+x is to the left at yaw 0: A walks +x).
    overlay.ShotStopped({0, 0, 0}, {-10, -50, 0}, false);
    // Wholly behind the camera: nothing to draw.
    overlay.ShotStopped({0, 5, 0}, {0, 50, 0}, false);
    std::vector<OverlayLine> t = Tracers(overlay);
    ASSERT_EQ(t.size(), 2u);
    EXPECT_NEAR(t[0].X2, kWidth / 2.0f, 0.01f);
    EXPECT_NEAR(t[0].Y2, kHeight / 2.0f, 0.01f);
    EXPECT_NEAR(t[0].X1, kWidth / 2.0f, 0.01f);
    EXPECT_GE(t[0].Y1, kHeight - 1.0f) << "starts at the bottom edge";
    EXPECT_GT(t[1].X2, kWidth / 2.0f + 50) << "a shot to the right ends right of centre";

    // The frame's camera, not a later one: turned about, the first two lie
    // behind the view and the third ahead, ending in the centre.
    CameraRecord turned = LookingAhead();
    turned.Yaw = 180;
    DirectionFromAngles(turned);
    overlay.FrameDrawn(turned);
    t = Tracers(overlay);
    ASSERT_EQ(t.size(), 1u);
    EXPECT_NEAR(t[0].X2, kWidth / 2.0f, 0.01f);
    EXPECT_NEAR(t[0].Y2, kHeight / 2.0f, 0.01f);
}

TEST(GameOverlay, TheTintAndTheHitMarkerLastAFifthOfASecond) {
    TickClock clock;
    GameOverlay overlay(clock);
    const size_t crosshair = overlay.Lines(kWidth, kHeight).size();
    EXPECT_FALSE(overlay.TintRed(2, false));
    EXPECT_TRUE(overlay.TintRed(2, true));
    const uint32_t hit = clock.Now;
    overlay.ShotStopped({0, 0, 0}, {0, -5, 0}, true);
    clock.Now = hit + 199;
    EXPECT_TRUE(overlay.TintRed(2, false));
    EXPECT_FALSE(overlay.TintRed(3, false)) << "only the actor that was hit";
    EXPECT_EQ(overlay.Lines(kWidth, kHeight).size(), crosshair + 4) << "the marker's strokes";
    clock.Now = hit + 200;
    EXPECT_FALSE(overlay.TintRed(2, false));
    EXPECT_EQ(overlay.Lines(kWidth, kHeight).size(), crosshair);

    // A shot that misses shows its tracer but no marker.
    overlay.ShotStopped({0, 0, 0}, {0, -5, 0}, false);
    EXPECT_EQ(overlay.Lines(kWidth, kHeight).size(), crosshair + 1);
}

// Records what the passes report.
class RecordingEvents : public GameEvents {
  public:
    struct Shot {
        Vector3 From, To;
        bool Hit;
    };
    std::vector<Shot> Shots;
    int Frames = 0;
    void FrameDrawn(const CameraRecord&) override { ++Frames; }
    void ShotStopped(const Vector3& from, const Vector3& to, bool hit) override {
        Shots.push_back({from, to, hit});
    }
    bool TintRed(int16_t, bool hit) override { return hit; }
};

// Every field of every entry, bit for bit.
std::string TableBits(GameRig& rig) {
    std::string bits;
    auto add = [&](const void* p, size_t n) { bits.append(static_cast<const char*>(p), n); };
    for (const EntityRecord& e : rig.game.Entity.Entities) {
        const CameraRecord& c = e.Placement;
        add(&e.Kind, sizeof e.Kind);
        for (float f : {c.X, c.Y, c.Z, c.YawRad, c.PitchRad, c.Yaw, c.Pitch, c.Dir.X, c.Dir.Y,
                        c.Dir.Z, c.Aux1, c.Aux2, e.Shot.Speed, e.Motion.FireDelay,
                        e.Motion.Velocity.X, e.Motion.Velocity.Y, e.Motion.Velocity.Z})
            add(&f, sizeof f);
        for (int16_t i : {c.StandingOn, e.Shot.Tag, e.Motion.Hit})
            add(&i, sizeof i);
    }
    return bits;
}

TEST(GameOverlay, ThePassesReportShotsAndPlayTheSameWithOrWithoutIt) {
    auto play = [](GameRig& rig) {
        // The enemy 10 ahead on the floor, a wall at y = -30 behind it.
        rig.Start(MakeMap({Floor(-50, -50, 50, 50, 1.55f), WallY(-30, -50, 50, -20, 1.55f)},
                          {Actor(40, 40, 0, 7), Actor(0, -10, 0)}));
        rig.Run(10);
        rig.Pass(rig.NextTick(), "-", 0, 20);  // look 10 degrees down
        rig.Run(12, "Shift");
        rig.Run(5, "W");
    };
    GameRig plain, watched;
    RecordingEvents events;
    watched.game.Events = &events;
    play(plain);
    play(watched);
    EXPECT_EQ(TableBits(plain), TableBits(watched));
    EXPECT_EQ(plain.game.Camera.Y, watched.game.Camera.Y);

    EXPECT_EQ(events.Frames, 27) << "every pass but the first, which only takes the tick";
    // Held Shift fires at its second pass and then every 0.1 s (5 passes).
    ASSERT_EQ(events.Shots.size(), 3u);
    const auto& first = events.Shots[0];
    // From the eye: 2 above the player, who stands 1.5 above the floor.
    EXPECT_NEAR(first.From.Z, 1.55f - 3.5f, 0.01f);
    EXPECT_TRUE(first.Hit);
    // Along pitch -10 the shot meets the floor: 2 + 1.55 down over 20 ahead.
    EXPECT_NEAR(first.To.Z, 1.55f, 0.1f);
    EXPECT_NEAR(first.To.Y, -3.5f / std::tan(10 * 3.14159265f / 180), 0.6f)
        << first.To.X << " " << first.To.Y << " " << first.To.Z;
}

}  // namespace
}  // namespace vimblo
