// The drawing device the engine talks to: the operations of a Direct3D 8 style
// device under their names. GlDevice draws with OpenGL; NullDevice draws
// nothing and can keep a log of the calls for tests.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "platform/api/D3DTypes.h"
#include "platform/api/Image.h"
#include "platform/api/MeshData.h"
#include "records/Error.h"

namespace vimblo {

// Handles to device objects; 0 is "none" (an empty table entry).
using TextureHandle = uint32_t;
using VertexBufferHandle = uint32_t;
using MeshHandle = uint32_t;

// Where a device draws: a whole window's client area, or a rectangle of a
// window (the editor's preview box). Sizes in pixels. How a device shows its
// picture there is the device's own business (platform/GlTarget.h).
class RenderTarget {
  public:
    virtual ~RenderTarget() = default;
    virtual int ClientWidth() const = 0;
    virtual int ClientHeight() const = 0;
};

// Triangles StartVertex.. of the stream's list, drawn with Texture (0: none).
struct TexturedRun {
    TextureHandle Texture = 0;
    uint32_t StartVertex = 0, PrimitiveCount = 0;
};

class Device {
  public:
    virtual ~Device() = default;

    // Creates the device for `target` with a back buffer of width x height
    // (0 = the target's client size now). The back buffer is never re-created.
    virtual void Create(RenderTarget* target, int width, int height) = 0;
    virtual int BackBufferWidth() const = 0;
    virtual int BackBufferHeight() const = 0;

    virtual void SetRenderState(uint32_t state, uint32_t value) = 0;
    virtual void SetTextureStageState(uint32_t stage, uint32_t type, uint32_t value) = 0;
    virtual void SetVertexShader(uint32_t vertexFormat) = 0;
    virtual void SetTransform(uint32_t type, const TransformRows& matrix) = 0;
    virtual void SetMaterial(const Material& material) = 0;

    virtual VertexBufferHandle CreateVertexBuffer(uint32_t length, uint32_t usage,
                                                  uint32_t vertexFormat, uint32_t pool) = 0;
    // Copies n bytes into the buffer at `offset` (the vertex-buffer fill).
    virtual void FillVertexBuffer(VertexBufferHandle buffer, uint32_t offset, const void* data,
                                  uint32_t n) = 0;
    virtual void ReleaseVertexBuffer(VertexBufferHandle buffer) = 0;
    virtual void SetStreamSource(uint32_t stream, VertexBufferHandle buffer, uint32_t stride) = 0;
    virtual void DrawPrimitive(uint32_t primitiveType, uint32_t startVertex,
                               uint32_t primitiveCount) = 0;

    virtual TextureHandle CreateTexture(const Image& image) = 0;
    virtual void ReleaseTexture(TextureHandle texture) = 0;
    virtual void SetTexture(uint32_t stage, TextureHandle texture) = 0;

    // Draws the runs in order as triangle lists from stream 0, as SetTexture
    // and DrawPrimitive would run by run (stage 0 is left with the last
    // run's texture); a device may draw them with fewer state changes, with
    // the same pixels.
    virtual void DrawTexturedRuns(const std::vector<TexturedRun>& runs) {
        for (const TexturedRun& r : runs) {
            SetTexture(0, r.Texture);
            DrawPrimitive(D3DPT_TRIANGLELIST, r.StartVertex, r.PrimitiveCount);
        }
    }

    virtual MeshHandle CreateMesh(const MeshData& mesh) = 0;
    virtual void DrawSubset(MeshHandle mesh, int subset) = 0;

    virtual void Clear(uint32_t flags, uint32_t color, float z, uint32_t stencil) = 0;
    virtual void BeginScene() = 0;
    virtual void EndScene() = 0;
    virtual void Present() = 0;

    // The back buffer's pixels, RGBA, top row first (for screenshots and tests).
    virtual std::vector<uint8_t> ReadBackBuffer() = 0;

    virtual void Release() = 0;

    // False for a device that makes no pixels: work that only saves pixel
    // work (skipping quads out of view) is not worth doing for it.
    virtual bool DrawsPixels() const { return true; }

    // The decoders of the files textures and meshes come from, as D3DX's
    // loaders are: a file that is missing or does not decode is an error
    // naming it.
    virtual Image DecodeImageFile(const std::string& path) = 0;
    virtual MeshData DecodeMeshFile(const std::string& path) = 0;

    // Every file of `paths` decoded, the results in order; a device may decode
    // them together (one run of the bitmap reader in place of one a file).
    virtual std::vector<ImageResult> DecodeImageFiles(const std::vector<std::string>& paths) {
        std::vector<ImageResult> results(paths.size());
        for (size_t i = 0; i < paths.size(); ++i) {
            try {
                results[i].Picture = DecodeImageFile(paths[i]);
            } catch (const VimbloError& e) {
                results[i].Error = e.what();
            }
        }
        return results;
    }

    // D3DX's texture-from-file: decode the bitmap, then create the texture.
    TextureHandle CreateTextureFromFile(const std::string& path) {
        return CreateTexture(DecodeImageFile(path));
    }
};

}  // namespace vimblo
