/*
 * Steers an actor towards the player one cell at a time, with no path planning. ChasePlayer takes
 * the x and y offset that FindChaseStep picks from the collision probes, and HeadingFromDeltas
 * turns it into the yaw that gives the velocity. Nothing moves here: EntityPass calls ChasePlayer
 * before UpdateActor, which applies the velocity with collision.
 */
#include "game/modVimbloAI.h"

#include <cmath>
#include <cstdlib>

#include "engine/modVimblo.h"
#include "game/modGame.h"
#include "records/Numbers.h"

namespace vimblo {

void VimbloAI::ChasePlayer(const int16_t& index) {
    std::vector<EntityRecord>& entities = game_.Entity.Entities;
    const CameraRecord& player = entities[size_t(game_.PlayerIndex)].Placement;
    Vector3 target{player.X, player.Y, player.Z};
    EntityRecord& actor = entities[size_t(index)];
    Vector3 from{actor.Placement.X, actor.Placement.Y, actor.Placement.Z};
    Vector3 step = FindChaseStep(from, target);
    int32_t dx = int32_t(std::nearbyint(step.X));
    int32_t dy = int32_t(std::nearbyint(step.Y));
    // The actor's own cell is nearest: keep heading and velocity.
    if (dx == 0 && dy == 0)
        return;
    actor.Placement.Yaw = float(-HeadingFromDeltas(0, 0, dx, dy));
    Vector3 v;
    MoveAlongHeading(v, actor.Placement.Yaw, kChaseSpeed);
    // Only X and Y are replaced; Z carries the fall speed that UpdateActor builds up.
    actor.Motion.Velocity.X = v.X;
    actor.Motion.Velocity.Y = v.Y;
}

Vector3 VimbloAI::FindChaseStep(const Vector3& from, const Vector3& target) {
    Collision& collide = game_.Collide;
    // Starts from a fixed limit, not the actor's own distance, so when its own cell is blocked a
    // free neighbour farther from the player can win.
    float best = kStartDistance;
    int bestX = 0, bestY = 0;
    // The actor's cell and its eight neighbours, at one height.
    Vector3 probes[9];
    bool blocked[9];
    // Z grows downwards, as gravity adds to it, so subtracting kProbeHeight lifts the probes.
    for (int i = -1; i <= 1; ++i)
        for (int j = -1; j <= 1; ++j)
            probes[(i + 1) * 3 + (j + 1)] =
                Vector3{float(double(from.X) + i), float(double(from.Y) + j),
                        float(double(from.Z) - double(kProbeHeight))};
    collide.FindsQuadsWithin(probes, 9, kBlockedDistance, blocked);
    for (int i = -1; i <= 1; ++i) {
        for (int j = -1; j <= 1; ++j) {
            // Must match the order the probes were filled in: i = 1, j = -1 is cell 6, the actor's
            // own is 4.
            const int cell = (i + 1) * 3 + (j + 1);
            if (blocked[cell])
                continue;
            float distance = Distance3D(probes[cell], target);
            // Strictly nearer only: ties keep the earlier cell.
            if (distance < best) {
                best = distance;
                bestX = i;
                bestY = j;
            }
        }
    }
    return Vector3{float(bestX), float(bestY), 0};
}

int16_t VimbloAI::HeadingFromDeltas(int32_t x1, int32_t y1, int32_t x2, int32_t y2) {
    // Differences in 64 bits: no overflow for any pair of 32-bit values.
    const double dx = double(int64_t(x2) - x1);
    const double dy = double(int64_t(y2) - y1);
    double base = 0, ratio = 0;
    // Equal x or y is settled first, so no ratio below divides by zero; identical points give 0.
    if (x1 == x2) {
        base = y1 < y2 ? 180 : 0;
    } else if (y1 == y2) {
        base = x1 < x2 ? 90 : 270;
    } else if (x1 < x2 && y1 > y2) {
        base = 0;
        ratio = std::fabs(dx) / std::fabs(dy);
    } else if (x1 < x2 && y1 < y2) {
        base = 90;
        ratio = std::fabs(dy) / std::fabs(dx);
    } else if (x1 > x2 && y1 < y2) {
        base = 180;
        ratio = std::fabs(dx) / std::fabs(dy);
    } else {
        base = 270;
        ratio = std::fabs(dy) / std::fabs(dx);
    }
    // From (0, 0) to (1, -1) the ratio is 1, giving about 44.77 before CInt.
    return CInt(base + std::atan(ratio) * 57.0);
}

}  // namespace vimblo
