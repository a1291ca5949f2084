// Draws a GL texture scaled into a rectangle of the bound framebuffer: how a
// device's back buffer reaches a window (a whole client area, or a box of it).
// Owns one tiny shader program, an empty vertex array and a linear sampler.
#pragma once

#include <cstdint>

namespace vimblo {

class TextureBlitter {
  public:
    // Needs the GL context the blitter will draw with to be current.
    TextureBlitter();
    ~TextureBlitter();
    TextureBlitter(const TextureBlitter&) = delete;
    TextureBlitter& operator=(const TextureBlitter&) = delete;

    // Fills the rectangle (x, y from the framebuffer's lower-left corner,
    // width x height pixels) with the whole texture, scaled linearly (copied
    // when it has the rectangle's size); the
    // texture is one GL rendered into (row 0 at the bottom). Leaves its program, vertex array,
    // texture unit 0 and viewport bound, and depth test, culling, blending and scissor off.
    void Draw(uint32_t texture, int x, int y, int width, int height);

  private:
    uint32_t program_ = 0, vertexArray_ = 0, sampler_ = 0;
    uint32_t readFramebuffer_ = 0;  // made on the first unscaled copy
};

}  // namespace vimblo
