// [SECTION] The region a quad can be found from: its box, for the index
// [SECTION] Building the grid, in steps
// [SECTION] Finding a point's cell: inline, in the header
#include "game/QuadIndex.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>
#include <numeric>

#include "game/DistanceBounds.h"

namespace vimblo {

namespace {

// [SECTION] The region a quad can be found from
//
// A point P passes quad q's test when the four plane values are <= 0 and its
// distance to q's plane comes out below 10. In real arithmetic that is six
// half-spaces: a_k . P <= a_k . C for the prism's planes and |N . P + D| <
// 10 |N| for the slab. The rounding of the test moves each boundary by a
// little, bounded below, so the half-spaces are widened by that much; their
// intersection's bounding box then holds every point that can pass. It is
// computed in long double from the polyhedron's vertices.

using Real = long double;

struct Vec {
    Real X = 0, Y = 0, Z = 0;
};
Vec ToVec(const Vector3& v) {
    return Vec{v.X, v.Y, v.Z};
}
Vec ToVec(const TestPlane& a) {
    return Vec{a.X, a.Y, a.Z};
}
Real Dot(const Vec& a, const Vec& b) {
    return a.X * b.X + a.Y * b.Y + a.Z * b.Z;
}
Vec Cross(const Vec& a, const Vec& b) {
    return Vec{a.Y * b.Z - a.Z * b.Y, a.Z * b.X - a.X * b.Z, a.X * b.Y - a.Y * b.X};
}
Vec Scale(const Vec& a, Real s) {
    return Vec{a.X * s, a.Y * s, a.Z * s};
}
Vec Add(const Vec& a, const Vec& b) {
    return Vec{a.X + b.X, a.Y + b.Y, a.Z + b.Z};
}
Real Length(const Vec& a) {
    return std::sqrt(Dot(a, a));
}
// Sum of |a_i * b_i|: the size of the terms a rounded dot product adds up.
Real AbsDot(const Vec& a, const Vec& b) {
    return std::fabs(a.X * b.X) + std::fabs(a.Y * b.Y) + std::fabs(a.Z * b.Z);
}

// a . P <= b
struct HalfSpace {
    Vec A;
    Real B = 0;
};

using Box = QuadIndex::Box;

enum class Region { Bounded, Unbounded, BeyondBound };

// True when the prism's plane normals, seen in the quad's plane, leave no
// direction of that plane free: then the slab-clipped prism is bounded.
bool PrismClosesInPlane(const Vec (&normals)[4], const Vec& n) {
    Real nl = Length(n);
    Vec unit = Scale(n, 1 / nl);
    // A basis (u, v) of the plane square to n.
    Vec axis = std::fabs(unit.X) < 0.5L   ? Vec{1, 0, 0}
               : std::fabs(unit.Y) < 0.5L ? Vec{0, 1, 0}
                                          : Vec{0, 0, 1};
    Vec u = Cross(unit, axis);
    u = Scale(u, 1 / Length(u));
    Vec v = Cross(unit, u);
    Real angles[4];
    int count = 0;
    for (const Vec& a : normals) {
        Real x = Dot(a, u), y = Dot(a, v);
        if (std::hypot(x, y) > 1e-12L * Length(a))
            angles[count++] = std::atan2(y, x);
    }
    if (count < 3)
        return false;
    // At most four: a plain insertion sort.
    for (int i = 1; i < count; ++i)
        for (int j = i; j > 0 && angles[j] < angles[j - 1]; --j)
            std::swap(angles[j], angles[j - 1]);
    const Real pi = 3.14159265358979323846264338327950288L;
    Real widest = angles[0] + 2 * pi - angles[count - 1];
    for (int i = 1; i < count; ++i)
        widest = std::max(widest, angles[i] - angles[i - 1]);
    // A gap of half a turn or more leaves a direction that no plane bounds;
    // one close to it gives a region far too long to be worth a grid.
    return widest < pi - 1e-4L;
}

// The box of the points within `bound` of the origin (in every coordinate)
// that can pass quad q's test.
Region RegionBox(const CompiledBuffer& q, const QuadTest& t, Real bound, Box& box, Real& reach) {
    HalfSpace h[6];
    Vec normals[4];
    for (int k = 0; k < 4; ++k) {
        Vec a = ToVec(t.Prism[size_t(k)]);
        Vec c = ToVec(q.Corner[k < 2 ? 0 : 2]);
        Real l1 = std::fabs(a.X) + std::fabs(a.Y) + std::fabs(a.Z);
        // The plane's offset is rounded to a float (2^-24 of its terms), the
        // point's sum in double (2^-53 of its terms, |P| <= bound), and a
        // value below the smallest float becomes 0 and passes.
        Real slack = AbsDot(a, c) * 0x1p-22L + l1 * bound * 0x1p-48L + 1e-37L;
        h[k] = HalfSpace{a, Dot(a, c) + slack};
        normals[k] = a;
    }
    Vec n = ToVec(t.Face);
    Vec c0 = ToVec(q.Corner[0]);
    // The computed distance differs from |N . P + D| / |N| by the float
    // roundings of D, T, the foot's coordinates (all under 2^-24 of their
    // size) and of the distance itself: far less than this margin.
    Real half = std::sqrt(Real(t.LengthSquared)) * (Real(kSearchRadius) + 1e-3L + 1e-5L * bound) +
                AbsDot(n, c0) * 0x1p-22L;
    h[4] = HalfSpace{n, Dot(n, c0) + half};
    h[5] = HalfSpace{Scale(n, -1), -Dot(n, c0) + half};
    if (!PrismClosesInPlane(normals, n))
        return Region::Unbounded;

    Real lo[3], hi[3];
    std::fill(lo, lo + 3, std::numeric_limits<Real>::infinity());
    std::fill(hi, hi + 3, -std::numeric_limits<Real>::infinity());
    bool any = false;
    for (int i = 0; i < 6; ++i) {
        for (int j = i + 1; j < 6; ++j) {
            for (int k = j + 1; k < 6; ++k) {
                if (j == 4)
                    continue;  // the slab's two planes are parallel
                Vec jk = Cross(h[j].A, h[k].A), ki = Cross(h[k].A, h[i].A),
                    ij = Cross(h[i].A, h[j].A);
                Real det = Dot(h[i].A, jk);
                Real scale = Length(h[i].A) * Length(h[j].A) * Length(h[k].A);
                if (!(std::fabs(det) > 1e-9L * scale))
                    continue;
                Vec v = Scale(Add(Add(Scale(jk, h[i].B), Scale(ki, h[j].B)), Scale(ij, h[k].B)),
                              1 / det);
                bool inside = true;
                for (const HalfSpace& m : h) {
                    Real tolerance = 1e-7L * (std::fabs(m.B) + Length(m.A) * Length(v));
                    if (Dot(m.A, v) > m.B + tolerance) {
                        inside = false;
                        break;
                    }
                }
                if (!inside)
                    continue;
                any = true;
                const Real xyz[3] = {v.X, v.Y, v.Z};
                for (int a = 0; a < 3; ++a) {
                    lo[a] = std::min(lo[a], xyz[a]);
                    hi[a] = std::max(hi[a], xyz[a]);
                }
            }
        }
    }
    if (!any)
        return Region::Unbounded;
    // Vertices skipped as ill-conditioned, and the long double solution,
    // move the box by far less than this.
    Real extent = std::max({hi[0] - lo[0], hi[1] - lo[1], hi[2] - lo[2]});
    Real pad = 1e-4L * extent + 1e-5L * bound + 1e-3L;
    reach = 0;
    for (int a = 0; a < 3; ++a) {
        lo[a] -= pad;
        hi[a] += pad;
        reach = std::max({reach, std::fabs(lo[a]), std::fabs(hi[a])});
        box.Lo[a] = double(lo[a]);
        box.Hi[a] = double(hi[a]);
    }
    return reach <= bound ? Region::Bounded : Region::BeyondBound;
}

// The box of every point that can pass quad q's test; false when the region
// is unbounded (or not worth bounding).
bool QuadRegion(const CompiledBuffer& q, const QuadTest& t, Box& box) {
    Real corner = 0;
    for (const Vector3& c : q.Corner) {
        if (!std::isfinite(c.X) || !std::isfinite(c.Y) || !std::isfinite(c.Z))
            return false;
        corner =
            std::max({corner, Real(std::fabs(c.X)), Real(std::fabs(c.Y)), Real(std::fabs(c.Z))});
    }
    if (!std::isfinite(t.LengthSquared) || t.LengthSquared == 0)
        return false;
    // The slack depends on how far the points can lie: guess, then check.
    Real bound = corner + 100;
    for (int attempt = 0; attempt < 4; ++attempt) {
        Real reach = 0;
        Region r = RegionBox(q, t, bound, box, reach);
        if (r == Region::Bounded)
            return true;
        if (r == Region::Unbounded || !(reach < 1e30L))
            return false;
        bound = 2 * reach;
    }
    return false;
}

}  // namespace

QuadIndex::AxisRegion QuadIndex::AxisRegionOf(const CompiledBuffer& q, const QuadTest& t,
                                              const SearchBox& prism, Box& region) {
    // Every prism plane square to an axis (the search box is the prism, to
    // the float), and the face too.
    const double n[3] = {t.Face.X, t.Face.Y, t.Face.Z};
    if (t.OpenPlanes != 0 || (n[0] != 0) + (n[1] != 0) + (n[2] != 0) != 1)
        return AxisRegion::Other;
    for (const Vector3& c : q.Corner) {
        if (!std::isfinite(c.X) || !std::isfinite(c.Y) || !std::isfinite(c.Z))
            return AxisRegion::Other;
    }
    if (!std::isfinite(t.LengthSquared))
        return AxisRegion::Other;
    const int normal = n[0] != 0 ? 0 : n[1] != 0 ? 1 : 2;
    double size = 0;  // of the coordinates, for the margins
    for (int a = 0; a < 3; ++a) {
        if (prism.Lo[a] > prism.Hi[a])
            return AxisRegion::Empty;
        if (a == normal)
            continue;
        if (!std::isfinite(prism.Lo[a]) || !std::isfinite(prism.Hi[a]))
            return AxisRegion::Other;
        region.Lo[a] = double(prism.Lo[a]);
        region.Hi[a] = double(prism.Hi[a]);
        size += std::max(std::fabs(region.Lo[a]), std::fabs(region.Hi[a]));
    }
    // Along the normal the face value is n x + d, rounded once; a point is
    // found only below the search radius, and its computed distance is at
    // least |face value| / |n| less the query's margin (game/DistanceBounds.h).
    const double plane = -t.Face.Offset / n[normal];
    size += std::fabs(plane) + 11;
    const double reach =
        (double(kSearchRadius) + kMarginPerUnit * size + 1e-30) / (1 - kDistanceTolerance);
    const double half = reach * (1 + 1e-9) + 1e-9 * std::fabs(plane) + 1e-3;
    region.Lo[normal] = plane - half;
    region.Hi[normal] = plane + half;
    return AxisRegion::Bounded;
}

// [SECTION] Building the grid, in steps

void QuadIndex::Clear() {
    *this = QuadIndex();
}

void QuadIndex::Build(const std::vector<CompiledBuffer>& quads, int last) {
    Clear();
    last = std::min(last, int(quads.size()) - 1);
    std::vector<Box> boxes;
    std::vector<int16_t> boxed;
    PrepareQuads(quads, last, boxes, boxed);
    if (!boxed.empty()) {
        ChooseGrid(boxes, boxed);
        std::vector<CellRange> ranges = RangesOf(boxes, boxed);
        uint64_t total = KeepWithinBudget(ranges);
        FillCells(ranges, total);
    }
    std::sort(always_.begin(), always_.end());
    size_t longest = 0;
    for (size_t c = 1; c < cellStart_.size(); ++c)
        longest = std::max<size_t>(longest, cellStart_[c] - cellStart_[c - 1]);
    for (const Cell& cell : cells_)
        if (cell.Key != kNoCell)
            longest = std::max<size_t>(longest, cell.End - cell.Begin);
    mostCandidates_ = longest + always_.size();
    built_ = true;
    from_ = quads.data();
    fromSize_ = quads.size();
    last_ = last;
}

void QuadIndex::PrepareQuads(const std::vector<CompiledBuffer>& quads, int last,
                             std::vector<Box>& boxes, std::vector<int16_t>& boxed) {
    tests_.assign(size_t(std::max(last, 0)) + 1, QuadTest{});
    searchBoxes_.assign(tests_.size(), SearchBox{});
    boxes.assign(tests_.size(), Box{});
    for (int i = 1; i <= last; ++i) {
        QuadTest& t = tests_[size_t(i)];
        t = PrepareQuad(quads[size_t(i)]);
        // A quad spanning no plane is never over any point, and one whose
        // normal overflowed is never found (its foot is not a number): no
        // list needs them.
        if (!(t.LengthSquared > 0 && std::isfinite(t.LengthSquared)))
            continue;
        SearchBox& search = searchBoxes_[size_t(i)];
        search = PrismThresholds(t);
        Box& region = boxes[size_t(i)];
        const AxisRegion axis = AxisRegionOf(quads[size_t(i)], t, search, region);
        // Its prism holds no point: never over any.
        if (axis == AxisRegion::Empty)
            continue;
        const bool bounded = axis == AxisRegion::Bounded || QuadRegion(quads[size_t(i)], t, region);
        if (!bounded) {
            always_.push_back(int16_t(i));
            continue;
        }
        boxed.push_back(int16_t(i));
        for (int a = 0; a < 3; ++a) {
            search.Lo[a] = std::max(search.Lo[a], RoundedOutward(region.Lo[a], true));
            search.Hi[a] = std::min(search.Hi[a], RoundedOutward(region.Hi[a], false));
        }
    }
}

void QuadIndex::ChooseGrid(const std::vector<Box>& boxes, const std::vector<int16_t>& boxed) {
    // Cells of about an eighth of a typical region's longest side: a few
    // cells per quad, a few quads per cell.
    std::vector<double> sides;
    for (int16_t i : boxed) {
        const Box& b = boxes[size_t(i)];
        sides.push_back(std::max({b.Hi[0] - b.Lo[0], b.Hi[1] - b.Lo[1], b.Hi[2] - b.Lo[2]}));
        for (int a = 0; a < 3; ++a)
            origin_[a] = i == boxed.front() ? b.Lo[a] : std::min(origin_[a], b.Lo[a]);
    }
    std::nth_element(sides.begin(), sides.begin() + long(sides.size() / 2), sides.end());
    // Levels spread along the floor more than up and down, and most query
    // points of a pass lie a few units apart across it: cells half as wide
    // across as they are high.
    const double side = std::max(sides[sides.size() / 2] / 8, 1e-3);
    cellsPerUnit_[0] = cellsPerUnit_[1] = 2 / side;
    cellsPerUnit_[2] = 1 / side;
}

std::vector<QuadIndex::CellRange> QuadIndex::RangesOf(const std::vector<Box>& boxes,
                                                      const std::vector<int16_t>& boxed) {
    // Ranges beyond the key's reach go to the always-tested list.
    std::vector<CellRange> ranges;
    for (int16_t i : boxed) {
        const Box& b = boxes[size_t(i)];
        CellRange r{i, {}, {}, 1};
        bool fits = true;
        for (int a = 0; a < 3; ++a) {
            r.Lo[a] = CellOnAxis(b.Lo[a], a);
            r.Hi[a] = CellOnAxis(b.Hi[a], a);
            if (r.Lo[a] < 0 || r.Hi[a] < 0) {
                fits = false;
                break;
            }
            r.Cells *= uint64_t(r.Hi[a] - r.Lo[a] + 1);
        }
        if (fits)
            ranges.push_back(r);
        else
            always_.push_back(i);
    }
    return ranges;
}

uint64_t QuadIndex::KeepWithinBudget(std::vector<CellRange>& ranges) {
    // Past a total budget of cells, the largest ranges go to the
    // always-tested list. Returns the cells of the ranges kept.
    const uint64_t budget = 64 * uint64_t(ranges.size()) + (1u << 20);
    uint64_t total = 0;
    for (const CellRange& r : ranges)
        total += r.Cells;
    if (total <= budget)
        return total;
    std::vector<size_t> order(ranges.size());
    std::iota(order.begin(), order.end(), size_t(0));
    std::sort(order.begin(), order.end(),
              [&](size_t x, size_t y) { return ranges[x].Cells > ranges[y].Cells; });
    std::vector<bool> drop(ranges.size(), false);
    for (size_t k = 0; k < order.size() && total > budget; ++k) {
        drop[order[k]] = true;
        total -= ranges[order[k]].Cells;
        always_.push_back(ranges[order[k]].Quad);
    }
    std::vector<CellRange> kept;
    for (size_t k = 0; k < ranges.size(); ++k)
        if (!drop[k])
            kept.push_back(ranges[k]);
    ranges.swap(kept);
    return total;
}

void QuadIndex::FillCells(const std::vector<CellRange>& ranges, uint64_t total) {
    hasGrid_ = true;
    // The grid's box in cells: the origin is the lowest corner of all.
    int64_t hi[3] = {0, 0, 0};
    for (const CellRange& r : ranges)
        for (int a = 0; a < 3; ++a)
            hi[a] = std::max(hi[a], r.Hi[a]);
    const uint64_t volume = uint64_t(hi[0] + 1) * uint64_t(hi[1] + 1) * uint64_t(hi[2] + 1);
    // An array of the whole box when it costs no more than the lists do.
    if (volume <= 4 * total + 4096) {
        for (int a = 0; a < 3; ++a)
            dims_[a] = hi[a] + 1;
        FillDenseCells(ranges, total);
        return;
    }
    // (cell key, quad) pairs in one word each; sorted, each cell's quads
    // come out in increasing index order.
    std::vector<uint64_t> pairs;
    pairs.reserve(size_t(total));
    for (const CellRange& r : ranges)
        for (int64_t z = r.Lo[2]; z <= r.Hi[2]; ++z)
            for (int64_t y = r.Lo[1]; y <= r.Hi[1]; ++y)
                for (int64_t x = r.Lo[0]; x <= r.Hi[0]; ++x)
                    pairs.push_back(PackCell(x, y, z) << 15 | uint64_t(r.Quad));
    std::sort(pairs.begin(), pairs.end());
    size_t distinct = 0;
    for (size_t k = 0; k < pairs.size(); ++k)
        if (k == 0 || pairs[k] >> 15 != pairs[k - 1] >> 15)
            ++distinct;
    size_t slots = 16;
    while (slots < 2 * distinct)
        slots *= 2;
    cells_.assign(slots, Cell{});
    cellQuads_.resize(pairs.size());
    for (size_t k = 0; k < pairs.size(); ++k) {
        cellQuads_[k] = int16_t(pairs[k] & 0x7FFF);
        uint64_t key = pairs[k] >> 15;
        if (k > 0 && key == pairs[k - 1] >> 15)
            continue;
        size_t slot = HashCell(key) & (slots - 1);
        while (cells_[slot].Key != kNoCell)
            slot = (slot + 1) & (slots - 1);
        size_t end = k;
        while (end < pairs.size() && pairs[end] >> 15 == key)
            ++end;
        cells_[slot] = Cell{key, uint32_t(k), uint32_t(end)};
    }
}

void QuadIndex::FillDenseCells(const std::vector<CellRange>& ranges, uint64_t total) {
    // Counted, then placed: the ranges come in increasing quad order, so
    // each cell's list does too.
    cellStart_.assign(size_t(dims_[0] * dims_[1] * dims_[2]) + 1, 0);
    auto forEachCell = [&](const CellRange& r, auto&& use) {
        for (int64_t z = r.Lo[2]; z <= r.Hi[2]; ++z)
            for (int64_t y = r.Lo[1]; y <= r.Hi[1]; ++y) {
                const size_t row = size_t(dims_[0] * (y + dims_[1] * z));
                for (int64_t x = r.Lo[0]; x <= r.Hi[0]; ++x)
                    use(row + size_t(x));
            }
    };
    for (const CellRange& r : ranges)
        forEachCell(r, [&](size_t c) { ++cellStart_[c + 1]; });
    for (size_t c = 1; c < cellStart_.size(); ++c)
        cellStart_[c] += cellStart_[c - 1];
    cellQuads_.resize(size_t(total));
    std::vector<uint32_t> next(cellStart_.begin(), cellStart_.end() - 1);
    for (const CellRange& r : ranges)
        forEachCell(r, [&](size_t c) { cellQuads_[next[c]++] = r.Quad; });
}

QuadIndex::CellStay QuadIndex::StayInCell(const Vector3& p) const {
    const double inf = std::numeric_limits<double>::infinity();
    CellStay inside{{inf, inf, inf}, false}, beyond{{0, 0, 0}, true};
    if (!hasGrid_)
        return inside;
    const double v[3] = {p.X, p.Y, p.Z};
    bool isBeyond = false;
    for (int a = 0; a < 3; ++a) {
        // Cells 0..extent - 1 may hold lists on this axis.
        const double extent = double(cellStart_.empty() ? kAxisCells : dims_[a]);
        const double c = (v[a] - origin_[a]) * cellsPerUnit_[a];
        // The two roundings of c move a boundary by far less than this.
        const double slack =
            0x1p-44 * (std::fabs(v[a]) + std::fabs(origin_[a]) + 1 / cellsPerUnit_[a]);
        if (!(c >= 0 && c < extent)) {
            const double edge = c < 0 ? 0 : extent;
            beyond.Axis[a] = std::max(0.0, std::fabs(c - edge) / cellsPerUnit_[a] - slack);
            isBeyond = true;
            continue;
        }
        const double lo = std::floor(c);
        inside.Axis[a] = std::max(0.0, std::min(c - lo, lo + 1 - c) / cellsPerUnit_[a] - slack);
    }
    return isBeyond ? beyond : inside;
}

bool QuadIndex::Neighbourhood(const SearchBox& box, std::vector<NearQuad>& out) const {
    out.clear();
    for (int a = 0; a < 3; ++a)
        if (!(std::isfinite(box.Lo[a]) && std::isfinite(box.Hi[a]) && box.Lo[a] <= box.Hi[a]))
            return false;
    // Kept ascending as they come, each once: a quad whose region spans
    // several cells is met in each of them.
    auto take = [&](int16_t i) {
        const SearchBox& b = searchBoxes_[size_t(i)];
        if (!b.Meets(box))
            return;
        size_t at = out.size();
        while (at > 0 && out[at - 1].Quad > i)
            --at;
        if (at > 0 && out[at - 1].Quad == i)
            return;
        out.insert(out.begin() + long(at), NearQuad{b, i});
    };
    if (hasGrid_) {
        int64_t lo[3], hi[3];
        uint64_t cells = 1;
        for (int a = 0; a < 3; ++a) {
            lo[a] = ClampedCellOnAxis(double(box.Lo[a]), a);
            hi[a] = ClampedCellOnAxis(double(box.Hi[a]), a);
            cells *= uint64_t(hi[a] - lo[a] + 1);
        }
        if (cells > kMaxNeighbourhoodCells)
            return false;
        ForCellsOf(lo, hi, [&](const int16_t* i, const int16_t* end) {
            for (; i != end; ++i)
                take(*i);
        });
    }
    for (int16_t i : always_)
        take(i);
    return true;
}

}  // namespace vimblo
