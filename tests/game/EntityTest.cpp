/*
 * Checks how the entity table hands out entries, fires and moves projectiles, and updates actors.
 * A test builds a map with MakeMap and starts the rig on it. It then either sets the frame time
 * and calls one table method directly, or drives whole passes with rig.Pass and a tick count in
 * milliseconds. Results are read back through rig.Entry, where the first actor given to MakeMap is
 * entry 1.
 */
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

// On this map the first new index is 3, so two entries are already in use after the start. The
// table has one element more than the count, because index 0 is not counted: index 3 means a count
// of 3 and a size of 4.
TEST(NewEntity, GrowsByOneWhenNoneIsFreeAndReusesAFreeEntry) {
    GameRig rig;
    rig.Start(MakeMap({}));
    VimbloEntity& table = rig.game.Entity;
    for (int expected = 3; expected <= 5; ++expected) {
        int16_t i = table.NewEntity();
        EXPECT_EQ(i, expected);
        EXPECT_EQ(rig.engine.Scene.EntityCount, expected);
        EXPECT_EQ(table.Entities.size(), size_t(expected) + 1);
        // NewEntity leaves the entry free. Without a kind here, the next turn would get index 3
        // again instead of growing the table.
        table.Entities[size_t(i)].Kind = kKindProjectile;
    }
    // Entries 3 and 5 stay in use, so the freed one in the middle must be found and the count must
    // not grow.
    table.Entities[4].Kind = kKindFree;
    table.Entities[4].Placement.X = 9;
    EXPECT_EQ(table.NewEntity(), 4);
    EXPECT_EQ(table.Entities[4].Placement.X, 9) << "a reused entry keeps its contents";
    EXPECT_EQ(rig.engine.Scene.EntityCount, 5);
}

// NewEntity returns an entry that is still free, so FireProjectile picks that same one. It
// overwrites the placement, Aux1, Aux2 and the shot's fields but leaves Motion alone, which the
// old FireDelay of 3 shows.
TEST(FireProjectile, CopiesTheWholeSourceAndKeepsTheEntrysMotion) {
    GameRig rig;
    rig.Start(MakeMap({}));
    VimbloEntity& table = rig.game.Entity;
    int16_t spare = table.NewEntity();
    table.Entities[size_t(spare)].Motion.FireDelay = 3;  // left from an earlier use
    CameraRecord source;
    source.X = 1;
    source.Y = 2;
    source.Z = 3;
    source.Yaw = 40;
    source.Dir = {0, -1, 0};
    source.StandingOn = 6;
    table.FireProjectile(source);
    const EntityRecord& shot = table.Entities[size_t(spare)];
    EXPECT_EQ(shot.Kind, kKindProjectile);
    EXPECT_EQ(shot.Placement.Y, 2);
    EXPECT_EQ(shot.Placement.Yaw, 40);
    EXPECT_EQ(shot.Placement.StandingOn, 6);
    EXPECT_EQ(shot.Placement.Aux1, 0.1f);
    EXPECT_EQ(shot.Placement.Aux2, 0.1f);
    EXPECT_EQ(shot.Shot.Speed, 0);
    EXPECT_EQ(shot.Shot.Tag, 5);
    EXPECT_EQ(shot.Motion.FireDelay, 3);
}

// Speed 0 means an instant shot with a reach of 200; otherwise the reach is speed times frame
// time. A surface stops the shot once it is less than 0.1 away: with the wall at -12.45 it passes
// -12.3 (0.15 away) and ends at -12.4 (0.05 away). An enemy is hit when nearer than 2 to a point
// on the way, so 1.5 counts and exactly 2 does not. The surface test comes first, so a shot that
// starts at a wall hits nobody.
TEST(StepProjectile, TravelSurfacesAndTheEnemyTest) {
    // The shot starts at the origin heading along -y.
    struct Case {
        const char* what;
        std::vector<CompiledBuffer> quads;
        Vector3 enemy;
        float speed, frameTime;
        bool surface;
        float endY;
        bool enemyHit;
    };
    const Case cases[] = {
        {"instant shot in the open", {}, {50, 0, 0}, 0, 0.02f, false, -200, false},
        {"starts within 0.1 of a wall",
         {WallY(-0.05f, -5, 5, -5, 5)},
         {0, -1, 0},
         0,
         0.02f,
         true,
         0,
         false},
        {"passes the enemy, ends at the wall behind it",
         {WallY(-12.45f, -5, 5, -5, 5)},
         {1.5f, -10, 0},
         0,
         0.02f,
         true,
         -12.4f,
         true},
        {"enemy exactly 2 from the path", {}, {2, -10, 0}, 0, 0.02f, false, -200, false},
        {"hit through a thin wall",
         {WallY(-10.45f, -5, 5, -5, 5)},
         {0, -11.5f, 0},
         0,
         0.02f,
         true,
         -10.4f,
         true},
        {"0.1 steps do not jump over a near wall",
         {WallY(-0.55f, -5, 5, -5, 5)},
         {50, 0, 0},
         0,
         0.02f,
         true,
         -0.5f,
         false},
        {"the last step is the rest of the budget",
         {WallY(-0.5f, -5, 5, -5, 5)},
         {50, 0, 0},
         3.5f,
         0.1f,
         false,
         -0.35f,
         false},
        {"speed times frame time", {}, {50, 0, 0}, 10, 0.25f, false, -2.5f, false},
    };
    for (const Case& c : cases) {
        GameRig rig;
        // Entry 2 is the enemy whose Hit flag is read below; entry 1 stands 50 units off the path.
        rig.Start(MakeMap(c.quads, {Actor(50, 50, 0), Actor(c.enemy.X, c.enemy.Y, c.enemy.Z)}));
        rig.game.SetFrameTime(c.frameTime);
        CameraRecord shot;
        shot.Dir = {0, -1, 0};
        const float speed = c.speed;
        ShotResult r = rig.game.Entity.StepProjectile(shot, speed);
        EXPECT_EQ(r.SurfaceHit, c.surface ? kTrue : kFalse) << c.what;
        EXPECT_EQ(r.HitQuad, c.surface ? 1 : 0) << c.what;
        EXPECT_NEAR(shot.Y, c.endY, 1e-4) << c.what;
        EXPECT_EQ(shot.X, 0) << c.what;
        EXPECT_EQ(rig.Entry(2).Motion.Hit, c.enemyHit ? kTrue : kFalse) << c.what;
        if (c.surface) {
            // The hit point lies on the wall itself, not where the shot stopped: -12.45 against
            // -12.4.
            EXPECT_FLOAT_EQ(r.HitPoint.Y, c.quads[0].Corner[0].Y) << c.what;
        }
    }
}

// A projectile goes at most 65 536 steps a pass: a huge speed costs that
// much, and the projectile goes on at the next pass.
TEST(StepProjectile, TravelBeyondTheBoundStopsAfter65536StepsAPass) {
    // With no surface near, a step is one unit, so 65 536 steps end at exactly -65536. Whole
    // numbers of this size are exact in a float.
    GameRig rig;
    rig.Start(MakeMap({}));
    rig.game.SetFrameTime(0.5f);
    for (float speed : {1e9f, 3e38f, INFINITY}) {
        SCOPED_TRACE(speed);
        CameraRecord shot;
        shot.Dir = {0, -1, 0};
        ShotResult r = rig.game.Entity.StepProjectile(shot, speed);
        EXPECT_EQ(r.SurfaceHit, kFalse);
        EXPECT_EQ(shot.Y, -65536);
    }
}

// The steps of all projectiles in one pass together are bounded by the
// map's budget: the first fast shot takes them all, the next one waits. A
// map whose passes cannot reach the budget is not told.
TEST(EntityPass, ProjectilesStopAtThePassBudgetOnlyOnMapsThatAreTold) {
    // The 300 floors bring the map's step budget down to its lowest value. They lie 3 or more
    // below the shots, too far away to stop them.
    std::vector<CompiledBuffer> floors;
    for (int k = 0; k < 300; ++k)
        floors.push_back(Floor(-20, -20, 20, 20, 3 + 0.1f * float(k)));
    for (float speed : {1e9f, 10.0f}) {
        SCOPED_TRACE(speed);
        std::vector<EntityRecord> shots(2, Actor(0, 0, 0, kKindProjectile));
        for (EntityRecord& s : shots) {
            s.Shot.Speed = speed;
            // A yaw of 90 points along -x, away from the actor at x = 5.
            s.Placement.Yaw = 90;
        }
        GameRig rig;
        rig.Start(MakeMap(floors, {Actor(0, 0, 0, kKindFree), Actor(5, 0, 0), shots[0], shots[1]}));
        const bool told = !rig.game.ProjectileNotice.empty();
        EXPECT_EQ(told, speed > 10);
        EXPECT_EQ(rig.game.Entity.PassSteps, kFewestPassSteps);
        rig.game.SetFrameTime(0.5f);
        rig.game.Entity.EntityPass();
        auto travel = [&](int i) {
            return std::hypot(rig.Entry(i).Placement.X, rig.Entry(i).Placement.Y);
        };
        if (told) {
            // Entry 3 comes first and uses up the whole budget in steps of one unit, which leaves
            // entry 4 where it was.
            EXPECT_NEAR(travel(3), float(kFewestPassSteps), 1);
            EXPECT_EQ(travel(4), 0) << "no steps left in this pass";
        } else {
            EXPECT_NEAR(travel(3), 5, 1e-4);
            EXPECT_NEAR(travel(4), 5, 1e-4);
        }
    }
}

// Gravity adds 10 times the frame time while the velocity is below 5: 4.99 + 10 * 0.5 gives 9.99,
// and the next update adds nothing. A delay above 0 loses the frame time, and one already below 0
// is set to 0, so -0.45 lasts for one update.
TEST(UpdateActor, GravityStopsAtTheFirstValueReachingFiveAndFireDelayCountsDown) {
    struct Case {
        float velZ, fireDelay, frameTime;
        float expectVelZ, expectFireDelay;
    };
    const Case cases[] = {
        {0, 0, 0.1f, 1, 0},
        {-5, 0.1f, 0.016f, -4.84f, 0.084f},
        {4.99f, 0.05f, 0.5f, 9.99f, -0.45f},  // not a clamp; the delay may go below 0
        {9.99f, -0.45f, 0.5f, 9.99f, 0},      // at or above 5 nothing is added
        {5, 0, 0.1f, 5, 0},
    };
    for (const Case& c : cases) {
        GameRig rig;
        rig.Start(MakeMap({}));
        EntityRecord& e = rig.Entry(1);
        e.Motion.Velocity.Z = c.velZ;
        e.Motion.FireDelay = c.fireDelay;
        rig.game.SetFrameTime(c.frameTime);
        rig.game.Entity.UpdateActor(1);
        EXPECT_FLOAT_EQ(rig.Entry(1).Motion.Velocity.Z, c.expectVelZ) << c.velZ;
        EXPECT_NEAR(rig.Entry(1).Motion.FireDelay, c.expectFireDelay, 1e-6) << c.fireDelay;
    }
}

TEST(EntityPass, StoredProjectileFliesUntilItReachesASurface) {
    GameRig rig;
    EntityRecord bolt = Actor(0, 0, 0, kKindProjectile);
    bolt.Shot.Speed = 10;
    rig.Start(MakeMap({WallY(-3.35f, -5, 5, -5, 5)}, {bolt}));
    ASSERT_EQ(rig.Entry(1).Kind, kKindProjectile);
    rig.Pass(1000);  // first pass: only the tick
    const float expectY[] = {-1, -2, -3};
    for (float y : expectY) {
        // The ticks are 1100, 1200 and 1300: each pass lasts 0.1 s and moves the bolt 10 * 0.1 = 1
        // unit.
        ASSERT_EQ(rig.Pass(1000 + uint32_t(-y * 100)), PassResult::Ran);
        EXPECT_EQ(rig.Entry(1).Kind, kKindProjectile);
        EXPECT_NEAR(rig.Entry(1).Placement.Y, y, 1e-5);
    }
    // From -3 the bolt could go one more unit, but at -3.3 it is 0.05 from the wall. The entry is
    // freed and keeps its last place.
    rig.Pass(1400);
    EXPECT_EQ(rig.Entry(1).Kind, kKindFree) << "reached the wall";
    EXPECT_NEAR(rig.Entry(1).Placement.Y, -3.3f, 1e-4);
}

// An actor with velocity 3 would gain from gravity in these passes; kind 7 must not, nor may it
// move.
TEST(EntityPass, OtherKindsOnlyGetTheirDirectionDerived) {
    GameRig rig;
    EntityRecord odd = Actor(3, 4, 5, 7);
    odd.Placement.Yaw = 90;
    odd.Motion.Velocity = {1, 2, 3};
    rig.Start(MakeMap({}, {odd}));
    rig.Pass(1000);
    rig.Pass(1020);
    rig.Pass(1040);
    const EntityRecord& e = rig.Entry(1);
    EXPECT_EQ(e.Kind, 7);
    EXPECT_EQ(e.Placement.X, 3);
    EXPECT_EQ(e.Placement.Y, 4);
    EXPECT_EQ(e.Placement.Z, 5);
    EXPECT_EQ(e.Motion.Velocity.Z, 3);
    EXPECT_FLOAT_EQ(e.Placement.YawRad, 90 / 57.295776f);
    EXPECT_NEAR(e.Placement.Dir.X, -1, 1e-5);
}

}  // namespace
}  // namespace vimblo
