// Small compiled maps for tests: quads from world-frame corners and stored
// entities at a place.
#pragma once

#include <string>
#include <vector>

#include "records/MapFiles.h"

namespace vimblo::test {

// A quad from four world-frame corners, in order around it.
inline CompiledBuffer Quad(Vector3 c0, Vector3 c1, Vector3 c2, Vector3 c3) {
    CompiledBuffer q;
    q.Corner = {c0, c1, c2, c3};
    for (int k = 0; k < 4; ++k)
        q.Vertex[k].Pos = Vector3{-q.Corner[k].X, -q.Corner[k].Z, -q.Corner[k].Y};
    return q;
}

// Horizontal rectangle x0..x1, y0..y1 at world height z (z grows downward).
inline CompiledBuffer Floor(float x0, float y0, float x1, float y1, float z) {
    return Quad({x0, y0, z}, {x1, y0, z}, {x1, y1, z}, {x0, y1, z});
}

// Vertical rectangle in the plane x = const, y0..y1, z0..z1.
inline CompiledBuffer WallX(float x, float y0, float y1, float z0, float z1) {
    return Quad({x, y0, z0}, {x, y1, z0}, {x, y1, z1}, {x, y0, z1});
}

// Vertical rectangle in the plane y = const.
inline CompiledBuffer WallY(float y, float x0, float x1, float z0, float z1) {
    return Quad({x0, y, z0}, {x1, y, z0}, {x1, y, z1}, {x0, y, z1});
}

// A stored entity of this kind at (x, y, z).
inline EntityRecord EntityAt(uint8_t kind, float x, float y, float z) {
    EntityRecord e;
    e.Kind = kind;
    e.Placement.X = x;
    e.Placement.Y = y;
    e.Placement.Z = z;
    return e;
}

// A compiled map of these quads and stored entities (both from 1), with the
// one texture `texture`.
inline CompiledMap MapOf(const std::vector<CompiledBuffer>& quads,
                         const std::vector<EntityRecord>& entities, const std::string& texture) {
    CompiledMap m;
    m.Header.Ambient = 0x00FFFFFF;
    m.Header.BufferCount = int16_t(quads.size());
    m.Header.EntityCount = int16_t(entities.size());
    m.Buffers.push_back(CompiledBuffer{});
    m.Buffers.insert(m.Buffers.end(), quads.begin(), quads.end());
    m.Entities.push_back(EntityRecord{});
    m.Entities.insert(m.Entities.end(), entities.begin(), entities.end());
    m.TextureNames = {texture};
    return m;
}

}  // namespace vimblo::test
