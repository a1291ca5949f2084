// Bitmaps: BMP (24 and 32 bits, and with palettes), PNG and JPEG, decoded in
// the bitmap reader process (platform/BitmapReader.h), and PNG written.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "platform/api/Image.h"

namespace vimblo {

// A missing file or one that does not decode is an error naming the path.
Image LoadImageFile(const std::string& path);
// Every file in one run of the reader, the results in the order of `paths`.
std::vector<ImageResult> LoadImageFiles(const std::vector<std::string>& paths);
// The same with the reader `reader`, stopped when it is silent for
// `idleSeconds` on one file.
std::vector<ImageResult> LoadImageFiles(const std::vector<std::string>& paths,
                                        const std::string& reader, int idleSeconds);
// The bytes of a bitmap file named `name` (for messages), decoded in the reader.
Image DecodeImageBytes(const std::vector<uint8_t>& bytes, const std::string& name);

// RGBA pixels (top row first) as the bytes of a PNG file; `name` is for errors.
std::vector<uint8_t> EncodePng(int width, int height, const std::vector<uint8_t>& rgba,
                               const std::string& name);

// Writes RGBA pixels (top row first) as a PNG file.
void WritePng(const std::string& path, int width, int height, const std::vector<uint8_t>& rgba);

}  // namespace vimblo
