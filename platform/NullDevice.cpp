/*
 * Replaces drawing with bookkeeping. Render states, transforms, the material and bound handles are
 * copied into public members, creating and releasing resources moves the live counters, and file
 * decoding goes to shared loader functions. Vertex buffers, textures and meshes take their handles
 * from one counter that starts at 1, which leaves 0 to mean no resource. Create fixes the size
 * that ReadBackBuffer later uses.
 */
#include "platform/NullDevice.h"

#include <cstring>

#include "platform/ImageFiles.h"
#include "platform/MeshProcess.h"
#include "records/Error.h"

namespace vimblo {

namespace {

std::string Num(uint64_t v) {
    return std::to_string(v);
}

struct Named {
    uint32_t Value;
    const char* Name;
};

// The constant's name from `names`, or its number when it has none there.
template <size_t N>
std::string NameOf(uint32_t value, const Named (&names)[N]) {
    // A linear scan is enough for these few entries. The array reference lets N be deduced, so a
    // table can grow without a separate count to keep in step.
    for (const Named& n : names) {
        if (n.Value == value)
            return n.Name;
    }
    return Num(value);
}

// The # operator takes the argument as written, before macro expansion, so the log shows
// D3DRS_ZENABLE even where that constant is itself a macro.
#define VIMBLO_NAMED(c) \
    Named {             \
        c, #c           \
    }
const Named kRenderStates[] = {VIMBLO_NAMED(D3DRS_ZENABLE), VIMBLO_NAMED(D3DRS_FILLMODE),
                               VIMBLO_NAMED(D3DRS_CULLMODE), VIMBLO_NAMED(D3DRS_LIGHTING),
                               VIMBLO_NAMED(D3DRS_AMBIENT)};
const Named kStageStates[] = {VIMBLO_NAMED(D3DTSS_ADDRESSU), VIMBLO_NAMED(D3DTSS_ADDRESSV)};
const Named kTransforms[] = {VIMBLO_NAMED(D3DTS_VIEW), VIMBLO_NAMED(D3DTS_PROJECTION),
                             VIMBLO_NAMED(D3DTS_WORLD)};
const Named kPrimitives[] = {VIMBLO_NAMED(D3DPT_TRIANGLELIST), VIMBLO_NAMED(D3DPT_TRIANGLESTRIP)};
#undef VIMBLO_NAMED

}  // namespace

Image NullDevice::DecodeImageFile(const std::string& path) {
    return LoadImageFile(path);
}

std::vector<ImageResult> NullDevice::DecodeImageFiles(const std::vector<std::string>& paths) {
    return LoadImageFiles(paths);
}

MeshData NullDevice::DecodeMeshFile(const std::string& path) {
    return LoadMeshFile(path);
}

void NullDevice::Create(RenderTarget* target, int width, int height) {
    // Each dimension falls back on its own: with an 800x600 target, Create(target, 0, 480) gives
    // 800x480. A zero dimension without a target stays 0.
    width_ = width != 0 ? width : (target ? target->ClientWidth() : 0);
    height_ = height != 0 ? height : (target ? target->ClientHeight() : 0);
    if (Logging)
        Note("Create " + Num(width_) + " " + Num(height_));
}

void NullDevice::SetRenderState(uint32_t state, uint32_t value) {
    // The value is recorded whether or not Logging is on; the guard below only spares building the
    // text.
    RenderStates[state] = value;
    if (Logging)
        Note("SetRenderState " + NameOf(state, kRenderStates) + " " + Num(value));
}

void NullDevice::SetTextureStageState(uint32_t stage, uint32_t type, uint32_t value) {
    // Stage states go to the log alone; no member keeps them.
    if (Logging)
        Note("SetTextureStageState " + Num(stage) + " " + NameOf(type, kStageStates) + " " +
             Num(value));
}

void NullDevice::SetVertexShader(uint32_t vertexFormat) {
    if (Logging)
        Note("SetVertexShader " + Num(vertexFormat));
}

void NullDevice::SetTransform(uint32_t type, const TransformRows& matrix) {
    Transforms[type] = matrix;
    if (Logging)
        Note("SetTransform " + NameOf(type, kTransforms));
}

void NullDevice::SetMaterial(const Material& material) {
    CurrentMaterial = material;
    if (Logging)
        Note("SetMaterial");
}

VertexBufferHandle NullDevice::CreateVertexBuffer(uint32_t length, uint32_t usage,
                                                  uint32_t vertexFormat, uint32_t pool) {
    // The counter is shared with textures and meshes, so a first buffer gets 1 and a texture made
    // next gets 2.
    VertexBufferHandle h = nextHandle_++;
    // The vector's size doubles as the buffer's length, against which FillVertexBuffer checks.
    VertexBufferBytes[h].assign(length, 0);
    ++LiveVertexBuffers;
    if (Logging)
        Note("CreateVertexBuffer " + Num(length) + " " + Num(usage) + " " + Num(vertexFormat) +
             " " + Num(pool));
    return h;
}

void NullDevice::FillVertexBuffer(VertexBufferHandle buffer, uint32_t offset, const void* data,
                                  uint32_t n) {
    auto it = VertexBufferBytes.find(buffer);
    if (it == VertexBufferBytes.end())
        throw VimbloError("FillVertexBuffer: no such buffer");
    // Widening comes before the addition, because in 32 bits offset 0xFFFFFFF0 plus 0x20 would
    // wrap to 0x10 and pass. A fill ending exactly at the end is allowed: offset 64 and 32 bytes
    // fit a buffer of 96.
    if (uint64_t(offset) + n > it->second.size()) {
        throw VimbloError("FillVertexBuffer: fill past the end of the buffer");
    }
    std::memcpy(it->second.data() + offset, data, n);
    if (Logging)
        Note("FillVertexBuffer " + Num(buffer) + " " + Num(offset) + " " + Num(n));
}

void NullDevice::ReleaseVertexBuffer(VertexBufferHandle buffer) {
    if (buffer == 0)
        return;
    // erase returns how many entries it removed, so an unknown or already released handle leaves
    // the count alone, though the call is still logged.
    if (VertexBufferBytes.erase(buffer))
        --LiveVertexBuffers;
    if (Logging)
        Note("ReleaseVertexBuffer " + Num(buffer));
}

void NullDevice::SetStreamSource(uint32_t stream, VertexBufferHandle buffer, uint32_t stride) {
    // One value serves whatever stream number is given, so the latest call wins.
    CurrentStream = buffer;
    if (Logging)
        Note("SetStreamSource " + Num(stream) + " " + Num(buffer) + " " + Num(stride));
}

void NullDevice::DrawPrimitive(uint32_t primitiveType, uint32_t startVertex,
                               uint32_t primitiveCount) {
    // DrawSubset adds to the same counter.
    ++DrawCalls;
    if (Logging)
        Note("DrawPrimitive " + NameOf(primitiveType, kPrimitives) + " " + Num(startVertex) + " " +
             Num(primitiveCount));
}

TextureHandle NullDevice::CreateTexture(const Image& image) {
    ++LiveTextures;
    if (Logging)
        Note("CreateTexture " + Num(image.Width) + "x" + Num(image.Height));
    return nextHandle_++;
}

void NullDevice::ReleaseTexture(TextureHandle texture) {
    if (texture == 0)
        return;
    --LiveTextures;
    if (Logging)
        Note("ReleaseTexture " + Num(texture));
}

void NullDevice::SetTexture(uint32_t stage, TextureHandle texture) {
    CurrentTexture = texture;
    if (Logging)
        Note("SetTexture " + Num(stage) + " " + Num(texture));
}

MeshHandle NullDevice::CreateMesh(const MeshData& mesh) {
    ++LiveMeshes;
    if (Logging)
        Note("CreateMesh " + Num(mesh.Subsets.size()));
    return nextHandle_++;
}

void NullDevice::DrawSubset(MeshHandle mesh, int subset) {
    ++DrawCalls;
    // The subset is signed, so it bypasses Num, whose unsigned parameter would turn -1 into
    // 18446744073709551615.
    if (Logging)
        Note("DrawSubset " + Num(mesh) + " " + std::to_string(subset));
}

void NullDevice::Clear(uint32_t flags, uint32_t color, float z, uint32_t stencil) {
    if (Logging)
        Note("Clear " + Num(flags) + " " + Num(color) + " " + std::to_string(z) + " " +
             Num(stencil));
}

void NullDevice::BeginScene() {
    // No guard is needed here, since Note checks Logging itself and the text is a fixed string.
    Note("BeginScene");
}
void NullDevice::EndScene() {
    Note("EndScene");
}
void NullDevice::Present() {
    Note("Present");
}

std::vector<uint8_t> NullDevice::ReadBackBuffer() {
    // Four zero bytes per pixel, so 800x600 gives 1,920,000 bytes. Both factors are widened first,
    // so the product is not computed in int.
    return std::vector<uint8_t>(size_t(width_) * size_t(height_) * 4, 0);
}

void NullDevice::Release() {
    Note("Release");
}

}  // namespace vimblo
