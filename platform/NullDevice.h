// A device that draws nothing: for the headless tool and for tests. It hands
// out handles, keeps the vertex buffers' bytes and the current states, and,
// when asked, a log of every call in order.
#pragma once

#include <map>
#include <string>
#include <vector>

#include "platform/api/Device.h"

namespace vimblo {

class NullDevice : public Device {
  public:
    // Every call appends one line such as "DrawPrimitive D3DPT_TRIANGLESTRIP 0 2"
    // when logging: states, transforms and primitive types by name.
    bool Logging = false;
    std::vector<std::string> Log;

    // Last values set, for tests.
    std::map<uint32_t, uint32_t> RenderStates;
    std::map<uint32_t, TransformRows> Transforms;
    Material CurrentMaterial;
    TextureHandle CurrentTexture = 0;
    VertexBufferHandle CurrentStream = 0;
    std::map<VertexBufferHandle, std::vector<uint8_t>> VertexBufferBytes;
    int LiveTextures = 0, LiveVertexBuffers = 0, LiveMeshes = 0;
    int DrawCalls = 0;

    void Create(RenderTarget* target, int width, int height) override;
    // The files are decoded as the real device decodes them.
    Image DecodeImageFile(const std::string& path) override;
    std::vector<ImageResult> DecodeImageFiles(const std::vector<std::string>& paths) override;
    MeshData DecodeMeshFile(const std::string& path) override;
    int BackBufferWidth() const override { return width_; }
    int BackBufferHeight() const override { return height_; }

    void SetRenderState(uint32_t state, uint32_t value) override;
    void SetTextureStageState(uint32_t stage, uint32_t type, uint32_t value) override;
    void SetVertexShader(uint32_t vertexFormat) override;
    void SetTransform(uint32_t type, const TransformRows& matrix) override;
    void SetMaterial(const Material& material) override;
    VertexBufferHandle CreateVertexBuffer(uint32_t length, uint32_t usage, uint32_t vertexFormat,
                                          uint32_t pool) override;
    void FillVertexBuffer(VertexBufferHandle buffer, uint32_t offset, const void* data,
                          uint32_t n) override;
    void ReleaseVertexBuffer(VertexBufferHandle buffer) override;
    void SetStreamSource(uint32_t stream, VertexBufferHandle buffer, uint32_t stride) override;
    void DrawPrimitive(uint32_t primitiveType, uint32_t startVertex,
                       uint32_t primitiveCount) override;
    TextureHandle CreateTexture(const Image& image) override;
    void ReleaseTexture(TextureHandle texture) override;
    void SetTexture(uint32_t stage, TextureHandle texture) override;
    MeshHandle CreateMesh(const MeshData& mesh) override;
    void DrawSubset(MeshHandle mesh, int subset) override;
    void Clear(uint32_t flags, uint32_t color, float z, uint32_t stencil) override;
    void BeginScene() override;
    void EndScene() override;
    void Present() override;
    std::vector<uint8_t> ReadBackBuffer() override;
    void Release() override;
    bool DrawsPixels() const override { return false; }

  private:
    void Note(const std::string& line) {
        if (Logging)
            Log.push_back(line);
    }
    int width_ = 0, height_ = 0;
    uint32_t nextHandle_ = 1;
};

}  // namespace vimblo
