// The generated bitmaps: an RGB picture, its 24-bit Windows bitmap encoding,
// and the procedural textures of the level and of the tiger.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace vimblo {

struct Rgb {
    uint8_t R = 0, G = 0, B = 0;
};

// An RGB picture, top row first.
struct RgbImage {
    int Width = 0, Height = 0;
    std::vector<Rgb> Pixels;

    RgbImage(int width, int height)
        : Width(width), Height(height), Pixels(size_t(width) * height) {}
    Rgb& At(int x, int y) { return Pixels[size_t(y) * Width + x]; }
    const Rgb& At(int x, int y) const { return Pixels[size_t(y) * Width + x]; }
    // Wraps x and y around the edges, for drawing on a tiling texture.
    Rgb& Wrapped(int x, int y) {
        return At(((x % Width) + Width) % Width, ((y % Height) + Height) % Height);
    }
};

// An uncompressed 24-bit bitmap file: BITMAPFILEHEADER, BITMAPINFOHEADER,
// then the rows bottom-up, blue-green-red, each padded to 4 bytes.
std::vector<uint8_t> EncodeBmp(const RgbImage& image);

// The level texture library, slot by slot (Editor.cfg lists them in this order).
enum LevelSlot : int16_t {
    kSlotStone,  // stone block floor
    kSlotBrick,  // brick walls
    kSlotWood,   // steps
    kSlotMetal,  // the raised platform
    kSlotGrass,  // lawn floor
    kSlotPit,    // dark pit floor and pit walls
    kLevelSlotCount
};
constexpr const char* kLevelTextureNames[kLevelSlotCount] = {"stone.bmp", "brick.bmp", "wood.bmp",
                                                             "metal.bmp", "grass.bmp", "pit.bmp"};

// The tiger's materials, in the mesh file's material order.
enum TigerMaterial { kTigerStripes, kTigerFur, kTigerEye, kTigerMaterialCount };
constexpr const char* kTigerTextureNames[kTigerMaterialCount] = {"tiger.bmp", "tigerfur.bmp",
                                                                 "tigereye.bmp"};

struct NamedBitmap {
    std::string Name;  // bare file name in Data/
    RgbImage Image;
};

// Level textures, by library slot order.
std::vector<NamedBitmap> MakeLevelTextures();
// The bitmaps the tiger's materials name, in material order.
std::vector<NamedBitmap> MakeTigerTextures();

}  // namespace vimblo
