// One mesh loaded from a .x file, with a material and a texture per subset,
// drawn at a world-frame position with a heading and a pitch.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "platform/api/Device.h"

namespace vimblo {

class Vimblo3D;

// The bitmap files of a mesh's materials, in order, as LoadMeshFromFile
// decodes them (in one run of the bitmap reader).
std::vector<std::string> MaterialBitmapPaths(const Vimblo3D& engine, const MeshData& mesh);

class clsVimbloMesh {
  public:
    explicit clsVimbloMesh(Vimblo3D& engine) : engine_(engine) {}

    MeshHandle Mesh = 0;
    std::vector<Material> Materials;              // 0..MaterialCount, last stays zero
    std::vector<TextureHandle> MaterialTextures;  // 0..MaterialCount, last stays empty
    int32_t MaterialCount = 0;

    // `file` is relative to the program folder; textures come from Data/.
    void LoadMeshFromFile(const std::string& file);
    // World-frame position; lookX heading and lookY pitch in radians; red -1 tints.
    void DrawMesh(float x, float y, float z, float lookX, float lookY, int16_t red);

  private:
    Vimblo3D& engine_;
};

}  // namespace vimblo
