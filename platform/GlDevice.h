// The drawing device on OpenGL 3.3 core. It draws into a framebuffer of its
// own (colour and 16-bit depth) of the size fixed at Create, and reproduces
// what the engine counts on from the device it was written for: row-vector
// matrices, a left-handed projection with depth 0..1, depth test
// less-or-equal, point sampling with wrap addressing, no blending, and, with
// lighting on and no lights, pixel = texture x material ambient x global
// ambient (clamped). Present hands the framebuffer's texture to the target.
//
// GL objects are freed by Release(), while the target's context is alive;
// the destructor leaves them to the context.
#pragma once

#include <cstdint>
#include <unordered_map>
#include <vector>

#include "platform/BitmapReadAhead.h"
#include "platform/GlTarget.h"
#include "platform/MeshReadAhead.h"
#include "platform/api/Device.h"

namespace vimblo {

class GlDevice : public Device {
  public:
    GlDevice() = default;
    GlDevice(const GlDevice&) = delete;
    GlDevice& operator=(const GlDevice&) = delete;

    // Makes the target's context current. A null target draws with the
    // context current now and presents nowhere (then width and height are
    // needed); any other target must be a GlTarget.
    void Create(RenderTarget* target, int width, int height) override;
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

    // Runs whose textures share a size draw as one call from an array
    // texture holding those textures as layers, which needs no texture change
    // between runs (a costly state change for the driver); other runs draw as
    // SetTexture and DrawPrimitive do.
    void DrawTexturedRuns(const std::vector<TexturedRun>& runs) override;

    MeshHandle CreateMesh(const MeshData& mesh) override;
    void DrawSubset(MeshHandle mesh, int subset) override;

    void Clear(uint32_t flags, uint32_t color, float z, uint32_t stencil) override;
    void BeginScene() override;
    void EndScene() override;
    void Present() override;
    std::vector<uint8_t> ReadBackBuffer() override;
    void Release() override;

    Image DecodeImageFile(const std::string& path) override;
    std::vector<ImageResult> DecodeImageFiles(const std::vector<std::string>& paths) override;
    // The mesh that `ReadAhead` holds for the path, else read now.
    MeshData DecodeMeshFile(const std::string& path) override;

    // A mesh file being read since before the device was needed (none: every
    // mesh is read when loaded).
    MeshReadAhead* ReadAhead = nullptr;
    // Bitmaps read ahead; DecodeImageFiles of exactly those files takes them
    // (and those that `ReadAhead` read after its mesh).
    BitmapReadAhead* BitmapsAhead = nullptr;

  private:
    struct VertexBuffer {
        uint32_t buffer = 0, vertexArray = 0;
        uint32_t length = 0;
        // Each vertex's layer in the array texture of the run last drawing
        // it (-1: none yet), as the GL buffer of attribute 3 holds it.
        uint32_t layerBuffer = 0;
        std::vector<float> layers;
    };
    struct Texture {
        uint32_t name = 0;
        int width = 0, height = 0;
        int group = -1;  // index in groups_; -1: not yet a layer; -2: cannot be one
        int layer = -1;
    };
    // Textures copied into the layers of one array texture: of one size, or
    // powers of two in both sizes, each scaled up to the array's size.
    struct TextureGroup {
        int width = 0, height = 0;
        uint32_t array = 0;
        bool PowersOfTwo = false;
        std::vector<TextureHandle> layers;  // 0: a free layer
    };
    struct MeshPart {
        uint32_t vertices = 0, indices = 0, vertexArray = 0;
        int32_t indexCount = 0;
    };

    // The 24-byte vertex of format 322.
    static constexpr uint32_t kFormat322Stride = 24;

    // The steps of Create: the size is checked, then the framebuffer made,
    // then the programs linked; ResetState gives the device's defaults.
    void CheckBackBufferSize(int width, int height);
    void MakeBackBuffer();
    void LinkPrograms();
    void ResetState();
    void RequireCreated(const char* operation) const;
    void MakeCurrent();
    // Binds the framebuffer, program, sampler and fixed state: at every
    // BeginScene and Clear, since other GL users of the context (the window's
    // present, its controls) may run between scenes.
    void Bind();
    // Brings GL up to date with the recorded state before a draw.
    void PrepareDraw();
    const VertexBuffer& FindBuffer(VertexBufferHandle handle, const char* operation) const;
    // The product of the three transforms, and the lit colour, as the
    // shaders take them.
    TransformRows Transform() const;
    void SetColourUniforms(int32_t lit, int32_t lighting) const;
    // Gives the texture a layer of its size's array texture; false when it
    // cannot have one (too large, no room, or GL refused).
    bool GiveLayer(Texture& texture, TextureHandle handle);
    // Copies the texture into the layer (scaled up to the group's size).
    bool UploadLayer(const TextureGroup& group, size_t layer, const Texture& texture);
    // A new array for the group, of this size and number of layers, holding
    // its textures; false (the group unchanged) when GL or the limits refuse.
    bool ResizeGroup(TextureGroup& group, int width, int height, size_t capacity);
    void AssignRunLayers(const std::vector<TexturedRun>& runs, VertexBuffer& vb);
    void DrawLayeredRuns(const TextureGroup& group, const VertexBuffer& vb,
                         const std::vector<int32_t>& firsts, const std::vector<int32_t>& counts);

    GlTarget* target_ = nullptr;
    bool created_ = false, bound_ = false, inScene_ = false;
    int width_ = 0, height_ = 0;
    int maxTextureSize_ = 0;
    uint32_t framebuffer_ = 0, colour_ = 0, depth_ = 0;
    uint32_t program_ = 0, sampler_ = 0;
    int32_t uTransform_ = -1, uLit_ = -1, uLighting_ = -1, uTextured_ = -1;
    int texturedValue_ = -1;  // what uTextured_ holds (-1: not known)
    // The program drawing from array textures (0: none; runs then draw one
    // by one) and its uniforms.
    uint32_t arrayProgram_ = 0;
    int32_t aTransform_ = -1, aLit_ = -1, aLighting_ = -1;
    int maxArrayLayers_ = 0;
    std::vector<TextureGroup> groups_;
    // DrawTexturedRuns' working lists, kept from frame to frame: each run's
    // group (-1: drawn on its own), and the first vertex and vertex count of
    // the runs gathered for one multi-draw.
    std::vector<int> runGroups_;
    std::vector<int32_t> runFirsts_, runCounts_;

    // Recorded state; the flags say what GL has not seen yet.
    TransformRows world_{}, view_{}, projection_{};
    Material material_;
    uint32_t ambient_ = 0;
    bool lighting_ = true, zEnable_ = true;
    uint32_t cullMode_ = 3, fillMode_ = 3;  // counter-clockwise culling, solid
    uint32_t addressU_ = 1, addressV_ = 1;  // wrap
    TextureHandle texture_ = 0;
    VertexBufferHandle stream_ = 0;
    bool transformDirty_ = true, colourDirty_ = true, stateDirty_ = true, textureDirty_ = true;

    uint32_t nextHandle_ = 1;
    std::unordered_map<uint32_t, VertexBuffer> buffers_;
    std::unordered_map<uint32_t, Texture> textures_;
    std::unordered_map<uint32_t, std::vector<MeshPart>> meshes_;
};

}  // namespace vimblo
