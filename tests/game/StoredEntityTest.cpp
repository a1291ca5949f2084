// What stored entities a map may hold: a table up to its 16-bit count of
// entries plays, a table with no room for the start-up and a shot is refused
// with a clear error, a value that is not a finite number is refused only
// where the game computes with it, and finite values of any size play with a
// bounded amount of work per pass.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "engine/modVimblo.h"
#include "records/MapRules.h"
#include "tests/TestSupport.h"
#include "tests/game/GameRig.h"

namespace vimblo {
namespace {

using test::Actor;
using test::Floor;
using test::GameRig;
using test::MakeMap;

constexpr uint8_t kInertKind = 7;  // carried along, never moved

// One floor and `count` stored entries of an inert kind, with the entries in
// `freeEntries` free.
CompiledMap TableMap(int count, const std::vector<int>& freeEntries) {
    std::vector<EntityRecord> entities(size_t(count), Actor(0, 0, 0, kInertKind));
    for (EntityRecord& e : entities)
        e.Placement.Yaw = 90;
    for (int i : freeEntries)
        entities[size_t(i - 1)].Kind = kKindFree;
    return MakeMap({Floor(-50, -50, 50, 50, 1.55f)}, entities);
}

// Start-up, then passes with a shot fired: the error met, empty when none.
std::string Play(GameRig& rig, const CompiledMap& map, int passes = 4) {
    return ErrorOf([&] {
        rig.Start(map);
        rig.Run(1);
        rig.Run(passes, "W,Shift");
    });
}

std::vector<int> AllEntries(int count) {
    std::vector<int> all;
    for (int i = 1; i <= count; ++i)
        all.push_back(i);
    return all;
}

TEST(StoredEntities, TablesUpToTheFullCountPlayAndTablesWithNoRoomAreRefused) {
    struct Case {
        const char* what;
        int count;
        std::vector<int> freeEntries;
        bool plays;
    } cases[] = {
        // The player is appended as 32 766, the second allocation appends a
        // free 32 767 that the shots take: the counter must pass 32 767.
        {"32 765 stored entries", 32765, {}, true},
        {"32 767 free entries", 32767, AllEntries(32767), true},
        {"a full table with two free entries", 32767, {5, 9}, true},
        // No room for the enemy, or for a shot.
        {"32 766 stored entries", 32766, {}, false},
        {"a full table with one free entry", 32767, {5}, false},
        {"a full table", 32767, {}, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        CompiledMap map = TableMap(c.count, c.freeEntries);
        GameRig rig;
        std::string error = Play(rig, map, 2);
        EXPECT_EQ(MapProblems(map, "m.vcm").empty(), c.plays);
        if (!c.plays) {
            EXPECT_NE(error.find("no room in the entity table"), std::string::npos) << error;
            continue;
        }
        EXPECT_EQ(error, "");
        // Every entry was visited: the last one had its direction derived.
        ASSERT_EQ(rig.engine.Scene.EntityCount, 32767);
        const EntityRecord& last = rig.Entry(32767);
        if (last.Kind == kInertKind) {
            EXPECT_FLOAT_EQ(last.Placement.YawRad, 90 / kDegreesPerRadian);
        }
    }
}

TEST(StoredEntities, ATableThatCannotGrowGivesTheFullTableError) {
    GameRig rig;
    rig.Start(TableMap(32767, {5, 9}));
    // Take the spare free entry: the next allocation finds none.
    rig.Entry(9).Kind = kInertKind;
    std::string error = ErrorOf([&] { rig.game.Entity.NewEntity(); });
    EXPECT_NE(error.find("entity table is full"), std::string::npos) << error;
    EXPECT_EQ(rig.engine.Scene.EntityCount, 32767);
}

TEST(StoredEntities, NonFiniteValuesAreRefusedOnlyWhereTheGameComputesWithThem) {
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const float inf = std::numeric_limits<float>::infinity();
    struct Case {
        const char* what;
        int entry;  // of stored entries 1, 2 (actors), 3 and 4
        uint8_t kind;
        void (*spoil)(EntityRecord&, float);
        float value;
        bool refused;
    };
    auto x = [](EntityRecord& e, float v) { e.Placement.X = v; };
    auto pitch = [](EntityRecord& e, float v) { e.Placement.Pitch = v; };
    auto speed = [](EntityRecord& e, float v) { e.Shot.Speed = v; };
    auto velX = [](EntityRecord& e, float v) { e.Motion.Velocity.X = v; };
    auto delay = [](EntityRecord& e, float v) { e.Motion.FireDelay = v; };
    const Case cases[] = {
        {"an inert entry's position", 3, kInertKind, x, nan, false},
        {"an actor's velocity", 3, kKindActor, velX, inf, true},
        {"an actor's pitch", 3, kKindActor, pitch, -inf, true},
        {"an actor's fire delay", 3, kKindActor, delay, nan, true},
        {"an actor's shot speed, never read", 3, kKindActor, speed, nan, false},
        {"a projectile's speed", 3, kKindProjectile, speed, inf, true},
        {"a projectile's position", 3, kKindProjectile, x, nan, true},
        {"a projectile's velocity, never read", 3, kKindProjectile, velX, nan, false},
        // Entry 3 free: the player starts there with what it holds.
        {"the player's free entry", 3, kKindFree, velX, nan, true},
        // Entries 3 and 4 free: 4 stays free, and a shot's values replace its own.
        {"a later free entry", 4, kKindFree, x, nan, false},
        // Entry 2 is the enemy whatever its kind.
        {"entry 2 of an inert kind", 2, kInertKind, delay, inf, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        std::vector<EntityRecord> entities = {
            Actor(1, 1, 0), Actor(2, 2, 0), Actor(3, 3, 0, kInertKind), Actor(4, 4, 0, kInertKind)};
        if (c.entry == 4)
            entities[2].Kind = kKindFree;
        EntityRecord& e = entities[size_t(c.entry - 1)];
        e.Kind = c.kind;
        c.spoil(e, c.value);
        CompiledMap map = MakeMap({Floor(-50, -50, 50, 50, 1.55f)}, entities);
        GameRig rig;
        std::string error = Play(rig, map);
        EXPECT_EQ(!error.empty(), c.refused) << error;
        EXPECT_EQ(MapProblems(map, "m.vcm").empty(), !c.refused);
        if (c.refused) {
            EXPECT_NE(error.find("entity " + std::to_string(c.entry)), std::string::npos) << error;
            EXPECT_NE(error.find("not a finite number"), std::string::npos) << error;
        }
    }
}

// Velocities and speeds thousands of times anything the game makes: each pass
// does a bounded amount of work, seen in the bounded travel of its steps.
TEST(StoredEntities, HugeFiniteValuesPlayWithBoundedTravelPerPass) {
    const float huge = 3e38f;
    // The player starts in entry 1, beyond the enemy's chase, so the enemy
    // (entry 2) keeps its stored velocity.
    EntityRecord player = Actor(-2e5f, 0, 0, kKindFree);
    EntityRecord racer = Actor(0, 0, 0);
    racer.Motion.Velocity = Vector3{huge, 0, huge};
    EntityRecord bolt = Actor(0, 0, 0.5f, kKindProjectile);
    bolt.Shot.Speed = huge;
    bolt.Placement.Yaw = 90;
    CompiledMap map = MakeMap({Floor(-1e6f, -1e6f, 1e6f, 1e6f, 1e5f)}, {player, racer, bolt});
    GameRig rig;
    rig.Start(map);
    rig.Run(1);
    for (int pass = 0; pass < 3; ++pass) {
        const EntityRecord before = rig.Entry(2), boltBefore = rig.Entry(3);
        ASSERT_EQ(ErrorOf([&] { rig.Run(1); }), "");
        const CameraRecord& p = rig.Entry(2).Placement;
        // At most 257 x-steps of half a unit, and 2 * 257 probes of 128 units down.
        EXPECT_GT(p.X - before.Placement.X, 100);
        EXPECT_LE(p.X - before.Placement.X, 128.5f + 1);
        EXPECT_LE(p.Z - before.Placement.Z, 2 * 257 * 128.0f + 1);
        // The projectile goes at most one unit a step, and on at the next pass.
        const CameraRecord& b = rig.Entry(3).Placement;
        float travel = std::hypot(b.X - boltBefore.Placement.X, b.Y - boltBefore.Placement.Y);
        EXPECT_GT(travel, 1000);
        EXPECT_LE(travel, 65536 + 1);
        EXPECT_EQ(rig.Entry(3).Kind, kKindProjectile);
    }
}

}  // namespace
}  // namespace vimblo
