// A mesh as loaded from a .x file: one subset per material, in the file's
// material order, each with its triangles, and each material with the bare
// name of its texture bitmap.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "platform/D3DTypes.h"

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

// Loads a .x file. A file that is missing or does not parse, a material with no
// texture, or a texture name that is not a bare file name is an error naming
// the file. The file is parsed by the mesh reader program (platform/MeshReader.h)
// found in the program folder, or the one given.
MeshData LoadMeshFile(const std::string& path);
MeshData LoadMeshFile(const std::string& path, const std::string& reader);

}  // namespace vimblo
