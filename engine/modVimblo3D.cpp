#include "engine/modVimblo3D.h"

#include <algorithm>
#include <cmath>

#include "engine/Matrix.h"
#include "engine/clsVimbloMesh.h"
#include "engine/modVimblo.h"
#include "records/Error.h"
#include "records/Numbers.h"

namespace vimblo {

Vimblo3D::Vimblo3D() = default;
Vimblo3D::~Vimblo3D() = default;

void Vimblo3D::InitDevice(RenderTarget* window, uint8_t windowed) {
    if (!device)
        throw VimbloError("InitDevice: no graphics device");
    if (cursor)
        cursor->ShowCursor(windowed != 0);
    device->Create(window, ScreenWidth, ScreenHeight);
    device->SetRenderState(D3DRS_CULLMODE, D3DCULL_NONE);
    device->SetRenderState(D3DRS_ZENABLE, D3DZB_TRUE);
    device->SetRenderState(D3DRS_FILLMODE, D3DFILL_SOLID);
    device->SetTextureStageState(0, D3DTSS_ADDRESSU, D3DTADDRESS_WRAP);
    device->SetTextureStageState(0, D3DTSS_ADDRESSV, D3DTADDRESS_WRAP);
    device->SetRenderState(D3DRS_LIGHTING, 1);
    device->SetVertexShader(kVertexFormat);
    if (MouseDevice) {
        MouseDevice->SetCommonDataFormat(2);
        MouseDevice->Acquire();
    }
    device->BeginScene();
}

void Vimblo3D::SetCamera(const CameraRecord& camera) {
    device->SetTransform(D3DTS_WORLD, MatrixIdentity());
    Matrix view = MatrixMultiply(MatrixMultiply(MatrixTranslation(camera.X, camera.Z, camera.Y),
                                                MatrixRotationY(-camera.YawRad)),
                                 MatrixRotationX(camera.PitchRad));
    device->SetTransform(D3DTS_VIEW, view);
    Matrix projection = MatrixPerspectiveFovLH(3.1415927f / 4, 1, 1, 10000);
    device->SetTransform(D3DTS_PROJECTION, projection);
    viewProjection_ = MatrixMultiply(view, projection);
}

void Vimblo3D::SetWhiteMaterial() {
    Material m;
    m.Ambient = MakeColorValue(255, 255, 255);
    device->SetMaterial(m);
}

void Vimblo3D::ReleaseDevice() {
    if (!device)
        return;
    for (TextureHandle t : Textures)
        device->ReleaseTexture(t);
    Textures.clear();
    for (VertexBufferHandle v : VertexBuffers)
        device->ReleaseVertexBuffer(v);
    VertexBuffers.clear();
    device->ReleaseVertexBuffer(QuadBatch);
    QuadBatch = 0;
    QuadBatchCapacity = 0;
    runs_.clear();
    frameDrawsValid_ = false;
    batchCount_ = 0;
    device->Release();
}

void Vimblo3D::BuildVertexBuffers() {
    VertexBuffers.assign(size_t(Scene.BufferCount) + 1, 0);
    if (BatchQuads) {
        FillQuadBatch();
        return;
    }
    for (int i = 1; i <= Scene.BufferCount; ++i) {
        VertexBuffers[i] = device->CreateVertexBuffer(96, 0, kVertexFormat, D3DPOOL_DEFAULT);
        const CompiledBuffer& c = CompiledBuffers.at(size_t(i));
        BufferVertex v[4] = {c.Vertex[0], c.Vertex[1], c.Vertex[2], c.Vertex[3]};
        static_assert(sizeof(BufferVertex) == kBufferVertexSize, "vertex layout");
        device->FillVertexBuffer(VertexBuffers[i], 0, v, 96);
    }
}

void Vimblo3D::FillQuadBatch() {
    const uint32_t count = uint32_t(std::max<int>(Scene.BufferCount, 0));
    if (count > 0 && CompiledBuffers.size() <= count) {
        throw VimbloError("quad table holds " + std::to_string(CompiledBuffers.size()) +
                          " entries, fewer than the " + std::to_string(count) + " quads counted");
    }
    runs_.clear();
    frameDrawsValid_ = false;
    batchCount_ = int16_t(count);
    batchVertices_.resize(size_t(count) * kBatchVerticesPerQuad);
    quadBounds_.resize(count);
    // The order in which a strip of four vertices gives its two triangles.
    static constexpr int kStripAsList[kBatchVerticesPerQuad] = {0, 1, 2, 2, 1, 3};
    for (uint32_t i = 1; i <= count; ++i) {
        const CompiledBuffer& c = CompiledBuffers[i];
        BufferVertex* out = &batchVertices_[size_t(i - 1) * kBatchVerticesPerQuad];
        for (uint32_t k = 0; k < kBatchVerticesPerQuad; ++k)
            out[k] = c.Vertex[size_t(kStripAsList[k])];
        QuadBounds& b = quadBounds_[i - 1];
        double cx = 0, cy = 0, cz = 0;
        for (const BufferVertex& v : c.Vertex) {
            cx += double(v.Pos.X) / 4.0;
            cy += double(v.Pos.Y) / 4.0;
            cz += double(v.Pos.Z) / 4.0;
        }
        double r2 = 0;
        for (const BufferVertex& v : c.Vertex) {
            double dx = double(v.Pos.X) - cx, dy = double(v.Pos.Y) - cy, dz = double(v.Pos.Z) - cz;
            r2 = std::max(r2, dx * dx + dy * dy + dz * dz);
        }
        // Rounded outwards a little, so the sphere holds every vertex.
        b = QuadBounds{float(cx), float(cy), float(cz), float(std::sqrt(r2) * (1 + 1e-6) + 1e-6)};
        if (runs_.empty() || runs_.back().TextureIndex != c.TextureIndex)
            runs_.push_back(QuadRun{c.TextureIndex, i, 0});
        ++runs_.back().Count;
    }
    // A sphere around the spheres of each block of quads.
    blockBounds_.clear();
    for (uint32_t first = 0; first < count; first += kCullBlock) {
        const uint32_t end = std::min(count, first + kCullBlock);
        double cx = 0, cy = 0, cz = 0;
        for (uint32_t q = first; q < end; ++q) {
            cx += double(quadBounds_[q].X) / double(end - first);
            cy += double(quadBounds_[q].Y) / double(end - first);
            cz += double(quadBounds_[q].Z) / double(end - first);
        }
        double r = 0;
        for (uint32_t q = first; q < end; ++q) {
            const QuadBounds& b = quadBounds_[q];
            r = std::max(r, std::sqrt((double(b.X) - cx) * (double(b.X) - cx) +
                                      (double(b.Y) - cy) * (double(b.Y) - cy) +
                                      (double(b.Z) - cz) * (double(b.Z) - cz)) +
                                double(b.Radius));
        }
        blockBounds_.push_back(
            QuadBounds{float(cx), float(cy), float(cz), float(r * (1 + 1e-6) + 1e-6)});
    }
    if (count == 0)
        return;
    if (QuadBatchCapacity < count) {
        // Room to grow: the editor refills the batch at every redraw.
        uint32_t capacity = std::max({count, 2 * QuadBatchCapacity, 64u});
        device->ReleaseVertexBuffer(QuadBatch);
        QuadBatch = 0;
        QuadBatchCapacity = 0;
        QuadBatch = device->CreateVertexBuffer(capacity * kBatchVerticesPerQuad * kBufferVertexSize,
                                               0, kVertexFormat, D3DPOOL_DEFAULT);
        QuadBatchCapacity = capacity;
    }
    device->FillVertexBuffer(QuadBatch, 0, batchVertices_.data(),
                             count * kBatchVerticesPerQuad * kBufferVertexSize);
}

void Vimblo3D::DrawQuadBatch(const std::function<TextureHandle(int16_t)>& textureOf) {
    std::vector<TexturedRun> draws;
    JoinRuns(textureOf, draws);
    Draw(draws);
}

void Vimblo3D::JoinRuns(const std::function<TextureHandle(int16_t)>& textureOf,
                        std::vector<TexturedRun>& out) {
    RequireFilled();
    out.clear();
    for (const QuadRun& run : runs_) {
        TextureHandle texture = 0;
        try {
            texture = textureOf(run.TextureIndex);
        } catch (...) {
            // As quad by quad: what comes before the failing quad is drawn.
            Draw(out);
            throw;
        }
        const uint32_t first = (run.First - 1) * kBatchVerticesPerQuad;
        if (!out.empty() && out.back().Texture == texture)
            out.back().PrimitiveCount += 2 * run.Count;
        else
            out.push_back(TexturedRun{texture, first, 2 * run.Count});
    }
}

void Vimblo3D::RequireFilled() const {
    if (Scene.BufferCount != batchCount_ && !(Scene.BufferCount <= 0 && batchCount_ == 0)) {
        throw VimbloError("the quad batch holds " + std::to_string(batchCount_) + " quads, " +
                          std::to_string(Scene.BufferCount) + " are counted: fill it again first");
    }
}

void Vimblo3D::Draw(const std::vector<TexturedRun>& draws) {
    if (draws.empty())
        return;
    device->SetStreamSource(0, QuadBatch, kBufferVertexSize);
    device->DrawTexturedRuns(draws);
}

namespace {

// `draws` again in `out`, less the quads that `keep` (asked of each quad in
// order) refuses, each run split where quads were left out.
template <class Keep>
void KeepQuads(const std::vector<TexturedRun>& draws, Keep keep, std::vector<TexturedRun>& out) {
    constexpr uint32_t perQuad = Vimblo3D::kBatchVerticesPerQuad;
    out.clear();
    for (const TexturedRun& d : draws) {
        const uint32_t first = d.StartVertex / perQuad;
        bool open = false;
        for (uint32_t q = first; q < first + d.PrimitiveCount / 2; ++q) {
            if (!keep(q)) {
                open = false;
            } else if (open) {
                out.back().PrimitiveCount += 2;
            } else {
                out.push_back(TexturedRun{d.Texture, q * perQuad, 2});
                open = true;
            }
        }
    }
}

}  // namespace

void Vimblo3D::CullDraws(const std::vector<TexturedRun>& draws, std::vector<TexturedRun>& out) {
    // The six clip planes of the view volume (-w <= x, y <= w, 0 <= z <= w)
    // as planes of the render frame: inside where a.X + b.Y + c.Z + d >= 0.
    const Matrix& m = viewProjection_;
    auto column = [&m](int j, int k) { return double(m.m[k][j]); };
    double planes[6][4];
    for (int k = 0; k < 4; ++k) {
        double x = column(0, k), y = column(1, k), z = column(2, k), w = column(3, k);
        planes[0][k] = w + x;
        planes[1][k] = w - x;
        planes[2][k] = w + y;
        planes[3][k] = w - y;
        planes[4][k] = z;
        planes[5][k] = w - z;
    }
    double normals[6];
    for (int p = 0; p < 6; ++p) {
        normals[p] = std::sqrt(planes[p][0] * planes[p][0] + planes[p][1] * planes[p][1] +
                               planes[p][2] * planes[p][2]);
    }
    // A sphere is out when it lies beyond one plane by a margin far above
    // the rounding of the device's own transform (-1), in when it lies
    // inside every plane by that margin (1); else it may be either (0).
    auto where = [&](const QuadBounds& b) {
        int in = 1;
        for (int p = 0; p < 6; ++p) {
            const double* q = planes[p];
            double side = q[0] * double(b.X) + q[1] * double(b.Y) + q[2] * double(b.Z) + q[3];
            double reach = normals[p] * double(b.Radius);
            double margin =
                1e-4 * (normals[p] *
                            (double(std::fabs(b.X) + std::fabs(b.Y) + std::fabs(b.Z) + b.Radius)) +
                        std::fabs(q[3]));
            if (side + reach < -margin)
                return -1;
            if (side - reach <= margin)
                in = 0;
        }
        return in;
    };
    // Blocks of quads first: a block wholly out or in settles its quads.
    blockPlaces_.resize(blockBounds_.size());
    for (size_t b = 0; b < blockBounds_.size(); ++b)
        blockPlaces_[b] = int8_t(where(blockBounds_[b]));
    KeepQuads(
        draws,
        [&](uint32_t q) {
            const int8_t block = blockPlaces_[q / kCullBlock];
            return block > 0 || (block == 0 && where(quadBounds_[q]) >= 0);
        },
        out);
}

void Vimblo3D::LeaveOutHidden(std::vector<TexturedRun>& draws) {
    candidates_.clear();
    for (const TexturedRun& d : draws) {
        const uint32_t first = d.StartVertex / kBatchVerticesPerQuad;
        for (uint32_t q = first; q < first + d.PrimitiveCount / 2; ++q)
            candidates_.push_back(q);
    }
    occlusion_.Cull(viewProjection_, device->BackBufferWidth(), device->BackBufferHeight(),
                    batchVertices_, candidates_, hidden_);
    // The quads come in the order of candidates_.
    size_t next = 0;
    KeepQuads(
        draws, [&](uint32_t) { return !hidden_[next++]; }, shownDraws_);
    draws.swap(shownDraws_);
}

TextureHandle Vimblo3D::TextureAt(int index) const {
    if (index < 0 || size_t(index) >= Textures.size()) {
        throw VimbloError("texture index " + std::to_string(index) +
                          " is outside the texture table (0.." +
                          std::to_string(int(Textures.size()) - 1) + ")");
    }
    return Textures[size_t(index)];
}

void Vimblo3D::DrawQuads() {
    if (BatchQuads) {
        // The game's textures and quads stay as loaded: join the runs once.
        RequireFilled();
        if (!frameDrawsValid_ || frameDrawsTextures_ != Textures) {
            frameDrawsValid_ = false;
            JoinRuns([this](int16_t index) { return TextureAt(index); }, frameDraws_);
            frameDrawsTextures_ = Textures;
            frameDrawsValid_ = true;
        }
        if (CullQuads && device->DrawsPixels()) {
            CullDraws(frameDraws_, visibleDraws_);
            LeaveOutHidden(visibleDraws_);
            Draw(visibleDraws_);
        } else {
            Draw(frameDraws_);
        }
        return;
    }
    for (int i = 1; i <= Scene.BufferCount; ++i) {
        device->SetTexture(0, TextureAt(CompiledBuffers.at(size_t(i)).TextureIndex));
        device->SetStreamSource(0, VertexBuffers.at(size_t(i)), 24);
        device->DrawPrimitive(D3DPT_TRIANGLESTRIP, 0, 2);
    }
}

void Vimblo3D::DrawFrame(const CameraRecord& camera) {
    device->EndScene();
    device->Present();
    device->Clear(D3DCLEAR_TARGET | D3DCLEAR_ZBUFFER, 0x000000FF, 1.0f, 0);
    device->BeginScene();
    SetCamera(camera);
    SetWhiteMaterial();
    device->SetVertexShader(kVertexFormat);
    DrawQuads();
}

int16_t Vimblo3D::AddMesh(const std::string& file) {
    Scene.MeshCount = Add16(Scene.MeshCount, 1);
    Meshes.resize(size_t(Scene.MeshCount) + 1);
    Meshes[size_t(Scene.MeshCount)] = std::make_unique<clsVimbloMesh>(*this);
    Meshes[size_t(Scene.MeshCount)]->LoadMeshFromFile(file);
    return Scene.MeshCount;
}

std::string Vimblo3D::DataPath(const std::string& name) const {
    return ProgramFolder + "/Data/" + name;
}

}  // namespace vimblo
