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
    for (Neighbourhood& n : near_)
        n.Valid = false;
    current_ = nullptr;
}

namespace {

// How much larger than asked a neighbourhood is gathered, on every side.
constexpr double kNeighbourhoodMargin = 0.75;

bool Covers(const QuadIndex::SearchBox& outer, const QuadIndex::SearchBox& inner) {
    bool covers = true;
    for (int a = 0; a < 3; ++a)
        covers &= (outer.Lo[a] <= inner.Lo[a]) & (inner.Hi[a] <= outer.Hi[a]);
    return covers;
}

}  // namespace

void Collision::ExpectQueriesIn(const QuadIndex::SearchBox& box) {
    ++requests_;
    if (current_ && Covers(current_->Box, box)) {
        current_->LastUse = requests_;
        return;
    }
    Neighbourhood* oldest = &near_[0];
    for (Neighbourhood& n : near_) {
        if (n.Valid && Covers(n.Box, box)) {
            n.LastUse = requests_;
            current_ = &n;
            return;
        }
        if (n.LastUse < oldest->LastUse)
            oldest = &n;
    }
    QuadIndex::SearchBox grown;
    for (int a = 0; a < 3; ++a) {
        grown.Lo[a] = float(double(box.Lo[a]) - kNeighbourhoodMargin);
        grown.Hi[a] = float(double(box.Hi[a]) + kNeighbourhoodMargin);
    }
    oldest->Valid = Covers(grown, box) && index_.Neighbourhood(grown, oldest->Quads);
    oldest->Box = grown;
    if (oldest->Valid)
        FindReach(*oldest);
    oldest->LastUse = requests_;
    current_ = oldest->Valid ? oldest : nullptr;
}

bool Collision::IndexAnswers(const Vector3& p) const {
    const bool finite = std::isfinite(p.X) && std::isfinite(p.Y) && std::isfinite(p.Z);
    return UseIndex && finite && index_.BuiltFrom(engine_.CompiledBuffers, LastQuad());
}

// From the last neighbourhood asked for when it holds p, else from p's cell.
template <class Visit>
void Collision::ForCandidates(const Vector3& p, Visit visit) const {
    if (current_ && current_->Box.Holds(p)) {
        for (const QuadIndex::NearQuad& q : current_->Quads)
            if (q.Box.Holds(p))
                visit(q.Quad);
        return;
    }
    index_.ForCandidates(p, visit);
}

int16_t Collision::NearestBuffer(const Vector3& p) {
    if (IndexAnswers(p))
        return NearestBufferIndexed(p);
    return NearestBufferLinear(p);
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
    // Lo lies between -margin and Hi: when Hi is finite, so is Lo.
    if (!std::isfinite(b.Hi))
        b.Lo = b.Hi = -std::numeric_limits<double>::infinity();
    return b;
}

}  // namespace

int16_t Collision::NearestBufferIndexed(const Vector3& p) {
    return NearestAmong(p, [&](auto visit) { ForCandidates(p, visit); });
}

template <class ForEach>
int16_t Collision::NearestAmong(const Vector3& p, ForEach forEach) {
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
    forEach([&](int16_t i) {
        const QuadTest& q = index_.Test(i);
        if (q.LengthSquared == 0 || !OverOpenPlanes(at, q))
            return;
        if (count == kMaxOver) {
            overflow = true;
            return;
        }
        const double w = q.Face.Sum(at);
        const DistanceBounds b = BoundsOf(q, w, margin);
        if (b.Hi > 0 && b.Hi < limit)
            limit = b.Hi;
        over[count++] = Over{i, &q, w, b.Lo};
    });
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
        forEach([&](int16_t i) {
            if (PointOverQuad(p, index_.Test(i)) && NearestDistance < best) {
                best = NearestDistance;
                result = i;
                bestPoint = NearestPoint;
            }
        });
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
    return FindsWithinAmong(p, reach, [&](auto visit) { ForCandidates(p, visit); });
}

bool Collision::QuadWithin(const Vector3& p, const QueryPoint& at, const QuadTest& q, double margin,
                           float reach) const {
    if (q.LengthSquared == 0 || !OverOpenPlanes(at, q))
        return false;
    const double w = q.Face.Sum(at);
    const DistanceBounds b = BoundsOf(q, w, margin);
    if (b.Lo > double(reach))
        return false;
    if (b.Lo >= 0 && b.Hi <= double(reach))
        return true;
    Vector3 foot;
    return FaceDistance(p, q.Face, w, q.LengthSquared, foot) <= reach;
}

template <class ForEach>
bool Collision::FindsWithinAmong(const Vector3& p, float reach, ForEach forEach) const {
    // NearestBuffer finds a quad within reach exactly when some quad that p
    // is over lies at a computed distance of reach or less.
    const double margin = DistanceMargin(p);
    const QueryPoint at(p);
    bool found = false;
    forEach([&](int16_t i) { found = found || QuadWithin(p, at, index_.Test(i), margin, reach); });
    return found;
}

void Collision::FindsQuadsWithin(const Vector3* points, size_t n, float reach, bool* found) {
    if (n == 0)
        return;
    QuadIndex::SearchBox box{{points[0].X, points[0].Y, points[0].Z},
                             {points[0].X, points[0].Y, points[0].Z}};
    bool finite = true;
    for (size_t k = 0; k < n; ++k) {
        const float c[3] = {points[k].X, points[k].Y, points[k].Z};
        for (int a = 0; a < 3; ++a) {
            finite = finite && std::isfinite(c[a]);
            box.Lo[a] = std::min(box.Lo[a], c[a]);
            box.Hi[a] = std::max(box.Hi[a], c[a]);
        }
    }
    const bool indexed = reach <= kContactDistance && finite && IndexAnswers(points[0]);
    if (indexed)
        ExpectQueriesIn(box);
    // A neighbourhood asked for covers the box.
    if (!indexed || !current_) {
        for (size_t k = 0; k < n; ++k)
            found[k] = FindsQuadWithin(points[k], reach);
        return;
    }
    // Whether some quad lies within reach of a point does not depend on the
    // order the quads are tried in: each quad of the neighbourhood once,
    // for the points its box holds, skipped at once where it is surely
    // beyond the contact distance at every height of the points.
    std::fill(found, found + n, false);
    const Neighbourhood& near = *current_;
    for (size_t e = 0; e < near.Quads.size(); ++e) {
        const QuadIndex::NearQuad& q = near.Quads[e];
        if (!(near.Reach[e].Lo <= double(box.Hi[2]) && near.Reach[e].Hi >= double(box.Lo[2])))
            continue;
        const QuadTest& t = index_.Test(q.Quad);
        for (size_t k = 0; k < n; ++k) {
            const Vector3& p = points[k];
            if (!found[k] && q.Box.Holds(p))
                found[k] = QuadWithin(p, QueryPoint(p), t, DistanceMargin(p), reach);
        }
    }
}

void Collision::FindReach(Neighbourhood& near) const {
    // Where FindsWithinAmong finds a quad within the contact distance, its
    // face value w is at most about W = (reach + margin) / (|1 / N| (1 -
    // tolerance)). In real arithmetic w = Fz z + R with R = Fx x + Fy y + D,
    // and R is bounded over the box by its corners; so |w| <= W only on one
    // interval of heights. It is widened far beyond the roundings of w, R
    // and the division, and is every height where a value is not finite.
    const QuadIndex::SearchBox& box = near.Box;
    double extent[3];
    for (int a = 0; a < 3; ++a)
        extent[a] = std::max(std::fabs(double(box.Lo[a])), std::fabs(double(box.Hi[a])));
    const double margin = 1e-6 * (extent[0] + extent[1] + extent[2]) + 1e-30;
    const double all = std::numeric_limits<double>::infinity();
    near.Reach.clear();
    for (const QuadIndex::NearQuad& n : near.Quads) {
        const QuadTest& t = index_.Test(n.Quad);
        const TestPlane& f = t.Face;
        Heights h{-all, all};
        const double x0 = f.X * double(box.Lo[0]), x1 = f.X * double(box.Hi[0]);
        const double y0 = f.Y * double(box.Lo[1]), y1 = f.Y * double(box.Hi[1]);
        const double lo = std::min(x0, x1) + std::min(y0, y1) + f.Offset;
        const double hi = std::max(x0, x1) + std::max(y0, y1) + f.Offset;
        const double error = 1e-12 * (std::fabs(f.X) * extent[0] + std::fabs(f.Y) * extent[1] +
                                      std::fabs(f.Z) * extent[2] + std::fabs(f.Offset));
        const double w = (double(kContactDistance) + margin) * (1 + 1e-9) /
                             ((1 - kDistanceTolerance) * t.InverseLength) +
                         2 * error;
        if (t.LengthSquared != 0 && std::isfinite(w) && std::isfinite(lo) && std::isfinite(hi)) {
            if (f.Z == 0) {
                const double nearest = lo > 0 ? lo : hi < 0 ? -hi : 0;
                if (nearest > w)
                    h = Heights{all, -all};
            } else {
                double a = (-w - hi) / f.Z, b = (w - lo) / f.Z;
                if (a > b)
                    std::swap(a, b);
                const double slack = 1e-9 * std::max(std::fabs(a), std::fabs(b)) + 1e-30;
                if (std::isfinite(a) && std::isfinite(b))
                    h = Heights{a - slack, b + slack};
            }
        }
        // Outside its search box the quad is not a candidate at all.
        h.Lo = std::max(h.Lo, double(n.Box.Lo[2]));
        h.Hi = std::min(h.Hi, double(n.Box.Hi[2]));
        near.Reach.push_back(h);
    }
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
    // The probe's points: this vertical line, from here up through c half
    // units (and a little beyond, for the rounding of the steps). Their
    // candidates are those of the line's quads whose box holds their height.
    const float top = float(double(probe.Z) + double(c) / 2.0 + 1.0);
    ExpectQueriesIn(QuadIndex::SearchBox{{probe.X, probe.Y, probe.Z}, {probe.X, probe.Y, top}});
    const Neighbourhood* line = IndexAnswers(probe) ? current_ : nullptr;
    line_.clear();
    if (line) {
        for (size_t n = 0; n < line->Quads.size(); ++n) {
            const QuadIndex::NearQuad& q = line->Quads[n];
            if (q.Box.HoldsXY(probe))
                line_.push_back(LineQuad{q.Quad, q.Box.Lo[2], q.Box.Hi[2], line->Reach[n]});
        }
    }
    // The heights at which some quad of the line may be within contact
    // distance; elsewhere a step meets nothing.
    double reachLo = std::numeric_limits<double>::infinity(), reachHi = -reachLo;
    for (const LineQuad& q : line_) {
        reachLo = std::min(reachLo, q.Reach.Lo);
        reachHi = std::max(reachHi, q.Reach.Hi);
    }
    auto onLine = [&](const Vector3& p) { return line && line->Box.Holds(p); };
    auto lineCandidates = [&](const Vector3& p) {
        return [&](auto visit) {
            for (const LineQuad& q : line_)
                if ((p.Z >= q.Lo) & (p.Z <= q.Hi))
                    visit(q.Quad);
        };
    };
    // The quads that may lie within contact distance of p; the others are
    // surely beyond it.
    auto inReach = [&](const Vector3& p) {
        return [&](auto visit) {
            const double z = double(p.Z);
            for (const LineQuad& q : line_)
                if ((z >= q.Reach.Lo) & (z <= q.Reach.Hi))
                    visit(q.Quad);
        };
    };
    int16_t met = 0;
    bool found = false;
    while (k <= c) {
        probe.Z = probe.Z + 0.5f;
        // Until a quad is met, only whether one is within reach matters; the
        // query that meets one is made in full.
        const bool near = onLine(probe);
        const bool meets = near ? double(probe.Z) >= reachLo && double(probe.Z) <= reachHi &&
                                      FindsWithinAmong(probe, kContactDistance, inReach(probe))
                                : FindsQuadWithin(probe, kContactDistance);
        if (meets) {
            met = near ? NearestAmong(probe, lineCandidates(probe)) : NearestBuffer(probe);
            found = true;
            break;
        }
        pos.Z = probe.Z;
        k = k + 1.0f;
    }
    if (!found) {
        // The rest of the travel that the half-unit steps did not cover.
        probe.Z = float(double(probe.Z) + (double(c) - double(k) + 1.0) / 2.0);
        met = onLine(probe) ? NearestAmong(probe, lineCandidates(probe)) : NearestBuffer(probe);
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
