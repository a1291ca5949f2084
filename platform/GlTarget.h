// A render target that shows the picture of a GL device: the device draws
// with the target's GL context and hands it the finished back buffer.
#pragma once

#include <cstdint>

#include "platform/api/Device.h"

namespace vimblo {

class GlTarget : public RenderTarget {
  public:
    // Makes the GL context the target draws with current.
    virtual void MakeCurrent() {}
    // Called by Present: shows the back buffer, a GL texture of that context
    // of width x height (rendered by GL: row 0 is the bottom row), scaled
    // into the client area as it is now. A window target draws it and swaps
    // (TextureBlitter draws it); a box inside a window keeps it for the
    // window's next frame.
    virtual void PresentTexture(uint32_t glTexture, int width, int height) {
        (void)glTexture;
        (void)width;
        (void)height;
    }
};

}  // namespace vimblo
