// The three coordinate frames and the exact conversions between them.
//   editor (xe, ye, ze); world (-xe, ye, ze); render (xe, -ze, -ye).
// A negation is a sign change and a swap a copy: no rounding, -0 is kept.
#pragma once

#include "records/Records.h"

namespace vimblo {

inline Vector3 SwapYZ(float a, float b, float c) {
    return Vector3{a, c, b};
}

inline Vector3 EditorToRender(const Vector3& p) {
    return SwapYZ(p.X, -p.Y, -p.Z);
}
inline Vector3 EditorToWorld(const Vector3& p) {
    return SwapYZ(-p.X, p.Z, p.Y);
}
inline Vector3 WorldToRender(const Vector3& p) {
    return Vector3{-p.X, -p.Z, -p.Y};
}

// Render vertex k of a compiled quad comes from this editor vertex.
constexpr int kRenderVertexSource[4] = {1, 2, 0, 3};

// A compiled quad from an editor quad with all eight of its texture
// coordinates: render vertex k from editor vertex 1, 2, 0, 3 and U(k), V(k);
// corner k from editor vertex k. Colour is 0.
inline CompiledBuffer CompileBuffer(const BufferRecord& b, int16_t textureIndex) {
    CompiledBuffer c;
    c.TextureIndex = textureIndex;
    for (int k = 0; k < 4; ++k) {
        c.Vertex[k].Pos = EditorToRender(b.Vertex[kRenderVertexSource[k]]);
        c.Vertex[k].Colour = 0;
        c.Vertex[k].Tu = b.U[k];
        c.Vertex[k].Tv = b.V[k];
        c.Corner[k] = EditorToWorld(b.Vertex[k]);
    }
    return c;
}

}  // namespace vimblo
