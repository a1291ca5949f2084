#include "engine/QuadBatch.h"

#include <algorithm>
#include <cmath>

#include "engine/modVimblo.h"
#include "records/Error.h"

namespace vimblo {

void QuadBatch::Fill(Device& device, const std::vector<CompiledBuffer>& quads, int16_t quadCount) {
    const uint32_t count = uint32_t(std::max<int>(quadCount, 0));
    if (count > 0 && quads.size() <= count) {
        throw VimbloError("quad table holds " + std::to_string(quads.size()) +
                          " entries, fewer than the " + std::to_string(count) + " quads counted");
    }
    runs_.clear();
    frameDrawsValid_ = false;
    batchCount_ = int16_t(count);
    batchVertices_.resize(size_t(count) * kVerticesPerQuad);
    quadBounds_.resize(count);
    // The order in which a strip of four vertices gives its two triangles.
    static constexpr int kStripAsList[kVerticesPerQuad] = {0, 1, 2, 2, 1, 3};
    for (uint32_t i = 1; i <= count; ++i) {
        const CompiledBuffer& c = quads[i];
        BufferVertex* out = &batchVertices_[size_t(i - 1) * kVerticesPerQuad];
        for (uint32_t k = 0; k < kVerticesPerQuad; ++k)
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
    if (capacity_ < count) {
        // Room to grow: the editor refills the batch at every redraw.
        uint32_t capacity = std::max({count, 2 * capacity_, 64u});
        device.ReleaseVertexBuffer(buffer_);
        buffer_ = 0;
        capacity_ = 0;
        buffer_ = device.CreateVertexBuffer(capacity * kVerticesPerQuad * kBufferVertexSize, 0,
                                            kVertexFormat, D3DPOOL_DEFAULT);
        capacity_ = capacity;
    }
    device.FillVertexBuffer(buffer_, 0, batchVertices_.data(),
                            count * kVerticesPerQuad * kBufferVertexSize);
}

void QuadBatch::Draw(Device& device, int16_t quadCount, const TextureOf& textureOf) {
    std::vector<TexturedRun> draws;
    JoinRuns(device, quadCount, textureOf, draws);
    Draw(device, draws);
}

void QuadBatch::JoinRuns(Device& device, int16_t quadCount, const TextureOf& textureOf,
                         std::vector<TexturedRun>& out) {
    RequireFilled(quadCount);
    out.clear();
    for (const QuadRun& run : runs_) {
        TextureHandle texture = 0;
        try {
            texture = textureOf(run.TextureIndex);
        } catch (...) {
            // As quad by quad: what comes before the failing quad is drawn.
            Draw(device, out);
            throw;
        }
        const uint32_t first = (run.First - 1) * kVerticesPerQuad;
        if (!out.empty() && out.back().Texture == texture)
            out.back().PrimitiveCount += 2 * run.Count;
        else
            out.push_back(TexturedRun{texture, first, 2 * run.Count});
    }
}

void QuadBatch::RequireFilled(int16_t quadCount) const {
    if (quadCount != batchCount_ && !(quadCount <= 0 && batchCount_ == 0)) {
        throw VimbloError("the quad batch holds " + std::to_string(batchCount_) + " quads, " +
                          std::to_string(quadCount) + " are counted: fill it again first");
    }
}

void QuadBatch::Draw(Device& device, const std::vector<TexturedRun>& draws) {
    if (draws.empty())
        return;
    device.SetStreamSource(0, buffer_, kBufferVertexSize);
    device.DrawTexturedRuns(draws);
}

namespace {

// `draws` again in `out`, less the quads that `keep` (asked of each quad in
// order) refuses, each run split where quads were left out.
template <class Keep>
void KeepQuads(const std::vector<TexturedRun>& draws, Keep keep, std::vector<TexturedRun>& out) {
    constexpr uint32_t perQuad = QuadBatch::kVerticesPerQuad;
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

void QuadBatch::CullDraws(const Matrix& viewProjection, const std::vector<TexturedRun>& draws,
                          std::vector<TexturedRun>& out) {
    // The six clip planes of the view volume (-w <= x, y <= w, 0 <= z <= w)
    // as planes of the render frame: inside where a.X + b.Y + c.Z + d >= 0.
    const Matrix& m = viewProjection;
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

void QuadBatch::LeaveOutHidden(Device& device, const Matrix& viewProjection,
                               std::vector<TexturedRun>& draws) {
    candidates_.clear();
    for (const TexturedRun& d : draws) {
        const uint32_t first = d.StartVertex / kVerticesPerQuad;
        for (uint32_t q = first; q < first + d.PrimitiveCount / 2; ++q)
            candidates_.push_back(q);
    }
    occlusion_.Cull(viewProjection, device.BackBufferWidth(), device.BackBufferHeight(),
                    batchVertices_, candidates_, hidden_);
    // The quads come in the order of candidates_.
    size_t next = 0;
    KeepQuads(
        draws, [&](uint32_t) { return !hidden_[next++]; }, shownDraws_);
    draws.swap(shownDraws_);
}

void QuadBatch::DrawFrame(Device& device, int16_t quadCount,
                          const std::vector<TextureHandle>& textures, const TextureOf& textureOf,
                          bool cull, const Matrix& viewProjection) {
    // The game's textures and quads stay as loaded: join the runs once.
    RequireFilled(quadCount);
    if (!frameDrawsValid_ || frameDrawsTextures_ != textures) {
        frameDrawsValid_ = false;
        JoinRuns(device, quadCount, textureOf, frameDraws_);
        frameDrawsTextures_ = textures;
        frameDrawsValid_ = true;
    }
    if (cull && device.DrawsPixels()) {
        CullDraws(viewProjection, frameDraws_, visibleDraws_);
        LeaveOutHidden(device, viewProjection, visibleDraws_);
        Draw(device, visibleDraws_);
    } else {
        Draw(device, frameDraws_);
    }
}

void QuadBatch::Release(Device& device) {
    device.ReleaseVertexBuffer(buffer_);
    buffer_ = 0;
    capacity_ = 0;
    runs_.clear();
    frameDrawsValid_ = false;
    batchCount_ = 0;
}

}  // namespace vimblo
