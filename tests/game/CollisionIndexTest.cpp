// The indexed nearest-quad query against the linear scan it replaces: on
// seeded random maps of every kind of quad, the same index, point and
// distance, to the bit, for every query point; and the same verdict on
// whether a quad lies within a reach.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "engine/modVimblo3D.h"
#include "game/Collision.h"
#include "tests/game/GameRig.h"
#include "tools/make-assets/Random.h"

namespace vimblo {
namespace {

using test::Quad;

Vector3 operator+(Vector3 a, Vector3 b) {
    return {a.X + b.X, a.Y + b.Y, a.Z + b.Z};
}
Vector3 operator-(Vector3 a, Vector3 b) {
    return {a.X - b.X, a.Y - b.Y, a.Z - b.Z};
}
Vector3 operator*(Vector3 a, float s) {
    return {a.X * s, a.Y * s, a.Z * s};
}
float Dot(Vector3 a, Vector3 b) {
    return a.X * b.X + a.Y * b.Y + a.Z * b.Z;
}
Vector3 Cross(Vector3 a, Vector3 b) {
    return {a.Y * b.Z - a.Z * b.Y, a.Z * b.X - a.X * b.Z, a.X * b.Y - a.Y * b.X};
}
Vector3 Unit(Vector3 a) {
    return a * float(1 / std::sqrt(double(Dot(a, a))));
}

bool SameBits(float a, float b) {
    return std::memcmp(&a, &b, sizeof a) == 0;
}

bool Same(const NearestQuad& a, const NearestQuad& b) {
    return a.Quad == b.Quad && SameBits(a.Distance, b.Distance) && SameBits(a.Point.X, b.Point.X) &&
           SameBits(a.Point.Y, b.Point.Y) && SameBits(a.Point.Z, b.Point.Z);
}

// A quad generator for the random maps.
class Shapes {
  public:
    explicit Shapes(uint64_t seed) : rng(seed) {}
    SeededRandom rng;

    float Range(double lo, double hi) { return float(rng.Range(lo, hi)); }
    // A multiple of 0.5 in lo..hi: shared planes and exact ties.
    float Snapped(int lo, int hi) { return float(lo + rng.Below(2 * (hi - lo) + 1)) / 2; }
    Vector3 Point(float r) { return {Range(-r, r), Range(-r, r), Range(-r / 4, r / 4)}; }
    Vector3 Direction() { return Unit({Range(-1, 1), Range(-1, 1), Range(-1, 1)}); }

    // Floors and walls on the half-unit lattice.
    CompiledBuffer AxisAligned() {
        float a0 = Snapped(-12, 12), b0 = Snapped(-12, 12), c = Snapped(-3, 3);
        float a1 = a0 + Snapped(1, 6), b1 = b0 + Snapped(1, 4);
        switch (rng.Below(3)) {
            case 0:
                return test::Floor(a0, b0, a1, b1, c);
            case 1:
                return test::WallX(c * 4, a0, a1, b0 / 4, b1 / 4);
            default:
                return test::WallY(c * 4, a0, a1, b0 / 4, b1 / 4);
        }
    }
    // A rectangle at any slope and heading.
    CompiledBuffer Sloped() {
        Vector3 n = Direction(), c = Point(15);
        Vector3 u = Unit(Cross(n, std::fabs(n.Z) < 0.9f ? Vector3{0, 0, 1} : Vector3{1, 0, 0}));
        Vector3 v = Cross(n, u);
        Vector3 a = u * Range(0.5, 5), b = v * Range(0.5, 5);
        return Quad(c - a - b, c + a - b, c + a + b, c - a + b);
    }
    // Parallelograms from nearly flat to nearly square, general convex and
    // concave quads, bow ties and quads whose corners leave the plane.
    CompiledBuffer Skewed() {
        Vector3 c = Point(15), u = Direction() * Range(0.5, 6);
        Vector3 w = Unit(Cross(u, Direction()));
        const float angles[] = {0.5f, 3, 20, 45, 70, 89, 91, 135, 170, 179};
        float angle = angles[rng.Below(10)] * 3.14159265f / 180;
        Vector3 v =
            (Unit(u) * std::cos(angle) + Unit(Cross(w, u)) * std::sin(angle)) * Range(0.5, 6);
        switch (rng.Below(5)) {
            case 0:
                return Quad(c, c + u, c + u + v, c + v);
            case 1:  // convex, no two sides parallel
                return Quad(c, c + u * Range(0.6, 1.4), c + u + v * Range(0.6, 1.4),
                            c + v * Range(0.6, 1.4));
            case 2:  // concave: one corner pushed inside
                return Quad(c, c + u, c + (u + v) * 0.3f, c + v);
            case 3:  // bow tie
                return Quad(c, c + u + v, c + u, c + v);
            default:  // one corner off the plane
                return Quad(c, c + u, c + u + v + w * Range(-2, 2), c + v);
        }
    }
    // Corners on a line or a point, triangles, and nearly collinear corners.
    CompiledBuffer Degenerate() {
        Vector3 c = Point(15), d = Direction() * Range(0.5, 4), e = Direction() * Range(0.5, 4);
        switch (rng.Below(5)) {
            case 0:
                return Quad(c, c + d, c + d * 2, c + d * 3);
            case 1:
                return Quad(c, c, c, c);
            case 2:
                return Quad(c, c + d, c + d + e, c + d + e);
            case 3:
                return Quad(c, c, c + d, c + e);
            default:
                return Quad(c, c + d, c + d * 2 + e * 1e-6f, c + d * 3);
        }
    }
};

using Generator = std::function<CompiledBuffer(Shapes&)>;

struct MapKind {
    const char* name;
    std::vector<Generator> mix;  // each quad from one of these, in turn at random
    int quads;
    Vector3 offset;    // added to every corner and query point
    float spread = 0;  // quads in nine groups this far apart: a sparse grid
};

// Query points for a map: anywhere around it, just over or beside its quads,
// on the half-unit lattice, and far away.
Vector3 QueryPoint(Shapes& s, const std::vector<CompiledBuffer>& quads, Vector3 offset) {
    const CompiledBuffer& q = quads[size_t(1 + s.rng.Below(int(quads.size()) - 1))];
    const Vector3& c0 = q.Corner[0];
    switch (s.rng.Below(8)) {
        case 0:
        case 1:
            return Vector3{s.Range(-30, 30), s.Range(-30, 30), s.Range(-15, 15)} + offset;
        case 2:
        case 3: {
            // Over the quad (or a little beside it), up to just beyond the radius.
            Vector3 e1 = q.Corner[1] - c0, e3 = q.Corner[3] - c0;
            Vector3 n = Cross(e1, e3);
            Vector3 unit = Dot(n, n) > 0 ? Unit(n) : Vector3{0, 0, 1};
            return c0 + e1 * s.Range(-0.2, 1.2) + e3 * s.Range(-0.2, 1.2) +
                   unit * s.Range(-10.5, 10.5);
        }
        case 4:
        case 5:
            return Vector3{s.Snapped(-16, 16), s.Snapped(-16, 16), s.Snapped(-12, 12)} + offset;
        case 6:
            // Straight off a corner: on two of the prism's planes in real arithmetic.
            return q.Corner[size_t(s.rng.Below(4))] + Vector3{0, 0, s.Snapped(-11, 11)};
        default: {
            const float far[] = {200, 5e4f, 1e7f, 3e20f};
            float r = far[s.rng.Below(4)];
            return Vector3{s.Range(-r, r), s.Range(-r, r), s.Range(-r, r)} + offset;
        }
    }
}

std::vector<MapKind> MapKinds() {
    const Generator axis = &Shapes::AxisAligned, sloped = &Shapes::Sloped, skewed = &Shapes::Skewed,
                    degenerate = &Shapes::Degenerate;
    return {
        {"axis-aligned", {axis}, 120, {}},
        {"sloped", {sloped}, 100, {}},
        {"skewed", {skewed}, 100, {}},
        {"degenerate and others", {degenerate, axis, skewed}, 100, {}},
        {"mixed", {axis, sloped, skewed, degenerate}, 120, {}},
        {"mixed, far from the origin", {axis, sloped, skewed}, 100, {3072.5f, -40000, 512}},
        {"mixed, in groups far apart", {axis, sloped, skewed}, 120, {}, 4000},
    };
}

// A seeded random map of this kind in `engine`.
void FillMap(Vimblo3D& engine, const MapKind& kind, Shapes& shapes) {
    engine.CompiledBuffers.assign(1, CompiledBuffer{});
    for (int i = 0; i < kind.quads; ++i) {
        CompiledBuffer q = kind.mix[size_t(shapes.rng.Below(int(kind.mix.size())))](shapes);
        const Vector3 group{kind.spread * float(shapes.rng.Below(3) - 1),
                            kind.spread * float(shapes.rng.Below(3) - 1), 0};
        for (Vector3& c : q.Corner)
            c = c + kind.offset + group;
        engine.CompiledBuffers.push_back(q);
        // Every fifth quad twice over: equal distances from two quads.
        if (shapes.rng.Below(5) == 0 && i + 1 < kind.quads) {
            engine.CompiledBuffers.push_back(q);
            ++i;
        }
    }
    engine.Scene.BufferCount = int16_t(kind.quads);
}

TEST(CollisionIndex, AnswersExactlyAsTheLinearScan) {
    const std::vector<MapKind> kinds = MapKinds();
    const int kSeeds = 4, kQueriesPerMap = 45000;
    for (const MapKind& kind : kinds) {
        for (int seed = 1; seed <= kSeeds; ++seed) {
            Shapes shapes(uint64_t(seed) * 7919 + uint64_t(kind.quads));
            Vimblo3D engine;
            FillMap(engine, kind, shapes);
            Collision collide(engine);
            collide.BuildIndex();
            int found = 0;
            Vector3 p;
            for (int n = 0; n < kQueriesPerMap; ++n) {
                // One query in three half a unit below the last, as the
                // ground probe walks.
                if (n == 0 || shapes.rng.Below(3) != 0)
                    p = QueryPoint(shapes, engine.CompiledBuffers, kind.offset);
                else
                    p.Z = p.Z + 0.5f;
                const NearestQuad indexed = collide.NearestBuffer(p);
                const NearestQuad linear = collide.NearestBufferLinear(p);
                found += linear.Quad != 0;
                if (!Same(indexed, linear)) {
                    ADD_FAILURE() << kind.name << ", seed " << seed << ", query " << n << " at ("
                                  << p.X << ", " << p.Y << ", " << p.Z << "): index gives "
                                  << indexed.Quad << " at " << indexed.Distance << ", linear "
                                  << linear.Quad << " at " << linear.Distance;
                    return;
                }
                // Whether a quad lies within reach: the callers' limits, and
                // the answer's own distance and the float just below it. The
                // path's form (a projectile's) gives the same verdict.
                const float d = linear.Distance;
                for (float reach : {0.1f, 1.5f, d, std::nextafter(d, 0.0f)}) {
                    const bool expected = linear.Quad != 0 && d <= reach;
                    if (collide.FindsQuadWithin(p, reach) != expected ||
                        collide.FindsQuadWithinOnPath(p, reach) != expected) {
                        ADD_FAILURE()
                            << kind.name << ", seed " << seed << ", query " << n << " at (" << p.X
                            << ", " << p.Y << ", " << p.Z << "): a quad within " << reach << " is "
                            << (expected ? "missed" : "reported");
                        return;
                    }
                }
            }
            // The map and its queries meet quads often enough to mean something.
            EXPECT_GT(found, kQueriesPerMap / 20) << kind.name << ", seed " << seed;
        }
    }
}

bool SamePlace(const CameraRecord& a, const CameraRecord& b) {
    return SameBits(a.X, b.X) && SameBits(a.Y, b.Y) && SameBits(a.Z, b.Z) &&
           a.StandingOn == b.StandingOn;
}

// The ground probe and the move read the index through neighbourhoods kept
// from call to call; they must end exactly where the linear scan's do.
TEST(CollisionIndex, ProbesAndMovesEndWhereTheLinearScansDo) {
    for (const MapKind& kind : MapKinds()) {
        for (int seed = 1; seed <= 2; ++seed) {
            Shapes shapes(uint64_t(seed) * 104729 + uint64_t(kind.quads));
            Vimblo3D engine;
            FillMap(engine, kind, shapes);
            Collision indexed(engine), linear(engine);
            indexed.BuildIndex();
            linear.UseIndex = false;
            auto where = [&](const Vector3& p) {
                return kind.name + std::string(", seed ") + std::to_string(seed) + " at (" +
                       std::to_string(p.X) + ", " + std::to_string(p.Y) + ", " +
                       std::to_string(p.Z) + ")";
            };
            for (int n = 0; n < 800; ++n) {
                // A probe from anywhere, falling at any speed.
                const Vector3 start = QueryPoint(shapes, engine.CompiledBuffers, kind.offset);
                const float heights[] = {2, 0.5f, 3.7f, 0};
                const float height = heights[shapes.rng.Below(4)];
                const float falls[] = {0, 0.05f, -0.3f, 4, -9, 200, 1e9f};
                const float dz = falls[shapes.rng.Below(7)] + shapes.Range(-0.5, 0.5);
                const GroundContact a = indexed.ProbeGround(start, height, dz);
                const GroundContact b = linear.ProbeGround(start, height, dz);
                ASSERT_TRUE(a.Quad == b.Quad && a.Allowed == b.Allowed && SameBits(a.Z, b.Z))
                    << "probe, " << where(start) << ", height " << height << ", dz " << dz << ": "
                    << a.Quad << " / " << b.Quad;

                // The chase's nine probes about there, at one height.
                Vector3 around[9];
                bool found[9];
                for (int k = 0; k < 9; ++k)
                    around[k] = Vector3{float(double(start.X) + k / 3 - 1),
                                        float(double(start.Y) + k % 3 - 1), start.Z};
                const float reach = n % 4 == 0 ? 0.1f : 1.5f;
                indexed.FindsQuadsWithin(around, 9, reach, found);
                for (int k = 0; k < 9; ++k)
                    ASSERT_EQ(found[k], linear.FindsQuadWithin(around[k], reach))
                        << "chase probe " << k << ", " << where(start) << ", reach " << reach;

                // An actor walking a few passes from there, as the game moves it.
                CameraRecord pa, pb;
                pa.X = pb.X = start.X;
                pa.Y = pb.Y = start.Y;
                pa.Z = pb.Z = start.Z;
                // Now and then past the bound on sub-steps (a long move).
                const float speeds[] = {0.1f, 0.6f, 3, 40};
                const float speed = n % 50 == 0 ? 3e5f : speeds[shapes.rng.Below(4)];
                const Vector3 disp{shapes.Range(-speed, speed), shapes.Range(-speed, speed),
                                   shapes.Range(-0.3, 0.3)};
                for (int pass = 0; pass < 3; ++pass) {
                    indexed.MoveWithCollision(disp, pa);
                    linear.MoveWithCollision(disp, pb);
                    ASSERT_TRUE(SamePlace(pa, pb))
                        << "move, " << where(start) << ", pass " << pass << ", by (" << disp.X
                        << ", " << disp.Y << ", " << disp.Z << "): (" << pa.X << ", " << pa.Y
                        << ", " << pa.Z << ") on " << pa.StandingOn << " / (" << pb.X << ", "
                        << pb.Y << ", " << pb.Z << ") on " << pb.StandingOn;
                }
            }
        }
    }
}

TEST(CollisionIndex, PointsThatAreNotNumbersGiveTheLinearAnswer) {
    Vimblo3D engine;
    engine.CompiledBuffers = {CompiledBuffer{}, test::Floor(-5, -5, 5, 5, 0),
                              test::WallX(0, -5, 5, -5, 0)};
    engine.Scene.BufferCount = 2;
    Collision collide(engine);
    collide.BuildIndex();
    const float inf = INFINITY, nan = NAN;
    for (Vector3 p :
         {Vector3{nan, 0, -1}, Vector3{0, inf, -1}, Vector3{0, 0, -inf}, Vector3{inf, inf, inf}}) {
        EXPECT_TRUE(Same(collide.NearestBuffer(p), collide.NearestBufferLinear(p)));
    }
}

TEST(CollisionIndex, QuadsChangedAfterTheBuildAreNotAnsweredFromTheOldIndex) {
    Vimblo3D engine;
    engine.CompiledBuffers = {CompiledBuffer{}, test::Floor(0, 0, 4, 4, 0)};
    engine.Scene.BufferCount = 1;
    Collision collide(engine);
    collide.BuildIndex();
    EXPECT_EQ(collide.NearestBuffer({2, 2, -1}).Quad, 1);

    // A new table (another level in the same engine): the old index is not used.
    engine.CompiledBuffers = {CompiledBuffer{}, test::Floor(40, 40, 44, 44, 0),
                              test::Floor(0, 0, 4, 4, -3)};
    engine.Scene.BufferCount = 2;
    const NearestQuad moved = collide.NearestBuffer({2, 2, -1});
    EXPECT_EQ(moved.Quad, 2);
    EXPECT_FLOAT_EQ(moved.Distance, 2);
    EXPECT_EQ(collide.NearestBuffer({42, 42, -1}).Quad, 1);
    // Fewer quads counted than the table holds.
    engine.Scene.BufferCount = 1;
    EXPECT_EQ(collide.NearestBuffer({2, 2, -1}).Quad, 0);
    collide.BuildIndex();
    EXPECT_EQ(collide.NearestBuffer({42, 42, -1}).Quad, 1);
    EXPECT_EQ(collide.NearestBuffer({2, 2, -1}).Quad, 0);
}

}  // namespace
}  // namespace vimblo
