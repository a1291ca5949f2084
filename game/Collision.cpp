// The nearest-quad query (indexed and linear) and its over-the-quad test,
// the ground probe and the movement with collision.
#include "game/Collision.h"

#include <algorithm>
#include <cmath>
#include <string>

#include "engine/Matrix.h"
#include "engine/modVimblo.h"
#include "engine/modVimblo3D.h"
#include "records/Numbers.h"

namespace vimblo {

namespace {

// Work per call is bounded: a probe walks at most this many half-unit steps
// and a move makes at most this many sub-steps, so a stored velocity far
// beyond anything the game makes costs at most that much and the map still
// plays (the travel of such a step is cut to the bound). Every value the game
// itself makes stays far below both.
constexpr float kMaxProbeSteps = 256.0f;
constexpr int16_t kMaxMoveSteps = 256;

}  // namespace

float Collision::PlaneSide(const Vector3& n, const Vector3& a, const Vector3& p) {
    return PlaneValue(n, PlaneOffsetOf(n, a), p);
}

bool Collision::PointOverQuad(const Vector3& p, const CompiledBuffer& q) {
    // As PointOverQuad on the prepared quad, preparing only what the tests
    // reach: the plane of a test is built when the one before it passed.
    const Vector3& c0 = q.Corner[0];
    const Vector3& c2 = q.Corner[2];
    Vector3 e01 = Vec3Subtract(c0, q.Corner[1]);
    Vector3 e03 = Vec3Subtract(c0, q.Corner[3]);
    if (PlaneSide(e01, c0, p) > 0 || PlaneSide(e03, c0, p) > 0)
        return false;
    Vector3 e21 = Vec3Subtract(c2, q.Corner[1]);
    Vector3 e23 = Vec3Subtract(c2, q.Corner[3]);
    if (PlaneSide(e21, c2, p) > 0 || PlaneSide(e23, c2, p) > 0)
        return false;
    Vector3 n = Vec3Cross(e01, e03);
    return Project(p, n, PlaneOffsetOf(n, c0), LengthSquaredOf(n));
}

bool Collision::PointOverQuad(const Vector3& p, const QuadTest& q) {
    for (int k = 0; k < 4; ++k) {
        if (PlaneValue(q.Edge[size_t(k)], q.Offset[size_t(k)], p) > 0)
            return false;
    }
    return Project(p, q.Normal, q.PlaneOffset, q.LengthSquared);
}

bool Collision::Project(const Vector3& p, const Vector3& n, float d, double lengthSquared) {
    // Corners on one line or point: no plane to project onto.
    if (lengthSquared == 0)
        return false;
    float t = float(-((double(n.Y) * double(p.Y) + double(n.X) * double(p.X) +
                       double(n.Z) * double(p.Z) + double(d)) /
                      lengthSquared));
    NearestPoint = Vector3{float(double(n.X) * double(t) + double(p.X)),
                           float(double(n.Y) * double(t) + double(p.Y)),
                           float(double(n.Z) * double(t) + double(p.Z))};
    NearestDistance = Distance3D(p, NearestPoint);
    return true;
}

int Collision::LastQuad() const {
    return std::min<int>(engine_.Scene.BufferCount, int(engine_.CompiledBuffers.size()) - 1);
}

void Collision::BuildIndex() {
    index_.Build(engine_.CompiledBuffers, LastQuad());
}

int16_t Collision::NearestBuffer(const Vector3& p) {
    const bool finite = std::isfinite(p.X) && std::isfinite(p.Y) && std::isfinite(p.Z);
    if (UseIndex && finite && index_.BuiltFrom(engine_.CompiledBuffers, LastQuad()))
        return NearestBufferIndexed(p);
    return NearestBufferLinear(p);
}

int16_t Collision::NearestBufferIndexed(const Vector3& p) {
    // The linear scan's loop over the quads that can pass, in the same order.
    float best = kSearchRadius;
    int16_t result = 0;
    Vector3 bestPoint;
    index_.ForCandidates(p, [&](int16_t i, const QuadTest& q) {
        if (PointOverQuad(p, q) && NearestDistance < best) {
            best = NearestDistance;
            result = i;
            bestPoint = NearestPoint;
        }
    });
    NearestDistance = best;
    NearestPoint = bestPoint;
    return result;
}

int16_t Collision::NearestBufferLinear(const Vector3& p) {
    float best = kSearchRadius;
    int16_t result = 0;
    Vector3 bestPoint;
    const auto& quads = engine_.CompiledBuffers;
    int last = LastQuad();
    for (int i = 1; i <= last; ++i) {
        if (PointOverQuad(p, quads[size_t(i)]) && NearestDistance < best) {
            best = NearestDistance;
            result = int16_t(i);
            bestPoint = NearestPoint;
        }
    }
    NearestDistance = best;
    NearestPoint = bestPoint;
    return result;
}

int16_t Collision::ProbeGround(Vector3& pos, const float& height, const float& dz) {
    MoveAllowed = kFalse;
    float c = 2.0f * std::fabs(height + dz);
    if (!(c <= kMaxProbeSteps))
        c = kMaxProbeSteps;
    pos.Z = pos.Z - height;
    Vector3 probe = pos;
    float k = 1.0f;
    int16_t met = 0;
    bool found = false;
    while (k <= c) {
        probe.Z = probe.Z + 0.5f;
        met = NearestBuffer(probe);
        if (met != 0 && NearestDistance <= kContactDistance) {
            found = true;
            break;
        }
        pos.Z = probe.Z;
        k = k + 1.0f;
    }
    if (!found) {
        // The rest of the travel that the half-unit steps did not cover.
        probe.Z = float(double(probe.Z) + (double(c) - double(k) + 1.0) / 2.0);
        met = NearestBuffer(probe);
        if (met == 0 || NearestDistance > kContactDistance) {
            pos.Z = probe.Z;
            MoveAllowed = kTrue;
            return 0;
        }
    }
    // Met at the first probe point: something stands at head height.
    if (k > 1.0f)
        MoveAllowed = kTrue;
    return met;
}

void Collision::MoveWithCollision(const Vector3& disp, CameraRecord& place) {
    float length = Distance2D(0, 0, disp.X, disp.Y);
    int16_t n = kMaxMoveSteps;
    double stepX = 0, stepY = 0;
    if (2.0 * double(length) <= kMaxMoveSteps) {
        n = CInt(2.0 * double(length));
        if (n == 0)
            n = 1;
        stepX = double(disp.X) / n;
        stepY = double(disp.Y) / n;
    } else {
        // Beyond the bound: sub-steps of half a unit along the displacement
        // (its length in double, which holds any finite float's).
        double full = std::hypot(double(disp.X), double(disp.Y));
        if (std::isfinite(full)) {
            stepX = double(disp.X) / (2.0 * full);
            stepY = double(disp.Y) / (2.0 * full);
        }
    }
    const float height = 2.0f;
    // N + 1 passes: an unobstructed move covers (N + 1) / N of the displacement.
    for (int pass = 0; pass <= n; ++pass) {
        CameraRecord candidate = place;
        candidate.X = float(double(candidate.X) + stepX);
        Vector3 pos{candidate.X, candidate.Y, candidate.Z};
        int16_t quad = ProbeGround(pos, height, disp.Z);
        candidate.Z = pos.Z;
        if (MoveAllowed == kTrue) {
            place = candidate;
            place.StandingOn = quad;
        }
        candidate = place;
        candidate.Y = float(double(candidate.Y) + stepY);
        pos = Vector3{candidate.X, candidate.Y, candidate.Z};
        quad = ProbeGround(pos, height, disp.Z);
        candidate.Z = pos.Z;
        if (MoveAllowed == kTrue) {
            place = candidate;
            place.StandingOn = quad;
        }
    }
}

}  // namespace vimblo
