// [SECTION] Shaders and helpers
// [SECTION] Creating the device   the back buffer, the programs, the defaults
// [SECTION] State                 binding, render states, transforms, material
// [SECTION] Vertex buffers and primitives
// [SECTION] Textures and meshes   (array textures: GlDeviceArrays.cpp)
// [SECTION] Scenes                clear, present, read back, release
#include "platform/GlDevice.h"

#include <algorithm>
#include <cstddef>
#include <optional>
#include <string>
#include <utility>

#include "platform/GlApi.h"
#include "platform/GlHelpers.h"
#include "platform/ImageFiles.h"
#include "platform/MeshProcess.h"
#include "records/Error.h"

namespace vimblo {

// [SECTION] Shaders and helpers

namespace {

// Position, colour (bytes B, G, R, A of 0xAARRGGBB) and texture coordinates:
// the 24-byte vertex of format 322.
constexpr uint32_t kFormat322 = 322;
static_assert(sizeof(MeshVertex) == 32, "mesh vertices are uploaded as they are");

// The device's shaders, once plain and once with LAYERED defined: then the
// texture is an array texture and each vertex names its layer. Both share
// every line that computes a position or a colour, so both draw the same
// pixels at the same depths.
const char kVertexShader[] = R"(
layout(location = 0) in vec3 aPosition;
layout(location = 1) in vec4 aColour;
layout(location = 2) in vec2 aTex;
uniform mat4 uTransform;  // world * view * projection, for row vectors
uniform bool uLighting;
uniform vec4 uLit;        // material ambient * global ambient, clamped
out vec4 vColour;
out vec2 vTex;
#ifdef LAYERED
layout(location = 3) in float aLayer;
flat out float vLayer;
#endif
void main() {
    vec4 p = uTransform * vec4(aPosition, 1.0);
    // The projection maps depth to 0..1; GL clips at -w..w.
    p.z = 2.0 * p.z - p.w;
    gl_Position = p;
    vColour = uLighting ? uLit : aColour;
    vTex = aTex;
#ifdef LAYERED
    vLayer = aLayer;
#endif
}
)";

const char kFragmentShader[] = R"(
#ifdef LAYERED
uniform sampler2DArray uTexture;
flat in float vLayer;
#define TEXEL texture(uTexture, vec3(vTex, vLayer))
#else
uniform sampler2D uTexture;
#define TEXEL texture(uTexture, vTex)
#endif
uniform bool uTextured;
in vec4 vColour;
in vec2 vTex;
out vec4 fragColour;
void main() {
    vec3 c = vColour.rgb;
    if (uTextured) c *= TEXEL.rgb;
    // The back buffer has no alpha channel to speak of.
    fragColour = vec4(c, 1.0);
}
)";

// The #version line in kShaderHeader must come before anything else in a shader, so the LAYERED
// define goes after the header and ahead of the body. Both stages get the same head, so vLayer is
// declared in both or in neither.
uint32_t LinkDeviceProgram(bool layered) {
    const std::string head = std::string(kShaderHeader) + (layered ? "#define LAYERED\n" : "");
    return LinkProgram((head + kVertexShader).c_str(), (head + kFragmentShader).c_str(),
                       layered ? "device (array textures)" : "device");
}

float Clamp01(float v) {
    return std::clamp(v, 0.0f, 1.0f);
}

GLint AddressMode(uint32_t value) {
    switch (value) {
        case 1:
            return GL_REPEAT;
        case 2:
            return GL_MIRRORED_REPEAT;
        case 3:
            return GL_CLAMP_TO_EDGE;
        default:
            throw VimbloError("SetTextureStageState: address mode " + std::to_string(value) +
                              " is not supported");
    }
}

std::string Num(uint64_t v) {
    return std::to_string(v);
}

}  // namespace

// [SECTION] Creating the device

void GlDevice::RequireCreated(const char* operation) const {
    if (!created_)
        throw VimbloError(std::string(operation) + ": the device is not created");
}

// Without a target there is no context to switch to; the GL calls that follow then go to whichever
// context the caller has current.
void GlDevice::MakeCurrent() {
    if (target_)
        target_->MakeCurrent();
}

// Sets the device up in a fixed order: arguments, context, size limits, back buffer, programs,
// sampler, default state. A size of 0 takes that side from the target, so 0 x 600 on a target 800
// wide gives 800 x 600; with no target the 0 remains and CheckBackBufferSize throws.
void GlDevice::Create(RenderTarget* target, int width, int height) {
    if (created_)
        throw VimbloError("Create: the device exists already");
    if (width < 0 || height < 0)
        throw VimbloError("Create: negative back-buffer size");
    // A null target casts to null and is accepted, giving a device that only draws off screen; a
    // target that exists but is no GlTarget is refused.
    GlTarget* glTarget = dynamic_cast<GlTarget*>(target);
    if (target && !glTarget)
        throw VimbloError("Create: the target cannot show a GL device's picture");
    if (glTarget) {
        // The limits read in CheckBackBufferSize and the objects made below belong to a context,
        // so the target's must be current first.
        glTarget->MakeCurrent();
        if (width == 0)
            width = target->ClientWidth();
        if (height == 0)
            height = target->ClientHeight();
    }
    CheckBackBufferSize(width, height);
    target_ = glTarget;
    width_ = width;
    height_ = height;
    MakeBackBuffer();
    // Must follow MakeBackBuffer: when linking fails it calls Release, which frees nothing unless
    // created_ is set.
    LinkPrograms();
    // A sampler bound to a texture unit overrides the filter and wrap settings of the texture on
    // that unit, so CreateTexture sets none and a change here holds for whichever texture is
    // bound.
    glGenSamplers(1, &sampler_);
    glSamplerParameteri(sampler_, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
    glSamplerParameteri(sampler_, GL_TEXTURE_MAG_FILTER, GL_NEAREST);
    ResetState();
    Bind();
}

void GlDevice::CheckBackBufferSize(int width, int height) {
    if (width <= 0 || height <= 0) {
        throw VimbloError("Create: back buffer of " + Num(width) + " x " + Num(height) + " pixels");
    }
    // The colour is a texture and the depth a renderbuffer of the same size, so the smaller of the
    // two limits counts: with limits of 16384 and 8192 a width of 10000 is refused.
    // maxTextureSize_ is kept for the check in CreateTexture.
    GLint maxRenderbuffer = 0;
    glGetIntegerv(GL_MAX_TEXTURE_SIZE, &maxTextureSize_);
    glGetIntegerv(GL_MAX_RENDERBUFFER_SIZE, &maxRenderbuffer);
    if (width > std::min(maxTextureSize_, maxRenderbuffer) ||
        height > std::min(maxTextureSize_, maxRenderbuffer)) {
        throw VimbloError("Create: back buffer of " + Num(width) + " x " + Num(height) +
                          " pixels is larger than the driver allows");
    }
}

void GlDevice::MakeBackBuffer() {
    glGenTextures(1, &colour_);
    glActiveTexture(GL_TEXTURE0);
    glBindTexture(GL_TEXTURE_2D, colour_);
    // The back buffer has no alpha channel (it reads as opaque), as a display
    // format has none: a clear colour's alpha byte and a texture's alpha never
    // make the presented picture see-through.
    glTexImage2D(GL_TEXTURE_2D, 0, GL_RGB8, width_, height_, 0, GL_RGB, GL_UNSIGNED_BYTE, nullptr);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAX_LEVEL, 0);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
    glGenRenderbuffers(1, &depth_);
    glBindRenderbuffer(GL_RENDERBUFFER, depth_);
    glRenderbufferStorage(GL_RENDERBUFFER, GL_DEPTH_COMPONENT16, width_, height_);
    glGenFramebuffers(1, &framebuffer_);
    glBindFramebuffer(GL_FRAMEBUFFER, framebuffer_);
    glFramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, colour_, 0);
    glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_DEPTH_ATTACHMENT, GL_RENDERBUFFER, depth_);
    GLenum status = glCheckFramebufferStatus(GL_FRAMEBUFFER);
    created_ = true;  // from here on Release() frees what was made
    if (status != GL_FRAMEBUFFER_COMPLETE) {
        Release();
        throw VimbloError("Create: the back buffer cannot be made (framebuffer status " +
                          Num(status) + ")");
    }
}

// The plain program, which must link, and the one drawing from array
// textures, without which runs draw one by one.
void GlDevice::LinkPrograms() {
    try {
        program_ = LinkDeviceProgram(false);
    } catch (...) {
        Release();
        throw;
    }
    uTransform_ = glGetUniformLocation(program_, "uTransform");
    uLit_ = glGetUniformLocation(program_, "uLit");
    uLighting_ = glGetUniformLocation(program_, "uLighting");
    uTextured_ = glGetUniformLocation(program_, "uTextured");
    // glUniform1i writes to the program in use, so the program is selected first. The value 0 is a
    // texture unit number, the unit Bind makes active, not a texture name.
    glUseProgram(program_);
    glUniform1i(glGetUniformLocation(program_, "uTexture"), 0);
    // Matches neither 0 nor 1, so the first PrepareDraw uploads uTextured whatever texture is set.
    texturedValue_ = -1;
    try {
        arrayProgram_ = LinkDeviceProgram(true);
        aTransform_ = glGetUniformLocation(arrayProgram_, "uTransform");
        aLit_ = glGetUniformLocation(arrayProgram_, "uLit");
        aLighting_ = glGetUniformLocation(arrayProgram_, "uLighting");
        glUseProgram(arrayProgram_);
        glUniform1i(glGetUniformLocation(arrayProgram_, "uTexture"), 0);
        glUniform1i(glGetUniformLocation(arrayProgram_, "uTextured"), 1);
        glUseProgram(program_);
    } catch (const VimbloError&) {
        // Runs then draw one by one, as they would without it.
        arrayProgram_ = 0;
    }
    glGetIntegerv(GL_MAX_ARRAY_TEXTURE_LAYERS, &maxArrayLayers_);
}

// The device's defaults until the caller sets otherwise.
void GlDevice::ResetState() {
    // Identity in row-major order. With lighting on and the ambient light 0, lit vertices come out
    // black until SetRenderState sets an ambient colour.
    world_ = view_ = projection_ = TransformRows{1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};
    material_ = Material{};
    ambient_ = 0;
    lighting_ = zEnable_ = true;
    cullMode_ = 3;
    fillMode_ = 3;
    addressU_ = addressV_ = 1;
    // Release does not clear the selected texture and stream, so a second Create relies on this
    // reset; an old handle would name nothing in the emptied maps.
    texture_ = 0;
    stream_ = 0;
    inScene_ = false;
}

Image GlDevice::DecodeImageFile(const std::string& path) {
    return LoadImageFile(path);
}

std::vector<ImageResult> GlDevice::DecodeImageFiles(const std::vector<std::string>& paths) {
    // Asks the sources in turn: BitmapsAhead, ReadAhead, then the files themselves. An empty
    // optional means that a source has no answer for this list of paths, and the next one is
    // asked; either source may be unset.
    if (BitmapsAhead) {
        if (std::optional<std::vector<ImageResult>> read = BitmapsAhead->Take(paths))
            return std::move(*read);
    }
    if (ReadAhead) {
        if (std::optional<std::vector<ImageResult>> read = ReadAhead->TakeBitmaps(paths))
            return std::move(*read);
    }
    return LoadImageFiles(paths);
}

MeshData GlDevice::DecodeMeshFile(const std::string& path) {
    if (ReadAhead) {
        if (std::optional<MeshData> mesh = ReadAhead->Take(path))
            return std::move(*mesh);
    }
    return LoadMeshFile(path);
}

// [SECTION] State

void GlDevice::Bind() {
    // Puts back the state the device relies on, since a target or another user of the context may
    // have changed it. The transform and colour uniforms are not marked dirty: they are stored in
    // the program object and survive a change of binding.
    MakeCurrent();
    glBindFramebuffer(GL_FRAMEBUFFER, framebuffer_);
    glViewport(0, 0, width_, height_);
    // A scissor box, a closed colour mask or a closed depth mask would also limit glClear, so they
    // are reset here for Clear as well as for the draws.
    glDisable(GL_SCISSOR_TEST);
    glDisable(GL_BLEND);
    glDisable(GL_STENCIL_TEST);
    glColorMask(GL_TRUE, GL_TRUE, GL_TRUE, GL_TRUE);
    glDepthMask(GL_TRUE);
    glDepthFunc(GL_LEQUAL);
    glUseProgram(program_);
    glActiveTexture(GL_TEXTURE0);
    glBindSampler(0, sampler_);
    // What meshes, which carry no colour, show with lighting off: white.
    glVertexAttrib4f(1, 1, 1, 1, 1);
    stateDirty_ = textureDirty_ = true;
    bound_ = true;
}

// Sends only what changed since the last draw. The setters just store values and raise a flag, so
// several changes between two draws cost one upload. Bind must come first: it selects the program
// that the uniforms go to and raises two of the flags itself.
void GlDevice::PrepareDraw() {
    if (!bound_)
        Bind();
    if (stateDirty_) {
        if (zEnable_)
            glEnable(GL_DEPTH_TEST);
        else
            glDisable(GL_DEPTH_TEST);
        if (cullMode_ == 1) {
            glDisable(GL_CULL_FACE);
        } else {
            // Culls what appears clockwise (2) or counter-clockwise (3) on screen.
            glEnable(GL_CULL_FACE);
            // Back faces are the ones dropped, so the front is declared as the opposite winding:
            // mode 3 makes clockwise the front, and a counter-clockwise triangle disappears.
            glCullFace(GL_BACK);
            glFrontFace(cullMode_ == 2 ? GL_CCW : GL_CW);
        }
        // WebGL fills solid only, the fill the engine sets.
#ifndef __EMSCRIPTEN__
        glPolygonMode(GL_FRONT_AND_BACK, fillMode_ == 1   ? GL_POINT
                                         : fillMode_ == 2 ? GL_LINE
                                                          : GL_FILL);
#endif
        glSamplerParameteri(sampler_, GL_TEXTURE_WRAP_S, AddressMode(addressU_));
        glSamplerParameteri(sampler_, GL_TEXTURE_WRAP_T, AddressMode(addressV_));
        stateDirty_ = false;
    }
    if (textureDirty_) {
        // at() finds the handle because SetTexture refuses unknown ones and ReleaseTexture clears
        // the selection when its texture goes. Handle 0 unbinds the texture and turns uTextured
        // off.
        glBindTexture(GL_TEXTURE_2D, texture_ ? textures_.at(texture_).name : 0);
        // A uniform that changes is a state change for the driver: only then.
        if (texturedValue_ != int(texture_ != 0)) {
            glUniform1i(uTextured_, texture_ != 0);
            texturedValue_ = int(texture_ != 0);
        }
        textureDirty_ = false;
    }
    if (transformDirty_) {
        TransformRows m = Transform();
        glUniformMatrix4fv(uTransform_, 1, GL_FALSE, m.data());
        transformDirty_ = false;
    }
    if (colourDirty_) {
        SetColourUniforms(uLit_, uLighting_);
        colourDirty_ = false;
    }
}

// Matrices are laid out for row vectors, so a translation sits in elements 12 to 14. With
// world_[12] = 5 and everything else identity, the point (1, 0, 0) comes out at x = 1 * 1 + 1 * 5
// = 6.
TransformRows GlDevice::Transform() const {
    // World * View * Projection, each element summed in k order as the
    // engine's matrix product does, so the shaders see the same bits. GL reads
    // the row-major array as the transpose, which is what a column-vector
    // shader needs for p * World * View * Projection.
    auto times = [](const TransformRows& a, const TransformRows& b) {
        TransformRows r{};
        for (size_t i = 0; i < 4; ++i) {
            for (size_t j = 0; j < 4; ++j) {
                // Float sums depend on their order, so regrouping or reordering this loop can
                // change the last bits, and with them the depth of pixels that should match.
                float s = 0;
                for (size_t k = 0; k < 4; ++k)
                    s += a[i * 4 + k] * b[k * 4 + j];
                r[i * 4 + j] = s;
            }
        }
        return r;
    };
    return times(times(world_, view_), projection_);
}

// The locations are arguments so that either program can be served, but that program must be in
// use when this is called. The top byte of ambient_ is ignored: with 0x00FF8000 and a material
// ambient of 0.5 in each channel, the result is 0.5, 0.251 and 0.
void GlDevice::SetColourUniforms(int32_t lit, int32_t lighting) const {
    float r = float((ambient_ >> 16) & 0xFF) / 255.0f;
    float g = float((ambient_ >> 8) & 0xFF) / 255.0f;
    float b = float(ambient_ & 0xFF) / 255.0f;
    const ColorValue& a = material_.Ambient;
    glUniform4f(lit, Clamp01(a.r * r), Clamp01(a.g * g), Clamp01(a.b * b),
                Clamp01(material_.Diffuse.a));
    glUniform1i(lighting, lighting_);
}

void GlDevice::SetRenderState(uint32_t state, uint32_t value) {
    // A value is checked before it is stored, so a refused call leaves the state as it was. GL
    // itself is not touched until PrepareDraw; z, fill and cull raise stateDirty_, while lighting
    // and ambient are uniforms and raise colourDirty_.
    RequireCreated("SetRenderState");
    auto bad = [&] {
        return VimbloError("SetRenderState: value " + Num(value) + " of state " + Num(state) +
                           " is not supported");
    };
    switch (state) {
        case D3DRS_ZENABLE:
            if (value > 1)
                throw bad();
            zEnable_ = value == 1;
            stateDirty_ = true;
            break;
        case D3DRS_FILLMODE:
            if (value < 1 || value > 3)
                throw bad();
            fillMode_ = value;
            stateDirty_ = true;
            break;
        case D3DRS_CULLMODE:
            if (value < 1 || value > 3)
                throw bad();
            cullMode_ = value;
            stateDirty_ = true;
            break;
        case D3DRS_LIGHTING:
            lighting_ = value != 0;
            colourDirty_ = true;
            break;
        case D3DRS_AMBIENT:
            ambient_ = value;
            colourDirty_ = true;
            break;
        default:
            throw VimbloError("SetRenderState: state " + Num(state) + " is not supported");
    }
}

void GlDevice::SetTextureStageState(uint32_t stage, uint32_t type, uint32_t value) {
    RequireCreated("SetTextureStageState");
    if (stage != 0)
        throw VimbloError("SetTextureStageState: only stage 0 is supported");
    if (type != D3DTSS_ADDRESSU && type != D3DTSS_ADDRESSV) {
        throw VimbloError("SetTextureStageState: state " + Num(type) + " is not supported");
    }
    AddressMode(value);  // refuses unknown modes now rather than at the draw
    (type == D3DTSS_ADDRESSU ? addressU_ : addressV_) = value;
    stateDirty_ = true;
}

void GlDevice::SetVertexShader(uint32_t vertexFormat) {
    RequireCreated("SetVertexShader");
    if (vertexFormat != kFormat322) {
        throw VimbloError("SetVertexShader: vertex format " + Num(vertexFormat) +
                          " is not supported");
    }
}

void GlDevice::SetTransform(uint32_t type, const TransformRows& matrix) {
    RequireCreated("SetTransform");
    switch (type) {
        case D3DTS_WORLD:
            world_ = matrix;
            break;
        case D3DTS_VIEW:
            view_ = matrix;
            break;
        case D3DTS_PROJECTION:
            projection_ = matrix;
            break;
        default:
            throw VimbloError("SetTransform: transform " + Num(type) + " is not supported");
    }
    transformDirty_ = true;
}

void GlDevice::SetMaterial(const Material& material) {
    RequireCreated("SetMaterial");
    material_ = material;
    colourDirty_ = true;
}

// [SECTION] Vertex buffers and primitives

VertexBufferHandle GlDevice::CreateVertexBuffer(uint32_t length, uint32_t, uint32_t vertexFormat,
                                                uint32_t) {
    RequireCreated("CreateVertexBuffer");
    if (vertexFormat != kFormat322) {
        throw VimbloError("CreateVertexBuffer: vertex format " + Num(vertexFormat) +
                          " is not supported");
    }
    // The upper limit is 1073741824 bytes, or 44739242 whole vertices, so the casts to GLint and
    // GLsizei in DrawPrimitive cannot overflow.
    if (length == 0 || length > (1u << 30)) {
        throw VimbloError("CreateVertexBuffer: length " + Num(length) + " is not allowed");
    }
    MakeCurrent();
    VertexBuffer vb;
    vb.length = length;
    glGenVertexArrays(1, &vb.vertexArray);
    glGenBuffers(1, &vb.buffer);
    // The vertex array records the attribute settings below together with the buffer bound when
    // they are made, so a draw needs to bind only the vertex array. The buffer must therefore be
    // bound before glVertexAttribPointer.
    glBindVertexArray(vb.vertexArray);
    glBindBuffer(GL_ARRAY_BUFFER, vb.buffer);
    glBufferData(GL_ARRAY_BUFFER, length, nullptr, GL_STATIC_DRAW);
    glEnableVertexAttribArray(0);
    glVertexAttribPointer(0, 3, GL_FLOAT, GL_FALSE, kFormat322Stride, nullptr);
    glEnableVertexAttribArray(1);
#ifdef __EMSCRIPTEN__
    // WebGL reads no B, G, R, A order; the vertex colour shows only with
    // lighting off, which the engine never sets.
    glVertexAttribPointer(1, 4, GL_UNSIGNED_BYTE, GL_TRUE, kFormat322Stride,
                          reinterpret_cast<const void*>(12));
#else
    // GL_BGRA swaps the stored order back: on a little-endian machine 0xFF102030 lies in memory as
    // 30 20 10 FF and reaches the shader as red 10, green 20, blue 30 (hexadecimal), scaled to
    // 0..1. The colour follows three floats, hence offset 12, and its 4 bytes put the texture
    // coordinates at 16.
    glVertexAttribPointer(1, GL_BGRA, GL_UNSIGNED_BYTE, GL_TRUE, kFormat322Stride,
                          reinterpret_cast<const void*>(12));
#endif
    glEnableVertexAttribArray(2);
    glVertexAttribPointer(2, 2, GL_FLOAT, GL_FALSE, kFormat322Stride,
                          reinterpret_cast<const void*>(16));
    glBindVertexArray(0);
    // One counter serves vertex buffers, textures and meshes, so a handle of one kind is not found
    // among the others. 0 stands for none in SetStreamSource and SetTexture.
    VertexBufferHandle h = nextHandle_++;
    buffers_[h] = vb;
    return h;
}

const GlDevice::VertexBuffer& GlDevice::FindBuffer(VertexBufferHandle handle,
                                                   const char* operation) const {
    auto it = buffers_.find(handle);
    if (it == buffers_.end()) {
        throw VimbloError(std::string(operation) + ": no vertex buffer with handle " + Num(handle));
    }
    return it->second;
}

void GlDevice::FillVertexBuffer(VertexBufferHandle buffer, uint32_t offset, const void* data,
                                uint32_t n) {
    RequireCreated("FillVertexBuffer");
    const VertexBuffer& vb = FindBuffer(buffer, "FillVertexBuffer");
    // Added in 64 bits: in 32 bits an offset of 4294967295 and a length of 1 would wrap to 0 and
    // pass the check.
    if (uint64_t(offset) + n > vb.length) {
        throw VimbloError("FillVertexBuffer: " + Num(n) + " bytes at offset " + Num(offset) +
                          " pass the end of a buffer of " + Num(vb.length));
    }
    if (n == 0)
        return;
    MakeCurrent();
    glBindBuffer(GL_ARRAY_BUFFER, vb.buffer);
    glBufferSubData(GL_ARRAY_BUFFER, offset, n, data);
}

void GlDevice::ReleaseVertexBuffer(VertexBufferHandle buffer) {
    if (buffer == 0)
        return;
    RequireCreated("ReleaseVertexBuffer");
    VertexBuffer vb = FindBuffer(buffer, "ReleaseVertexBuffer");
    MakeCurrent();
    glDeleteVertexArrays(1, &vb.vertexArray);
    glDeleteBuffers(1, &vb.buffer);
    glDeleteBuffers(1, &vb.layerBuffer);
    buffers_.erase(buffer);
    if (stream_ == buffer)
        stream_ = 0;
}

void GlDevice::SetStreamSource(uint32_t stream, VertexBufferHandle buffer, uint32_t stride) {
    RequireCreated("SetStreamSource");
    if (stream != 0)
        throw VimbloError("SetStreamSource: only stream 0 is supported");
    if (buffer != 0) {
        FindBuffer(buffer, "SetStreamSource");
        if (stride != kFormat322Stride) {
            throw VimbloError("SetStreamSource: stride " + Num(stride) +
                              " does not fit vertex format 322 (24 bytes)");
        }
    }
    stream_ = buffer;
}

void GlDevice::DrawPrimitive(uint32_t primitiveType, uint32_t startVertex,
                             uint32_t primitiveCount) {
    RequireCreated("DrawPrimitive");
    uint64_t vertices = 0;
    GLenum mode = GL_TRIANGLES;
    if (primitiveType == D3DPT_TRIANGLESTRIP) {
        mode = GL_TRIANGLE_STRIP;
        // A strip adds one triangle per vertex after the first two: 2 triangles take 4 vertices,
        // where a list takes 6. The 64-bit type keeps a huge count from wrapping. Zero triangles
        // take no vertices, not two.
        vertices = primitiveCount == 0 ? 0 : uint64_t(primitiveCount) + 2;
    } else if (primitiveType == D3DPT_TRIANGLELIST) {
        vertices = uint64_t(primitiveCount) * 3;
    } else {
        throw VimbloError("DrawPrimitive: primitive type " + Num(primitiveType) +
                          " is not supported");
    }
    if (stream_ == 0)
        throw VimbloError("DrawPrimitive: no vertex buffer is set");
    const VertexBuffer& vb = FindBuffer(stream_, "DrawPrimitive");
    // Only whole vertices count: 100 bytes hold 4 of 24 bytes, so a strip of 2 triangles fits from
    // vertex 0 but not from vertex 1.
    if (startVertex + vertices > vb.length / kFormat322Stride) {
        throw VimbloError("DrawPrimitive: vertices " + Num(startVertex) + ".." +
                          Num(startVertex + vertices) + " pass the end of the buffer (" +
                          Num(vb.length / kFormat322Stride) + " vertices)");
    }
    // Returns after the checks, so an empty draw with a bad type, buffer or start still throws.
    if (vertices == 0)
        return;
    PrepareDraw();
    glBindVertexArray(vb.vertexArray);
    glDrawArrays(mode, GLint(startVertex), GLsizei(vertices));
}

// [SECTION] Textures and meshes

TextureHandle GlDevice::CreateTexture(const Image& image) {
    RequireCreated("CreateTexture");
    // glTexImage2D reads width x height x 4 bytes without knowing how many there are, so the size
    // must match exactly: 2 x 2 pixels need 16 bytes.
    if (image.Width <= 0 || image.Height <= 0 ||
        image.Rgba.size() != size_t(image.Width) * size_t(image.Height) * 4) {
        throw VimbloError("CreateTexture: the image has no pixels or the wrong number of them");
    }
    if (image.Width > maxTextureSize_ || image.Height > maxTextureSize_) {
        throw VimbloError("CreateTexture: an image of " + Num(image.Width) + " x " +
                          Num(image.Height) + " pixels is larger than the driver allows");
    }
    MakeCurrent();
    GLuint name = 0;
    glGenTextures(1, &name);
    glActiveTexture(GL_TEXTURE0);
    glBindTexture(GL_TEXTURE_2D, name);
    glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
    // Row 0 of the image lands at texture coordinate v = 0, as the engine's
    // texture coordinates expect.
    glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, image.Width, image.Height, 0, GL_RGBA,
                 GL_UNSIGNED_BYTE, image.Rgba.data());
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAX_LEVEL, 0);
    // The upload left the new texture bound on unit 0, so PrepareDraw must bind the selected one
    // again.
    textureDirty_ = true;
    TextureHandle h = nextHandle_++;
    textures_[h] = Texture{name, image.Width, image.Height};
    return h;
}

void GlDevice::ReleaseTexture(TextureHandle texture) {
    if (texture == 0)
        return;
    RequireCreated("ReleaseTexture");
    auto it = textures_.find(texture);
    if (it == textures_.end()) {
        throw VimbloError("ReleaseTexture: no texture with handle " + Num(texture));
    }
    MakeCurrent();
    glDeleteTextures(1, &it->second.name);
    // A texture in a group leaves its layer slot at 0; a negative group means that it is in none.
    // The array texture is not deleted here. The entry is still read for this, so it is erased
    // only afterwards.
    if (it->second.group >= 0)
        groups_[size_t(it->second.group)].layers[size_t(it->second.layer)] = 0;
    textures_.erase(it);
    if (texture_ == texture)
        texture_ = 0;
    textureDirty_ = true;
}

void GlDevice::SetTexture(uint32_t stage, TextureHandle texture) {
    RequireCreated("SetTexture");
    if (stage != 0)
        throw VimbloError("SetTexture: only stage 0 is supported");
    if (texture != 0 && !textures_.count(texture)) {
        throw VimbloError("SetTexture: no texture with handle " + Num(texture));
    }
    // The flag is only raised here, not lowered: a rebind still due from an earlier call must
    // happen even if this call selects the same texture.
    if (texture != texture_)
        textureDirty_ = true;
    texture_ = texture;
}

MeshHandle GlDevice::CreateMesh(const MeshData& mesh) {
    RequireCreated("CreateMesh");
    // The subsets are all checked before the first GL object is made, so a refused mesh leaves
    // nothing behind. The size limit keeps indexCount within int32_t, and an index past the
    // vertices would make the draw read outside the buffer.
    for (size_t s = 0; s < mesh.Subsets.size(); ++s) {
        const MeshSubset& part = mesh.Subsets[s];
        if (part.Indices.size() % 3 != 0 || part.Indices.size() > size_t(INT32_MAX)) {
            throw VimbloError("CreateMesh: subset " + Num(s) + " is not a list of triangles");
        }
        for (uint32_t i : part.Indices) {
            if (i >= part.Vertices.size()) {
                throw VimbloError("CreateMesh: subset " + Num(s) + " uses vertex " + Num(i) +
                                  " of " + Num(part.Vertices.size()));
            }
        }
    }
    MakeCurrent();
    std::vector<MeshPart> parts(mesh.Subsets.size());
    for (size_t s = 0; s < mesh.Subsets.size(); ++s) {
        const MeshSubset& src = mesh.Subsets[s];
        MeshPart& p = parts[s];
        p.indexCount = int32_t(src.Indices.size());
        // An empty subset keeps its place with a count of 0 and no GL objects, so the subset
        // numbers in DrawSubset still match those of the mesh.
        if (p.indexCount == 0)
            continue;
        glGenVertexArrays(1, &p.vertexArray);
        glGenBuffers(1, &p.vertices);
        glGenBuffers(1, &p.indices);
        glBindVertexArray(p.vertexArray);
        glBindBuffer(GL_ARRAY_BUFFER, p.vertices);
        glBufferData(GL_ARRAY_BUFFER, GLsizeiptr(src.Vertices.size() * sizeof(MeshVertex)),
                     src.Vertices.data(), GL_STATIC_DRAW);
        // Bound while the vertex array is bound, so the vertex array remembers it; DrawSubset then
        // passes null as the offset of the first index.
        glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, p.indices);
        glBufferData(GL_ELEMENT_ARRAY_BUFFER, GLsizeiptr(src.Indices.size() * sizeof(uint32_t)),
                     src.Indices.data(), GL_STATIC_DRAW);
        glEnableVertexAttribArray(0);
        glVertexAttribPointer(0, 3, GL_FLOAT, GL_FALSE, sizeof(MeshVertex),
                              reinterpret_cast<const void*>(offsetof(MeshVertex, X)));
        glEnableVertexAttribArray(2);
        glVertexAttribPointer(2, 2, GL_FLOAT, GL_FALSE, sizeof(MeshVertex),
                              reinterpret_cast<const void*>(offsetof(MeshVertex, Tu)));
        glBindVertexArray(0);
    }
    MeshHandle h = nextHandle_++;
    meshes_[h] = std::move(parts);
    return h;
}

void GlDevice::DrawSubset(MeshHandle mesh, int subset) {
    RequireCreated("DrawSubset");
    auto it = meshes_.find(mesh);
    if (it == meshes_.end())
        throw VimbloError("DrawSubset: no mesh with handle " + Num(mesh));
    if (subset < 0 || size_t(subset) >= it->second.size()) {
        throw VimbloError("DrawSubset: the mesh has no subset " + std::to_string(subset));
    }
    const MeshPart& p = it->second[size_t(subset)];
    if (p.indexCount == 0)
        return;
    PrepareDraw();
    glBindVertexArray(p.vertexArray);
    glDrawElements(GL_TRIANGLES, p.indexCount, GL_UNSIGNED_INT, nullptr);
}

// [SECTION] Scenes

void GlDevice::Clear(uint32_t flags, uint32_t color, float z, uint32_t) {
    RequireCreated("Clear");
    if (flags & ~(D3DCLEAR_TARGET | D3DCLEAR_ZBUFFER)) {
        throw VimbloError("Clear: flags " + Num(flags) + " name a buffer the device lacks");
    }
    // glClear works on the bound framebuffer and obeys its masks and scissor box, so Bind runs
    // here without asking bound_, inside a scene or not.
    Bind();
    GLbitfield mask = 0;
    if (flags & D3DCLEAR_TARGET) {
        // The colour is 0xAARRGGBB: 0xFF336699 clears to 0.2, 0.4, 0.6. The alpha is passed on,
        // but the GL_RGB8 texture does not store it.
        glClearColor(float((color >> 16) & 0xFF) / 255.0f, float((color >> 8) & 0xFF) / 255.0f,
                     float(color & 0xFF) / 255.0f, float(color >> 24) / 255.0f);
        mask |= GL_COLOR_BUFFER_BIT;
    }
    if (flags & D3DCLEAR_ZBUFFER) {
#ifdef __EMSCRIPTEN__
        glClearDepthf(Clamp01(z));
#else
        glClearDepth(Clamp01(z));
#endif
        mask |= GL_DEPTH_BUFFER_BIT;
    }
    if (mask)
        glClear(mask);
}

void GlDevice::BeginScene() {
    RequireCreated("BeginScene");
    // inScene_ only enforces the pairing with EndScene; DrawPrimitive, DrawSubset and Clear do not
    // ask for an open scene.
    if (inScene_)
        throw VimbloError("BeginScene: a scene is open already");
    inScene_ = true;
    Bind();
}

void GlDevice::EndScene() {
    RequireCreated("EndScene");
    if (!inScene_)
        throw VimbloError("EndScene: no scene is open");
    inScene_ = false;
}

void GlDevice::Present() {
    RequireCreated("Present");
    if (!target_)
        return;
    target_->PresentTexture(colour_, width_, height_);
    // The target drew with state of its own.
    bound_ = false;
}

std::vector<uint8_t> GlDevice::ReadBackBuffer() {
    RequireCreated("ReadBackBuffer");
    MakeCurrent();
    glBindFramebuffer(GL_READ_FRAMEBUFFER, framebuffer_);
    glReadBuffer(GL_COLOR_ATTACHMENT0);
    std::vector<uint8_t> pixels = ReadPixelsTopDown(width_, height_);
    // Sets the alpha bytes, at 3, 7, 11 and so on, to opaque, so the result does not depend on
    // what was read for a format without alpha.
    for (size_t i = 3; i < pixels.size(); i += 4)
        pixels[i] = 255;
    return pixels;
}

void GlDevice::Release() {
    // A second call returns here, since the first clears created_. The failure paths of Create
    // come through as well, before the sampler is made; the glDelete calls ignore the name 0.
    if (!created_)
        return;
    // Names belong to a context: deleting them under another one would miss them or hit that
    // context's own objects. This therefore runs while target_ is still set.
    MakeCurrent();
    for (auto& [h, vb] : buffers_) {
        glDeleteVertexArrays(1, &vb.vertexArray);
        glDeleteBuffers(1, &vb.buffer);
        glDeleteBuffers(1, &vb.layerBuffer);
    }
    for (auto& [h, t] : textures_)
        glDeleteTextures(1, &t.name);
    for (TextureGroup& g : groups_)
        glDeleteTextures(1, &g.array);
    groups_.clear();
    glDeleteProgram(arrayProgram_);
    arrayProgram_ = 0;
    for (auto& [h, parts] : meshes_) {
        for (MeshPart& p : parts) {
            glDeleteVertexArrays(1, &p.vertexArray);
            glDeleteBuffers(1, &p.vertices);
            glDeleteBuffers(1, &p.indices);
        }
    }
    buffers_.clear();
    textures_.clear();
    meshes_.clear();
    glDeleteSamplers(1, &sampler_);
    glDeleteProgram(program_);
    glDeleteFramebuffers(1, &framebuffer_);
    glDeleteRenderbuffers(1, &depth_);
    glDeleteTextures(1, &colour_);
    // Cleared so that a Release after a later Create that fails early finds no names left over
    // from this one.
    sampler_ = program_ = framebuffer_ = depth_ = colour_ = 0;
    created_ = bound_ = inScene_ = false;
    target_ = nullptr;
    width_ = height_ = 0;
}

}  // namespace vimblo
