// The mesh the mesh reader's fuzzing starts from: a textured quad with its
// material, normals and texture coordinates, as a text .x file. The mesh
// loader's tests check that it loads whole, and that the mutation of it that
// crashed the importer is reported as an error.
#pragma once

namespace vimblo {

inline constexpr char kSeedMesh[] = R"(xof 0303txt 0032
Material Skin {
 1.0;1.0;1.0;1.0;;
 0.0;
 0.0;0.0;0.0;;
 0.0;0.0;0.0;;
 TextureFilename { "tiger.bmp"; }
}
Mesh Quad {
 4;
 0.0;0.0;0.0;,
 1.0;0.0;0.0;,
 1.0;1.0;0.0;,
 0.0;1.0;0.0;;
 2;
 3;0,1,2;,
 3;0,2,3;;
 MeshNormals {
  1;
  0.0;0.0;1.0;;
  2;
  3;0,0,0;,
  3;0,0,0;;
 }
 MeshTextureCoords {
  4;
  0.0;0.0;,
  1.0;0.0;,
  1.0;1.0;,
  0.0;1.0;;
 }
 MeshMaterialList {
  1;
  2;
  0,
  0;;
  {Skin}
 }
}
)";

// Found by fuzzing from kSeedMesh: the importer crashes on it. Kept byte for
// byte, since another byte may not crash it.
inline constexpr char kImporterCrashMesh[] = R"X(xof 0303txt 0032
Material Skin {
 1.0;1.0;1.0;1.0;;
 0.0;
 0.0;0.0;0.0;;
 0.0;0.0;0.0;;
 TextureFilename { "tige;
 }
 MeshTextureCoor.bmp"; }
}
Mesh Quad {
 4;
 0.0;0.0;0.0;,
 1.0;0.0;0.0;,
 1.0;1.0;0.0;,
 0.0;1.0;0.0;;
 2;
 3;0,1,2;,
 3;0,2,3;;
 MeshNor}als {
 0.0;1.0;;
 }
 MeshMaterialList {
  1;
  2;
  0,
  0;;
  .0;;
 0.0;
 0.0;0.0;0.{Skin}
 }
}
)X";

}  // namespace vimblo
