// Finds the batched quads that other quads hide at every pixel they could
// cover, so that they can be left out of a frame without changing a pixel of
// the image or of the depth buffer (depth test LESS-OR-EQUAL, 16-bit depth,
// opaque quads drawn in index order, both faces).
#pragma once

#include <cstdint>
#include <span>
#include <vector>

#include "engine/Matrix.h"
#include "platform/api/D3DTypes.h"
#include "records/Records.h"

namespace vimblo {

class OcclusionCuller {
  public:
    // Pixels per side of a tile of the coarse depth buffer.
    static constexpr int kTileSize = 8;

    OcclusionCuller();
    ~OcclusionCuller();
    OcclusionCuller(const OcclusionCuller&) = delete;
    OcclusionCuller& operator=(const OcclusionCuller&) = delete;

    // Marks the quads that cannot show: every pixel they could cover is
    // covered by another of the given quads whose depth there is nearer by
    // more than the depth buffer resolves. Quad q is the two triangles
    // batchVertices[6q .. 6q+2] and [6q+3 .. 6q+5]; `quads` lists the
    // candidates (an index whose vertices lie outside the batch is an
    // error); hidden[i] becomes 1 when quads[i] is hidden, else 0. A
    // viewport of width x height pixels with no pixel hides nothing. The
    // buffers are kept from call to call.
    void Cull(const Matrix& viewProjection, int width, int height,
              std::span<const BufferVertex> batchVertices, const std::vector<uint32_t>& quads,
              std::vector<uint8_t>& hidden);

  private:
    struct Occluder;
    struct Occludee;
    struct Shape;  // one candidate quad on screen
    static constexpr int kWholeQuad = -1;

    // The steps of Cull: the coarse buffer for the viewport; per candidate,
    // its test as an occludee and what it adds as occluders; then the
    // occluders nearest first into the buffer, and the tests.
    bool StartFrame(int width, int height, size_t candidates);
    void AsOccludee(const Shape& quad, Occludee& e) const;
    void AddOccluders(const Shape& quad);
    bool AddOccluder(const Shape& quad, int triangle);

    // Lowers the tiles that `o` covers whole to its depth over them.
    void Cover(const Occluder& o);
    // Every tile of `e` lies nearer than e.Below.
    bool Hidden(const Occludee& e) const;

    int width_ = 0, height_ = 0, tilesX_ = 0, tilesY_ = 0;
    // The coarse depth buffer, a row of tiles after another: per tile, a
    // depth that some occluder covering all of the tile stays below there
    // (1, the far plane, where none does).
    std::vector<float> tiles_;
    std::vector<Occludee> occludees_;
    std::vector<Occluder> occluders_;
    std::vector<uint64_t> order_;  // occluders nearest first: depth bits, index
};

}  // namespace vimblo
