#include <gtest/gtest.h>

#include <cmath>
#include <optional>

#include "engine/modVimblo3D.h"
#include "game/Collision.h"
#include "tests/game/GameRig.h"

namespace vimblo {
namespace {

using test::Floor;
using test::Quad;
using test::WallX;

// The map's quads (1..) in an engine, and a collision object reading them.
struct Level {
    Vimblo3D engine;
    Collision collide{engine};
    explicit Level(const std::vector<CompiledBuffer>& quads) {
        engine.CompiledBuffers.push_back(CompiledBuffer{});
        engine.CompiledBuffers.insert(engine.CompiledBuffers.end(), quads.begin(), quads.end());
        engine.Scene.BufferCount = int16_t(quads.size());
    }
};

TEST(NearestBuffer, OverTheQuadAndWithinTheSearchRadius) {
    // Floor 0..4 x 0..4 at height 0.
    struct Case {
        Vector3 p;
        bool found;
        float distance;
    };
    const Case cases[] = {
        {{1, 1, -3}, true, 3},       {{0, 2, -1}, true, 1},  // on a bounding plane: counts as over
        {{4, 4, -1}, true, 1},                               // on the opposite corner's planes
        {{4.01f, 2, -1}, false, 10}, {{-0.01f, 2, -1}, false, 10}, {{2, 2, -9.99f}, true, 9.99f},
        {{2, 2, -10}, false, 10},                           // at the radius: not strictly nearer
        {{2, 2, -100}, false, 10},   {{2, 2, 2}, true, 2},  // below the floor counts the same
    };
    for (const Case& c : cases) {
        Level level({Floor(0, 0, 4, 4, 0)});
        const NearestQuad q = level.collide.NearestBuffer(c.p);
        EXPECT_EQ(q.Quad, c.found ? 1 : 0) << c.p.X << "," << c.p.Y << "," << c.p.Z;
        EXPECT_FLOAT_EQ(q.Distance, c.distance);
        if (c.found) {
            EXPECT_FLOAT_EQ(q.Point.X, c.p.X);
            EXPECT_FLOAT_EQ(q.Point.Y, c.p.Y);
            EXPECT_FLOAT_EQ(q.Point.Z, 0);
        } else {
            EXPECT_EQ(q.Point.X, 0);
            EXPECT_EQ(q.Point.Z, 0);
        }
    }
}

TEST(NearestBuffer, FarFromAPointOverTheQuadIsStillOver) {
    Level level({Floor(0, 0, 4, 4, 0)});
    const std::optional<Foot> foot =
        Collision::PointOverQuad({2, 2, -100}, level.engine.CompiledBuffers[1]);
    ASSERT_TRUE(foot);
    EXPECT_FLOAT_EQ(foot->Distance, 100);
}

TEST(NearestBuffer, NearerQuadWinsAndTiesKeepTheLowerIndex) {
    Level level({Floor(0, 0, 4, 4, 0), Floor(0, 0, 4, 4, -2), Floor(0, 0, 4, 4, -2)});
    const NearestQuad nearer = level.collide.NearestBuffer({1, 1, -3});
    EXPECT_EQ(nearer.Quad, 2);
    EXPECT_FLOAT_EQ(nearer.Distance, 1);
    Level tie({Floor(0, 0, 4, 4, 0), Floor(0, 0, 4, 4, -2)});
    EXPECT_EQ(tie.collide.NearestBuffer({1, 1, -1}).Quad, 1);
}

TEST(NearestBuffer, QuadSpanningNoPlaneIsNeverOver) {
    // All corners on one line, and all four at one point.
    Level level({Quad({0, 0, 0}, {1, 0, 0}, {2, 0, 0}, {3, 0, 0}),
                 Quad({1, 1, 1}, {1, 1, 1}, {1, 1, 1}, {1, 1, 1})});
    for (Vector3 p : {Vector3{1, 0, 0}, Vector3{1, 1, 1}, Vector3{1.5f, 0, -1}}) {
        EXPECT_FALSE(Collision::PointOverQuad(p, level.engine.CompiledBuffers[1]));
        EXPECT_FALSE(Collision::PointOverQuad(p, level.engine.CompiledBuffers[2]));
        const NearestQuad q = level.collide.NearestBuffer(p);
        EXPECT_EQ(q.Quad, 0);
        EXPECT_EQ(q.Distance, 10);
    }
}

TEST(NearestBuffer, WallFoundSideways) {
    Level level({WallX(5, -3, 3, -10, 10)});
    const NearestQuad q = level.collide.NearestBuffer({4, 0, 0});
    EXPECT_EQ(q.Quad, 1);
    EXPECT_FLOAT_EQ(q.Distance, 1);
    EXPECT_FLOAT_EQ(q.Point.X, 5);
    EXPECT_EQ(level.collide.NearestBuffer({4, 3.5f, 0}).Quad, 0) << "beside the wall's edge";
}

TEST(ProbeGround, WalksDownInHalfUnitsFromTwoAbove) {
    // The position is at height 0; the floor lies `depth` below it (world z
    // grows downward). With Height 2 the probe points are 1.5, 1.0, 0.5, 0
    // above the position (for Dz 0), then the partial step.
    struct Case {
        float depth, dz;
        bool met;
        bool allowed;
        float endZ;  // Pos.Z afterwards
    };
    const Case cases[] = {
        {1.6f, 0, false, true, 0},       // nothing within 1.5: airborne, falls Dz
        {1.5f, 0, true, true, -0.5f},    // met at the probe at 0
        {1.0f, 0, true, true, -1.0f},    // met at the probe 0.5 up
        {0.5f, 0, true, true, -1.5f},    // a floor 1.0 above the old one is climbed
        {0.0f, 0, true, false, -2.0f},   // met at the first probe: refused
        {-1.4f, 0, true, false, -2.0f},  // something at head height
        {1.55f, 0.1f, true, true, 0},    // met at the partial step 0.1 below
        {1.65f, 0.1f, false, true, 0.1f},
        {1.85f, 0.25f, false, true, 0.25f},  // C = 4.5: partial step of 0.25
        {1.75f, 0.25f, true, true, 0},
        {2.4f, 1.0f, true, true, 0.5f},  // C = 6: probes down to 1.0 below
        {20, 2.5f, false, true, 2.5f},   // nothing below: the whole Dz
    };
    for (const Case& c : cases) {
        Level level({Floor(-5, -5, 5, 5, c.depth)});
        const GroundContact g = level.collide.ProbeGround({0, 0, 0}, 2.0f, c.dz);
        EXPECT_EQ(g.Quad, c.met ? 1 : 0) << "depth " << c.depth << " dz " << c.dz;
        EXPECT_EQ(g.Allowed, c.allowed) << "depth " << c.depth;
        EXPECT_NEAR(g.Z, c.endZ, 1e-6) << "depth " << c.depth << " dz " << c.dz;
    }
}

// A travel far beyond anything the game makes is cut to 256 half-unit steps:
// bounded work, and no floor within that reach is passed unprobed.
TEST(ProbeGround, VerticalTravelBeyondTheBoundIsCutTo256Steps) {
    const float height = 2.0f;
    for (float dz : {1e9f, 3e38f, INFINITY}) {
        SCOPED_TRACE(dz);
        Level open({});
        const GroundContact fall = open.collide.ProbeGround({}, height, dz);
        EXPECT_EQ(fall.Quad, 0);
        EXPECT_TRUE(fall.Allowed);
        EXPECT_FLOAT_EQ(fall.Z, -height + 128);
        // A floor 100 below is met and stood on, as a short fall would be.
        Level floor({Floor(-5, -5, 5, 5, 100)});
        const GroundContact land = floor.collide.ProbeGround({}, height, dz);
        EXPECT_EQ(land.Quad, 1);
        EXPECT_TRUE(land.Allowed);
        EXPECT_GE(land.Z, 98.5f - 0.5f);
        EXPECT_LT(land.Z, 98.5f);
    }
    Level open({});
    EXPECT_TRUE(open.collide.ProbeGround({}, height, NAN).Allowed);
}

TEST(MoveWithCollision, UnobstructedMoveCoversNPlusOneOverN) {
    struct Case {
        float dx, dy;
        float expectX, expectY;
    };
    const Case cases[] = {
        {0.3f, 0, 0.6f, 0},      // N = round(0.6) = 1: twice the displacement
        {1, 0, 1.5f, 0},         // N = 2: three passes of 0.5
        {1.25f, 0, 1.875f, 0},   // 2L = 2.5: N = 2 (ties to even)
        {1.75f, 0, 2.1875f, 0},  // 2L = 3.5: N = 4
        {0, -0.2f, 0, -0.4f},   {0.6f, 0.8f, 0.9f, 1.2f},  // L = 1: N = 2 on both axes
        {0, 0, 0, 0},
    };
    for (const Case& c : cases) {
        Level level({});
        CameraRecord place;
        place.StandingOn = 7;
        level.collide.MoveWithCollision({c.dx, c.dy, 0}, place);
        EXPECT_NEAR(place.X, c.expectX, 1e-5) << c.dx << "," << c.dy;
        EXPECT_NEAR(place.Y, c.expectY, 1e-5) << c.dx << "," << c.dy;
        EXPECT_EQ(place.Z, 0);
        EXPECT_EQ(place.StandingOn, 0) << "nothing met: airborne";
    }
}

TEST(MoveWithCollision, EveryHalfPassAppliesTheWholeDz) {
    Level level({});
    CameraRecord place;
    level.collide.MoveWithCollision({0, 0, 0.5f}, place);
    EXPECT_FLOAT_EQ(place.Z, 2.0f) << "2 (N + 1) half-passes of 0.5";
    CameraRecord moving;
    level.collide.MoveWithCollision({1, 0, 0.25f}, moving);
    EXPECT_FLOAT_EQ(moving.Z, 1.5f) << "N = 2: six half-passes of 0.25";
}

TEST(MoveWithCollision, ClimbsALowStepAndIsBlockedByAHighOne) {
    // Resting 1.55 above floor 1 (height 0), moving -x onto floor 2 (x < 0).
    // A step is climbed when it rises less than the height the actor rests
    // at above its floor (the first probe point is 1.5 above the position).
    struct Case {
        float rise;
        float expectX, expectZ;
        int16_t expectStandingOn;
    };
    const Case cases[] = {
        {1.0f, -0.2f, -2.55f, 2},
        {1.6f, 0.1f, -1.55f, 1},
        {2.5f, 0.1f, -1.55f, 1},
    };
    for (const Case& c : cases) {
        Level level({Floor(0, -5, 10, 5, 0), Floor(-10, -5, -0.05f, 5, -c.rise)});
        CameraRecord place;
        place.X = 0.4f;
        place.Z = -1.55f;
        place.StandingOn = 1;
        // N = 1: two passes of -0.3 in x.
        level.collide.MoveWithCollision({-0.3f, 0, 0.1f}, place);
        EXPECT_NEAR(place.X, c.expectX, 1e-5) << "rise " << c.rise;
        EXPECT_NEAR(place.Z, c.expectZ, 1e-5) << "rise " << c.rise;
        EXPECT_EQ(place.StandingOn, c.expectStandingOn) << "rise " << c.rise;
    }
}

TEST(MoveWithCollision, WallAtHeadHeightStopsTheMove) {
    Level level({Floor(-10, -10, 10, 10, 0), WallX(1, -5, 5, -10, 0)});
    CameraRecord place;
    place.X = -3;
    place.Z = -1.55f;
    for (int i = 0; i < 20; ++i)
        level.collide.MoveWithCollision({0.1f, 0, 0.1f}, place);
    // Refused once the wall lies within 1.5 of the probe point.
    EXPECT_LT(place.X, -0.5f);
    EXPECT_GT(place.X, -0.71f);
    EXPECT_EQ(place.StandingOn, 1);
}

// Beyond 256 sub-steps a move is cut to 256 sub-steps of half a unit along
// its direction: bounded work, and walls in its way still stop it.
TEST(MoveWithCollision, DisplacementsBeyondTheBoundAreCutTo256HalfUnits) {
    struct Case {
        Vector3 disp;
        float expectX, expectY;
    } cases[] = {
        {{20000, 0, 0}, 128.5f, 0},
        {{-3e38f, 3e38f, 0}, -128.5f * 0.70710678f, 128.5f * 0.70710678f},
        {{INFINITY, 0, 0}, 0, 0},  // no direction to take
        {{NAN, 0, 0}, 0, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.disp.X);
        Level level({});
        CameraRecord place;
        level.collide.MoveWithCollision(c.disp, place);
        EXPECT_NEAR(place.X, c.expectX, 1e-3);
        EXPECT_NEAR(place.Y, c.expectY, 1e-3);
    }
    Level walled({WallX(-10, -5, 5, -5, 5)});
    CameraRecord place;
    walled.collide.MoveWithCollision({-20000, 0, 0}, place);
    EXPECT_GT(place.X, -10);
}

}  // namespace
}  // namespace vimblo
