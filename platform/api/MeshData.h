// A mesh as loaded from a .x file: one subset per material, in the file's
// material order, each with its triangles, and each material with the bare
// name of its texture bitmap.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "platform/api/D3DTypes.h"

namespace vimblo {

struct MeshVertex {
    float X = 0, Y = 0, Z = 0;     // the file's own coordinates
    float Nx = 0, Ny = 0, Nz = 0;  // normal
    float Tu = 0, Tv = 0;
};

struct MeshSubset {
    std::vector<MeshVertex> Vertices;
    std::vector<uint32_t> Indices;  // triangle list
};

struct MeshMaterial {
    Material Mat;
    std::string TextureName;  // bare file name, looked up in Data/
};

struct MeshData {
    std::vector<MeshSubset> Subsets;  // Subsets[i] draws with Materials[i]
    std::vector<MeshMaterial> Materials;
};

}  // namespace vimblo
