// Plain data the device layer and the engine share: transforms, colour
// values, materials, and the numeric codes of the render states,
// transforms and primitive types the engine uses. No platform headers here.
#pragma once

#include <array>
#include <cstdint>

namespace vimblo {

// A transform as the device takes it: the numbers of a 4x4 matrix, row by
// row, applied to row vectors (p' = p * M). The matrix type and its math are
// the engine's (engine/Matrix.h); a device only keeps these and multiplies them.
using TransformRows = std::array<float, 16>;

struct ColorValue {
    float r = 0, g = 0, b = 0, a = 0;
};

struct Material {
    ColorValue Diffuse, Ambient, Specular, Emissive;
    float Power = 0;
};

// Render states.
constexpr uint32_t D3DRS_ZENABLE = 7;
constexpr uint32_t D3DRS_FILLMODE = 8;
constexpr uint32_t D3DRS_CULLMODE = 22;
constexpr uint32_t D3DRS_LIGHTING = 137;
constexpr uint32_t D3DRS_AMBIENT = 139;
constexpr uint32_t D3DCULL_NONE = 1;
constexpr uint32_t D3DZB_TRUE = 1;
constexpr uint32_t D3DFILL_SOLID = 3;

// Texture stage states.
constexpr uint32_t D3DTSS_ADDRESSU = 13;
constexpr uint32_t D3DTSS_ADDRESSV = 14;
constexpr uint32_t D3DTADDRESS_WRAP = 1;

// Transforms.
constexpr uint32_t D3DTS_VIEW = 2;
constexpr uint32_t D3DTS_PROJECTION = 3;
constexpr uint32_t D3DTS_WORLD = 256;

// Primitives, clears, pools.
constexpr uint32_t D3DPT_TRIANGLELIST = 4;
constexpr uint32_t D3DPT_TRIANGLESTRIP = 5;
constexpr uint32_t D3DCLEAR_TARGET = 1;
constexpr uint32_t D3DCLEAR_ZBUFFER = 2;
constexpr uint32_t D3DPOOL_DEFAULT = 0;
constexpr uint32_t D3DPOOL_MANAGED = 1;
constexpr uint32_t D3DXMESH_MANAGED = 544;

}  // namespace vimblo
