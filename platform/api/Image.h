// A decoded bitmap: RGBA pixels, and one file's decoding result. Plain data;
// the decoding itself is platform/ImageFiles.h.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "records/Error.h"

namespace vimblo {

struct Image {
    int Width = 0, Height = 0;
    std::vector<uint8_t> Rgba;  // Width * Height * 4 bytes, top row first
};

// One file's decoding: its image, or (Error not empty) why it has none, a
// message naming the file.
struct ImageResult {
    Image Picture;
    std::string Error;
};

// The image of a result; its error thrown.
inline Image TakeImage(ImageResult&& result) {
    if (!result.Error.empty())
        throw VimbloError(result.Error);
    return std::move(result.Picture);
}

}  // namespace vimblo
