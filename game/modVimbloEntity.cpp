#include "game/modVimbloEntity.h"

#include <cmath>
#include <cstring>
#include <string>

#include "engine/clsVimbloMesh.h"
#include "engine/modVimblo.h"
#include "engine/modVimblo3D.h"
#include "game/PassBudget.h"
#include "game/modGame.h"
#include "records/Error.h"
#include "records/MapRules.h"

namespace vimblo {

namespace {

// The float below 1: a quad "nearer than 1" is one within this.
const float kBelowOne = std::nextafter(1.0f, 0.0f);

bool SameBits(float a, float b) {
    return std::memcmp(&a, &b, sizeof a) == 0;
}

}  // namespace

int16_t VimbloEntity::NewEntity() {
    MapHeader& scene = game_.Engine.Scene;
    for (int i = 1; i <= scene.EntityCount; ++i) {
        if (Entities[size_t(i)].Kind == kKindFree)
            return int16_t(i);
    }
    if (scene.EntityCount >= kMaxEntityEntries) {
        throw VimbloError("the entity table is full: " + std::to_string(kMaxEntityEntries) +
                          " entries, none of them free");
    }
    scene.EntityCount = int16_t(scene.EntityCount + 1);
    Entities.resize(size_t(scene.EntityCount) + 1);
    return scene.EntityCount;
}

void VimbloEntity::FireProjectile(const CameraRecord& source) {
    int16_t index = NewEntity();
    EntityRecord& e = Entities[size_t(index)];
    e.Placement = source;
    e.Placement.Aux1 = 0.1f;
    e.Placement.Aux2 = 0.1f;
    e.Shot.Speed = 0;
    e.Shot.Tag = 5;
    e.Kind = kKindProjectile;
}

void VimbloEntity::MoveAlongDir(CameraRecord& placement, float distance) {
    placement.X = float(double(placement.X) + double(placement.Dir.X) * double(distance));
    placement.Y = float(double(placement.Y) + double(placement.Dir.Y) * double(distance));
    placement.Z = float(double(placement.Z) + double(placement.Dir.Z) * double(distance));
}

ShotResult VimbloEntity::StepProjectile(CameraRecord& placement, const float& speed) {
    ShotResult result;
    float budget = speed == 0 ? kInstantShotTravel : game_.ScaleByFrameTime(speed);
    Collision& collide = game_.Collide;
    for (uint64_t steps = 0; budget > 0 && steps < kMaxProjectileSteps && stepsLeft_ > 0; ++steps) {
        --stepsLeft_;
        const Vector3 at{placement.X, placement.Y, placement.Z};
        // Each step reads the nearest quad only when one lies nearer than 1;
        // beyond that every answer takes the same whole step.
        NearestQuad near;
        if (collide.FindsQuadWithinOnPath(at, kBelowOne))
            near = collide.NearestBuffer(at);
        if (double(near.Distance) < 0.1 && near.Quad != 0) {
            result.SurfaceHit = kTrue;
            result.HitPoint = near.Point;
            result.HitQuad = near.Quad;
            break;
        }
        float step;
        if (double(budget) > 0.1 && near.Distance < 1 && near.Quad != 0) {
            step = 0.1f;
        } else {
            step = budget < 1 ? budget : 1.0f;
        }
        const float before = budget;
        MoveAlongDir(placement, step);
        budget = budget - step;
        // The enemy test follows every step; a hit does not stop the shot.
        EntityRecord& enemy = Entities[kEnemyIndex];
        if (Distance3D(placement, enemy.Placement) < 2)
            enemy.Motion.Hit = kTrue;
        // A step that moved nothing and spent nothing (a travel too large for
        // a float to count down, at a place too far out for a step to move)
        // would be made again alike to the end of the pass.
        if (SameBits(budget, before) && SameBits(placement.X, at.X) &&
            SameBits(placement.Y, at.Y) && SameBits(placement.Z, at.Z))
            break;
    }
    return result;
}

void VimbloEntity::UpdateActor(int16_t index) {
    EntityRecord& e = Entities[size_t(index)];
    Vector3& velocity = e.Motion.Velocity;
    // Not a clamp: VelZ stops growing at the first value that reaches 5.
    if (velocity.Z < kFallSpeedLimit)
        velocity.Z = velocity.Z + game_.ScaleByFrameTime(kGravity);
    Vector3 displacement = game_.ScaleVectorByFrameTime(velocity);
    game_.Collide.MoveWithCollision(displacement, e.Placement);
    if (e.Motion.FireDelay > 0) {
        e.Motion.FireDelay = e.Motion.FireDelay - game_.ScaleByFrameTime(1);
    } else {
        e.Motion.FireDelay = 0;
    }
}

void VimbloEntity::EntityPass() {
    Vimblo3D& engine = game_.Engine;
    // Entries added during the pass wait for the next one. The counter is
    // wider than the 16-bit count, so a full table of 32 767 entries ends.
    const int count = engine.Scene.EntityCount;
    stepsLeft_ = PassSteps;
    for (int i = 1; i <= count; ++i) {
        EntityRecord& e = Entities[size_t(i)];
        if (e.Kind != kKindFree)
            DirectionFromAngles(e.Placement);
        if (e.Kind == kKindProjectile) {
            const Vector3 from{e.Placement.X, e.Placement.Y, e.Placement.Z};
            const bool enemyWasHit = Entities[kEnemyIndex].Motion.Hit == kTrue;
            ShotResult r = StepProjectile(e.Placement, e.Shot.Speed);
            if (game_.Events && e.Shot.Speed == 0) {
                game_.Events->ShotStopped(
                    from, Vector3{e.Placement.X, e.Placement.Y, e.Placement.Z},
                    !enemyWasHit && Entities[kEnemyIndex].Motion.Hit == kTrue);
            }
            if (e.Shot.Speed == 0 || r.SurfaceHit == kTrue)
                e.Kind = kKindFree;
        } else if (e.Kind == kKindActor) {
            if (i != game_.PlayerIndex) {
                // Headless runs load no mesh; the game always has entry 1.
                if (engine.Meshes.size() > 1 && engine.Meshes[1]) {
                    int16_t red = e.Motion.Hit;
                    if (game_.Events)
                        red = game_.Events->TintRed(int16_t(i), red == kTrue) ? kTrue : kFalse;
                    engine.Meshes[1]->DrawMesh(e.Placement.X, e.Placement.Y, e.Placement.Z + 1.0f,
                                               e.Placement.YawRad, e.Placement.PitchRad, red);
                }
                game_.AI.ChasePlayer(int16_t(i));
                e.Motion.Hit = kFalse;
            }
            UpdateActor(int16_t(i));
        }
    }
    stepsLeft_ = UINT64_MAX;
}

}  // namespace vimblo
