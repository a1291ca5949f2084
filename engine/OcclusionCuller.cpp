// [SECTION] Bounds         the margins every test keeps to
// [SECTION] Projection     vertices on screen, in float as the device does
// [SECTION] Planes, extents and edges
// [SECTION] A quad's shape
// [SECTION] The coarse depth buffer   occluders in, occludees tested
// [SECTION] Cull           the steps of a frame
#include "engine/OcclusionCuller.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>
#include <string>

#include "records/Error.h"

namespace vimblo {

namespace {

// [SECTION] Bounds

constexpr double kInfinity = std::numeric_limits<double>::infinity();
// The unit roundoff of float, in which the device transforms and interpolates.
constexpr double kFloatEpsilon = 1.0 / (1 << 24);
// A bound on how far apart two float dot products of four terms (the
// device's and this one's, summed in any order) may lie, per unit of the
// sum of the terms' absolute values: the classic bound twice, and some.
constexpr double kDotError = 12 * kFloatEpsilon;
// Pixel centres nearer than this to a triangle's edge may fall either side
// of it once the rasteriser has snapped the vertices to its sub-pixel grid.
constexpr double kCoverMargin = 1.0;
// The depth written at a pixel centre is the triangle's plane taken no
// farther than this from the centre (snapping moves the triangle, not the
// pixel), in x and in y.
constexpr double kDepthReach = 1.0;
// A vertex whose place on screen may be off by more than this (pixels)
// takes no part: far outside the view its float rounding grows too large.
constexpr double kMaxScreenError = 0.25;
// Vertices must lie this far (in window depth) inside the near and far
// planes, so that the device clips none of their triangles in depth.
constexpr double kClipMargin = 1e-5;
// How much nearer an occluder must be: four steps of the 16-bit depth
// buffer and a relative allowance for the device's rounding of depth.
constexpr double kDepthMargin = 4.0 / 65535 + 1e-5;
// Added to a depth bound below 1 before it is stored as float (rounded to
// nearest, off by at most 2^-25 there), so that it stays a bound.
constexpr double kFloatRoundOff = 1.0 / (1 << 22);
// Larger viewports are left alone rather than given a huge coarse buffer.
constexpr size_t kMaxTiles = size_t(1) << 22;
constexpr int kTile = OcclusionCuller::kTileSize;
// Quads smaller than this on screen (pixels, in x or in y) are no
// occluders: they cover few tiles whole, if any, for what they cost.
constexpr double kMinOccluderSize = 2 * kTile;

// [SECTION] Projection

// The view-projection and the viewport, with the entries' absolute values
// for the error bounds.
struct Transform {
    float M[4][4], Abs[4][4];
    float HalfWidth, HalfHeight;
};

// Four floats (or ints) side by side: four vertices at once.
typedef float Float4 __attribute__((vector_size(16)));
typedef int32_t Int4 __attribute__((vector_size(16)));

Float4 Abs(Float4 v) {
    return Float4(Int4(v) & 0x7FFFFFFF);
}

Float4 Max(Float4 a, Float4 b) {
    const Int4 pick = a > b;
    return Float4((Int4(a) & pick) | (Int4(b) & ~pick));
}

// The vertices of a quad on screen: window x, y (pixels, y up) and depth,
// with bounds on how far the device's float transform may put them from
// these values.
struct ScreenQuad {
    alignas(16) float X[8], Y[8], D[8], DepthError[8], ScreenError[8];
    unsigned Usable = 0;  // bit k: vertex k finite, inside the near and far planes, well placed
};

// Projects four points as the device does, in float, into vertices
// first..first+3 of `q`, with bounds on how far the device's result may lie
// from this one: each dot product may be off by kDotError times the sum of
// its terms' absolute values, and the float operations after it add a few
// roundings more.
void ProjectFour(const Vector3* const p[4], const Transform& t, ScreenQuad& q, int first) {
    const Float4 x = {p[0]->X, p[1]->X, p[2]->X, p[3]->X};
    const Float4 y = {p[0]->Y, p[1]->Y, p[2]->Y, p[3]->Y};
    const Float4 z = {p[0]->Z, p[1]->Z, p[2]->Z, p[3]->Z};
    const Float4 ax = Abs(x), ay = Abs(y), az = Abs(z);
    Float4 clip[4], error[4];
    for (int j = 0; j < 4; ++j) {
        clip[j] = x * t.M[0][j] + y * t.M[1][j] + z * t.M[2][j] + t.M[3][j];
        error[j] = (ax * t.Abs[0][j] + ay * t.Abs[1][j] + az * t.Abs[2][j] + t.Abs[3][j]) *
                   float(kDotError);
    }
    const Float4 inverse = 1.0f / clip[3];
    const Float4 nx = clip[0] * inverse, ny = clip[1] * inverse, d = clip[2] * inverse;
    const Float4 sx = (nx + 1) * t.HalfWidth, sy = (ny + 1) * t.HalfHeight;
    const Float4 depthError = (error[2] + Abs(d) * error[3]) * inverse + float(8 * kFloatEpsilon);
    const Float4 errorX = (error[0] + Abs(nx) * error[3]) * inverse * t.HalfWidth;
    const Float4 errorY = (error[1] + Abs(ny) * error[3]) * inverse * t.HalfHeight;
    const Float4 screenError =
        Max(errorX, errorY) +
        (Abs(sx) + Abs(sy) + (t.HalfWidth + t.HalfHeight + 1)) * float(8 * kFloatEpsilon);
    // Comparisons fail on NaN, so a non-finite vertex is never usable.
    const Int4 usable = (clip[3] > 0) & (d - depthError > float(kClipMargin)) &
                        (d + depthError < float(1 - kClipMargin)) &
                        (screenError <= float(kMaxScreenError)) & (Abs(sx) < 1e9f) &
                        (Abs(sy) < 1e9f);
    std::memcpy(q.X + first, &sx, sizeof sx);
    std::memcpy(q.Y + first, &sy, sizeof sy);
    std::memcpy(q.D + first, &d, sizeof d);
    std::memcpy(q.DepthError + first, &depthError, sizeof depthError);
    std::memcpy(q.ScreenError + first, &screenError, sizeof screenError);
    for (int k = 0; k < 4; ++k)
        q.Usable |= unsigned(usable[k] != 0) << (first + k);
}

// The same bits: the device then puts both at the same place on screen.
bool SamePlace(const Vector3& a, const Vector3& b) {
    static_assert(sizeof(Vector3) == 12, "three floats");
    return std::memcmp(&a, &b, sizeof(Vector3)) == 0;
}

// floor and ceil of a value in 0..2^31, without the library's general case.
int FloorOf(double v) {
    return int(v);
}
int CeilOf(double v) {
    const int i = int(v);
    return i + (double(i) < v);
}

// [SECTION] Planes, extents and edges

// d = A x + B y + C over the screen (pixels, y up), and a bound on how far
// the device's own evaluation may stray from it.
struct Plane {
    double A, B, C, Error;
};

// The slopes A, B of the depth plane of triangle c of `q`; false when it
// has no area or they are not finite.
bool SlopesOf(const ScreenQuad& q, const int c[3], double& a, double& b) {
    const double x0 = q.X[c[0]], y0 = q.Y[c[0]], d0 = q.D[c[0]];
    const double x1 = double(q.X[c[1]]) - x0, y1 = double(q.Y[c[1]]) - y0,
                 d1 = double(q.D[c[1]]) - d0;
    const double x2 = double(q.X[c[2]]) - x0, y2 = double(q.Y[c[2]]) - y0,
                 d2 = double(q.D[c[2]]) - d0;
    const double area2 = x1 * y2 - x2 * y1;
    if (!(area2 != 0))
        return false;
    const double inverse = 1 / area2;
    a = (d1 * y2 - d2 * y1) * inverse;
    b = (x1 * d2 - x2 * d1) * inverse;
    return std::isfinite(a + b);
}

// What the tests need of some of a quad's vertices: their bounds on screen,
// their least depth and their largest errors.
struct Extent {
    float MinX, MaxX, MinY, MaxY, Nearest, DepthError, ScreenError;
};

// Of the vertices of `q` whose bits are set in `lanes`.
Extent ExtentOf(const ScreenQuad& q, unsigned lanes) {
    const float inf = std::numeric_limits<float>::infinity();
    Extent e{inf, -inf, inf, -inf, inf, 0, 0};
    for (int k = 0; k < 8; ++k) {
        if (!(lanes >> k & 1))
            continue;
        e.MinX = std::min(e.MinX, q.X[k]);
        e.MaxX = std::max(e.MaxX, q.X[k]);
        e.MinY = std::min(e.MinY, q.Y[k]);
        e.MaxY = std::max(e.MaxY, q.Y[k]);
        e.Nearest = std::min(e.Nearest, q.D[k]);
        e.DepthError = std::max(e.DepthError, q.DepthError[k]);
        e.ScreenError = std::max(e.ScreenError, q.ScreenError[k]);
    }
    return e;
}

// The device interpolates depth in float, with terms as large as the slopes
// times the coordinates of the vertices and of the pixels: this many pixels.
double InterpolationReach(const Extent& e, int width, int height) {
    return double(std::max({-e.MinX, e.MaxX, -e.MinY, e.MaxY})) + double(std::max(width, height));
}

// Nx x + Ny y + C: the distance inside the edge (unit normal).
struct Edge {
    double Nx, Ny, C;
};

// The edges of the loop of vertices `loop` of `q`, oriented so that the
// inside is where they are positive; false when the loop encloses no area.
// With `convex`, also false unless every corner turns the same way by a
// clear amount.
bool EdgesOf(const ScreenQuad& q, const int* loop, int n, bool convex, Edge* edges) {
    auto x = [&](int i) { return double(q.X[loop[i % n]]); };
    auto y = [&](int i) { return double(q.Y[loop[i % n]]); };
    double area2 = 0;
    for (int i = 1; i + 1 < n; ++i)
        area2 += (x(i) - x(0)) * (y(i + 1) - y(0)) - (x(i + 1) - x(0)) * (y(i) - y(0));
    if (!(std::fabs(area2) > 1))
        return false;
    const double sign = area2 > 0 ? 1 : -1;
    for (int i = 0; i < n; ++i) {
        const double dx = x(i + 1) - x(i), dy = y(i + 1) - y(i);
        const double length = std::sqrt(dx * dx + dy * dy);
        if (!(length > 0))
            return false;
        if (convex) {
            const double ex = x(i + 2) - x(i + 1), ey = y(i + 2) - y(i + 1);
            const double turn = (dx * ey - dy * ex) * sign;
            if (!(turn > 1e-9 * length * std::sqrt(ex * ex + ey * ey)))
                return false;
        }
        edges[i].Nx = -dy / length * sign;
        edges[i].Ny = dx / length * sign;
        edges[i].C = -(edges[i].Nx * x(i) + edges[i].Ny * y(i));
    }
    return true;
}

// Where an edge crosses pixel row j: x = At0 + PerRow j.
struct XBound {
    double At0, PerRow;
};

// [SECTION] A quad's shape

Transform TransformOf(const Matrix& viewProjection, int width, int height) {
    Transform transform;
    for (int r = 0; r < 4; ++r) {
        for (int c = 0; c < 4; ++c) {
            transform.M[r][c] = viewProjection.m[r][c];
            transform.Abs[r][c] = std::fabs(viewProjection.m[r][c]);
        }
    }
    transform.HalfWidth = float(width / 2.0);
    transform.HalfHeight = float(height / 2.0);
    return transform;
}

// A quad on screen: its projected vertices, its two triangles' corners, and
// per triangle whether it draws and whether its depth slopes are known.
struct QuadShape {
    ScreenQuad S;
    bool Strip;
    int Vertices;
    int Corners[2][3];
    bool Draws[2], Usable[2];
    unsigned Bits[2];
    double SlopeA[2], SlopeB[2];
    bool AllUsable;
    Extent All;
};

// The quad of the six vertices at v, projected.
void FillShape(const BufferVertex* v, const Transform& transform, QuadShape& q) {
    // The strip's second triangle repeats two vertices of the first:
    // four vertices then, else six.
    ScreenQuad& s = q.S;
    q.Strip = SamePlace(v[3].Pos, v[2].Pos) && SamePlace(v[4].Pos, v[1].Pos);
    q.Vertices = 4;
    const int corners[2][3] = {{0, 1, 2}, {2, 1, 3}};
    std::memcpy(q.Corners, corners, sizeof corners);
    if (q.Strip) {
        const Vector3* four[4] = {&v[0].Pos, &v[1].Pos, &v[2].Pos, &v[5].Pos};
        ProjectFour(four, transform, s, 0);
    } else {
        const Vector3* four[4] = {&v[0].Pos, &v[1].Pos, &v[2].Pos, &v[3].Pos};
        const Vector3* two[4] = {&v[4].Pos, &v[5].Pos, &v[5].Pos, &v[5].Pos};
        ProjectFour(four, transform, s, 0);
        ProjectFour(two, transform, s, 4);
        q.Vertices = 6;
        q.Corners[1][0] = 3;
        q.Corners[1][1] = 4;
        q.Corners[1][2] = 5;
    }
    // Per triangle: whether it can draw at all (two vertices in one place
    // give the device a triangle of no area whatever its rounding), and
    // its depth slopes when all its vertices are usable.
    const bool middle = !SamePlace(v[1].Pos, v[2].Pos);  // the strip's shared edge
    q.Draws[0] = middle && !SamePlace(v[0].Pos, v[1].Pos) && !SamePlace(v[0].Pos, v[2].Pos);
    q.Draws[1] = (q.Strip ? middle : !SamePlace(v[3].Pos, v[4].Pos)) &&
                 !SamePlace(v[4].Pos, v[5].Pos) && !SamePlace(v[3].Pos, v[5].Pos);
    for (int t = 0; t < 2; ++t) {
        q.Bits[t] = 1u << q.Corners[t][0] | 1u << q.Corners[t][1] | 1u << q.Corners[t][2];
        q.Usable[t] = q.Draws[t] && (s.Usable & q.Bits[t]) == q.Bits[t] &&
                      SlopesOf(s, q.Corners[t], q.SlopeA[t], q.SlopeB[t]);
    }
    // All the vertices count for the bounds (those of a triangle that
    // draws nothing too: that only widens them), so all must be usable.
    const unsigned lanes = (1u << q.Vertices) - 1;
    q.AllUsable = (s.Usable & lanes) == lanes;
    q.All = ExtentOf(s, lanes);
}

}  // namespace

// [SECTION] The coarse depth buffer

// A convex polygon of one quad (a triangle, or both when they make one):
// the pixel centres of row j (FirstRow..LastRow) inside all its edges by the
// margin run from the largest Left bound to the smallest Right bound (a
// convex polygon has at most three edges on either side; spare bounds never
// bind). Its depth there is at most the larger of its planes (plus their
// Error) within Reach of the centre.
struct OcclusionCuller::Occluder {
    XBound Left[3], Right[3];
    int FirstRow, LastRow;
    int FirstTileX, LastTileX;  // the columns of tiles it reaches
    Plane Planes[2];            // one plane twice for a triangle
    double Reach;
    double Nearest;  // its least vertex depth
};

// A candidate's pixels (a rectangle), and the depth every tile under them
// must lie below for the candidate to be hidden.
struct OcclusionCuller::Occludee {
    bool Testable;
    double Below;
    int X0, Y0, X1, Y1;
};

struct OcclusionCuller::Shape : QuadShape {};

OcclusionCuller::OcclusionCuller() = default;
OcclusionCuller::~OcclusionCuller() = default;

void OcclusionCuller::Cover(const Occluder& o) {
    // Nothing to add where every tile it reaches is known nearer than all of
    // it; with the nearest occluders first, that is common.
    bool behind = true;
    for (int ty = o.FirstRow / kTile; ty <= o.LastRow / kTile && behind; ++ty) {
        const float* row = &tiles_[size_t(ty) * size_t(tilesX_)];
        for (int tx = o.FirstTileX; tx <= o.LastTileX && behind; ++tx)
            behind = double(row[tx]) <= o.Nearest;
    }
    if (behind)
        return;
    // Row j's run of pixel centres inside every edge by the margin, as
    // x bounds clipped to the viewport.
    auto bounds = [&o, this](int j, double& left, double& right) {
        left = 0.5;
        right = width_ - 0.5;
        for (const XBound& x : o.Left)
            left = std::max(left, x.At0 + x.PerRow * j);
        for (const XBound& x : o.Right)
            right = std::min(right, x.At0 + x.PerRow * j);
    };
    // Only the tiles whose rows all lie in FirstRow..LastRow.
    const int firstBand = (o.FirstRow + kTile - 1) / kTile;
    const int lastBand = o.LastRow == height_ - 1 ? tilesY_ - 1 : (o.LastRow + 1) / kTile - 1;
    for (int ty = firstBand; ty <= lastBand; ++ty) {
        const int y0 = ty * kTile, rows = std::min(kTile, height_ - y0);
        // The left bound is the largest of affine ones, so convex in y, and
        // the right bound concave: over the band, the first and last rows
        // give the columns that every row covers.
        double left0, right0, left1, right1;
        bounds(y0, left0, right0);
        bounds(y0 + rows - 1, left1, right1);
        const double left = std::max(left0, left1), right = std::min(right0, right1);
        // Pixels first..end - 1, clamped into the viewport.
        const int first = CeilOf(std::min(left, width_ + 0.5) - 0.5);
        const int end = FloorOf(std::max(right, -0.5) + 0.5);
        const int firstTile = (first + kTile - 1) / kTile;
        const int lastTile = end >= width_ ? tilesX_ - 1 : end / kTile - 1;
        // The largest depth over the tile (grown by the reach) is at one of
        // its corners; a tile across the diagonal of a quad takes both
        // planes. Raised by more than float rounds off, to store as float.
        const double yLow = y0 + 0.5 - o.Reach, yHigh = y0 + rows - 0.5 + o.Reach;
        double slope[2], at0[2];
        for (int p = 0; p < 2; ++p) {
            const Plane& pl = o.Planes[p];
            slope[p] = pl.A * kTile;
            at0[p] = pl.A * (pl.A > 0 ? kTile - 0.5 + o.Reach : 0.5 - o.Reach) +
                     pl.B * (pl.B > 0 ? yHigh : yLow) + pl.C + pl.Error + kFloatRoundOff;
        }
        float* row = &tiles_[size_t(ty) * size_t(tilesX_)];
        for (int tx = firstTile; tx <= lastTile; ++tx) {
            const double depth = std::max(at0[0] + slope[0] * tx, at0[1] + slope[1] * tx);
            row[tx] = std::min(row[tx], static_cast<float>(depth));
        }
    }
}

bool OcclusionCuller::Hidden(const Occludee& e) const {
    for (int ty = e.Y0 / kTile; ty <= e.Y1 / kTile; ++ty) {
        const float* row = &tiles_[size_t(ty) * size_t(tilesX_)];
        for (int tx = e.X0 / kTile; tx <= e.X1 / kTile; ++tx) {
            if (!(double(row[tx]) < e.Below))
                return false;
        }
    }
    return true;
}

// [SECTION] Cull

// As an occludee: the pixel centres its triangles could cover (its
// bounding rectangle grown by the margin), and the least depth it
// could write at any of them: its vertex depths may be off by
// DepthError (twice that a little outside the triangle), the plane
// is taken up to the depth reach (and the screen error) away, and
// the device interpolates in float.
void OcclusionCuller::AsOccludee(const Shape& q, Occludee& e) const {
    const int width = width_, height = height_;
    const Extent& all = q.All;
    e.Testable = false;
    if (q.AllUsable && (q.Draws[0] || q.Draws[1]) && q.Usable[0] == q.Draws[0] &&
        q.Usable[1] == q.Draws[1]) {
        double steepest = 0;
        for (int t = 0; t < 2; ++t) {
            if (q.Draws[t])
                steepest = std::max(steepest, std::fabs(q.SlopeA[t]) + std::fabs(q.SlopeB[t]));
        }
        // Pixels x0..x1, y0..y1, clamped to the viewport first.
        const double m = kCoverMargin + double(all.ScreenError);
        e.X0 = CeilOf(std::clamp(double(all.MinX) - m - 0.5, 0.0, double(width)));
        e.X1 = FloorOf(std::clamp(double(all.MaxX) + m - 0.5, -1.0, width - 1.0) + 1) - 1;
        e.Y0 = CeilOf(std::clamp(double(all.MinY) - m - 0.5, 0.0, double(height)));
        e.Y1 = FloorOf(std::clamp(double(all.MaxY) + m - 0.5, -1.0, height - 1.0) + 1) - 1;
        e.Below = double(all.Nearest) - 2 * double(all.DepthError) - kDotError -
                  steepest * (kDepthReach + double(all.ScreenError) +
                              kDotError * InterpolationReach(all, width, height)) -
                  kDepthMargin;
        e.Testable = e.X0 <= e.X1 && e.Y0 <= e.Y1 && e.Below > 0;
    }
}

// As an occluder: the quad as one convex polygon when its two
// triangles make one, else each usable triangle on its own.
void OcclusionCuller::AddOccluders(const Shape& q) {
    if (!(q.Strip && q.Usable[0] && q.Usable[1] && AddOccluder(q, kWholeQuad))) {
        for (int t = 0; t < 2; ++t) {
            if (q.Usable[t])
                AddOccluder(q, t);
        }
    }
}

// One convex polygon of the quad: both triangles (kWholeQuad) or one; none
// that is small on screen, or off it. False when the polygon is not convex.
bool OcclusionCuller::AddOccluder(const Shape& q, int triangle) {
    const bool whole = triangle == kWholeQuad;
    const int quadLoop[4] = {q.Corners[0][0], q.Corners[0][1], q.Corners[1][2], q.Corners[0][2]};
    const int* loop = whole ? quadLoop : q.Corners[triangle];
    const int n = whole ? 4 : 3;
    const int first = whole ? 0 : triangle, second = whole ? 1 : triangle;
    const Extent x = whole || q.AllUsable ? q.All : ExtentOf(q.S, q.Bits[triangle]);
    const int width = width_, height = height_;
    const ScreenQuad& s = q.S;
    if (double(x.MaxX - x.MinX) < kMinOccluderSize || double(x.MaxY - x.MinY) < kMinOccluderSize ||
        x.MaxX < 0 || double(x.MinX) > width || x.MaxY < 0 || double(x.MinY) > height)
        return true;
    Edge edges[4];
    if (!EdgesOf(s, loop, n, n == 4, edges))
        return false;
    const double margin = kCoverMargin + double(x.ScreenError);
    // Rows whose centres lie inside the bounding box by the margin;
    // an edge along a row bounds the rows instead of the columns.
    double lowY = double(x.MinY) + margin, highY = double(x.MaxY) - margin;
    Occluder o;
    int lefts = 0, rights = 0;
    for (int k = 0; k < n; ++k) {
        const Edge& g = edges[k];
        if (std::fabs(g.Nx) > 1e-9) {
            // Nx x + Ny (j + 1/2) + C >= margin, solved for x.
            const XBound b{(margin - g.C - 0.5 * g.Ny) / g.Nx, -g.Ny / g.Nx};
            (g.Nx > 0 ? o.Left[lefts++] : o.Right[rights++]) = b;
        } else {
            // Nx x, for x inside the viewport, is at most |Nx| (width + 1).
            const double y = (margin + std::fabs(g.Nx) * (width + 1) - g.C) / g.Ny;
            if (g.Ny > 0)
                lowY = std::max(lowY, y);
            else
                highY = std::min(highY, y);
        }
    }
    o.FirstRow = int(std::clamp(std::ceil(lowY - 0.5), 0.0, double(height)));
    o.LastRow = int(std::clamp(std::floor(highY - 0.5), -1.0, double(height - 1)));
    if (o.FirstRow > o.LastRow || lefts == 0 || rights == 0)
        return true;
    for (; lefts < 3; ++lefts)
        o.Left[lefts] = XBound{-kInfinity, 0};
    for (; rights < 3; ++rights)
        o.Right[rights] = XBound{kInfinity, 0};
    o.FirstTileX = int(std::clamp(std::floor(double(x.MinX) / kTile), 0.0, double(tilesX_ - 1)));
    o.LastTileX = int(std::clamp(std::floor(double(x.MaxX) / kTile), 0.0, double(tilesX_ - 1)));
    const double reach = InterpolationReach(x, width, height);
    for (int p = 0; p < 2; ++p) {
        const int t = p == 0 ? first : second, c = q.Corners[t][0];
        Plane& pl = o.Planes[p];
        pl.A = q.SlopeA[t];
        pl.B = q.SlopeB[t];
        pl.C = double(s.D[c]) - pl.A * double(s.X[c]) - pl.B * double(s.Y[c]);
        pl.Error = 2 * double(x.DepthError) +
                   kDotError * (1 + (std::fabs(pl.A) + std::fabs(pl.B)) * reach);
    }
    o.Reach = kDepthReach + double(x.ScreenError);
    o.Nearest = x.Nearest;
    // Nearest first, so that the tiles they fill let the occluders
    // behind them be passed over.
    uint32_t nearestBits = 0;
    static_assert(sizeof nearestBits == sizeof x.Nearest);
    std::memcpy(&nearestBits, &x.Nearest, sizeof nearestBits);
    order_.push_back(uint64_t(nearestBits) << 32 | occluders_.size());
    occluders_.push_back(o);
    return true;
}

void OcclusionCuller::Cull(const Matrix& viewProjection, int width, int height,
                           std::span<const BufferVertex> batchVertices,
                           const std::vector<uint32_t>& quads, std::vector<uint8_t>& hidden) {
    hidden.assign(quads.size(), 0);
    const size_t quadCount = batchVertices.size() / 6;
    for (uint32_t q : quads) {
        if (q >= quadCount) {
            throw VimbloError("occlusion culling: quad " + std::to_string(q) +
                              " lies outside the batch of " + std::to_string(quadCount) + " quads");
        }
    }
    if (!StartFrame(width, height, quads.size()))
        return;
    const Transform transform = TransformOf(viewProjection, width, height);
    for (size_t i = 0; i < quads.size(); ++i) {
        Shape q;  // fresh: projection adds to its usable bits
        FillShape(&batchVertices[size_t(quads[i]) * 6], transform, q);
        AsOccludee(q, occludees_[i]);
        AddOccluders(q);
    }
    std::sort(order_.begin(), order_.end());
    for (uint64_t key : order_)
        Cover(occluders_[key & 0xFFFFFFFFu]);
    for (size_t i = 0; i < quads.size(); ++i) {
        if (occludees_[i].Testable && Hidden(occludees_[i]))
            hidden[i] = 1;
    }
}

// The coarse buffer for a viewport, all far; false when the viewport has no
// pixel or is too large to cull in.
bool OcclusionCuller::StartFrame(int width, int height, size_t candidates) {
    if (width <= 0 || height <= 0)
        return false;
    const size_t tilesX = (size_t(width) + kTile - 1) / kTile;
    const size_t tilesY = (size_t(height) + kTile - 1) / kTile;
    if (tilesX * tilesY > kMaxTiles)
        return false;
    width_ = width;
    height_ = height;
    tilesX_ = int(tilesX);
    tilesY_ = int(tilesY);
    tiles_.assign(tilesX * tilesY, 1.0f);
    occludees_.resize(candidates);
    occluders_.clear();
    order_.clear();
    return true;
}

}  // namespace vimblo
