// stb_image as the bitmap reader builds it: its implementation compiled here
// from the system's header with BMP, PNG and JPEG only (the library the
// system ships reads every format), its functions static to StbImage.cpp and
// reached through these.
#pragma once

#include <cstdint>

namespace vimblo::stb {

bool Info(const uint8_t* data, int size, int* w, int* h, int* channels);
// RGBA pixels (4 a pixel), to be given back with Free; null on failure.
uint8_t* LoadRgba(const uint8_t* data, int size, int* w, int* h, int* channels);
void Free(uint8_t* pixels);
const char* FailureReason();

}  // namespace vimblo::stb
