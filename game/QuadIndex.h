// An exact spatial index over the map's quads for the nearest-quad query,
// and the prepared form of a quad that the query's over-the-quad test reads.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <vector>

#include "records/Records.h"

namespace vimblo {

// The exact plane value N . (P - A) of the over-the-quad test, split in the
// plane's part (rounded once to a float) and the point's part.
inline float PlaneOffsetOf(const Vector3& n, const Vector3& a) {
    return float(-(double(n.X) * double(a.X)) - double(n.Y) * double(a.Y) -
                 double(n.Z) * double(a.Z));
}
inline float PlaneValue(const Vector3& n, float s, const Vector3& p) {
    return float(double(n.Y) * double(p.Y) + double(n.X) * double(p.X) + double(n.Z) * double(p.Z) +
                 double(s));
}
inline double LengthSquaredOf(const Vector3& n) {
    return double(n.Y) * double(n.Y) + double(n.X) * double(n.X) + double(n.Z) * double(n.Z);
}

// A query point in doubles, converted once for all the quads it is tested on.
struct QueryPoint {
    double X, Y, Z;
    explicit QueryPoint(const Vector3& p) : X(p.X), Y(p.Y), Z(p.Z) {}
};

// One plane of the over-the-quad test, a . P + s, in doubles: exact copies
// of the floats the test reads, so that the loop converts nothing.
struct TestPlane {
    double X = 0, Y = 0, Z = 0, Offset = 0;
    // a . P + s in the order of PlaneValue, unrounded; ValueAt rounds it.
    double Sum(const QueryPoint& p) const { return Y * p.Y + X * p.X + Z * p.Z + Offset; }
    float ValueAt(const QueryPoint& p) const { return float(Sum(p)); }
};

// The values of the over-the-quad test that depend on the quad alone, kept
// so that a query repeats none of the quad's own arithmetic.
struct QuadTest {
    // E01, E03 (through C0), E21, E23 (through C2): the prism's planes.
    std::array<TestPlane, 4> Prism{};
    TestPlane Face;            // N = E01 x E03 and -(N . C0)
    double LengthSquared = 0;  // |N|^2; 0 when the corners span no plane
    double InverseLength = 0;  // 1 / |N| (0 with no plane), for bounds only
    // Bit k set: prism plane k is not one the index's search box decides,
    // and a point in the box must still be tested on it.
    uint8_t OpenPlanes = 0xF;
};

// The quad's part of the over-the-quad test.
QuadTest PrepareQuad(const CompiledBuffer& q);

// A uniform grid whose cells list, in increasing index order, every quad
// that a point of the cell can be over within the search radius. Quads whose
// region is unbounded or too large for the grid are on a list that every
// query tests.
class QuadIndex {
  public:
    // A box of points, in world coordinates.
    struct Box {
        double Lo[3], Hi[3];
    };
    // A box of floats, checked before a quad's own tests.
    struct SearchBox {
        float Lo[3], Hi[3];
        bool HoldsXY(const Vector3& p) const {
            return (p.X >= Lo[0]) & (p.X <= Hi[0]) & (p.Y >= Lo[1]) & (p.Y <= Hi[1]);
        }
        bool Holds(const Vector3& p) const {
            return (p.X >= Lo[0]) & (p.X <= Hi[0]) & (p.Y >= Lo[1]) & (p.Y <= Hi[1]) &
                   (p.Z >= Lo[2]) & (p.Z <= Hi[2]);
        }
        bool Meets(const SearchBox& b) const {
            return (Lo[0] <= b.Hi[0]) & (Hi[0] >= b.Lo[0]) & (Lo[1] <= b.Hi[1]) &
                   (Hi[1] >= b.Lo[1]) & (Lo[2] <= b.Hi[2]) & (Hi[2] >= b.Lo[2]);
        }
    };
    // A quad of a neighbourhood, with its search box beside it for the loop.
    struct NearQuad {
        SearchBox Box;
        int16_t Quad;
    };
    // A neighbourhood spans at most this many cells; a larger box is refused.
    static constexpr uint64_t kMaxNeighbourhoodCells = 64;

    // Indexes quads 1..last of `quads`.
    void Build(const std::vector<CompiledBuffer>& quads, int last);
    void Clear();
    // True when built from exactly this table and count.
    bool BuiltFrom(const std::vector<CompiledBuffer>& quads, int last) const {
        return built_ && quads.data() == from_ && quads.size() == fromSize_ && last == last_;
    }

    // Calls visit(i) for the quads that `p` can be over within the search
    // radius (a superset), in increasing index order. `p` must be finite.
    // Each one's box holds p: of its prism tests, only those of OpenPlanes
    // are still to be made.
    template <class Visit>
    void ForCandidates(const Vector3& p, Visit visit) const;

    // The quads that a point of `box` can be over within the search radius,
    // ascending, each with its search box: for every p in the box, those
    // whose box holds p are exactly those ForCandidates gives. So a caller whose next
    // queries lie in a small box gathers their candidates once. False, with
    // `out` empty, when the box is not finite or spans too many cells.
    bool Neighbourhood(const SearchBox& box, std::vector<NearQuad>& out) const;

    const QuadTest& Test(int16_t i) const { return tests_[size_t(i)]; }

  private:
    // Cells of the grid in an open-addressed table keyed by their packed
    // coordinates (16 bits per axis), so a sparse map costs only its cells.
    static constexpr uint64_t kNoCell = ~uint64_t(0);
    struct Cell {
        uint64_t Key = kNoCell;
        uint32_t Begin = 0, End = 0;  // range of cellQuads_
    };
    // A quad's box as a range of cells, and how many cells that is.
    struct CellRange {
        int16_t Quad;
        int64_t Lo[3], Hi[3];
        uint64_t Cells;
    };
    // The steps of Build: each quad's test and region (boxed or always
    // tested); the grid's origin and cell size; each boxed quad's cells; the
    // largest ranges moved to the always-tested list past a budget; the cell
    // table filled.
    void PrepareQuads(const std::vector<CompiledBuffer>& quads, int last, std::vector<Box>& boxes,
                      std::vector<int16_t>& boxed);
    void ChooseGrid(const std::vector<Box>& boxes, const std::vector<int16_t>& boxed);
    std::vector<CellRange> RangesOf(const std::vector<Box>& boxes,
                                    const std::vector<int16_t>& boxed);
    uint64_t KeepWithinBudget(std::vector<CellRange>& ranges);
    void FillCells(const std::vector<CellRange>& ranges, uint64_t total);
    void FillDenseCells(const std::vector<CellRange>& ranges, uint64_t total);

    // Cells per axis the packed key can hold.
    static constexpr int64_t kAxisCells = 1 << 16;
    static uint64_t PackCell(int64_t x, int64_t y, int64_t z) {
        return uint64_t(x) | uint64_t(y) << 16 | uint64_t(z) << 32;
    }
    static uint64_t HashCell(uint64_t key) { return (key * 0x9E3779B97F4A7C15ull) >> 17; }
    // The cell of coordinate v on axis a, -1 outside the grid. The boxes'
    // ranges and the points' cells both come from it: it is monotone in v,
    // so a point in a box lands in the box's range.
    int64_t CellOnAxis(double v, int a) const {
        const double c = (v - origin_[a]) * cellsPerUnit_[a];
        return c >= 0 && c < double(kAxisCells) ? int64_t(c) : -1;
    }
    // The same, with values beyond the grid on either side clamped to its
    // first and last cell (monotone too; for ranges of cells).
    int64_t ClampedCellOnAxis(double v, int a) const {
        const double c = (v - origin_[a]) * cellsPerUnit_[a];
        return c < 0 ? 0 : c < double(kAxisCells) ? int64_t(c) : kAxisCells - 1;
    }
    // Calls use(list, end) for the quad list of each cell of the range, in
    // no particular order; cells with no list are skipped.
    template <class Use>
    void ForCellsOf(const int64_t lo[3], const int64_t hi[3], Use use) const;
    // The range of cellQuads_ of p's cell; false for none.
    bool CellListOf(const Vector3& p, uint32_t& begin, uint32_t& end) const;
    // The same for the cell at x, y, z of the grid (each at least 0).
    bool CellListAt(int64_t x, int64_t y, int64_t z, uint32_t& begin, uint32_t& end) const;
    const Cell* FindCell(uint64_t key) const;

    bool built_ = false;
    const CompiledBuffer* from_ = nullptr;
    size_t fromSize_ = 0;
    int last_ = 0;
    // The box of points that pass the prism tests on planes square to an
    // axis (exactly: their thresholds); sets t.OpenPlanes to the others.
    // Build narrows it to the region the quad can be found from.
    static SearchBox SearchBoxOf(QuadTest& t);
    // The region of a quad whose prism planes and face are all square to
    // an axis, found at once from the prism's box; Other for other quads.
    enum class AxisRegion { Bounded, Empty, Other };
    static AxisRegion AxisRegionOf(const CompiledBuffer& q, const QuadTest& t,
                                   const SearchBox& prism, Box& region);

    std::vector<QuadTest> tests_;         // by quad index; entry 0 unused
    std::vector<SearchBox> searchBoxes_;  // by quad index
    double origin_[3] = {0, 0, 0};
    // Per axis, 1 / the cell's side: cell = floor((v - origin) * this).
    double cellsPerUnit_[3] = {1, 1, 1};
    // The cells' lists of quads are found in one of two ways: where the
    // cells of the grid's box are few enough, an array of every cell's first
    // entry (cell x + dims x (y + dims y z), plus one for the end); else
    // the table of the cells that hold quads.
    bool hasGrid_ = false;
    int64_t dims_[3] = {0, 0, 0};
    std::vector<uint32_t> cellStart_;
    std::vector<Cell> cells_;  // a power of two of slots
    std::vector<int16_t> cellQuads_;
    std::vector<int16_t> always_;  // tested by every query
};

template <class Use>
void QuadIndex::ForCellsOf(const int64_t lo[3], const int64_t hi[3], Use use) const {
    for (int64_t z = lo[2]; z <= hi[2]; ++z)
        for (int64_t y = lo[1]; y <= hi[1]; ++y)
            for (int64_t x = lo[0]; x <= hi[0]; ++x) {
                uint32_t begin = 0, end = 0;
                if (CellListAt(x, y, z, begin, end))
                    use(cellQuads_.data() + begin, cellQuads_.data() + end);
            }
}

template <class Visit>
void QuadIndex::ForCandidates(const Vector3& p, Visit visit) const {
    const int16_t* a = nullptr;
    const int16_t* aEnd = nullptr;
    uint32_t begin = 0, end = 0;
    if (CellListOf(p, begin, end)) {
        a = cellQuads_.data() + begin;
        aEnd = cellQuads_.data() + end;
    }
    const int16_t* b = always_.data();
    const int16_t* bEnd = b + always_.size();
    // Merge the cell's list and the always-tested list: both ascending,
    // disjoint; the latter is usually empty.
    while (a != aEnd || b != bEnd) {
        const int16_t i = (b == bEnd || (a != aEnd && *a < *b)) ? *a++ : *b++;
        if (searchBoxes_[size_t(i)].Holds(p))
            visit(i);
    }
}

inline bool QuadIndex::CellListOf(const Vector3& p, uint32_t& begin, uint32_t& end) const {
    if (!hasGrid_)
        return false;
    const int64_t x = CellOnAxis(p.X, 0), y = CellOnAxis(p.Y, 1), z = CellOnAxis(p.Z, 2);
    if (x < 0 || y < 0 || z < 0)
        return false;
    return CellListAt(x, y, z, begin, end);
}

inline bool QuadIndex::CellListAt(int64_t x, int64_t y, int64_t z, uint32_t& begin,
                                  uint32_t& end) const {
    if (!cellStart_.empty()) {
        if (x >= dims_[0] || y >= dims_[1] || z >= dims_[2])
            return false;
        const size_t c = size_t(x + dims_[0] * (y + dims_[1] * z));
        begin = cellStart_[c];
        end = cellStart_[c + 1];
        return true;
    }
    const Cell* cell = FindCell(PackCell(x, y, z));
    if (!cell)
        return false;
    begin = cell->Begin;
    end = cell->End;
    return true;
}

inline const QuadIndex::Cell* QuadIndex::FindCell(uint64_t key) const {
    if (key == kNoCell)
        return nullptr;
    const size_t mask = cells_.size() - 1;
    for (size_t slot = HashCell(key) & mask;; slot = (slot + 1) & mask) {
        if (cells_[slot].Key == key)
            return &cells_[slot];
        if (cells_[slot].Key == kNoCell)
            return nullptr;
    }
}

}  // namespace vimblo
