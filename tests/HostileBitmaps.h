// The probe's bitmaps that took the kit down when its decoder read every
// format: content the kit refuses by name, whatever the file is called.
#pragma once

#include <string>

namespace vimblo::test {

// A well-formed binary PPM of 256 x 256 at 16 bits a sample (the decoder read
// past its buffer converting it to 8 bits).
inline std::string Ppm16() {
    std::string b = "P6\n256 256\n65535\n";
    b.resize(b.size() + 256 * 256 * 6, '\x40');
    return b;
}

// 59 bytes of Radiance image whose first run-length scanline is cut short
// (the decoder never ended on it).
inline std::string CutShortHdr() {
    std::string b = "#?RADIANCE\nFORMAT=32-bit_rle_rgbe\n\n-Y 8 +X 16\n";
    b += std::string("\x02\x02\x00\x10\x85", 5);
    b.resize(59, '\x85');
    return b;
}

}  // namespace vimblo::test
