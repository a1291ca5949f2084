// Contact between points and the map's quads: the nearest-quad query, the
// vertical ground probe and the movement with collision. All in the world
// frame, on the Corner fields of the map's compiled quads.
#pragma once

#include <cstdint>
#include <vector>

#include "engine/modVimblo.h"
#include "game/QuadIndex.h"
#include "records/Records.h"

namespace vimblo {

class Vimblo3D;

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

    // Whether NearestBuffer(p) would find a quad at `reach` or nearer, for
    // less work; NearestPoint and NearestDistance are left unspecified.
    bool FindsQuadWithin(const Vector3& p, float reach);

    // Tells the queries that the next ones lie in `box`, most of them: the
    // index's quads for the box are gathered once, and each query inside it
    // picks its candidates from those. Answers do not change; a query
    // outside the box, or a box the index refuses, takes the usual path.
    void ExpectQueriesIn(const QuadIndex::SearchBox& box);

    // found[k] = FindsQuadWithin(points[k], reach) for the n points, which
    // lie close together (the chase's probes): their quads are met once.
    void FindsQuadsWithin(const Vector3* points, size_t n, float reach, bool* found);

    // Builds the index over the engine's quads as they are now (the map
    // loader calls it); a later change of the table needs a new build.
    void BuildIndex();
    const QuadIndex& Index() const { return index_; }

    // Walks down from `height` above `pos` through |height + dz| in half units
    // and returns the first quad met within 1.5 (0 for none); sets MoveAllowed
    // and leaves pos.Z at the last height that met nothing. At most 256 steps.
    int16_t ProbeGround(Vector3& pos, const float& height, const float& dz);

    // Moves `place` by `disp` in 2 * |horizontal disp| (at least 1, at most 256)
    // sub-steps, each made twice (N + 1 passes), x then y, every half-pass probed.
    void MoveWithCollision(const Vector3& disp, CameraRecord& place);

  private:
    // The last quad of the engine's table that the queries read.
    int LastQuad() const;
    // True when p can be answered through the index.
    bool IndexAnswers(const Vector3& p) const;
    int16_t NearestBufferIndexed(const Vector3& p);
    // The foot of p on the plane n . x + d = 0: sets NearestPoint and
    // NearestDistance; false when n is 0.
    bool Project(const Vector3& p, const Vector3& n, float d, double lengthSquared);
    bool Project(const Vector3& p, const TestPlane& face, double lengthSquared);

    // The queries' two parts, over the candidates that forEach(visit)
    // gives, ascending: NearestBuffer through the index, and FindsQuadWithin
    // below the search radius.
    template <class ForEach>
    int16_t NearestAmong(const Vector3& p, ForEach forEach);
    template <class ForEach>
    bool FindsWithinAmong(const Vector3& p, float reach, ForEach forEach) const;
    // FindsWithinAmong's test of one quad; margin is DistanceMargin(p).
    bool QuadWithin(const Vector3& p, const QueryPoint& at, const QuadTest& q, double margin,
                    float reach) const;
    // Calls visit(i) for the index's candidates of p, ascending.
    template <class Visit>
    void ForCandidates(const Vector3& p, Visit visit) const;

    const Vimblo3D& engine_;
    QuadIndex index_;
    // Heights lo..hi, as doubles.
    struct Heights {
        double Lo, Hi;
    };
    // Quads gathered by ExpectQueriesIn for a box a little larger than asked,
    // kept for the next requests it covers: an actor moves little from one
    // pass to the next. Beside each quad (Reach), the heights within its
    // search box beyond which, anywhere in the box, its face is surely
    // farther than the contact distance; FindReach works them out.
    struct Neighbourhood {
        bool Valid = false;
        QuadIndex::SearchBox Box{};
        std::vector<QuadIndex::NearQuad> Quads;
        std::vector<Heights> Reach;
        uint64_t LastUse = 0;
    };
    void FindReach(Neighbourhood& near) const;
    // Room for the probes' and the chase's neighbourhoods of a few actors.
    static constexpr size_t kNeighbourhoods = 8;
    Neighbourhood near_[kNeighbourhoods];
    Neighbourhood* current_ = nullptr;  // the last request's, if any
    uint64_t requests_ = 0;
    // The ground probe's quads of its vertical line: the heights their
    // search box holds, and their Reach.
    struct LineQuad {
        int16_t Quad;
        float Lo, Hi;
        Heights Reach;
    };
    std::vector<LineQuad> line_;
};

// The four prism tests of PointOverQuad on a prepared quad.
inline bool OverPrism(const QueryPoint& p, const QuadTest& q) {
    // All four, then one branch: each is cheap, and which one fails varies.
    const int out = int(q.Prism[0].ValueAt(p) > 0) | int(q.Prism[1].ValueAt(p) > 0) |
                    int(q.Prism[2].ValueAt(p) > 0) | int(q.Prism[3].ValueAt(p) > 0);
    return out == 0;
}

// The prism tests that the index's search box left open.
inline bool OverOpenPlanes(const QueryPoint& p, const QuadTest& q) {
    for (int k = 0; k < 4; ++k) {
        if ((q.OpenPlanes >> k & 1) && q.Prism[size_t(k)].ValueAt(p) > 0)
            return false;
    }
    return true;
}

// The foot of p on the face, of face value w (face.Sum(p)), and the distance
// to it, rounded as PointOverQuad stores them.
inline float FaceDistance(const Vector3& p, const TestPlane& face, double w, double lengthSquared,
                          Vector3& foot) {
    const float t = float(-(w / lengthSquared));
    foot = Vector3{float(face.X * double(t) + double(p.X)), float(face.Y * double(t) + double(p.Y)),
                   float(face.Z * double(t) + double(p.Z))};
    return Distance3D(p, foot);
}

}  // namespace vimblo
