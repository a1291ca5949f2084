// glTF 2.0 files through assimp: a scene of one mesh (a primitive per
// material), its materials with their images, and named nodes beside it. The
// values are glTF's own: right-handed, Y up, texture coordinates with the
// origin at the image's top-left corner.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "platform/api/Image.h"

namespace vimblo {

struct GltfPrimitive {
    std::vector<std::array<float, 3>> Positions;
    std::vector<std::array<float, 2>> TexCoords;  // one per position
    std::vector<uint32_t> Indices;                // triangle list
    size_t Material = 0;
};

struct GltfMaterial {
    std::string Name;
    size_t ImageIndex = 0;                       // into GltfScene::Images
    std::array<float, 4> BaseColor{1, 1, 1, 1};  // linear, times the image
    bool DoubleSided = true;
    bool Unlit = true;
};

struct GltfImage {
    std::string FileName;  // a bare name ending in .png; where a .gltf puts it
    Image Pixels;
};

// A node beside the mesh: a translation and a turn about +Y.
struct GltfNode {
    std::string Name;
    std::array<float, 3> Translation{0, 0, 0};
    float TurnDegrees = 0;  // carries a node's +Z towards +X at 90
};

struct GltfScene {
    std::string Name;  // the root node's and the mesh's
    std::vector<GltfPrimitive> Primitives;
    std::vector<GltfMaterial> Materials;
    std::vector<GltfImage> Images;
    std::vector<GltfNode> Nodes;
};

// Writes `path`: a .glb holds everything, its images embedded as PNG; a .gltf
// has its buffer and its images beside it, named after it and the hash of
// their content ("NAME.HASH.bin", "NAME.HASH.FileName"). Each file is written
// whole or not at all, the .gltf last, and the files of the set an earlier
// .gltf of that name named are removed after; a failure leaves no new file. A
// file in the way of a side file (other bytes under its name) is never written
// over: the write is refused. `inputs` are the files the scene was made from:
// `path` must not be one of them, and they are never removed.
void WriteGltf(const std::string& path, const GltfScene& scene,
               const std::vector<std::string>& inputs = {});

// Reads a .glb or .gltf back: every mesh primitive in the file's order with
// the node transforms left out, the materials with their images decoded,
// every node except the root with its translation and turn.
GltfScene ReadGltf(const std::string& path);

}  // namespace vimblo
