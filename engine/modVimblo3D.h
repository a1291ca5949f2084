// The graphics state of a program: the device, the mouse, the back-buffer
// size, the loaded scene's tables and the meshes; and the procedures that set
// the device up, place the camera and draw the map's quads.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "engine/Matrix.h"
#include "engine/QuadBatch.h"
#include "platform/api/Device.h"
#include "platform/api/Input.h"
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
    // The folder of the bitmaps; empty: ProgramFolder/Data.
    std::string DataFolder;

    int16_t ScreenWidth = 0;   // 0: the target's client width at set-up
    int16_t ScreenHeight = 0;  // 0: the target's client height at set-up

    MapHeader Scene;
    std::vector<CompiledBuffer> CompiledBuffers;    // 0..Scene.BufferCount
    std::vector<VertexBufferHandle> VertexBuffers;  // 0..Scene.BufferCount
    std::vector<TextureHandle> Textures;            // game: 0..TextureCount
    // 0..Scene.MeshCount, entry 0 unused. The count is the engine's: AddMesh
    // raises it, and loading a map keeps it (the map's own is not used).
    std::vector<std::unique_ptr<clsVimbloMesh>> Meshes;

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
    // The batch of quads 1..Scene.BufferCount; released by ReleaseDevice.
    QuadBatch Batch;

    // Batched: writes the quads into the batch (VertexBuffers stays empty);
    // per quad: one filled buffer per quad. Again after the quads change.
    void BuildVertexBuffers();
    // Ends and presents the open scene, clears to blue, begins the next scene
    // and draws every quad into it.
    void DrawFrame(const CameraRecord& camera);
    // The drawing of DrawFrame: quads 1..Scene.BufferCount, each with
    // Textures(TextureIndex) (an index outside the table is an error).
    void DrawQuads();

    // The batch filled from CompiledBuffers, and drawn, on the device (see
    // QuadBatch::Fill and QuadBatch::Draw).
    void FillQuadBatch();
    void DrawQuadBatch(const QuadBatch::TextureOf& textureOf);

    // Loads a mesh (path relative to ProgramFolder) as the next entry of
    // Meshes and counts it; when the load fails, nothing changes.
    int16_t AddMesh(const std::string& file);

    // The texture of table entry `index`; an index outside the table is an error.
    TextureHandle TextureAt(int index) const;

    // ProgramFolder/Data/name.
    std::string DataPath(const std::string& name) const;
    // The file AddMesh(file) loads: ProgramFolder/file.
    std::string MeshPath(const std::string& file) const;

  private:
    // World x view x projection of the last SetCamera.
    Matrix viewProjection_;
};

}  // namespace vimblo
