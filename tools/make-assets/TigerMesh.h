// The tiger: a low-poly striped four-legged animal built from subdivided,
// tapered boxes, written as a text DirectX .x mesh.
//
// Its own frame: y up, head towards -z, about 2 units from nose to tail tip,
// paws 0.5 below the origin. The game draws an actor's mesh 1 unit below an
// actor that rests 1.5 above its floor, so the paws touch the floor; at
// heading 0 the mesh is turned half a turn, so the head leads the walk.
#pragma once

#include <array>
#include <string>
#include <vector>

namespace vimblo {

struct TigerVertex {
    float X, Y, Z;
    float Nx, Ny, Nz;
    float U, V;
};

struct TigerMesh {
    std::vector<TigerVertex> Vertices;
    std::vector<std::array<int, 3>> Faces;  // clockwise seen from outside
    std::vector<int> FaceMaterial;          // TigerMaterial of each face
};

TigerMesh BuildTigerMesh();

// The mesh as a text .x file ("xof 0303txt 0032"): Mesh with MeshNormals,
// MeshTextureCoords and a MeshMaterialList whose Materials name the bitmaps.
std::string WriteXFile(const TigerMesh& mesh);

}  // namespace vimblo
