// The site's asset pack: the decoded bitmaps a map names and the actor mesh,
// as `vimblo web` read them with the native readers, in one small versioned
// binary file that the web game reads instead of decoding bitmaps or meshes.
// Pure C++: compiled into the native tool and the WebAssembly game alike.
//
// Layout, little-endian:
//   "VSPK", u32 version (1)
//   u32 bitmap count; per bitmap: u32 name length, name, u32 width, u32 height,
//       width * height * 4 bytes RGBA, top row first
//   u32 material count; per material: 17 floats (diffuse, ambient, specular,
//       emissive as r g b a, power), u32 name length, texture name
//   u32 subset count (= material count); per subset: u32 vertex count,
//       8 floats per vertex (position, normal, u v), u32 index count
//       (a multiple of 3), u32 per index (each below the vertex count)
//   nothing after the mesh.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "platform/api/Image.h"
#include "platform/api/MeshData.h"

namespace vimblo {

struct SiteBitmap {
    std::string name;  // bare file name, as the map or the mesh names it
    Image image;
};

struct SitePack {
    std::vector<SiteBitmap> bitmaps;
    MeshData mesh;
};

constexpr char kSitePackMagic[4] = {'V', 'S', 'P', 'K'};
constexpr uint32_t kSitePackVersion = 1;
// Limits a pack must keep, so that a hostile file cannot make the reader
// allocate without bound: every count is also checked against the bytes left.
constexpr uint32_t kSitePackMaxBitmaps = 32768;
constexpr uint32_t kSitePackMaxSide = 16384;
constexpr uint64_t kSitePackMaxBytes = uint64_t(1) << 30;

// The pack's bytes; an error when the pack breaks one of the reader's rules.
std::string EncodeSitePack(const SitePack& pack);

// Reads a pack; a file that is short, too large, of another magic or version,
// or whose counts disagree is an error "FILE: offset N: WHAT".
SitePack DecodeSitePack(const std::string& bytes, const std::string& fileName);

// The bitmap named `name`, or null.
const SiteBitmap* FindSiteBitmap(const SitePack& pack, const std::string& name);

}  // namespace vimblo
