// The nearest-quad query (indexed and linear) and its over-the-quad test,
// the ground probe and the movement with collision.
#include "game/Collision.h"

#include <algorithm>
#include <cmath>
#include <limits>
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
    if (!OverPrism(QueryPoint(p), q))
        return false;
    return Project(p, q.Face, q.LengthSquared);
}

bool Collision::Project(const Vector3& p, const Vector3& n, float d, double lengthSquared) {
    return Project(p, TestPlane{n.X, n.Y, n.Z, d}, lengthSquared);
}

bool Collision::Project(const Vector3& p, const TestPlane& face, double lengthSquared) {
    // Corners on one line or point: no plane to project onto.
    if (lengthSquared == 0)
        return false;
    NearestDistance = FaceDistance(p, face, face.Sum(QueryPoint(p)), lengthSquared, NearestPoint);
    return true;
}

int Collision::LastQuad() const {
    return std::min<int>(engine_.Scene.BufferCount, int(engine_.CompiledBuffers.size()) - 1);
}

void Collision::BuildIndex() {
    index_.Build(engine_.CompiledBuffers, LastQuad());
    column_ = Column{};
}

const std::vector<int16_t>& Collision::CandidatesOf(const Vector3& p) {
    const uint64_t cell = index_.CellKeyOf(p);
    if (column_.Seen && column_.X == p.X && column_.Y == p.Y && column_.Cell == cell) {
        if (!column_.Kept) {
            index_.ColumnOf(p, column_.Quads);
            column_.Kept = true;
        }
        index_.CandidatesOnColumn(column_.Quads, p, candidates_);
        return candidates_;
    }
    column_.Seen = true;
    column_.Kept = false;
    column_.X = p.X;
    column_.Y = p.Y;
    column_.Cell = cell;
    if (probing_) {
        // More queries on this line follow: keep its candidates at once.
        index_.ColumnOf(p, column_.Quads);
        column_.Kept = true;
        index_.CandidatesOnColumn(column_.Quads, p, candidates_);
    } else {
        index_.Candidates(p, candidates_);
    }
    return candidates_;
}

int16_t Collision::NearestBuffer(const Vector3& p) {
    if (IndexAnswers(p))
        return NearestBufferIndexed(p);
    return NearestBufferLinear(p);
}

bool Collision::IndexAnswers(const Vector3& p) const {
    const bool finite = std::isfinite(p.X) && std::isfinite(p.Y) && std::isfinite(p.Z);
    return UseIndex && finite && index_.BuiltFrom(engine_.CompiledBuffers, LastQuad());
}

namespace {

// The computed distance from p to its foot on a quad's face lies within
// this much of g = |face value| / |N|, relative to g, give or take
// DistanceMargin(p): the float roundings of T, of the foot's coordinates
// and of the two square roots, with room to spare.
constexpr double kDistanceTolerance = 4e-6;
double DistanceMargin(const Vector3& p) {
    return 1e-6 * (std::fabs(double(p.X)) + std::fabs(double(p.Y)) + std::fabs(double(p.Z))) +
           1e-30;
}

// Bounds on the computed distance of a quad p is over, from its face value
// w; both minus infinity when they cannot be trusted (then the exact
// distance decides).
struct DistanceBounds {
    double Lo, Hi;
};
DistanceBounds BoundsOf(const QuadTest& q, double w, double margin) {
    const double g = std::fabs(w) * q.InverseLength;
    DistanceBounds b{g * (1 - kDistanceTolerance) - margin, g * (1 + kDistanceTolerance) + margin};
    if (!(std::isfinite(b.Lo) && std::isfinite(b.Hi)))
        b.Lo = b.Hi = -std::numeric_limits<double>::infinity();
    return b;
}

}  // namespace

int16_t Collision::NearestBufferIndexed(const Vector3& p) {
    // The answer of the linear scan is the lowest index among the quads p is
    // over at the least computed distance below the radius. First the cheap
    // part for every candidate: the prism tests and bounds on the distance
    // from the face value; then the exact distance of only those that can
    // be nearest, in index order, as the scan compares them.
    struct Over {
        int16_t Quad;
        const QuadTest* Test;
        double W, Lo;
    };
    constexpr size_t kMaxOver = 64;
    Over over[kMaxOver];
    size_t count = 0;
    bool overflow = false;
    // No quad whose distance is surely above this can be the answer.
    double limit = kSearchRadius;
    const double margin = DistanceMargin(p);
    const QueryPoint at(p);
    const std::vector<int16_t>& candidates = CandidatesOf(p);
    for (int16_t i : candidates) {
        const QuadTest& q = index_.Test(i);
        if (q.LengthSquared == 0 || !OverOpenPlanes(at, q))
            continue;
        if (count == kMaxOver) {
            overflow = true;
            break;
        }
        const double w = q.Face.Sum(at);
        const DistanceBounds b = BoundsOf(q, w, margin);
        if (b.Hi > 0 && b.Hi < limit)
            limit = b.Hi;
        over[count++] = Over{i, &q, w, b.Lo};
    }
    float best = kSearchRadius;
    int16_t result = 0;
    Vector3 bestPoint;
    if (!overflow) {
        for (size_t k = 0; k < count; ++k) {
            const Over& o = over[k];
            if (o.Lo > limit)
                continue;
            Vector3 foot;
            float d = FaceDistance(p, o.Test->Face, o.W, o.Test->LengthSquared, foot);
            if (d < best) {
                best = d;
                result = o.Quad;
                bestPoint = foot;
            }
        }
    } else {
        // Very many quads over p: every one exactly, as the scan does.
        for (int16_t i : candidates) {
            if (PointOverQuad(p, index_.Test(i)) && NearestDistance < best) {
                best = NearestDistance;
                result = i;
                bestPoint = NearestPoint;
            }
        }
    }
    NearestDistance = best;
    NearestPoint = bestPoint;
    return result;
}

bool Collision::FindsQuadWithin(const Vector3& p, float reach) {
    if (!IndexAnswers(p) || !(reach < kSearchRadius)) {
        int16_t q = NearestBuffer(p);
        return q != 0 && NearestDistance <= reach;
    }
    // NearestBuffer finds a quad within reach exactly when some quad that p
    // is over lies at a computed distance of reach or less.
    const double margin = DistanceMargin(p);
    const QueryPoint at(p);
    for (int16_t i : CandidatesOf(p)) {
        const QuadTest& q = index_.Test(i);
        if (q.LengthSquared == 0 || !OverOpenPlanes(at, q))
            continue;
        const double w = q.Face.Sum(at);
        const DistanceBounds b = BoundsOf(q, w, margin);
        if (b.Lo > double(reach))
            continue;
        if (b.Lo >= 0 && b.Hi <= double(reach))
            return true;
        Vector3 foot;
        if (FaceDistance(p, q.Face, w, q.LengthSquared, foot) <= reach)
            return true;
    }
    return false;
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
    // Every query of the probe is on one vertical line.
    struct Probing {
        bool& flag;
        explicit Probing(bool& f) : flag(f) { flag = true; }
        ~Probing() { flag = false; }
    } probing(probing_);
    int16_t met = 0;
    bool found = false;
    while (k <= c) {
        probe.Z = probe.Z + 0.5f;
        // Until a quad is met, only whether one is within reach matters; the
        // query that meets one is made in full.
        if (FindsQuadWithin(probe, kContactDistance)) {
            met = NearestBuffer(probe);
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
