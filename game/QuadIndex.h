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

// The values of the over-the-quad test that depend on the quad alone, kept
// so that a query repeats none of the quad's own arithmetic.
struct QuadTest {
    std::array<Vector3, 4> Edge{};  // E01, E03, E21, E23: normals of the prism's planes
    std::array<float, 4> Offset{};  // each plane's -(E . C), C = C0 for the first two, else C2
    Vector3 Normal;                 // E01 x E03
    float PlaneOffset = 0;          // -(Normal . C0)
    double LengthSquared = 0;       // |Normal|^2; 0 when the corners span no plane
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

    // Indexes quads 1..last of `quads`.
    void Build(const std::vector<CompiledBuffer>& quads, int last);
    void Clear();
    // True when built from exactly this table and count.
    bool BuiltFrom(const std::vector<CompiledBuffer>& quads, int last) const {
        return built_ && quads.data() == from_ && quads.size() == fromSize_ && last == last_;
    }

    // Calls visit(i, test) for every quad i that `p` can be over within the
    // search radius (a superset), in increasing index order. `p` must be finite.
    template <class Visit>
    void ForCandidates(const Vector3& p, Visit visit) const;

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

    // The packed coordinates of the cell holding p; kNoCell outside the grid.
    uint64_t KeyOf(const Vector3& p) const;
    const Cell* FindCell(uint64_t key) const;

    bool built_ = false;
    const CompiledBuffer* from_ = nullptr;
    size_t fromSize_ = 0;
    int last_ = 0;
    std::vector<QuadTest> tests_;  // by quad index; entry 0 unused
    double origin_[3] = {0, 0, 0};
    double cellSize_ = 1;
    std::vector<Cell> cells_;  // a power of two of slots
    std::vector<int16_t> cellQuads_;
    std::vector<int16_t> always_;  // tested by every query
};

template <class Visit>
void QuadIndex::ForCandidates(const Vector3& p, Visit visit) const {
    const int16_t* a = nullptr;
    const int16_t* aEnd = nullptr;
    if (const Cell* cell = FindCell(KeyOf(p))) {
        a = cellQuads_.data() + cell->Begin;
        aEnd = cellQuads_.data() + cell->End;
    }
    const int16_t* b = always_.data();
    const int16_t* bEnd = b + always_.size();
    // Merge the cell's list and the always-tested list: both ascending, disjoint.
    while (a != aEnd || b != bEnd) {
        int16_t i = (b == bEnd || (a != aEnd && *a < *b)) ? *a++ : *b++;
        visit(i, tests_[size_t(i)]);
    }
}

}  // namespace vimblo
