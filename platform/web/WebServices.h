// The browser's services for the game, on emscripten's html5.h: the tick
// clock, the keys, the pointer-locked mouse and the canvas the GL device
// presents on (a WebGL 2 context). Pointer lock follows the browser's rules:
// a click on the canvas takes it, and the browser gives it back on Escape;
// losing it pauses the game and the next click resumes it.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>

#include "platform/GlTarget.h"
#include "platform/api/Input.h"
#include "platform/api/Overlay.h"

namespace vimblo {

class OverlayPainter;

// Milliseconds since the page began, wrapping at 2^32.
class WebClock : public Clock {
  public:
    uint32_t GetTickCount() override;
};

// The keys and the mouse of the page, and whether the game is paused. The
// events arrive between frames, as the browser delivers them; DoEvents has
// nothing left to deliver.
class WebInput : public Keyboard, public Mouse, public MessagePump {
  public:
    // Listens on the window (keys, focus), the document (mouse motion,
    // pointer lock) and the canvas (clicks).
    WebInput();
    ~WebInput() override;
    WebInput(const WebInput&) = delete;
    WebInput& operator=(const WebInput&) = delete;

    // W A S D Space Shift while they are held. Escape is the browser's (it
    // gives the pointer back), so the page never ends the game.
    int16_t GetKeyState(uint8_t virtualKey) override;
    // The pointer-locked motion since the last read.
    MouseState GetDeviceStateMouse() override;
    void DoEvents() override {}

    bool Paused() const { return paused_; }
    bool PointerLocked() const { return locked_; }

    // The events' handlers (html5.h callbacks).
    void KeyChanged(const char* code, bool down);
    void LostFocus();
    void Moved(long dx, long dy);
    void Clicked();
    void LockChanged(bool locked);

  private:
    bool down_[256] = {};
    int64_t dx_ = 0, dy_ = 0;
    bool locked_ = false, paused_ = false, everLocked_ = false;
};

// The canvas of the page (Module.canvas) with a WebGL 2 context. Present
// copies the device's back buffer onto it, scaled to the canvas's drawing
// buffer, which follows the canvas's size on the page; the overlay's lines
// come on top.
class WebCanvas : public GlTarget {
  public:
    // Throws when the browser gives no WebGL 2 context.
    WebCanvas();
    ~WebCanvas() override;
    WebCanvas(const WebCanvas&) = delete;
    WebCanvas& operator=(const WebCanvas&) = delete;

    int ClientWidth() const override { return width_; }
    int ClientHeight() const override { return height_; }
    void MakeCurrent() override;
    void PresentTexture(uint32_t glTexture, int width, int height) override;

    // The lines over each frame, for the canvas's size then.
    std::function<OverlayLines(int width, int height)> Overlay;
    // Frames presented so far.
    uint64_t Frames = 0;

  private:
    // Sizes the drawing buffer to the canvas's size on the page (in device
    // pixels).
    void FollowPageSize();

    intptr_t context_ = 0;
    int width_ = 0, height_ = 0;
    uint32_t program_ = 0, vertexArray_ = 0, nearest_ = 0, linear_ = 0;
    std::unique_ptr<OverlayPainter> painter_;
};

}  // namespace vimblo
