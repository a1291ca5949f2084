/*
 * Turns bitmap bytes into RGBA pixels, and RGBA pixels into PNG files, with stb inside the calling
 * process. Loading reads the whole file and gives DecodeImage its path as the name for errors;
 * writing encodes into memory first, so a failed encode never reaches the file.
 */
#include "platform/Image.h"

#include <stb/stb_image.h>
#include <stb/stb_image_write.h>

#include <climits>

#include "records/Error.h"
#include "records/FileIO.h"

namespace vimblo {

Image LoadImageFile(const std::string& path) {
    std::vector<uint8_t> bytes = ReadWholeFile(path);
    return DecodeImage(bytes.data(), bytes.size(), path);
}

Image DecodeImage(const uint8_t* data, size_t size, const std::string& name) {
    // The decoder takes its length as an int, so a larger size has to be stopped before the cast
    // below.
    if (size == 0 || size > size_t(INT_MAX)) throw VimbloError(name + ": not a bitmap (empty)");
    int w = 0, h = 0, channels = 0;
    stbi_uc* pixels = stbi_load_from_memory(data, int(size), &w, &h, &channels, 4);
    if (!pixels) {
        throw VimbloError(name + ": cannot decode bitmap: " + stbi_failure_reason());
    }
    Image img;
    img.Width = w;
    img.Height = h;
    // Widened to size_t before multiplying, as the product could overflow an int; 2 by 3 pixels
    // copy 24 bytes.
    img.Rgba.assign(pixels, pixels + size_t(w) * size_t(h) * 4);
    stbi_image_free(pixels);
    return img;
}

void WritePng(const std::string& path, int width, int height, const std::vector<uint8_t>& rgba) {
    if (width <= 0 || height <= 0 || rgba.size() != size_t(width) * size_t(height) * 4) {
        throw VimbloError(path + ": no image to write");
    }
    std::vector<uint8_t> bytes;
    auto append = [](void* context, void* data, int size) {
        auto* out = static_cast<std::vector<uint8_t>*>(context);
        auto* p = static_cast<uint8_t*>(data);
        out->insert(out->end(), p, p + size);
    };
    if (!stbi_write_png_to_func(append, &bytes, width, height, 4, rgba.data(), width * 4)) {
        throw VimbloError(path + ": cannot encode PNG");
    }
    WriteFileAtomically(path, bytes);
}

}  // namespace vimblo
