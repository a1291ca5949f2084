// The window services the game and the editor poll: the tick counter, the
// keyboard state, the relative mouse and the delivery of pending messages.
// The real ones sit on SDL; tests and the vimblo tool script them.
#pragma once

#include <cstdint>

namespace vimblo {

class Clock {
  public:
    virtual ~Clock() = default;
    // Milliseconds, wrapping at 2^32.
    virtual uint32_t GetTickCount() = 0;
};

class Keyboard {
  public:
    virtual ~Keyboard() = default;
    // The state of a Windows virtual-key code for the program's own window:
    // bit 0x1000 (and the bits above it) set while the key is down.
    virtual int16_t GetKeyState(uint8_t virtualKey) = 0;
};

struct MouseState {
    int32_t lX = 0, lY = 0, lZ = 0;
    uint8_t Buttons[4] = {};
};

class Mouse {
  public:
    virtual ~Mouse() = default;
    // The mouse data format (2) and acquiring the device: starts the relative
    // reading. Devices with nothing to set up keep the defaults.
    virtual void SetCommonDataFormat(int format) { (void)format; }
    virtual void Acquire() {}
    // Motion since the last read, accumulated and unbounded.
    virtual MouseState GetDeviceStateMouse() = 0;
};

class Cursor {
  public:
    virtual ~Cursor() = default;
    // Raises (true) or lowers (false) the cursor's display count.
    virtual void ShowCursor(bool show) = 0;
};

class MessagePump {
  public:
    virtual ~MessagePump() = default;
    // Delivers every pending message of the program to its windows.
    virtual void DoEvents() = 0;
};

// Virtual-key codes the kit uses.
constexpr uint8_t VK_TAB = 9;
constexpr uint8_t VK_SHIFT = 16;
constexpr uint8_t VK_CONTROL = 17;
constexpr uint8_t VK_ESCAPE = 27;
constexpr uint8_t VK_SPACE = 32;
constexpr uint8_t VK_LEFT = 37;
constexpr uint8_t VK_UP = 38;
constexpr uint8_t VK_RIGHT = 39;
constexpr uint8_t VK_DOWN = 40;
constexpr uint8_t VK_A = 65;
constexpr uint8_t VK_D = 68;
constexpr uint8_t VK_S = 83;
constexpr uint8_t VK_W = 87;
constexpr uint8_t VK_HOME = 36;
constexpr uint8_t VK_DELETE = 46;
constexpr uint8_t VK_F5 = 0x74;
constexpr uint8_t VK_F11 = 0x7A;
constexpr uint8_t VK_F12 = 0x7B;

// Mouse buttons and shift states of window events, as the window system codes them.
constexpr int kLeftButton = 1, kRightButton = 2, kMiddleButton = 4;
constexpr int kShiftKey = 1, kCtrlKey = 2, kAltKey = 4;

// What GetKeyState returns for a key that is down (negative, upper bits set).
constexpr int16_t kKeyDownState = int16_t(0xFF80);

}  // namespace vimblo
