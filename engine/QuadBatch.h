// The map's quads drawn batched: one vertex buffer holding every quad in
// index order, one draw call per run of consecutive quads with the same
// texture, so the image is the one the per-quad path draws; and, for the
// game's frames, the culling that leaves out the quads wholly outside the
// view and those nearer quads hide, with the same image and depth buffer.
#pragma once

#include <cstdint>
#include <functional>
#include <vector>

#include "engine/Matrix.h"
#include "engine/OcclusionCuller.h"
#include "platform/api/Device.h"
#include "records/Records.h"

namespace vimblo {

class QuadBatch {
  public:
    // Six vertices per quad, its strip's two triangles as a list (v0 v1 v2,
    // v2 v1 v3: each triangle's vertices in the order a strip hands them to
    // the rasteriser).
    static constexpr uint32_t kVerticesPerQuad = 6;
    using TextureOf = std::function<TextureHandle(int16_t)>;

    // Writes quads 1..quadCount of `quads` into the batch buffer in place,
    // and notes their runs; the buffer is re-created only when it is too
    // small.
    void Fill(Device& device, const std::vector<CompiledBuffer>& quads, int16_t quadCount);
    // Draws the quads of the last Fill (quadCount must be the count it was
    // filled with), the texture of each from textureOf(TextureIndex): one
    // draw call per run of consecutive quads whose textures are the same.
    // When textureOf throws, the quads before that one are drawn first.
    void Draw(Device& device, int16_t quadCount, const TextureOf& textureOf);
    // A game frame: as Draw, with the runs joined once while `textures`
    // stays as it was, and, with `cull` on a device that draws pixels, the
    // quads that cannot show in the view of `viewProjection` left out.
    void DrawFrame(Device& device, int16_t quadCount, const std::vector<TextureHandle>& textures,
                   const TextureOf& textureOf, bool cull, const Matrix& viewProjection);
    // Releases the buffer; the next Fill makes a new one.
    void Release(Device& device);

    VertexBufferHandle Buffer() const { return buffer_; }
    uint32_t Capacity() const { return capacity_; }  // quads the buffer has room for

  private:
    // Consecutive quads First..First+Count-1 that share TextureIndex.
    struct QuadRun {
        int16_t TextureIndex = 0;
        uint32_t First = 1, Count = 0;
    };
    // A sphere around a quad (render frame), for culling.
    struct QuadBounds {
        float X, Y, Z, Radius;
    };

    // The quad count is the one the batch was filled with.
    void RequireFilled(int16_t quadCount) const;
    // Joins runs_ by texture into `out` (the draw calls are TexturedRuns of
    // the batch); draws what it has and rethrows when textureOf throws.
    void JoinRuns(Device& device, int16_t quadCount, const TextureOf& textureOf,
                  std::vector<TexturedRun>& out);
    void Draw(Device& device, const std::vector<TexturedRun>& draws);
    // `draws` less the quads out of view, split where they were.
    void CullDraws(const Matrix& viewProjection, const std::vector<TexturedRun>& draws,
                   std::vector<TexturedRun>& out);
    // Leaves out of `draws` the quads that nearer quads hide at every pixel:
    // the image and the depth buffer stay the same.
    void LeaveOutHidden(Device& device, const Matrix& viewProjection,
                        std::vector<TexturedRun>& draws);

    VertexBufferHandle buffer_ = 0;
    uint32_t capacity_ = 0;
    std::vector<QuadRun> runs_;
    int16_t batchCount_ = 0;                   // quads the last fill wrote
    std::vector<BufferVertex> batchVertices_;  // what the last fill wrote
    std::vector<QuadBounds> quadBounds_;
    // DrawFrame's draw calls, kept while the fill and the textures stay as
    // they were when they were joined.
    std::vector<TexturedRun> frameDraws_;
    std::vector<TextureHandle> frameDrawsTextures_;
    bool frameDrawsValid_ = false;
    std::vector<TexturedRun> visibleDraws_;
    // Spheres around blocks of kCullBlock consecutive quads, and where each
    // lies in the current view (-1 out, 1 in, 0 either).
    static constexpr uint32_t kCullBlock = 32;
    std::vector<QuadBounds> blockBounds_;
    std::vector<int8_t> blockPlaces_;
    OcclusionCuller occlusion_;
    std::vector<uint32_t> candidates_;  // the quads of the draws, in order
    std::vector<uint8_t> hidden_;
    std::vector<TexturedRun> shownDraws_;
};

}  // namespace vimblo
