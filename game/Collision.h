// Contact between points and the map's quads: the nearest-quad query, the
// vertical ground probe and the movement with collision. All in the world
// frame, on the Corner fields of the map's compiled quads.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <vector>

#include "records/Records.h"

namespace vimblo {

class Vimblo3D;

// The values of the over-the-quad test that depend on the quad alone, kept
// so that a query repeats none of the quad's own arithmetic.
struct QuadTest {
    std::array<Vector3, 4> Edge{};  // E01, E03, E21, E23: normals of the prism's planes
    std::array<float, 4> Offset{};  // each plane's -(E . C), C = C0 for the first two, else C2
    Vector3 Normal;                 // E01 x E03
    float PlaneOffset = 0;          // -(Normal . C0)
    double LengthSquared = 0;       // |Normal|^2; 0 when the corners span no plane
};

// An exact spatial index over the quads for the nearest-quad query: a uniform
// grid whose cells list, in increasing index order, every quad that a point
// of the cell can be over within the search radius. Quads whose region is
// unbounded or too large for the grid are on a list that every query tests.
class QuadIndex {
  public:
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

class Collision {
  public:
    // Reads engine.Scene.BufferCount and engine.CompiledBuffers at every query.
    explicit Collision(const Vimblo3D& engine) : engine_(engine) {}

    // Results of the last query, read by callers right after it.
    Vector3 NearestPoint;       // foot of the query point on the quad's plane
    float NearestDistance = 0;  // distance to NearestPoint; 10 when none found
    int16_t MoveAllowed = 0;    // set by ProbeGround: -1 the move may be taken

    // NearestBuffer answers through the index while this is set and the index
    // was built from the engine's current quads; otherwise by the linear scan.
    bool UseIndex = true;

    // Search radius of NearestBuffer: a quad counts only when strictly nearer.
    static constexpr float kSearchRadius = 10.0f;
    // A probe point has met a quad at this distance or nearer.
    static constexpr float kContactDistance = 1.5f;

    // N . (P - A), rounded once.
    static float PlaneSide(const Vector3& n, const Vector3& a, const Vector3& p);

    // The quad's part of PointOverQuad.
    static QuadTest PrepareQuad(const CompiledBuffer& q);

    // True when P lies in the prism over quad `q` (and then sets NearestPoint
    // and NearestDistance). A quad whose corners span no plane is never over.
    bool PointOverQuad(const Vector3& p, const CompiledBuffer& q);
    bool PointOverQuad(const Vector3& p, const QuadTest& q);

    // Index (from 1) of the nearest quad that P lies over, within the search
    // radius; 0 for none. Ties keep the lower index.
    int16_t NearestBuffer(const Vector3& p);
    int16_t NearestBufferByValue(Vector3 p) { return NearestBuffer(p); }

    // The reference query: every quad 1..BufferCount in index order.
    int16_t NearestBufferLinear(const Vector3& p);

    // Builds the index over the engine's quads as they are now (the map
    // loader calls it); a later change of the table needs a new build.
    void BuildIndex();
    const QuadIndex& Index() const { return index_; }

    // Walks down from `height` above `pos` through |height + dz| in half units
    // and returns the first quad met within 1.5 (0 for none); sets MoveAllowed
    // and leaves pos.Z at the last height that met nothing.
    int16_t ProbeGround(Vector3& pos, const float& height, const float& dz);

    // Moves `place` by `disp` in 2 * |horizontal disp| (at least 1) sub-steps,
    // each made twice (N + 1 passes), x then y, every half-pass probed.
    void MoveWithCollision(const Vector3& disp, CameraRecord& place);

  private:
    // The last quad of the engine's table that the queries read.
    int LastQuad() const;
    int16_t NearestBufferIndexed(const Vector3& p);
    // The foot of p on the plane n . x + d = 0: sets NearestPoint and
    // NearestDistance; false when n is 0.
    bool Project(const Vector3& p, const Vector3& n, float d, double lengthSquared);

    const Vimblo3D& engine_;
    QuadIndex index_;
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
