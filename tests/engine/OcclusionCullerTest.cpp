// The occlusion culler: which batched quads it finds hidden behind others,
// on scenes placed in window pixels, and against a per-pixel reference
// rasteriser on random scenes of walls and floors.
//
// [SECTION] Scenes placed in window pixels
// [SECTION] A per-pixel reference on random scenes
#include "engine/OcclusionCuller.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <limits>
#include <string>
#include <vector>

#include "engine/Matrix.h"
#include "records/Error.h"

namespace vimblo {
namespace {

constexpr double kPi = 3.14159265358979323846;
const float kNaN = std::numeric_limits<float>::quiet_NaN();
const float kInf = std::numeric_limits<float>::infinity();

// [SECTION] Scenes placed in window pixels

// The engine's projection (near 1, far 10000), the camera at the origin
// looking along +z.
Matrix Projection() {
    return MatrixPerspectiveFovLH(float(kPi / 4), 1, 1, 10000);
}

// Quads for one frame, placed in window pixels.
struct Scene {
    int width = 160, height = 120;
    Matrix viewProjection = Projection();
    std::vector<BufferVertex> batch;

    // The point at depth z (view space) that the projection puts at window
    // position x, y (pixels, y up).
    Vector3 At(double x, double y, double z) const {
        const double h = viewProjection.m[1][1];
        return Vector3{float((2 * x / width - 1) * z / h), float((2 * y / height - 1) * z / h),
                       float(z)};
    }
    // A strip quad: triangles a b c and c b d.
    void Quad(Vector3 a, Vector3 b, Vector3 c, Vector3 d) { Triangles({a, b, c, c, b, d}); }
    void Triangles(const std::vector<Vector3>& six) {
        for (const Vector3& p : six)
            batch.push_back(BufferVertex{p, 0xFFFFFFFF, 0, 0});
    }
    // A rectangle facing the camera at depth z over window x0..x1, y0..y1.
    void Rect(double x0, double x1, double y0, double y1, double z) {
        Quad(At(x0, y0, z), At(x1, y0, z), At(x0, y1, z), At(x1, y1, z));
    }
    // Hidden flags of the given quads (all of them by default).
    std::vector<uint8_t> Cull(std::vector<uint32_t> quads = {}) const {
        if (quads.empty()) {
            for (uint32_t q = 0; q < batch.size() / 6; ++q)
                quads.push_back(q);
        }
        OcclusionCuller culler;
        std::vector<uint8_t> hidden;
        culler.Cull(viewProjection, width, height, batch, quads, hidden);
        return hidden;
    }
};

using Flags = std::vector<uint8_t>;

struct Rect {
    double X0, X1, Y0, Y1, Z;
};

TEST(OcclusionCuller, HidesAQuadOnlyWhereNearerQuadsCoverAllOfIt) {
    const Rect wall{20, 140, 20, 100, 10};
    struct Case {
        const char* name;
        std::vector<Rect> rects;  // in draw order
        Flags hidden;
    } cases[] = {
        {"behind a wall", {wall, {60, 100, 40, 80, 20}}, {0, 1}},
        {"drawn before the wall in front of it", {{60, 100, 40, 80, 20}, wall}, {1, 0}},
        {"reaching past the wall's side", {wall, {120, 150, 40, 80, 20}}, {0, 0}},
        {"reaching below the wall", {wall, {60, 100, 17, 40, 20}}, {0, 0}},
        {"at the wall's depth", {wall, {60, 100, 40, 80, 10}}, {0, 0}},
        // Two steps of the 16-bit depth buffer behind: too near to be sure.
        {"behind by less than the depth buffer resolves",
         {wall, {60, 100, 40, 80, 10.003}},
         {0, 0}},
        {"behind by some thirty steps of depth", {wall, {60, 100, 40, 80, 10.05}}, {0, 1}},
        {"in front of the wall", {wall, {60, 100, 40, 80, 5}}, {0, 0}},
        {"alone", {wall}, {0}},
        {"a chain, each behind the one before",
         {{10, 150, 10, 110, 10}, {30, 130, 30, 90, 20}, {60, 100, 50, 70, 40}},
         {0, 1, 1}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Scene s;
        for (const Rect& r : c.rects)
            s.Rect(r.X0, r.X1, r.Y0, r.Y1, r.Z);
        EXPECT_EQ(s.Cull(), c.hidden);
    }
}

TEST(OcclusionCuller, TakesTheLargestDepthOfASlantedWallOverEachTile) {
    // A wall receding from depth 10 at window position -20 to depth 30 at
    // 180, along x or along y (1/z is affine on the screen); in front of
    // and behind it, at the depth it has at position 97, a quad ending at
    // `end`: past 97 the quad is nearer than the wall.
    auto depthAt = [](double p) { return 1 / (0.1 + (1.0 / 30 - 0.1) * (p + 20) / 200); };
    struct Case {
        const char* name;
        bool alongY;
        double end;
        uint8_t hidden;
    } cases[] = {
        {"along x, the quad ends behind the wall", false, 90, 1},
        {"along x, the quad pierces the wall near its end", false, 100, 0},
        {"along y, the quad ends behind the wall", true, 90, 1},
        {"along y, the quad pierces the wall near its end", true, 100, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Scene s;
        s.width = s.height = 160;
        auto at = [&](double along, double across, double z) {
            return c.alongY ? s.At(across, along, z) : s.At(along, across, z);
        };
        s.Quad(at(-20, -20, 10), at(180, -20, 30), at(-20, 180, 10), at(180, 180, 30));
        const double z = depthAt(97);
        s.Quad(at(50, 40, z), at(c.end, 40, z), at(50, 80, z), at(c.end, 80, z));
        EXPECT_EQ(s.Cull(), Flags({0, c.hidden}));
    }
}

TEST(OcclusionCuller, CoversATileOnlyWhereEveryRowOfItIsInside) {
    // A wall whose left edge slants three pixels right per row up: one
    // quad lies across that edge within a tile, the other well inside.
    Scene s;
    s.Quad(s.At(20, 10, 10), s.At(400, 10, 10), s.At(320, 110, 10), s.At(400, 110, 10));
    s.Rect(73.5, 78.5, 25.5, 30.5, 20);
    s.Rect(150, 155, 25.5, 30.5, 20);
    EXPECT_EQ(s.Cull(), Flags({0, 0, 1}));
}

TEST(OcclusionCuller, AQuadIsNeverHiddenByItself) {
    Scene s;
    s.Rect(-50, 210, -50, 170, 10);  // covers the whole viewport
    EXPECT_EQ(s.Cull({0}), Flags({0}));
    EXPECT_EQ(s.Cull({0, 0}), Flags({0, 0}));
}

TEST(OcclusionCuller, ATriangleAtOrBehindTheNearPlaneNeitherHidesNorIsHidden) {
    // A wall slanting from behind the camera to depth 20, both its triangles
    // with a corner behind the near plane; behind it a small quad.
    for (float nearZ : {0.5f, 1.5f}) {
        SCOPED_TRACE(nearZ);
        Scene s;
        s.Quad({-20, -3, nearZ}, {20, -3, nearZ}, {-20, 8, 20}, {20, 8, 20});
        s.Rect(70, 90, 70, 90, 100);
        EXPECT_EQ(s.Cull(), Flags({0, nearZ > 1}));
    }
    // A quad reaching from off to the side behind the camera to well behind
    // a wall that fills the view: its part in front of the wall is off the
    // screen, yet one corner at the near plane is enough to keep it.
    for (float nearZ : {0.5f, 6.0f}) {
        SCOPED_TRACE(nearZ);
        Scene s;
        s.Rect(-100, 260, -100, 220, 5);
        s.Quad({-50, -1, nearZ}, {2, -1, 30}, {-50, 1, nearZ}, {2, 1, 30});
        EXPECT_EQ(s.Cull(), Flags({0, nearZ > 5}));
    }
}

TEST(OcclusionCuller, QuadsWithoutAreaOrWithCornersNotFiniteTakeNoPart) {
    {
        SCOPED_TRACE("a wall seen edge on hides nothing");
        Scene s;
        s.Quad({0, -3, 5}, {0, -3, 50}, {0, 3, 5}, {0, 3, 50});
        s.Rect(79, 81, 50, 70, 60);
        EXPECT_EQ(s.Cull(), Flags({0, 0}));
    }
    {
        SCOPED_TRACE("a quad with two corners in one place is a triangle, and counts as one");
        Scene s;
        s.Quad(s.At(10, 10, 10), s.At(150, 10, 10), s.At(10, 110, 10), s.At(10, 110, 10));
        s.Rect(20, 60, 20, 50, 20);
        const Vector3 c = s.At(30, 40, 30);
        s.Quad(s.At(30, 30, 30), s.At(40, 30, 30), c, c);
        EXPECT_EQ(s.Cull(), Flags({0, 1, 1}));
    }
    // The quad behind straddles the wall's diagonal: one triangle of the
    // wall cannot hide it, so a wall with a corner not finite hides nothing.
    for (int corner = 0; corner < 4; ++corner) {
        for (float bad : {kNaN, kInf, -kInf}) {
            SCOPED_TRACE("corner " + std::to_string(corner) + " of " + std::to_string(bad));
            Scene wallBad, quadBad;
            for (Scene* s : {&wallBad, &quadBad}) {
                s->Rect(20, 140, 20, 100, 10);
                s->Rect(60, 100, 40, 80, 20);
            }
            // Where corner k of a strip quad appears among its six vertices.
            const std::vector<std::vector<int>> places = {{0}, {1, 4}, {2, 3}, {5}};
            for (int at : places[size_t(corner)]) {
                wallBad.batch[size_t(at)].Pos.X = bad;
                quadBad.batch[size_t(6 + at)].Pos.Z = bad;
            }
            EXPECT_EQ(wallBad.Cull(), Flags({0, 0}));
            EXPECT_EQ(quadBad.Cull(), Flags({0, 0}));
        }
    }
    {
        SCOPED_TRACE("a view-projection not finite hides nothing");
        Scene s;
        s.Rect(20, 140, 20, 100, 10);
        s.Rect(60, 100, 40, 80, 20);
        s.viewProjection.m[3][3] = kNaN;
        EXPECT_EQ(s.Cull(), Flags({0, 0}));
    }
}

TEST(OcclusionCuller, OnlyThePixelsOfTheViewportCount) {
    {
        SCOPED_TRACE("a quad off the screen with nothing in front is left alone");
        Scene s;
        s.Rect(170, 200, 40, 80, 20);
        EXPECT_EQ(s.Cull(), Flags({0}));
    }
    for (int size : {0, -1}) {
        SCOPED_TRACE("a viewport of no pixels");
        Scene s;
        s.Rect(20, 140, 20, 100, 10);
        s.Rect(60, 100, 40, 80, 20);
        s.width = size;
        EXPECT_EQ(s.Cull(), Flags({0, 0}));
        s.width = 160;
        s.height = size;
        EXPECT_EQ(s.Cull(), Flags({0, 0}));
    }
    // 101 x 77: the last column and row of tiles are partly outside.
    struct Case {
        const char* name;
        Rect wall, quad;
        uint8_t hidden;
    } cases[] = {
        {"a wall past the corner hides a quad in it",
         {-50, 150, -50, 120, 10},
         {90, 120, -10, 8, 20},
         1},
        {"a wall to the last column but one", {-50, 100.5, -50, 120, 10}, {95, 120, 30, 40, 20}, 0},
        {"a wall to the top row but one", {-50, 150, -50, 76.5, 10}, {30, 40, 72, 90, 20}, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Scene s;
        s.width = 101;
        s.height = 77;
        s.Rect(c.wall.X0, c.wall.X1, c.wall.Y0, c.wall.Y1, c.wall.Z);
        s.Rect(c.quad.X0, c.quad.X1, c.quad.Y0, c.quad.Y1, c.quad.Z);
        EXPECT_EQ(s.Cull(), Flags({0, c.hidden}));
    }
}

TEST(OcclusionCuller, AQuadCoversAcrossItsDiagonalOnlyWhenItsTrianglesMakeAConvexShape) {
    {
        SCOPED_TRACE("a wall hides a quad behind its diagonal");
        Scene s;
        s.Rect(10, 150, 10, 110, 10);
        s.Quad(s.At(60, 40, 20), s.At(100, 40, 20), s.At(60, 80, 20), s.At(100, 80, 20));
        EXPECT_EQ(s.Cull(), Flags({0, 1}));
    }
    {
        // Corners a b d c go round the square, but a b c d cross over: the
        // triangles a b c and c b d meet only at the middle, leaving the left
        // and right parts of the square uncovered.
        SCOPED_TRACE("a wall folded like a bow tie leaves its gaps open");
        Scene s;
        s.Quad(s.At(10, 10, 10), s.At(150, 110, 10), s.At(150, 10, 10), s.At(10, 110, 10));
        s.Rect(15, 30, 50, 70, 20);   // behind the left gap
        s.Rect(70, 90, 92, 100, 20);  // behind the top triangle
        EXPECT_EQ(s.Cull(), Flags({0, 0, 1}));
    }
    {
        SCOPED_TRACE("triangles given in another order than a strip's still count");
        Scene s;
        const Vector3 a = s.At(10, 10, 10), b = s.At(150, 10, 10), c = s.At(10, 110, 10),
                      d = s.At(150, 110, 10);
        s.Triangles({a, b, c, b, d, c});
        s.Rect(20, 50, 20, 40, 20);
        const Vector3 e = s.At(25, 25, 30), f = s.At(45, 25, 30), g = s.At(25, 35, 30),
                      h = s.At(45, 35, 30);
        s.Triangles({e, f, g, h, g, f});
        EXPECT_EQ(s.Cull(), Flags({0, 1, 1}));
    }
}

TEST(OcclusionCuller, StartsAfreshAtEachCall) {
    Scene s;
    s.Rect(20, 140, 20, 100, 10);
    s.Rect(60, 100, 40, 80, 20);
    OcclusionCuller culler;
    std::vector<uint8_t> hidden;
    culler.Cull(s.viewProjection, s.width, s.height, s.batch, {0, 1}, hidden);
    EXPECT_EQ(hidden, Flags({0, 1}));
    culler.Cull(s.viewProjection, s.width, s.height, s.batch, {1}, hidden);
    EXPECT_EQ(hidden, Flags({0}));
}

TEST(OcclusionCuller, AQuadOutsideTheBatchIsAnError) {
    Scene s;
    s.Rect(20, 140, 20, 100, 10);
    s.Rect(60, 100, 40, 80, 20);
    s.batch.resize(11);  // the second quad's last vertex is missing
    OcclusionCuller culler;
    std::vector<uint8_t> hidden;
    EXPECT_THROW(culler.Cull(s.viewProjection, s.width, s.height, s.batch, {0, 1}, hidden),
                 VimbloError);
    culler.Cull(s.viewProjection, s.width, s.height, s.batch, {0}, hidden);
    EXPECT_EQ(hidden, Flags({0}));
}

// [SECTION] A per-pixel reference on random scenes

// A small seeded generator, the same on every platform.
class Random {
  public:
    explicit Random(uint64_t seed) : state_(seed) {}
    uint64_t Next() {
        state_ += 0x9E3779B97F4A7C15u;
        uint64_t z = state_;
        z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9u;
        z = (z ^ (z >> 27)) * 0x94D049BB133111EBu;
        return z ^ (z >> 31);
    }
    double Uniform(double low, double high) {
        return low + (high - low) * double(Next() >> 11) / double(uint64_t(1) << 53);
    }
    int Below(int n) { return int(Next() % uint64_t(n)); }

  private:
    uint64_t state_;
};

// The per-pixel truth the culler must respect, in double: each triangle with
// all its corners in front of the near plane, rasterised at the pixel
// centres strictly inside it, keeps the two smallest depths per pixel (of
// different quads).
class Reference {
  public:
    struct Triangle {
        double X[3], Y[3], D[3];
        double A, B, C;  // the depth plane
        bool Valid;      // in front of the near plane, with area on screen
    };

    Reference(const Scene& s) : s_(s), nearest_(Pixels(), {2.0, kNone}), second_(Pixels(), 2.0) {
        for (size_t i = 0; i < s.batch.size() / 6; ++i) {
            for (int t = 0; t < 2; ++t)
                triangles_.push_back(Project(&s.batch[6 * i + 3 * t]));
        }
        for (size_t k = 0; k < triangles_.size(); ++k) {
            const Triangle& t = triangles_[k];
            if (!t.Valid)
                continue;
            ForPixels(t, 0, [&](int x, int y, double inside) {
                if (inside <= 0)
                    return;
                Record(size_t(y) * size_t(s.width) + size_t(x), k / 2, Depth(t, x, y));
            });
        }
    }

    // Whether quad q draws a pixel: a centre strictly inside one of its
    // triangles.
    bool Shows(size_t q) const {
        bool shows = false;
        for (int t = 0; t < 2; ++t) {
            const Triangle& tri = triangles_[2 * q + size_t(t)];
            if (tri.Valid && !shows)
                ForPixels(tri, 0, [&](int, int, double inside) { shows = shows || inside > 0; });
        }
        return shows;
    }

    // Whether quad q may be left out: at every pixel centre within `reach` of
    // its triangles, another quad is nearer by `margin` than q's plane there.
    // Also false when q has a corner at or behind the near plane.
    bool MayHide(size_t q, double reach, double margin, std::string& why) const {
        for (int t = 0; t < 2; ++t) {
            const Triangle& tri = triangles_[2 * q + size_t(t)];
            const BufferVertex* v = &s_.batch[6 * q + 3 * size_t(t)];
            const bool draws = !Same(v[0], v[1]) && !Same(v[1], v[2]) && !Same(v[0], v[2]);
            if (!draws)
                continue;
            if (!tri.Valid) {
                why = "triangle " + std::to_string(t) + " reaches the near plane or has no area";
                return false;
            }
            bool ok = true;
            ForPixels(tri, reach, [&](int x, int y, double inside) {
                if (!ok || inside < -reach)
                    return;
                const size_t k = size_t(y) * size_t(s_.width) + size_t(x);
                const double other = nearest_[k].Quad == q ? second_[k] : nearest_[k].Depth;
                const double own = Depth(tri, x, y);
                if (!(other < own - margin)) {
                    ok = false;
                    why = "pixel " + std::to_string(x) + "," + std::to_string(y) + ": own depth " +
                          std::to_string(own) + ", nearest other " + std::to_string(other);
                }
            });
            if (!ok)
                return false;
        }
        return true;
    }

  private:
    static constexpr size_t kNone = ~size_t(0);
    struct Nearest {
        double Depth;
        size_t Quad;
    };

    size_t Pixels() const { return size_t(std::max(s_.width, 0)) * size_t(std::max(s_.height, 0)); }

    static bool Same(const BufferVertex& a, const BufferVertex& b) {
        return a.Pos.X == b.Pos.X && a.Pos.Y == b.Pos.Y && a.Pos.Z == b.Pos.Z;
    }

    Triangle Project(const BufferVertex* v) const {
        Triangle t{};
        t.Valid = true;
        const Matrix& m = s_.viewProjection;
        for (int k = 0; k < 3; ++k) {
            const double p[4] = {v[k].Pos.X, v[k].Pos.Y, v[k].Pos.Z, 1};
            double c[4] = {0, 0, 0, 0};
            for (int j = 0; j < 4; ++j) {
                for (int i = 0; i < 4; ++i)
                    c[j] += p[i] * m.m[i][j];
            }
            if (!(c[3] > 1 && c[2] > 0 && c[2] < c[3])) {
                t.Valid = false;
                return t;
            }
            t.X[k] = (c[0] / c[3] + 1) * s_.width / 2;
            t.Y[k] = (c[1] / c[3] + 1) * s_.height / 2;
            t.D[k] = c[2] / c[3];
        }
        const double x1 = t.X[1] - t.X[0], y1 = t.Y[1] - t.Y[0], d1 = t.D[1] - t.D[0];
        const double x2 = t.X[2] - t.X[0], y2 = t.Y[2] - t.Y[0], d2 = t.D[2] - t.D[0];
        const double area2 = x1 * y2 - x2 * y1;
        if (area2 == 0) {
            t.Valid = false;
            return t;
        }
        t.A = (d1 * y2 - d2 * y1) / area2;
        t.B = (x1 * d2 - x2 * d1) / area2;
        t.C = t.D[0] - t.A * t.X[0] - t.B * t.Y[0];
        return t;
    }

    static double Depth(const Triangle& t, int x, int y) {
        return t.A * (x + 0.5) + t.B * (y + 0.5) + t.C;
    }

    // Calls f(x, y, inside) for the pixels of the triangle's bounding box
    // grown by `grow`, with the pixel centre's distance inside it (negative:
    // its distance outside).
    template <class F>
    void ForPixels(const Triangle& t, double grow, F f) const {
        const double x0 = std::min({t.X[0], t.X[1], t.X[2]}) - grow;
        const double x1 = std::max({t.X[0], t.X[1], t.X[2]}) + grow;
        const double y0 = std::min({t.Y[0], t.Y[1], t.Y[2]}) - grow;
        const double y1 = std::max({t.Y[0], t.Y[1], t.Y[2]}) + grow;
        const int i0 = std::max(0, int(std::ceil(std::max(x0 - 0.5, -1.0))));
        const int i1 = std::min(s_.width - 1, int(std::floor(std::min(x1 - 0.5, 1e6))));
        const int j0 = std::max(0, int(std::ceil(std::max(y0 - 0.5, -1.0))));
        const int j1 = std::min(s_.height - 1, int(std::floor(std::min(y1 - 0.5, 1e6))));
        const double area2 =
            (t.X[1] - t.X[0]) * (t.Y[2] - t.Y[0]) - (t.X[2] - t.X[0]) * (t.Y[1] - t.Y[0]);
        const double sign = area2 > 0 ? 1 : -1;
        for (int j = j0; j <= j1; ++j) {
            for (int i = i0; i <= i1; ++i) {
                const double px = i + 0.5, py = j + 0.5;
                double inside = std::numeric_limits<double>::infinity(), outside = inside;
                for (int k = 0; k < 3; ++k) {
                    const double ax = t.X[k], ay = t.Y[k];
                    const double bx = t.X[(k + 1) % 3], by = t.Y[(k + 1) % 3];
                    const double dx = bx - ax, dy = by - ay, length = std::hypot(dx, dy);
                    inside = std::min(inside, sign * (dx * (py - ay) - dy * (px - ax)) / length);
                    // Distance to the edge as a segment, for points outside.
                    const double u =
                        std::clamp(((px - ax) * dx + (py - ay) * dy) / (length * length), 0.0, 1.0);
                    outside = std::min(outside, std::hypot(px - ax - u * dx, py - ay - u * dy));
                }
                f(i, j, inside > 0 ? inside : -outside);
            }
        }
    }

    void Record(size_t k, size_t quad, double depth) {
        Nearest& n = nearest_[k];
        if (n.Quad == quad) {
            n.Depth = std::min(n.Depth, depth);
        } else if (depth < n.Depth) {
            second_[k] = n.Depth;
            n = Nearest{depth, quad};
        } else {
            second_[k] = std::min(second_[k], depth);
        }
    }

    const Scene& s_;
    std::vector<Triangle> triangles_;
    std::vector<Nearest> nearest_;
    std::vector<double> second_;
};

// Walls and floor tiles around a camera: walls standing on
// the floor at various depths, floor tiles (some raised, some reaching
// behind the camera), a few given as two loose triangles or with two
// corners in one place.
Scene RandomScene(Random& r) {
    Scene s;
    s.width = 1 + r.Below(160);
    s.height = 1 + r.Below(120);
    // One scene in four far from the world's origin, where float rounds
    // coarsely: the camera there, and all the quads around it.
    Vector3 o{0, 0, 0};
    if (r.Below(4) == 0)
        o = {float(r.Uniform(-2e4, 2e4)), float(r.Uniform(-50, 50)), float(r.Uniform(-2e4, 2e4))};
    const Matrix view = MatrixMultiply(MatrixMultiply(MatrixTranslation(-o.X, -o.Y, -o.Z),
                                                      MatrixRotationY(float(r.Uniform(-0.3, 0.3)))),
                                       MatrixRotationX(float(r.Uniform(-0.2, 0.3))));
    s.viewProjection = MatrixMultiply(view, Projection());
    auto moved = [&o](Vector3 p) { return Vector3{p.X + o.X, p.Y + o.Y, p.Z + o.Z}; };
    // Mostly in view: the field of view is some 0.8 times the depth wide.
    const int quads = 6 + r.Below(9);
    for (int q = 0; q < quads; ++q) {
        Vector3 a, b, c, d;
        if (r.Below(3) != 0) {
            const float z = float(r.Uniform(2, 40)), width = float(r.Uniform(0.05, 0.8)) * z;
            const float x = float(r.Uniform(-0.5, 0.5)) * z - width / 2;
            const float height = float(r.Uniform(0.5, 6));
            const float turn = float(r.Uniform(-1, 1));  // how far the far end recedes
            a = {x, -1.5f, z};
            b = {x + width, -1.5f, z + turn * width};
            c = {x, -1.5f + height, z};
            d = {x + width, -1.5f + height, z + turn * width};
        } else {
            const float z = float(r.Uniform(0.2, 35)), x = float(r.Uniform(-0.5, 0.5)) * (z + 5);
            const float y = r.Below(4) == 0 ? -1.0f : -1.5f;
            const float width = float(r.Uniform(1, 10)), depth = float(r.Uniform(1, 10));
            a = {x, y, z};
            b = {x + width, y, z};
            c = {x, y, z + depth};
            d = {x + width, y, z + depth};
        }
        a = moved(a);
        b = moved(b);
        c = moved(c);
        d = moved(d);
        switch (r.Below(8)) {
            case 0:
                s.Triangles({a, b, c, d, c, b});  // the second triangle in its own order
                break;
            case 1:
                s.Quad(a, b, c, c);  // a triangle
                break;
            default:
                s.Quad(a, b, c, d);
        }
    }
    return s;
}

TEST(OcclusionCuller, AgreesWithAPerPixelReferenceOnRandomScenes) {
    Random r(20240611);
    OcclusionCuller culler;  // one for all scenes, as from frame to frame
    std::vector<uint8_t> hidden;
    int hiddenCount = 0, hideable = 0;
    for (int scene = 0; scene < 300; ++scene) {
        const Scene s = RandomScene(r);
        // Every quad, or now and then a part of them.
        std::vector<uint32_t> quads;
        for (uint32_t q = 0; q < s.batch.size() / 6; ++q) {
            if (scene % 4 != 0 || r.Below(3) != 0)
                quads.push_back(q);
        }
        culler.Cull(s.viewProjection, s.width, s.height, s.batch, quads, hidden);
        ASSERT_EQ(hidden.size(), quads.size());
        // The reference draws only the candidates.
        Scene drawn = s;
        drawn.batch.clear();
        for (uint32_t q : quads)
            drawn.batch.insert(drawn.batch.end(), s.batch.begin() + 6 * q,
                               s.batch.begin() + 6 * q + 6);
        const Reference truth(drawn);
        for (size_t i = 0; i < quads.size(); ++i) {
            std::string why;
            hideable += truth.Shows(i) && truth.MayHide(i, 1.5, 4.0 / 65535, why);
            if (!hidden[i])
                continue;
            hiddenCount += 1;
            // Within half a pixel of the triangles (the culler allows for
            // more), by the four depth steps the culler promises.
            EXPECT_TRUE(truth.MayHide(i, 0.5, 4.0 / 65535, why))
                << "scene " << scene << " (" << s.width << " x " << s.height << "), quad "
                << quads[i] << ": " << why;
        }
    }
    // Tiles of 8 x 8 pixels see less than a per-pixel oracle, at these small
    // sizes above all; but the check above must have had some bite.
    EXPECT_GT(hiddenCount, hideable / 5) << hiddenCount << " hidden of " << hideable;
}

}  // namespace
}  // namespace vimblo
