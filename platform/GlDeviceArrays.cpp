// The array-texture side of the GL device: textures of a size gathered as
// the layers of one array texture, so that runs of different textures draw as
// one multi-draw call with no texture change between them.
#include <algorithm>
#include <cstdint>

#include "platform/GlApi.h"
#include "platform/GlDevice.h"

namespace vimblo {

namespace {

bool IsPowerOfTwo(int v) {
    return v > 0 && (v & (v - 1)) == 0;
}

// Textures larger than this draw with texture changes instead of as layers,
// which would cost this much memory for every layer of their array; and an
// array is never larger than kMostArrayBytes (small textures scaled up to a
// large one's size would make it so).
constexpr int64_t kMostLayerPixels = 512 * 512;
constexpr int64_t kMostArrayBytes = int64_t(64) << 20;

// Clears GL's error flags, so that the next glGetError tells of what follows.
void ClearGlErrors() {
    for (int i = 0; i < 16 && glGetError() != GL_NO_ERROR; ++i) {
    }
}

}  // namespace

bool GlDevice::UploadLayer(const TextureGroup& group, size_t layer, const Texture& texture) {
    ClearGlErrors();
    // The texture's own texels, read back exactly as they were uploaded.
    const size_t w = size_t(texture.width), h = size_t(texture.height);
    std::vector<uint8_t> texels(w * h * 4);
    glActiveTexture(GL_TEXTURE0);
    glBindTexture(GL_TEXTURE_2D, texture.name);
    glPixelStorei(GL_PACK_ALIGNMENT, 1);
#ifdef __EMSCRIPTEN__
    // WebGL reads a texture back only as a framebuffer's colour.
    GLint drawing = 0;
    glGetIntegerv(GL_READ_FRAMEBUFFER_BINDING, &drawing);
    GLuint reader = 0;
    glGenFramebuffers(1, &reader);
    glBindFramebuffer(GL_READ_FRAMEBUFFER, reader);
    glFramebufferTexture2D(GL_READ_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, texture.name,
                           0);
    glReadPixels(0, 0, GLsizei(w), GLsizei(h), GL_RGBA, GL_UNSIGNED_BYTE, texels.data());
    glBindFramebuffer(GL_READ_FRAMEBUFFER, GLuint(drawing));
    glDeleteFramebuffers(1, &reader);
#else
    glGetTexImage(GL_TEXTURE_2D, 0, GL_RGBA, GL_UNSIGNED_BYTE, texels.data());
#endif
    textureDirty_ = true;  // the 2D binding changed
    // A smaller power-of-two texture in a larger power-of-two layer: each
    // texel repeated kx by ky times. Point sampling at (u, v) then picks
    // texel floor(u W) mod W = kx floor(u w) mod w + (0..kx-1) of the layer,
    // a copy of texel floor(u w) mod w: the same colour, as scaling by powers
    // of two is exact.
    const size_t W = size_t(group.width), H = size_t(group.height);
    const size_t kx = W / w, ky = H / h;
    std::vector<uint8_t> scaled;
    const uint8_t* pixels = texels.data();
    if (kx != 1 || ky != 1) {
        scaled.resize(W * H * 4);
        for (size_t y = 0; y < H; ++y) {
            for (size_t x = 0; x < W; ++x) {
                const uint8_t* from = &texels[((y / ky) * w + x / kx) * 4];
                std::copy(from, from + 4, &scaled[(y * W + x) * 4]);
            }
        }
        pixels = scaled.data();
    }
    glBindTexture(GL_TEXTURE_2D_ARRAY, group.array);
    glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
    glTexSubImage3D(GL_TEXTURE_2D_ARRAY, 0, 0, 0, GLint(layer), GLsizei(W), GLsizei(H), 1, GL_RGBA,
                    GL_UNSIGNED_BYTE, pixels);
    return glGetError() == GL_NO_ERROR;
}

bool GlDevice::ResizeGroup(TextureGroup& group, int width, int height, size_t capacity) {
    if (int64_t(width) * height > kMostLayerPixels || capacity > size_t(maxArrayLayers_) ||
        int64_t(width) * height * 4 * int64_t(capacity) > kMostArrayBytes)
        return false;
    ClearGlErrors();
    GLuint array = 0;
    glGenTextures(1, &array);
    glActiveTexture(GL_TEXTURE0);
    glBindTexture(GL_TEXTURE_2D_ARRAY, array);
    glTexParameteri(GL_TEXTURE_2D_ARRAY, GL_TEXTURE_MAX_LEVEL, 0);
    glTexImage3D(GL_TEXTURE_2D_ARRAY, 0, GL_RGBA8, width, height, GLsizei(capacity), 0, GL_RGBA,
                 GL_UNSIGNED_BYTE, nullptr);
    TextureGroup resized{width, height, array, group.PowersOfTwo, group.layers};
    resized.layers.resize(capacity, 0);
    bool ok = glGetError() == GL_NO_ERROR;
    for (size_t i = 0; ok && i < group.layers.size(); ++i) {
        if (group.layers[i] != 0)
            ok = UploadLayer(resized, i, textures_.at(group.layers[i]));
    }
    if (!ok) {
        glDeleteTextures(1, &array);
        return false;
    }
    glDeleteTextures(1, &group.array);
    group = std::move(resized);
    return true;
}

bool GlDevice::GiveLayer(Texture& texture, TextureHandle handle) {
    if (maxArrayLayers_ < 1)
        return false;
    // Power-of-two textures share one array, of their largest width and
    // height; any other texture shares only with textures of its size.
    const bool pot = IsPowerOfTwo(texture.width) && IsPowerOfTwo(texture.height);
    size_t g = 0;
    while (g < groups_.size() &&
           !(pot ? groups_[g].PowersOfTwo
                 : !groups_[g].PowersOfTwo && groups_[g].width == texture.width &&
                       groups_[g].height == texture.height))
        ++g;
    if (g == groups_.size()) {
        // A power-of-two group takes its size from its textures as they come.
        groups_.push_back(pot ? TextureGroup{0, 0, 0, true, {}}
                              : TextureGroup{texture.width, texture.height, 0, false, {}});
    }
    TextureGroup& group = groups_[g];
    size_t layer = 0;
    while (layer < group.layers.size() && group.layers[layer] != 0)
        ++layer;
    const int width = std::max(group.width, texture.width);
    const int height = std::max(group.height, texture.height);
    if (group.array == 0 || layer == group.layers.size() || width != group.width ||
        height != group.height) {
        // Full or too small: a new array, the textures it held copied in.
        size_t capacity = group.layers.size();
        if (layer == capacity)
            capacity = std::min(std::max<size_t>(4, 2 * capacity), size_t(maxArrayLayers_));
        if (layer >= capacity || !ResizeGroup(group, width, height, capacity))
            return false;
    }
    if (!UploadLayer(group, layer, texture))
        return false;
    group.layers[layer] = handle;
    texture.group = int(g);
    texture.layer = int(layer);
    return true;
}

void GlDevice::DrawLayeredRuns(const TextureGroup& group, const VertexBuffer& vb,
                               const std::vector<int32_t>& firsts,
                               const std::vector<int32_t>& counts) {
    if (firsts.empty())
        return;
    PrepareDraw();
    glUseProgram(arrayProgram_);
    TransformRows m = Transform();
    glUniformMatrix4fv(aTransform_, 1, GL_FALSE, m.data());
    SetColourUniforms(aLit_, aLighting_);
    glActiveTexture(GL_TEXTURE0);
    glBindTexture(GL_TEXTURE_2D_ARRAY, group.array);
    glBindVertexArray(vb.vertexArray);
#ifdef __EMSCRIPTEN__
    // WebGL 2 has no multi-draw of its own: one call per run, the same pixels.
    for (size_t i = 0; i < firsts.size(); ++i)
        glDrawArrays(GL_TRIANGLES, firsts[i], counts[i]);
#else
    glMultiDrawArrays(GL_TRIANGLES, firsts.data(), counts.data(), GLsizei(firsts.size()));
#endif
    glUseProgram(program_);
}

// Which runs draw as layers (runGroups_: each run's group, -1: drawn on its
// own): a known texture with a layer, vertices in range. The vertices of the
// layered runs name their layer in the buffer's layer attribute.
void GlDevice::AssignRunLayers(const std::vector<TexturedRun>& runs, VertexBuffer& vb) {
    const uint32_t vertices = vb.length / kFormat322Stride;
    std::vector<int>& groupOf = runGroups_;
    groupOf.assign(runs.size(), -1);
    size_t lowest = SIZE_MAX, highest = 0;
    for (size_t i = 0; i < runs.size(); ++i) {
        const TexturedRun& r = runs[i];
        auto t = textures_.find(r.Texture);
        if (r.Texture == 0 || t == textures_.end() ||
            uint64_t(r.StartVertex) + uint64_t(r.PrimitiveCount) * 3 > vertices)
            continue;  // drawn one by one below, which says what is wrong
        if (t->second.group == -1 && !GiveLayer(t->second, r.Texture))
            t->second.group = -2;
        if (t->second.group < 0)
            continue;
        groupOf[i] = t->second.group;
        if (vb.layers.size() != vertices) {
            glDeleteBuffers(1, &vb.layerBuffer);
            glGenBuffers(1, &vb.layerBuffer);
            glBindBuffer(GL_ARRAY_BUFFER, vb.layerBuffer);
            glBufferData(GL_ARRAY_BUFFER, GLsizeiptr(vertices) * GLsizeiptr(sizeof(float)), nullptr,
                         GL_STATIC_DRAW);
            glBindVertexArray(vb.vertexArray);
            glEnableVertexAttribArray(3);
            glVertexAttribPointer(3, 1, GL_FLOAT, GL_FALSE, sizeof(float), nullptr);
            glBindVertexArray(0);
            vb.layers.assign(vertices, -1.0f);
            lowest = 0;
            highest = vertices;
        }
        const float layer = float(t->second.layer);
        const size_t end = r.StartVertex + size_t(r.PrimitiveCount) * 3;
        for (size_t v = r.StartVertex; v < end; ++v) {
            if (vb.layers[v] != layer) {
                vb.layers[v] = layer;
                lowest = std::min(lowest, v);
                highest = std::max(highest, v + 1);
            }
        }
    }
    if (lowest < highest) {
        glBindBuffer(GL_ARRAY_BUFFER, vb.layerBuffer);
        glBufferSubData(GL_ARRAY_BUFFER, GLintptr(lowest * sizeof(float)),
                        GLsizeiptr((highest - lowest) * sizeof(float)), &vb.layers[lowest]);
    }
}

void GlDevice::DrawTexturedRuns(const std::vector<TexturedRun>& runs) {
    RequireCreated("DrawTexturedRuns");
    if (arrayProgram_ == 0 || stream_ == 0) {
        Device::DrawTexturedRuns(runs);
        return;
    }
    MakeCurrent();
    VertexBuffer& vb = buffers_.at(stream_);
    AssignRunLayers(runs, vb);
    const std::vector<int>& groupOf = runGroups_;
    // In order: each stretch of layered runs of one array is one call.
    std::vector<int32_t>& firsts = runFirsts_;
    std::vector<int32_t>& counts = runCounts_;
    firsts.clear();
    counts.clear();
    int group = -1;
    for (size_t i = 0; i < runs.size(); ++i) {
        if (groupOf[i] != group && group >= 0) {
            DrawLayeredRuns(groups_[size_t(group)], vb, firsts, counts);
            firsts.clear();
            counts.clear();
        }
        group = groupOf[i];
        const TexturedRun& r = runs[i];
        if (group < 0) {
            SetTexture(0, r.Texture);
            DrawPrimitive(D3DPT_TRIANGLELIST, r.StartVertex, r.PrimitiveCount);
        } else if (r.PrimitiveCount > 0) {
            firsts.push_back(int32_t(r.StartVertex));
            counts.push_back(int32_t(r.PrimitiveCount * 3));
        }
    }
    if (group >= 0)
        DrawLayeredRuns(groups_[size_t(group)], vb, firsts, counts);
    if (!runs.empty())
        SetTexture(0, runs.back().Texture);
}

}  // namespace vimblo
