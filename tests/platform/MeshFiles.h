// .x mesh fixtures shared by the loader and drawing tests, and a program
// folder holding a mesh and its bitmaps in Data/.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "platform/ImageFiles.h"
#include "tests/TestSupport.h"

namespace vimblo {

// A 4 x 4 card in its own z = 0 plane with one material whose texture block
// is `texture` (a TextureFilename, or nothing).
inline std::string Card(const std::string& texture) {
    return std::string(R"(xof 0303txt 0032
Mesh Card {
  4;
  -2.0;-2.0;0.0;, 2.0;-2.0;0.0;, 2.0;2.0;0.0;, -2.0;2.0;0.0;;
  2;
  3;0,1,2;, 3;0,2,3;;
  MeshMaterialList {
    1; 2; 0, 0;;
    Material Skin {
      0.3;0.3;0.3;1.0;; 1.0; 0.0;0.0;0.0;; 0.0;0.0;0.0;;
      )") + texture +
           R"(
    }
  }
  MeshTextureCoords { 4; 0.0;0.0;, 1.0;0.0;, 1.0;1.0;, 0.0;1.0;; }
}
)";
}

// The program folder of a mesh test: the mesh and its bitmaps in Data/.
inline void WriteProgramFolder(const TempDir& dir, const std::string& meshText,
                               const std::vector<std::string>& bitmaps,
                               std::array<uint8_t, 3> colour) {
    dir.Write("Data/mesh.x", meshText);
    for (const std::string& name : bitmaps) {
        WritePng(dir / ("Data/" + name), 1, 1, {colour[0], colour[1], colour[2], 255});
    }
}

}  // namespace vimblo
