// The graphics state of a program: the device, the mouse, the back-buffer
// size, the loaded scene's tables and the meshes; and the procedures that set
// the device up, place the camera and draw the map's quads.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "engine/OcclusionCuller.h"
#include "platform/Device.h"
#include "platform/Input.h"
#include "records/Records.h"

namespace vimblo {

class clsVimbloMesh;

class Vimblo3D {
  public:
    Vimblo3D();
    ~Vimblo3D();
    Vimblo3D(const Vimblo3D&) = delete;
    Vimblo3D& operator=(const Vimblo3D&) = delete;

    // Platform objects, set by the program before InitDevice; not owned.
    Device* device = nullptr;
    Mouse* MouseDevice = nullptr;
    Cursor* cursor = nullptr;  // may stay null (headless)

    // The folder that holds the running program, Data/ and the maps.
    std::string ProgramFolder = ".";

    int16_t ScreenWidth = 0;   // 0: the target's client width at set-up
    int16_t ScreenHeight = 0;  // 0: the target's client height at set-up

    MapHeader Scene;
    std::vector<CompiledBuffer> CompiledBuffers;         // 0..Scene.BufferCount
    std::vector<VertexBufferHandle> VertexBuffers;       // 0..Scene.BufferCount
    std::vector<TextureHandle> Textures;                 // game: 0..TextureCount
    std::vector<std::unique_ptr<clsVimbloMesh>> Meshes;  // 0..Scene.MeshCount

    // Creates the device on `window` with the back buffer ScreenWidth x
    // ScreenHeight, sets the fixed states, acquires the mouse and leaves a
    // scene open.
    void InitDevice(RenderTarget* window, uint8_t windowed);
    void SetCamera(const CameraRecord& camera);
    void SetWhiteMaterial();
    // Editor: releases the textures, the vertex buffers and the device.
    void ReleaseDevice();

    // Batched drawing (the default): quads 1..Scene.BufferCount are drawn
    // from one vertex buffer holding them all in index order, one draw call
    // per run of consecutive quads with the same texture, so the image is
    // the one the per-quad path draws. False: one vertex buffer and one draw
    // call per quad.
    bool BatchQuads = true;
    // Batched drawing leaves out quads that lie wholly outside the view (by
    // a margin), which draw no pixel, and quads that nearer quads hide at
    // every pixel: the image and the depth buffer are the same.
    bool CullQuads = true;
    // The batch: six vertices per quad, its strip's two triangles as a list
    // (v0 v1 v2, v2 v1 v3: each triangle's vertices in the order a strip
    // hands them to the rasteriser). Owned; released by ReleaseDevice.
    VertexBufferHandle QuadBatch = 0;
    uint32_t QuadBatchCapacity = 0;  // quads the batch buffer has room for
    static constexpr uint32_t kBatchVerticesPerQuad = 6;

    // Batched: writes the quads into the batch (VertexBuffers stays empty);
    // per quad: one filled buffer per quad. Again after the quads change.
    void BuildVertexBuffers();
    // Ends and presents the open scene, clears to blue, begins the next scene
    // and draws every quad into it.
    void DrawFrame(const CameraRecord& camera);
    // The drawing of DrawFrame: quads 1..Scene.BufferCount, each with
    // Textures(TextureIndex) (an index outside the table is an error).
    void DrawQuads();

    // Writes quads 1..Scene.BufferCount into the batch buffer in place, and
    // notes their runs; the buffer is re-created only when it is too small.
    void FillQuadBatch();
    // Draws the quads of the last FillQuadBatch from the batch buffer, the
    // texture of each from textureOf(TextureIndex): one draw call per run of
    // consecutive quads whose textures are the same. When textureOf throws,
    // the quads before that one are drawn first.
    void DrawQuadBatch(const std::function<TextureHandle(int16_t)>& textureOf);

    // Loads a mesh (path relative to ProgramFolder) as the next entry of Meshes.
    int16_t AddMesh(const std::string& file);

    // The texture of table entry `index`; an index outside the table is an error.
    TextureHandle TextureAt(int index) const;

    // ProgramFolder/Data/name.
    std::string DataPath(const std::string& name) const;

  private:
    // Consecutive quads First..First+Count-1 that share TextureIndex.
    struct QuadRun {
        int16_t TextureIndex = 0;
        uint32_t First = 1, Count = 0;
    };
    std::vector<QuadRun> runs_;
    int16_t batchCount_ = 0;  // quads the last fill wrote
    // The draw calls of a frame are TexturedRuns of the batch: runs with the
    // same texture joined.
    // Joins runs_ by texture into `out`; draws what it has and rethrows
    // when textureOf throws.
    void JoinRuns(const std::function<TextureHandle(int16_t)>& textureOf,
                  std::vector<TexturedRun>& out);
    void Draw(const std::vector<TexturedRun>& draws);
    // The quad count is the one the batch was filled with.
    void RequireFilled() const;
    // DrawFrame's draw calls, kept while the fill and Textures stay as they
    // were when they were joined.
    std::vector<TexturedRun> frameDraws_;
    std::vector<TextureHandle> frameDrawsTextures_;
    bool frameDrawsValid_ = false;
    std::vector<BufferVertex> batchVertices_;  // what the last fill wrote
    // A sphere around each quad of the fill (render frame), for culling.
    struct QuadBounds {
        float X, Y, Z, Radius;
    };
    std::vector<QuadBounds> quadBounds_;
    // World x view x projection of the last SetCamera.
    Matrix viewProjection_;
    // frameDraws_ less the quads out of view, split where they were.
    std::vector<TexturedRun> visibleDraws_;
    void CullDraws(const std::vector<TexturedRun>& draws, std::vector<TexturedRun>& out);
    // Spheres around blocks of kCullBlock consecutive quads, and where each
    // lies in the current view (-1 out, 1 in, 0 either).
    static constexpr uint32_t kCullBlock = 32;
    std::vector<QuadBounds> blockBounds_;
    std::vector<int8_t> blockPlaces_;
    // Leaves out of `draws` the quads that nearer quads hide at every pixel:
    // the image and the depth buffer stay the same.
    void LeaveOutHidden(std::vector<TexturedRun>& draws);
    OcclusionCuller occlusion_;
    std::vector<uint32_t> candidates_;  // the quads of the draws, in order
    std::vector<uint8_t> hidden_;
    std::vector<TexturedRun> shownDraws_;
};

}  // namespace vimblo
