// Lines a window draws over the picture it presents (the game's crosshair and
// shots): plain data, in pixels of the client area, (0, 0) at the top left.
#pragma once

#include <cstdint>
#include <vector>

namespace vimblo {

struct OverlayLine {
    float X1 = 0, Y1 = 0, X2 = 0, Y2 = 0;
    float Width = 1;  // pixels across
    uint8_t R = 255, G = 255, B = 255, A = 255;
};

using OverlayLines = std::vector<OverlayLine>;

}  // namespace vimblo
