// The grid: an exact spatial index over the map's quads for the
// nearest-quad query. Each quad is listed in the cells of the region it can
// be found from (within the search radius); a query tests only its cell's
// quads, each after its search box (game/SearchBox.h).
#pragma once

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <vector>

#include "game/QuadTest.h"
#include "game/SearchBox.h"
#include "records/Records.h"

namespace vimblo {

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

    // Invariant: calls visit(i) for a superset of the quads that `p` can be
    // over within the search radius, in increasing index order. `p` must be
    // finite. Each one's search box holds p: of its prism tests, only those
    // of OpenPlanes are still to be made.
    template <class Visit>
    void ForCandidates(const Vector3& p, Visit visit) const;
    // Calls visit(i) for every quad of p's cell's list and of the list that
    // every query tests, whatever their search boxes: every candidate of
    // every point that StayInCell(p) holds for is among them. Returns how
    // many there are, without visiting any, when `count` is set.
    template <class Visit>
    size_t ForQuadsOfCell(const Vector3& p, Visit visit, bool count = false) const;
    // How far finite p may move along each axis and stay in its cell (on
    // every axis at once), or stay beyond the grid, in no cell (on any one
    // axis where Axis is above 0).
    struct CellStay {
        double Axis[3];
        bool AnyAxis;
        bool Holds(const double (&move)[3]) const {
            bool every = true, any = false;
            for (int a = 0; a < 3; ++a) {
                const bool within = std::fabs(move[a]) < Axis[a];
                every = every && within;
                any = any || within;
            }
            return AnyAxis ? any : every;
        }
        // The distance within which it holds whatever the direction.
        double Radius() const {
            double r = AnyAxis ? 0 : Axis[0];
            for (double d : Axis)
                r = AnyAxis ? std::max(r, d) : std::min(r, d);
            return r;
        }
    };
    CellStay StayInCell(const Vector3& p) const;
    const SearchBox& SearchBoxOf(int16_t i) const { return searchBoxes_[size_t(i)]; }

    // The quads that a point of `box` can be over within the search radius,
    // ascending, each with its search box: for every p in the box, those
    // whose box holds p are exactly those ForCandidates gives. So a caller whose next
    // queries lie in a small box gathers their candidates once. False, with
    // `out` empty, when the box is not finite or spans too many cells.
    bool Neighbourhood(const SearchBox& box, std::vector<NearQuad>& out) const;

    const QuadTest& Test(int16_t i) const { return tests_[size_t(i)]; }
    // The most quads ForCandidates can give one point: the longest cell
    // list and the list that every query tests.
    size_t MostCandidates() const { return mostCandidates_; }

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
    size_t mostCandidates_ = 0;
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

template <class Visit>
size_t QuadIndex::ForQuadsOfCell(const Vector3& p, Visit visit, bool count) const {
    uint32_t begin = 0, end = 0;
    if (!CellListOf(p, begin, end))
        begin = end = 0;
    if (count)
        return size_t(end - begin) + always_.size();
    for (uint32_t k = begin; k < end; ++k)
        visit(cellQuads_[k]);
    for (int16_t i : always_)
        visit(i);
    return size_t(end - begin) + always_.size();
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
