// Bitmap decoding (BMP of 24 and 32 bits and with palettes, and whatever else
// the decoder reads). Pure data: no device needed.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace vimblo {

struct Image {
    int Width = 0, Height = 0;
    std::vector<uint8_t> Rgba;  // Width * Height * 4 bytes, top row first
};

// A missing file or one that does not decode is an error naming the path.
Image LoadImageFile(const std::string& path);
Image DecodeImage(const uint8_t* data, size_t size, const std::string& name);

// RGBA pixels (top row first) as the bytes of a PNG file; `name` is for errors.
std::vector<uint8_t> EncodePng(int width, int height, const std::vector<uint8_t>& rgba,
                               const std::string& name);

// Writes RGBA pixels (top row first) as a PNG file.
void WritePng(const std::string& path, int width, int height, const std::vector<uint8_t>& rgba);

}  // namespace vimblo
