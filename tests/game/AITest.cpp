/*
 * Checks how a chasing actor is steered, from a pair of points to a heading, from a target to a
 * one-cell step, and from the player's position to the actor's yaw and velocity. Each test walks a
 * table of cases. The chase tests start a new GameRig on a small map for every case, so no state
 * carries over, and the map must be started before the AI is called.
 */
#include <gtest/gtest.h>

#include "game/modVimbloAI.h"
#include "tests/game/GameRig.h"

namespace vimblo {
namespace {

using test::Actor;
using test::Floor;
using test::GameRig;
using test::MakeMap;
using test::WallX;

TEST(HeadingFromDeltas, CompassHeadingsWithFiftySevenDegreesPerRadian) {
    struct Case {
        // The coordinates are 32-bit, but their difference may not be: the extreme case below
        // spans 4294967295. Headings run clockwise from -y and are rounded to the nearest degree,
        // so 36.68 gives 37.
        int32_t x1, y1, x2, y2;
        int16_t heading;
    };
    const Case cases[] = {
        {0, 0, 0, -1, 0},
        {0, 0, 1, -1, 45},
        {0, 0, 1, 0, 90},
        {0, 0, 1, 1, 135},
        {0, 0, 0, 1, 180},
        {0, 0, -1, 1, 225},
        {0, 0, -1, 0, 270},
        {0, 0, -1, -1, 315},
        {0, 0, 3, -4, 37},    // 36.68 with 57 (36.87 with 180/pi would also give 37)
        {0, 0, 4, -1, 76},    // 75.57 (76.0 with 180/pi)
        {0, 0, 1, -100, 1},   // atan(0.01) * 57 = 0.57
        {0, 0, 100, -1, 89},  // 88.97 (89.43 with 180/pi)
        {0, 0, 4, 3, 127},
        {0, 0, -3, 4, 217},
        {0, 0, -4, -3, 307},
        {5, 5, 5, 5, 0},
        {-2147483647 - 1, 0, 2147483647, 0, 90},  // extreme deltas do not overflow
    };
    for (const Case& c : cases) {
        EXPECT_EQ(VimbloAI::HeadingFromDeltas(c.x1, c.y1, c.x2, c.y2), c.heading)
            << c.x1 << "," << c.y1 << " -> " << c.x2 << "," << c.y2;
    }
}

TEST(FindChaseStep, NearestUnblockedCellTowardsTheTarget) {
    struct Case {
        const char* what;
        std::vector<CompiledBuffer> quads;
        Vector3 target;
        float stepX, stepY;
    };
    // In the tie, cells (0, 1) and (1, 1) are equally near x = 0.5. At 100002 even the best cell
    // is 100001 away, too far to be accepted, so the step stays zero. With (1, 0) walled off, (1,
    // 1) wins because it is 0.6 from y = 0.4, against 1.4 for (1, -1).
    const Case cases[] = {
        {"far along +x", {}, {20, 0, 0}, 1, 0},
        {"far along -y", {}, {0, -20, 0}, 0, -1},
        {"within the own cell", {}, {0.2f, -0.1f, 0}, 0, 0},
        {"tie keeps the earlier cell", {}, {0.5f, 10, -2}, 0, 1},
        {"100000 or more away", {}, {100002, 0, 0}, 0, 0},
        // The wall's face spans y -0.5..0.5 at x = 1: only cell (1, 0) is over it.
        {"around a short wall", {WallX(1, -0.5f, 0.5f, -10, 10)}, {10, 0.4f, 0}, 1, 1},
        {"floor far below does not block", {Floor(-5, -5, 5, 5, 1)}, {20, 0, 0}, 1, 0},
        {"all nine cells blocked", {Floor(-5, -5, 5, 5, -2.5f)}, {20, 0, 0}, 0, 0},
    };
    for (const Case& c : cases) {
        GameRig rig;
        rig.Start(MakeMap(c.quads));
        Vector3 step = rig.game.AI.FindChaseStep(Vector3{0, 0, 0}, c.target);
        EXPECT_EQ(step.X, c.stepX) << c.what;
        EXPECT_EQ(step.Y, c.stepY) << c.what;
        EXPECT_EQ(step.Z, 0) << c.what;
    }
}

TEST(ChasePlayer, SetsYawAndUnitVelocityOrKeepsThem) {
    struct Case {
        Vector3 player;
        float yaw, vx, vy;
    };
    // The yaw is the negated heading of the step: (-1, 1) has heading 225, hence -225, and its
    // velocity is scaled to length 1, giving 0.7071 on each axis.
    const Case cases[] = {
        {{20, 0, 0}, -90, 1, 0},
        {{-20, 20, 0}, -225, -0.7071f, 0.7071f},
        {{0, -20, 0}, 0, 0, -1},
        {{0.3f, 0.3f, 0}, 33, 0.25f, 0.5f},  // own cell: the old values stay
    };
    for (const Case& c : cases) {
        GameRig rig;
        EntityRecord enemy = Actor(0, 0, 0);
        enemy.Placement.Yaw = 33;
        enemy.Motion.Velocity = {0.25f, 0.5f, 4};
        rig.Start(MakeMap({}, {Actor(c.player.X, c.player.Y, c.player.Z), enemy}));
        // Stored entries 1 and 2 are in use: the player is appended as 3.
        ASSERT_EQ(rig.game.PlayerIndex, 3);
        // The chase follows the appended entry 3, not the stored actor in entry 1, so the player
        // is moved into place after Start.
        rig.Player().Placement.X = c.player.X;
        rig.Player().Placement.Y = c.player.Y;
        const int16_t index = 2;
        rig.game.AI.ChasePlayer(index);
        const EntityRecord& e = rig.Entry(2);
        EXPECT_EQ(e.Placement.Yaw, c.yaw);
        EXPECT_NEAR(e.Motion.Velocity.X, c.vx, 1e-4);
        EXPECT_NEAR(e.Motion.Velocity.Y, c.vy, 1e-4);
        EXPECT_EQ(e.Motion.Velocity.Z, 4) << "VelZ is not touched";
    }
}

}  // namespace
}  // namespace vimblo
