// Reading a mesh file in the mesh reader process.
#pragma once

#include <string>

#include "platform/api/MeshData.h"

namespace vimblo {

// Loads a .x file. A file that is missing or does not parse, a material with no
// texture, or a texture name that is not a bare file name is an error naming
// the file. The file is parsed by the mesh reader program (platform/MeshReader.h)
// found in the program folder, or the one given.
MeshData LoadMeshFile(const std::string& path);
MeshData LoadMeshFile(const std::string& path, const std::string& reader);

}  // namespace vimblo
