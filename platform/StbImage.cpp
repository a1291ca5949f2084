// The decoder with only the formats the kit reads; the others are compiled
// out, so no content can reach their code.
#define STB_IMAGE_IMPLEMENTATION
#define STB_IMAGE_STATIC
#define STBI_ONLY_BMP
#define STBI_ONLY_PNG
#define STBI_ONLY_JPEG
#define STBI_NO_STDIO
#define STBI_NO_LINEAR
#define STBI_NO_HDR
#include <stb/stb_image.h>

#include "platform/StbImage.h"

namespace vimblo::stb {

bool Info(const uint8_t* data, int size, int* w, int* h, int* channels) {
    return stbi_info_from_memory(data, size, w, h, channels) != 0;
}

uint8_t* LoadRgba(const uint8_t* data, int size, int* w, int* h, int* channels) {
    return stbi_load_from_memory(data, size, w, h, channels, 4);
}

void Free(uint8_t* pixels) {
    stbi_image_free(pixels);
}

const char* FailureReason() {
    return stbi_failure_reason();
}

}  // namespace vimblo::stb
