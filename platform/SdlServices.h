// The window services on SDL: the tick counter, the keyboard state, the
// relative mouse, the cursor's display count and the message pump that
// delivers each pending event to the window it belongs to.
#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <vector>

#include "platform/api/Input.h"

union SDL_Event;

namespace vimblo {

// SDL must be started (video and events) before a window is made; the first
// service object that needs it does so. Quits SDL when the last one goes.
class SdlSession {
  public:
    SdlSession();
    ~SdlSession();
    SdlSession(const SdlSession&) = delete;
    SdlSession& operator=(const SdlSession&) = delete;
};

class SdlClock : public Clock {
  public:
    uint32_t GetTickCount() override;
};

// The SDL scan codes (at most two) that a Windows virtual-key code stands
// for; 0 marks an unused slot. Keys are read by their place on the keyboard,
// so W, A, S, D sit where a game expects them whatever the layout.
struct ScanCodes {
    int Code[2] = {0, 0};
};
ScanCodes ScanCodesOfVirtualKey(uint8_t virtualKey);
// The other way, for key events of a window: 0 when the key has no code.
uint8_t VirtualKeyOfScanCode(int scanCode);

// GetKeyState on SDL's keyboard state, which follows the keys of the
// program's own windows only (SDL clears it when the program loses focus).
class SdlKeyboard : public Keyboard {
  public:
    // `state` (indexed by scan code) stands in for SDL's own in tests.
    explicit SdlKeyboard(const uint8_t* state = nullptr, int stateSize = 0)
        : state_(state), stateSize_(stateSize) {}
    int16_t GetKeyState(uint8_t virtualKey) override;

  private:
    const uint8_t* state_;
    int stateSize_;
};

// Relative motion, accumulated from the motion events of the window it is
// attached to, unbounded at the screen's edge, handed out and reset by each
// read.
class SdlMouse : public Mouse {
  public:
    void AddMotion(int dx, int dy) {
        dx_ += dx;
        dy_ += dy;
    }
    MouseState GetDeviceStateMouse() override;

  private:
    int64_t dx_ = 0, dy_ = 0;
};

// The cursor's display count: shown while it is 0 or more, as the window
// system counts. It starts at 0, shown.
class SdlCursor : public Cursor {
  public:
    void ShowCursor(bool show) override;

  private:
    int count_ = 0;
};

// What the pump delivers a window's events to (a form).
class WindowEventSink {
  public:
    virtual ~WindowEventSink() = default;
    virtual void HandleEvent(const SDL_Event& event) = 0;
    // Draws the window's current state, once per delivery of messages.
    virtual void PaintWindow() {}
    // In how many ms the window wants to paint with no event to deliver: 0
    // at once, -1 not until an event or a change.
    virtual int PaintDueMs() const { return -1; }
};

// The window id an event belongs to; 0 for events of no window.
uint32_t EventWindowId(const SDL_Event& event);
// Keys, buttons, motion, wheel, text and the close box: what a modal window
// keeps from the windows behind it.
bool IsInputEvent(const SDL_Event& event);

class SdlPump : public MessagePump {
  public:
    void Register(uint32_t windowId, WindowEventSink* sink);
    void Unregister(uint32_t windowId);

    // Delivers one event to the window it belongs to. Events of a window that
    // no longer exists and of no window are dropped; while a modal window is
    // up, the input events of the other windows are dropped too.
    void Dispatch(const SDL_Event& event);

    // Every pending event, then one paint of every window, then the handlers
    // the events asked for, in order. A handler may itself call DoEvents.
    void DoEvents() override;
    // Waits up to `ms` milliseconds (-1: without end) for an event to
    // arrive, asleep; a window's paint that is due sooner ends it then.
    void WaitEvents(int ms);
    // The soonest any window wants to paint without an event, -1 none.
    int PaintDueMs() const;

    // Queues a handler to run at the end of the current delivery.
    void Post(std::function<void()> handler) { Post(0, std::move(handler)); }
    // The same for a handler of the window `windowId`: it is dropped unless
    // the window is still registered when its turn comes (a handler before it
    // may have closed the window, and what it captured is gone with it).
    void Post(uint32_t windowId, std::function<void()> handler) {
        posted_.push_back({windowId, std::move(handler)});
    }
    // Runs the queued handlers (DoEvents does this last).
    void RunPosted();

    void PushModal(uint32_t windowId) { modal_.push_back(windowId); }
    void PopModal(uint32_t windowId);

  private:
    std::map<uint32_t, WindowEventSink*> sinks_;
    struct Posted {
        uint32_t WindowId;  // 0: of no window
        std::function<void()> Handler;
    };
    std::vector<Posted> posted_;
    std::vector<uint32_t> modal_;
};

}  // namespace vimblo
