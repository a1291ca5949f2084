// A plain SDL window with an OpenGL 3.3 core context, as a GlTarget: a
// device presents into its whole client area. Used by the render tests and
// the vimblo tool; it works on X11 and on SDL's "offscreen" video driver.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "platform/GlTarget.h"

struct SDL_Window;

namespace vimblo {

class TextureBlitter;

class GlWindow : public GlTarget {
  public:
    // Opens the window (hidden when `hidden`) with a current GL context. No
    // display or no GL 3.3 core context is a VimbloError saying so.
    GlWindow(const std::string& title, int width, int height, bool hidden);
    ~GlWindow() override;
    GlWindow(const GlWindow&) = delete;
    GlWindow& operator=(const GlWindow&) = delete;

    int ClientWidth() const override;
    int ClientHeight() const override;
    void MakeCurrent() override;
    // DrawTexture, then Swap.
    void PresentTexture(uint32_t glTexture, int width, int height) override;
    // Draws a rendered texture scaled to the whole client area (back buffer).
    void DrawTexture(uint32_t glTexture);
    void Swap();
    // The window's back buffer as it is before a swap: RGBA, top row first.
    std::vector<uint8_t> ReadClientPixels();

    // Changes the client size (the device's back buffer keeps its own).
    void Resize(int width, int height);
    SDL_Window* Window() const { return window_; }

  private:
    SDL_Window* window_ = nullptr;
    void* context_ = nullptr;  // SDL_GLContext
    std::unique_ptr<TextureBlitter> blitter_;
};

}  // namespace vimblo
