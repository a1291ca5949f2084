// The rule (game/Collision.h): the over-the-quad test, the nearest-quad
// query, the ground probe and the movement, and the way each query takes
// its candidates from the accelerator.
#include "game/Collision.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include "engine/Matrix.h"
#include "engine/RoundedMath.h"
#include "engine/modVimblo.h"
#include "engine/modVimblo3D.h"
#include "game/DistanceBounds.h"
#include "records/Numbers.h"

namespace vimblo {

namespace {

// Work per call is bounded: a probe walks at most this many steps and a move
// makes at most this many sub-steps, so a stored velocity far beyond
// anything the game makes costs at most that much and the map still plays
// (the travel of such a step is cut to the bound). Every value the game
// itself makes stays far below both.
constexpr float kMaxProbeSteps = 256.0f;
constexpr int16_t kMaxMoveSteps = 256;

// A path's clearance is measured where a query has kManyCandidates or more,
// up to kMostClearance (a pass's projectile steps travel at most this
// much); after a measure shorter than kShortClearance the next kRetryCalls
// points are queried without one, so that a path that stays near a quad
// pays little for the measures.
constexpr size_t kManyCandidates = 16;
constexpr double kMostClearance = 65536;
constexpr double kShortClearance = 1;
constexpr int kRetryCalls = 8;

bool Finite(const Vector3& p) {
    return std::isfinite(p.X) && std::isfinite(p.Y) && std::isfinite(p.Z);
}

}  // namespace

// [SECTION] The rule

float Collision::PlaneSide(const Vector3& n, const Vector3& a, const Vector3& p) {
    return PlaneValue(n, PlaneOffsetOf(n, a), p);
}

std::optional<Foot> Collision::PointOverQuad(const Vector3& p, const CompiledBuffer& q) {
    // The four tests in order; the first that fails ends it.
    const Vector3& c0 = q.Corner[0];
    const Vector3& c2 = q.Corner[2];
    Vector3 e01 = Vec3Subtract(c0, q.Corner[1]);
    Vector3 e03 = Vec3Subtract(c0, q.Corner[3]);
    if (PlaneSide(e01, c0, p) > 0 || PlaneSide(e03, c0, p) > 0)
        return std::nullopt;
    Vector3 e21 = Vec3Subtract(c2, q.Corner[1]);
    Vector3 e23 = Vec3Subtract(c2, q.Corner[3]);
    if (PlaneSide(e21, c2, p) > 0 || PlaneSide(e23, c2, p) > 0)
        return std::nullopt;
    // The foot on the plane N . x + D = 0, N = E01 x E03; corners on one
    // line or point leave no plane to project onto.
    const Vector3 n = Vec3Cross(e01, e03);
    const double lengthSquared = LengthSquaredOf(n);
    if (lengthSquared == 0)
        return std::nullopt;
    const TestPlane face{n.X, n.Y, n.Z, PlaneOffsetOf(n, c0)};
    Foot foot;
    foot.Distance = FaceDistance(p, face, face.Sum(QueryPoint(p)), lengthSquared, foot.Point);
    return foot;
}

std::optional<Foot> Collision::PointOverQuad(const Vector3& p, const QuadTest& q) {
    const QueryPoint at(p);
    if (q.LengthSquared == 0 || !OverPrism(at, q))
        return std::nullopt;
    Foot foot;
    foot.Distance = FaceDistance(p, q.Face, q.Face.Sum(at), q.LengthSquared, foot.Point);
    return foot;
}

NearestQuad Collision::NearestBufferLinear(const Vector3& p) const {
    NearestQuad best;
    const auto& quads = engine_.CompiledBuffers;
    const int last = LastQuad();
    for (int i = 1; i <= last; ++i) {
        const std::optional<Foot> foot = PointOverQuad(p, quads[size_t(i)]);
        if (foot && foot->Distance < best.Distance)
            best = NearestQuad{int16_t(i), foot->Distance, foot->Point};
    }
    return best;
}

GroundContact Collision::ProbeGround(const Vector3& pos, float height, float dz) {
    float c = 2.0f * std::fabs(height + dz);
    if (!(c <= kMaxProbeSteps))
        c = kMaxProbeSteps;
    GroundContact result{0, false, pos.Z - height};
    Vector3 probe{pos.X, pos.Y, result.Z};
    // Down through c steps (and a little beyond, for the rounding of the steps).
    GatherLine(probe, float(double(probe.Z) + double(c) * double(kProbeStep) + 1.0));
    float k = 1.0f;
    bool met = false;
    while (k <= c) {
        probe.Z = probe.Z + kProbeStep;
        if (LineMeets(probe)) {
            met = true;
            break;
        }
        result.Z = probe.Z;
        k = k + 1.0f;
    }
    if (!met) {
        // The rest of the travel that the whole steps did not cover.
        probe.Z = float(double(probe.Z) + (double(c) - double(k) + 1.0) * double(kProbeStep));
    }
    // The query that meets a quad is made in full.
    const NearestQuad last = LineNearest(probe);
    if (!met && (last.Quad == 0 || last.Distance > kContactDistance)) {
        // Nothing below: it falls the whole way.
        result.Z = probe.Z;
        result.Allowed = true;
        return result;
    }
    result.Quad = last.Quad;
    // Met at the first probe point: something stands at head height.
    result.Allowed = k > 1.0f;
    return result;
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
        double full = RoundedHypot(double(disp.X), double(disp.Y));
        if (std::isfinite(full)) {
            stepX = double(disp.X) / (2.0 * full);
            stepY = double(disp.Y) / (2.0 * full);
        }
    }
    auto halfPass = [&](CameraRecord candidate) {
        const GroundContact g =
            ProbeGround(Vector3{candidate.X, candidate.Y, candidate.Z}, kProbeHeight, disp.Z);
        if (g.Allowed) {
            place = candidate;
            place.Z = g.Z;
            place.StandingOn = g.Quad;
        }
    };
    // N + 1 passes: an unobstructed move covers (N + 1) / N of the displacement.
    for (int pass = 0; pass <= n; ++pass) {
        CameraRecord candidate = place;
        candidate.X = float(double(candidate.X) + stepX);
        halfPass(candidate);
        candidate = place;
        candidate.Y = float(double(candidate.Y) + stepY);
        halfPass(candidate);
    }
}

// [SECTION] Queries through the accelerator

int Collision::LastQuad() const {
    return std::min<int>(engine_.Scene.BufferCount, int(engine_.CompiledBuffers.size()) - 1);
}

void Collision::BuildIndex() {
    index_.Build(engine_.CompiledBuffers, LastQuad());
    near_.Clear();
    line_ = nullptr;
    clear_ = Clearance{};
}

size_t Collision::MostCandidates() const {
    return UseIndex && index_.BuiltFrom(engine_.CompiledBuffers, LastQuad())
               ? index_.MostCandidates()
               : size_t(std::max(LastQuad(), 0));
}

bool Collision::IndexAnswers(const Vector3& p) const {
    return UseIndex && Finite(p) && index_.BuiltFrom(engine_.CompiledBuffers, LastQuad());
}

template <class Visit>
void Collision::ForCandidates(const Vector3& p, Visit visit) const {
    const Neighbourhood* current = near_.Current();
    if (current && current->Box.Holds(p)) {
        for (const QuadIndex::NearQuad& q : current->Quads)
            if (q.Box.Holds(p))
                visit(q.Quad);
        return;
    }
    index_.ForCandidates(p, visit);
}

template <class ForEach>
NearestQuad Collision::NearestAmong(const Vector3& p, ForEach forEach) const {
    // The rule over candidates that come in index order: each quad's search
    // box holds p, so only its open prism planes are still to be tested.
    // First the cheap part for every candidate: those tests and the bounds
    // on the distance from the face value; then the exact distance of only
    // those that can be nearest, in index order, as the rule compares them.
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
        const DistanceRange b = BoundsOf(q, w, margin);
        if (b.Hi > 0 && b.Hi < limit)
            limit = b.Hi;
        over[count++] = Over{i, &q, w, b.Lo};
    });
    NearestQuad best;
    auto consider = [&](int16_t i, const QuadTest& q, double w) {
        Vector3 foot;
        const float d = FaceDistance(p, q.Face, w, q.LengthSquared, foot);
        if (d < best.Distance)
            best = NearestQuad{i, d, foot};
    };
    if (!overflow) {
        for (size_t k = 0; k < count; ++k)
            if (!(over[k].Lo > limit))
                consider(over[k].Quad, *over[k].Test, over[k].W);
        return best;
    }
    // Very many quads over p: every one exactly.
    forEach([&](int16_t i) {
        const QuadTest& q = index_.Test(i);
        if (q.LengthSquared != 0 && OverOpenPlanes(at, q))
            consider(i, q, q.Face.Sum(at));
    });
    return best;
}

NearestQuad Collision::NearestBuffer(const Vector3& p) const {
    if (!IndexAnswers(p))
        return NearestBufferLinear(p);
    return NearestAmong(p, [&](auto visit) { ForCandidates(p, visit); });
}

template <class ForEach>
bool Collision::FindsWithinAmong(const Vector3& p, float reach, ForEach forEach) const {
    // NearestBuffer finds a quad within reach exactly when some quad that p
    // is over lies at a computed distance of reach or less; the bounds on
    // the distance decide most quads without it.
    const double margin = DistanceMargin(p);
    const QueryPoint at(p);
    bool found = false;
    forEach([&](int16_t i) {
        if (found)
            return;
        const QuadTest& q = index_.Test(i);
        if (q.LengthSquared == 0 || !OverOpenPlanes(at, q))
            return;
        const double w = q.Face.Sum(at);
        const DistanceRange b = BoundsOf(q, w, margin);
        if (b.Lo > double(reach))
            return;
        Vector3 foot;
        found = (b.Lo >= 0 && b.Hi <= double(reach)) ||
                FaceDistance(p, q.Face, w, q.LengthSquared, foot) <= reach;
    });
    return found;
}

bool Collision::FindsQuadWithin(const Vector3& p, float reach) const {
    if (!IndexAnswers(p) || !(reach < kSearchRadius)) {
        const NearestQuad q = NearestBuffer(p);
        return q.Quad != 0 && q.Distance <= reach;
    }
    return FindsWithinAmong(p, reach, [&](auto visit) { ForCandidates(p, visit); });
}

void Collision::FindsQuadsWithin(const Vector3* points, size_t n, float reach, bool* found) {
    if (n == 0)
        return;
    SearchBox box{{points[0].X, points[0].Y, points[0].Z}, {points[0].X, points[0].Y, points[0].Z}};
    bool finite = true;
    for (size_t k = 0; k < n; ++k) {
        finite = finite && Finite(points[k]);
        const float c[3] = {points[k].X, points[k].Y, points[k].Z};
        for (int a = 0; a < 3; ++a) {
            box.Lo[a] = std::min(box.Lo[a], c[a]);
            box.Hi[a] = std::max(box.Hi[a], c[a]);
        }
    }
    // The neighbourhood's Reach holds for the contact distance and less.
    const Neighbourhood* near = reach <= kContactDistance && finite && IndexAnswers(points[0])
                                    ? near_.Covering(box, index_, kContactDistance)
                                    : nullptr;
    if (!near) {
        for (size_t k = 0; k < n; ++k)
            found[k] = FindsQuadWithin(points[k], reach);
        return;
    }
    // Whether some quad lies within reach of a point does not depend on the
    // order the quads are tried in: each quad of the neighbourhood once,
    // for the points its box holds, skipped at once where it is surely
    // beyond the contact distance at every height of the points.
    std::fill(found, found + n, false);
    for (size_t e = 0; e < near->Quads.size(); ++e) {
        const QuadIndex::NearQuad& q = near->Quads[e];
        if (!(near->Reach[e].Lo <= double(box.Hi[2]) && near->Reach[e].Hi >= double(box.Lo[2])))
            continue;
        for (size_t k = 0; k < n; ++k) {
            const Vector3& p = points[k];
            if (!found[k] && q.Box.Holds(p))
                found[k] = FindsWithinAmong(p, reach, [&](auto visit) { visit(q.Quad); });
        }
    }
}

void Collision::GatherLine(const Vector3& from, float to) {
    line_ = IndexAnswers(from)
                ? near_.Covering(SearchBox{{from.X, from.Y, from.Z}, {from.X, from.Y, to}}, index_,
                                 kContactDistance)
                : nullptr;
    lineQuads_.clear();
    double reachLo = std::numeric_limits<double>::infinity(), reachHi = -reachLo;
    if (line_) {
        // Locals, so that the loop keeps them in registers while it appends.
        const QuadIndex::NearQuad* quads = line_->Quads.data();
        const Heights* reach = line_->Reach.data();
        const size_t count = line_->Quads.size();
        const Vector3 at = from;
        for (size_t n = 0; n < count; ++n) {
            const QuadIndex::NearQuad& q = quads[n];
            if (!q.Box.HoldsXY(at))
                continue;
            lineQuads_.push_back(LineQuad{q.Quad, q.Box.Lo[2], q.Box.Hi[2], reach[n]});
            reachLo = std::min(reachLo, reach[n].Lo);
            reachHi = std::max(reachHi, reach[n].Hi);
        }
    }
    lineReach_ = Heights{reachLo, reachHi};
}

bool Collision::LineMeets(const Vector3& p) const {
    if (!line_ || !line_->Box.Holds(p))
        return FindsQuadWithin(p, kContactDistance);
    // Only the quads that may lie within contact distance at this height.
    const double z = double(p.Z);
    if (!(z >= lineReach_.Lo && z <= lineReach_.Hi))
        return false;
    return FindsWithinAmong(p, kContactDistance, [&](auto visit) {
        for (const LineQuad& q : lineQuads_)
            if ((z >= q.Reach.Lo) & (z <= q.Reach.Hi))
                visit(q.Quad);
    });
}

NearestQuad Collision::LineNearest(const Vector3& p) const {
    if (!line_ || !line_->Box.Holds(p))
        return NearestBuffer(p);
    return NearestAmong(p, [&](auto visit) {
        for (const LineQuad& q : lineQuads_)
            if ((p.Z >= q.Lo) & (p.Z <= q.Hi))
                visit(q.Quad);
    });
}

bool Collision::FindsQuadWithinOnPath(const Vector3& p, float reach) {
    if (!IndexAnswers(p) || !(reach < kSearchRadius))
        return FindsQuadWithin(p, reach);
    if (clear_.Holds(p, reach))
        return false;
    if (FindsWithinAmong(p, reach, [&](auto visit) { index_.ForCandidates(p, visit); }))
        return true;
    MeasureClearance(p, reach);
    return false;
}

bool Collision::Clearance::Holds(const Vector3& p, float reach) const {
    if (reach != Reach)
        return false;
    const double move[3] = {double(p.X) - double(From.X), double(p.Y) - double(From.Y),
                            double(p.Z) - double(From.Z)};
    const double length =
        std::sqrt(move[0] * move[0] + move[1] * move[1] + move[2] * move[2]) * (1 + 1e-9);
    if (length < Radius)
        return true;
    const double across = (Weight[0] * std::fabs(move[0]) + Weight[1] * std::fabs(move[1]) +
                           Weight[2] * std::fabs(move[2])) *
                          (1 + 1e-9);
    return across < FaceRadius && length < BoxRadius && Cell.Holds(move);
}

void Collision::MeasureClearance(const Vector3& p, float reach) {
    if (clear_.Reach == reach && clear_.RetryIn > 0) {
        --clear_.RetryIn;
        return;
    }
    // Where a query has few candidates it costs less than the measure.
    if (index_.ForQuadsOfCell(
            p, [](int16_t) {}, true) < kManyCandidates)
        return;
    Clearance c;
    c.From = p;
    c.Reach = reach;
    c.Cell = index_.StayInCell(p);
    c.Radius = std::min(kMostClearance, c.Cell.Radius());
    c.FaceRadius = c.BoxRadius = kMostClearance;
    index_.ForQuadsOfCell(p, [&](int16_t i) {
        const QuadClearance q =
            vimblo::Clearance(index_.Test(i), index_.SearchBoxOf(i), p, reach, kMostClearance);
        c.Radius = std::min(c.Radius, std::max(q.Box, q.Face));
        // A quad whose face is near is kept away by its box alone.
        if (q.Face > 0) {
            c.FaceRadius = std::min(c.FaceRadius, q.Face);
            for (int a = 0; a < 3; ++a)
                c.Weight[a] = std::max(c.Weight[a], q.Normal[a]);
        } else {
            c.BoxRadius = std::min(c.BoxRadius, q.Box);
        }
    });
    const bool faceRoute = c.FaceRadius >= kShortClearance && c.BoxRadius >= kShortClearance;
    c.RetryIn = c.Radius < kShortClearance && !faceRoute ? kRetryCalls : 0;
    clear_ = c;
}

}  // namespace vimblo
