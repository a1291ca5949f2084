// Short replays on small maps, with outcomes worked out by hand.
#include <gtest/gtest.h>

#include <cmath>

#include "engine/modVimblo.h"
#include "tests/game/GameRig.h"

namespace vimblo {
namespace {

using test::Actor;
using test::Floor;
using test::GameRig;
using test::MakeMap;
using test::WallY;

// The player starts at the origin, 1.55 above the main floor (z = 1.55).
constexpr float kFloorZ = 1.55f;

TEST(Scenario, HoldingWForOneSecondWalksTwiceTheSpeedAtShortPasses) {
    GameRig rig;
    rig.Start(MakeMap({Floor(-50, -50, 50, 50, kFloorZ)}));
    rig.Run(10);  // the first pass takes the tick; the player settles
    ASSERT_EQ(rig.Player().Placement.StandingOn, 1);
    rig.Run(1, "W");  // pressed: no move yet
    EXPECT_EQ(rig.Player().Placement.Y, 0);
    rig.Run(50, "W");  // one second held
    // 7 units/s * 0.02 s = 0.14 per pass: N = round(0.28) = 0 -> 1, so two
    // passes of 0.14 each: 0.28 per pass, 14 units in the second.
    EXPECT_NEAR(rig.Player().Placement.Y, -14, 1e-3);
    EXPECT_EQ(rig.Player().Placement.X, 0);
    EXPECT_EQ(rig.Player().Placement.StandingOn, 1);
    // At 100 ms passes (0.7 per pass, N = 1) the factor is 2 as well; at
    // 200 ms (1.4, N = 3) it is 4/3.
    rig.Run(1, "W", 100);
    float y = rig.Player().Placement.Y;
    rig.Run(1, "W", 200);
    EXPECT_NEAR(rig.Player().Placement.Y, y - 1.4f * 4 / 3, 1e-3);
}

TEST(Scenario, WalksUpAOneUnitStepButNotATwoUnitOne) {
    struct Case {
        float rise;
        int16_t standingOn;
        bool onStep;
    };
    const Case cases[] = {{1.0f, 2, true}, {2.0f, 1, false}};
    for (const Case& c : cases) {
        GameRig rig;
        rig.Start(MakeMap(
            {Floor(-50, -3, 50, 50, kFloorZ), Floor(-50, -50, 50, -3.05f, kFloorZ - c.rise)}));
        rig.Run(10);
        rig.Run(40, "W");  // 0.28 per pass towards -y
        const CameraRecord& p = rig.Player().Placement;
        EXPECT_EQ(p.StandingOn, c.standingOn) << "rise " << c.rise;
        if (c.onStep) {
            EXPECT_LT(p.Y, -3.05f) << "rise " << c.rise;
            EXPECT_NEAR(p.Z, kFloorZ - c.rise - 1.55f, 0.11f) << "rests on the step";
        } else {
            EXPECT_GT(p.Y, -3.05f) << "rise " << c.rise;
            EXPECT_NEAR(p.Z, 0, 0.11f) << "still on the floor";
        }
    }
}

TEST(Scenario, WalksIntoAPitFallsAndLandsOnItsBottom) {
    GameRig rig;
    rig.Start(MakeMap({Floor(-50, -1, 50, 50, kFloorZ), Floor(-50, -50, 50, -1.05f, 30)}));
    rig.Run(10);
    rig.Run(10, "W");  // about 2.5 units: over the pit
    EXPECT_LT(rig.Player().Placement.Y, -1.05f);
    rig.Run(1);
    EXPECT_EQ(rig.Player().Placement.StandingOn, 0) << "falling";
    float previousZ = rig.Player().Placement.Z;
    bool landed = false;
    for (int i = 0; i < 200 && !landed; ++i) {
        rig.Run(1);
        const CameraRecord& p = rig.Player().Placement;
        landed = p.StandingOn == 2;
        if (!landed) {
            EXPECT_GT(p.Z, previousZ) << "keeps falling";
        }
        previousZ = p.Z;
    }
    EXPECT_TRUE(landed);
    EXPECT_NEAR(rig.Player().Placement.Z, 30 - 1.55f, 0.11f);
    EXPECT_GE(rig.Player().Motion.Velocity.Z, 5) << "lands at full fall speed, kept";
}

TEST(Scenario, AShotAimedDownAtTheEnemyMarksItForOnePass) {
    GameRig rig;
    // Entry 1 is carried along, entry 2 the enemy 10 units ahead (-y).
    rig.Start(MakeMap({Floor(-50, -50, 50, 50, kFloorZ)}, {Actor(40, 40, 0, 7), Actor(0, -10, 0)}));
    ASSERT_EQ(rig.game.PlayerIndex, 3);
    rig.Run(10);
    // 20 units of downward motion: pitch -10; the camera takes it next pass.
    rig.Pass(rig.NextTick(), "-", 0, 20);
    rig.Run(1, "Shift");  // pressed: no shot
    EXPECT_EQ(rig.Entry(2).Motion.Hit, 0);
    rig.Run(1, "Shift");  // held: fires along pitch -10 from 2 units up
    // The path sinks 0.176 per unit: near the enemy (9.5 ahead) it is
    // about 0.35 above the enemy's position, well within 2.
    EXPECT_EQ(rig.Entry(2).Motion.Hit, kTrue);
    EXPECT_EQ(rig.engine.Scene.EntityCount, 4);
    EXPECT_EQ(rig.Entry(4).Kind, kKindFree) << "the instant shot is done";
    rig.Run(1);
    EXPECT_EQ(rig.Entry(2).Motion.Hit, 0) << "cleared after it was drawn";
}

TEST(Scenario, TheEnemyWalksTowardsThePlayer) {
    GameRig rig;
    rig.Start(MakeMap({Floor(-50, -50, 50, 50, kFloorZ)}, {Actor(30, 30, 0), Actor(10, 0, 0)}));
    rig.Run(1);  // the first pass takes the tick
    rig.Run(50);
    const EntityRecord& enemy = rig.Entry(2);
    EXPECT_EQ(enemy.Placement.Yaw, -270) << "heading for cell (-1, 0)";
    EXPECT_NEAR(enemy.Motion.Velocity.X, -1, 1e-5);
    // 1 unit/s, doubled at these short passes: 0.04 per pass.
    EXPECT_NEAR(enemy.Placement.X, 10 - 50 * 0.04f, 1e-3);
    EXPECT_NEAR(enemy.Placement.Y, 0, 1e-3);
    // Entry 1 is an actor too, and every actor but the player chases it.
    EXPECT_LT(rig.Entry(1).Placement.X, 30);
}

TEST(Scenario, TheEnemySkirtsAWallBesideItsPath) {
    GameRig rig;
    // A wall in the plane x = 1 along y -10..-2, beside the straight line
    // from the enemy (0, -12) to the player (0, 0). Cells whose probe lies
    // within 1.5 of its face are skipped, so the enemy steps aside to x < -0.5
    // and walks past the wall there.
    rig.Start(MakeMap({Floor(-50, -50, 50, 50, kFloorZ), test::WallX(1, -10, -2, -10, kFloorZ)},
                      {Actor(30, 30, 0, 7), Actor(0, -12, 0)}));
    rig.Run(1);
    float closest = 100;
    for (int i = 0; i < 500; ++i) {
        rig.Run(1);
        const CameraRecord& e = rig.Entry(2).Placement;
        if (e.Y > -10 && e.Y < -2) {
            EXPECT_LT(e.X, -0.5f) << "too near the wall at y " << e.Y;
        }
        closest = std::min(closest, Distance2D(e.X, e.Y, 0, 0));
    }
    EXPECT_LT(closest, 1.0f) << "reached the player";
}

TEST(Scenario, AnEnemyStraightBehindAWallStopsAtIt) {
    GameRig rig;
    // From behind the middle of a wall, the enemy's own cell is the nearest
    // unblocked one: it keeps its velocity and the collision holds it 1.5
    // from the face.
    rig.Start(MakeMap({Floor(-50, -50, 50, 50, kFloorZ), WallY(-6, -3, 3, -10, kFloorZ)},
                      {Actor(30, 30, 0, 7), Actor(0, -12, 0)}));
    rig.Run(1);
    rig.Run(500);
    const CameraRecord& e = rig.Entry(2).Placement;
    EXPECT_NEAR(e.X, 0, 1e-3);
    EXPECT_LT(e.Y, -7.5f);
    EXPECT_GT(e.Y, -7.5f - 0.05f);
    EXPECT_NEAR(rig.Entry(2).Motion.Velocity.Y, 1, 1e-5) << "still heading for the player";
}

}  // namespace
}  // namespace vimblo
