// Draws overlay lines (platform/api/Overlay.h) blended over the bound framebuffer,
// each as a quad of its width. Owns one small shader program and its buffers.
#pragma once

#include <cstdint>
#include <vector>

#include "platform/api/Overlay.h"

namespace vimblo {

class OverlayPainter {
  public:
    // Needs the GL context it will draw with to be current.
    OverlayPainter();
    ~OverlayPainter();
    OverlayPainter(const OverlayPainter&) = delete;
    OverlayPainter& operator=(const OverlayPainter&) = delete;

    // Lines in pixels of a width x height viewport, (0, 0) at its top left.
    // Leaves blending off and its program and vertex array bound.
    void Draw(const OverlayLines& lines, int width, int height);

  private:
    uint32_t program_ = 0, vertexArray_ = 0, buffer_ = 0;
    int32_t uSize_ = -1;
    std::vector<float> vertices_;  // x, y, r, g, b, a per vertex
};

}  // namespace vimblo
