// Contact between points and the map's quads, in the world frame (z grows
// downward), on the Corner fields of the map's compiled quads.
//
// The rule, stated here once (the other units only make it fast):
// - A point P is over quad Q when it lies in the prism bounded by the planes
//   through C0 and C2 square to the quad's four edges (PlaneSide of each is
//   0 or less); its distance is then the one computed to its foot on the
//   quad's plane, rounded as PointOverQuad rounds it.
// - The nearest quad of P is the quad 1..BufferCount that P is over at the
//   least distance, strictly below the search radius; ties keep the lower
//   index. NearestBufferLinear is this rule as it reads.
// - The ground probe and the movement: ProbeGround and MoveWithCollision.
//
// The accelerator answers every query exactly as the rule does, to the bit;
// each of its ideas lives in a unit of its own, with its invariant:
//   game/QuadTest.h        the test's arithmetic that depends on the quad alone
//   game/SearchBox.h       the float thresholds of the axis-square prism tests
//   game/QuadIndex.h       the grid of cells a query takes its candidates from
//   game/DistanceBounds.h  bounds on a quad's distance from its face value alone
//   game/Neighbourhood.h   the candidates of a small box, kept between passes
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <vector>

#include "engine/modVimblo.h"
#include "game/Neighbourhood.h"
#include "game/QuadIndex.h"
#include "game/QuadTest.h"
#include "records/Records.h"

namespace vimblo {

class Vimblo3D;

// The foot of a point on a quad's plane, and the distance to it.
struct Foot {
    Vector3 Point;
    float Distance;
};

// The answer of the nearest-quad query.
struct NearestQuad {
    int16_t Quad = 0;                // index from 1; 0 for none
    float Distance = kSearchRadius;  // to Point; the search radius for none
    Vector3 Point{};                 // foot on the quad's plane; 0 for none
};

// The answer of the ground probe.
struct GroundContact {
    int16_t Quad = 0;      // the quad met; 0 for none
    bool Allowed = false;  // the probed position may be taken
    float Z = 0;           // the position's height: the last probe point that met nothing
};

class Collision {
  public:
    // Reads engine.Scene.BufferCount and engine.CompiledBuffers at every query.
    explicit Collision(const Vimblo3D& engine) : engine_(engine) {}

    // NearestBuffer answers through the index while this is set and the index
    // was built from the engine's current quads; otherwise by the rule itself.
    bool UseIndex = true;

    static constexpr float kSearchRadius = vimblo::kSearchRadius;
    // A probe point has met a quad at this distance or nearer.
    static constexpr float kContactDistance = 1.5f;
    // Every caller's ground probe starts this far above the position, and
    // walks down in steps of this much.
    static constexpr float kProbeHeight = 2.0f;
    static constexpr float kProbeStep = 0.5f;

    // N . (P - A), rounded once.
    static float PlaneSide(const Vector3& n, const Vector3& a, const Vector3& p);

    // The foot of P when P lies over quad `q`; none otherwise. A quad whose
    // corners span no plane is never over.
    static std::optional<Foot> PointOverQuad(const Vector3& p, const CompiledBuffer& q);
    static std::optional<Foot> PointOverQuad(const Vector3& p, const QuadTest& q);

    // The nearest quad of P (the rule above).
    NearestQuad NearestBuffer(const Vector3& p) const;
    // The rule as it reads: every quad 1..BufferCount in index order.
    NearestQuad NearestBufferLinear(const Vector3& p) const;

    // Whether NearestBuffer(p) would find a quad at `reach` or nearer, for
    // less work.
    bool FindsQuadWithin(const Vector3& p, float reach) const;
    // found[k] = FindsQuadWithin(points[k], reach) for the n points, which
    // lie close together (the chase's probes): their quads are met once.
    void FindsQuadsWithin(const Vector3* points, size_t n, float reach, bool* found);
    // FindsQuadWithin for points that follow one another closely (a
    // projectile's steps): the quads that every query tests are skipped
    // while the points stay within a distance where none can be found.
    bool FindsQuadWithinOnPath(const Vector3& p, float reach);

    // Builds the index over the engine's quads as they are now (the map
    // loader calls it); a later change of the table needs a new build.
    void BuildIndex();
    const QuadIndex& Index() const { return index_; }
    // The most quads one query can test: through the index, or all of them.
    size_t MostCandidates() const;

    // Walks down from `height` above `pos` through |height + dz| in steps of
    // kProbeStep, at most 256 of them, to the first probe point with a quad
    // within kContactDistance. The position may be taken unless the first
    // probe point met one (something at head height); its height is then the
    // last probe point that met nothing, or the end of the walk.
    GroundContact ProbeGround(const Vector3& pos, float height, float dz);

    // Moves `place` by `disp` in 2 * |horizontal disp| (at least 1, at most 256)
    // sub-steps, each made twice (N + 1 passes), x then y, every half-pass probed.
    void MoveWithCollision(const Vector3& disp, CameraRecord& place);

  private:
    // The last quad of the engine's table that the queries read.
    int LastQuad() const;
    // True when p can be answered through the index.
    bool IndexAnswers(const Vector3& p) const;

    // The rule over the candidates that forEach(visit) gives, ascending.
    template <class ForEach>
    NearestQuad NearestAmong(const Vector3& p, ForEach forEach) const;
    template <class ForEach>
    bool FindsWithinAmong(const Vector3& p, float reach, ForEach forEach) const;
    // Calls visit(i) for the index's candidates of p, ascending: from the
    // last neighbourhood asked for when it holds p, else from p's cell.
    template <class Visit>
    void ForCandidates(const Vector3& p, Visit visit) const;

    // The probe's vertical line: the quads of a kept neighbourhood whose
    // search box it crosses, with the heights their box holds and their
    // Reach. LineMeets and LineNearest answer FindsQuadWithin(p,
    // kContactDistance) and NearestBuffer(p) from them for points on it.
    struct LineQuad {
        int16_t Quad;
        float Lo, Hi;
        Heights Reach;
    };
    void GatherLine(const Vector3& from, float to);
    bool LineMeets(const Vector3& p) const;
    NearestQuad LineNearest(const Vector3& p) const;

    // After a point of a path that found nothing within `reach`: measures
    // how far from it every point is sure to find nothing too, where the
    // queries have many candidates.
    void MeasureClearance(const Vector3& p, float reach);

    const Vimblo3D& engine_;
    QuadIndex index_;
    Neighbourhoods near_;
    const Neighbourhood* line_ = nullptr;  // the probe's, while it walks
    std::vector<LineQuad> lineQuads_;
    Heights lineReach_{0, 0};  // the heights where some quad of the line may be met
    // The last measure, from From for Reach: no point finds a quad within
    // Reach that is nearer to From than Radius; nor one whose move from
    // From, q - From, has sum of Weight[a] |move_a| below FaceRadius, is
    // nearer than BoxRadius and stays in From's cell (Cell).
    struct Clearance {
        Vector3 From{};
        float Reach = -1;
        double Radius = 0;
        double FaceRadius = 0, Weight[3] = {0, 0, 0}, BoxRadius = 0;
        QuadIndex::CellStay Cell{{0, 0, 0}, false};
        int RetryIn = 0;  // calls to wait before measuring again after a short one
        bool Holds(const Vector3& p, float reach) const;
    };
    Clearance clear_;
};

}  // namespace vimblo
