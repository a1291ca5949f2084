// The game's entity table and what happens to it every pass: allocation with
// reuse of free entries, shots, projectile steps with their hit tests, and the
// actor physics (gravity, movement with collision, fire-delay countdown).
#pragma once

#include <cstdint>
#include <vector>

#include "game/PassBudget.h"
#include "records/Records.h"

namespace vimblo {

class Game;

// What one projectile step met.
struct ShotResult {
    int16_t SurfaceHit = 0;  // -1 when the projectile reached a surface
    Vector3 HitPoint;        // the foot on that surface
    int16_t HitQuad = 0;     // index of that quad, 0 for none
};

class VimbloEntity {
  public:
    explicit VimbloEntity(Game& game) : game_(game) {}

    // Entries 0..Scene.EntityCount; entry 0 is never used, Kind 0 is free.
    std::vector<EntityRecord> Entities;

    // The entry that projectiles test for hits.
    static constexpr int16_t kEnemyIndex = 2;
    // Travel of a shot with Speed 0, all in one pass.
    static constexpr float kInstantShotTravel = 200.0f;
    static constexpr float kGravity = 10.0f;        // added to VelZ per second
    static constexpr float kFallSpeedLimit = 5.0f;  // gravity stops once VelZ reaches it

    // The first free entry 1..EntityCount, else a new zero entry at the end;
    // a full table (kMaxEntityEntries) with no free entry is an error.
    int16_t NewEntity();
    // A new instant-shot projectile placed at `source`.
    void FireProjectile(const CameraRecord& source);
    // Moves a projectile by this pass's travel, in steps of at most 1 unit
    // (0.1 near a surface), marking the enemy hit within 2 units of its path.
    ShotResult StepProjectile(CameraRecord& placement, const float& speed);
    static void MoveAlongDir(CameraRecord& placement, float distance);
    void UpdateActor(int16_t index);
    // Every entry 1..EntityCount (counted once, before the first) in order.
    void EntityPass();

    // The steps all projectiles may make in one pass together
    // (game/PassBudget.h); the map loader sets it.
    uint64_t PassSteps = kFewestPassSteps;

  private:
    Game& game_;
    // Of this pass; no bound outside one (a step made on its own).
    uint64_t stepsLeft_ = UINT64_MAX;
};

}  // namespace vimblo
