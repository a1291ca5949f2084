#include "platform/SdlServices.h"

#include <SDL.h>
#include <poll.h>

#include <algorithm>
#include <string>

#include "platform/DisplayWait.h"
#include "records/Error.h"

namespace vimblo {

namespace {

std::string EnvValue(const char* name) {
    const char* v = SDL_getenv(name);
    return v ? v : "";
}

// The display DISPLAY or WAYLAND_DISPLAY names, "" for none (or when
// SDL_VIDEODRIVER picks the driver by name).
std::string NamedDisplay() {
    if (!EnvValue("SDL_VIDEODRIVER").empty())
        return "";
    return !EnvValue("DISPLAY").empty() ? EnvValue("DISPLAY") : EnvValue("WAYLAND_DISPLAY");
}

// Whether SDL drives the display the environment names, if it names one.
bool OnTheNamedDisplay() {
    if (NamedDisplay().empty())
        return true;
    const char* driver = SDL_GetCurrentVideoDriver();
    const std::string d = driver ? driver : "";
    return (d == "x11" && !EnvValue("DISPLAY").empty()) ||
           (d == "wayland" && !EnvValue("WAYLAND_DISPLAY").empty());
}

constexpr int kDisplayAttempts = 10;

}  // namespace

SdlSession::SdlSession() {
    // Ctrl-C and kill end the program as they do any other; no quit event.
    SDL_SetHint(SDL_HINT_NO_SIGNAL_HANDLERS, "1");
    // A click on a window that is not active yet still acts, as on a desktop.
    SDL_SetHint(SDL_HINT_MOUSE_FOCUS_CLICKTHROUGH, "1");
    // SDL counts its own initialisations, so sessions may overlap.
    if (SDL_InitSubSystem(SDL_INIT_VIDEO | SDL_INIT_EVENTS) != 0) {
        throw VimbloError(std::string("cannot start the window system: ") + SDL_GetError());
    }
    // A display the environment names that does not take the connection (a
    // busy X server may refuse one now and then) makes SDL fall back to a
    // driver that draws nowhere, and the program would run on unseen: asked
    // again a few times, then an error.
    for (int attempt = 1; !OnTheNamedDisplay(); ++attempt) {
        SDL_QuitSubSystem(SDL_INIT_VIDEO | SDL_INIT_EVENTS);
        if (attempt == kDisplayAttempts)
            throw VimbloError("cannot connect to the display " + NamedDisplay());
        SDL_Delay(200);
        if (SDL_InitSubSystem(SDL_INIT_VIDEO | SDL_INIT_EVENTS) != 0)
            throw VimbloError(std::string("cannot start the window system: ") + SDL_GetError());
    }
}

SdlSession::~SdlSession() {
    SDL_QuitSubSystem(SDL_INIT_VIDEO | SDL_INIT_EVENTS);
}

uint32_t SdlClock::GetTickCount() {
    return uint32_t(SDL_GetTicks());
}

namespace {

struct KeyMapping {
    uint8_t VirtualKey;
    SDL_Scancode First, Second;
};

constexpr SDL_Scancode kNone = SDL_SCANCODE_UNKNOWN;

// Keys other than letters, digits and function keys.
constexpr KeyMapping kKeys[] = {
    {8, SDL_SCANCODE_BACKSPACE, kNone},
    {VK_TAB, SDL_SCANCODE_TAB, kNone},
    {13, SDL_SCANCODE_RETURN, SDL_SCANCODE_KP_ENTER},
    {VK_SHIFT, SDL_SCANCODE_LSHIFT, SDL_SCANCODE_RSHIFT},
    {VK_CONTROL, SDL_SCANCODE_LCTRL, SDL_SCANCODE_RCTRL},
    {18, SDL_SCANCODE_LALT, SDL_SCANCODE_RALT},
    {19, SDL_SCANCODE_PAUSE, kNone},
    {20, SDL_SCANCODE_CAPSLOCK, kNone},
    {VK_ESCAPE, SDL_SCANCODE_ESCAPE, kNone},
    {VK_SPACE, SDL_SCANCODE_SPACE, kNone},
    {33, SDL_SCANCODE_PAGEUP, kNone},
    {34, SDL_SCANCODE_PAGEDOWN, kNone},
    {35, SDL_SCANCODE_END, kNone},
    {36, SDL_SCANCODE_HOME, kNone},
    {VK_LEFT, SDL_SCANCODE_LEFT, kNone},
    {VK_UP, SDL_SCANCODE_UP, kNone},
    {VK_RIGHT, SDL_SCANCODE_RIGHT, kNone},
    {VK_DOWN, SDL_SCANCODE_DOWN, kNone},
    {45, SDL_SCANCODE_INSERT, kNone},
    {46, SDL_SCANCODE_DELETE, kNone},
    {0xA0, SDL_SCANCODE_LSHIFT, kNone},
    {0xA1, SDL_SCANCODE_RSHIFT, kNone},
    {0xA2, SDL_SCANCODE_LCTRL, kNone},
    {0xA3, SDL_SCANCODE_RCTRL, kNone},
};

}  // namespace

ScanCodes ScanCodesOfVirtualKey(uint8_t vk) {
    ScanCodes s;
    if (vk >= 'A' && vk <= 'Z') {
        s.Code[0] = SDL_SCANCODE_A + (vk - 'A');
    } else if (vk >= '1' && vk <= '9') {
        s.Code[0] = SDL_SCANCODE_1 + (vk - '1');
    } else if (vk == '0') {
        s.Code[0] = SDL_SCANCODE_0;
    } else if (vk >= 0x70 && vk <= 0x7B) {  // F1..F12
        s.Code[0] = SDL_SCANCODE_F1 + (vk - 0x70);
    } else {
        for (const KeyMapping& k : kKeys) {
            if (k.VirtualKey == vk) {
                s.Code[0] = k.First;
                s.Code[1] = k.Second;
                break;
            }
        }
    }
    return s;
}

uint8_t VirtualKeyOfScanCode(int sc) {
    if (sc >= SDL_SCANCODE_A && sc <= SDL_SCANCODE_Z)
        return uint8_t('A' + (sc - SDL_SCANCODE_A));
    if (sc >= SDL_SCANCODE_1 && sc <= SDL_SCANCODE_9)
        return uint8_t('1' + (sc - SDL_SCANCODE_1));
    if (sc == SDL_SCANCODE_0)
        return '0';
    if (sc >= SDL_SCANCODE_F1 && sc <= SDL_SCANCODE_F12)
        return uint8_t(0x70 + (sc - SDL_SCANCODE_F1));
    // The generic codes (Shift, Ctrl) come before the left and right ones.
    for (const KeyMapping& k : kKeys) {
        if (k.First == sc || (k.Second != kNone && k.Second == sc))
            return k.VirtualKey;
    }
    return 0;
}

int16_t SdlKeyboard::GetKeyState(uint8_t virtualKey) {
    int size = stateSize_;
    const uint8_t* state = state_ ? state_ : SDL_GetKeyboardState(&size);
    ScanCodes codes = ScanCodesOfVirtualKey(virtualKey);
    for (int code : codes.Code) {
        if (code > 0 && code < size && state[code])
            return kKeyDownState;
    }
    return 0;
}

MouseState SdlMouse::GetDeviceStateMouse() {
    MouseState m;
    // The device reports 32-bit motions; beyond that the motion is clamped.
    m.lX = int32_t(std::clamp<int64_t>(dx_, INT32_MIN, INT32_MAX));
    m.lY = int32_t(std::clamp<int64_t>(dy_, INT32_MIN, INT32_MAX));
    dx_ = dy_ = 0;
    return m;
}

void SdlCursor::ShowCursor(bool show) {
    count_ += show ? 1 : -1;
    SDL_ShowCursor(count_ >= 0 ? SDL_ENABLE : SDL_DISABLE);
}

uint32_t EventWindowId(const SDL_Event& e) {
    switch (e.type) {
        case SDL_WINDOWEVENT:
            return e.window.windowID;
        case SDL_KEYDOWN:
        case SDL_KEYUP:
            return e.key.windowID;
        case SDL_TEXTEDITING:
            return e.edit.windowID;
        case SDL_TEXTINPUT:
            return e.text.windowID;
        case SDL_MOUSEMOTION:
            return e.motion.windowID;
        case SDL_MOUSEBUTTONDOWN:
        case SDL_MOUSEBUTTONUP:
            return e.button.windowID;
        case SDL_MOUSEWHEEL:
            return e.wheel.windowID;
        case SDL_DROPFILE:
        case SDL_DROPTEXT:
        case SDL_DROPBEGIN:
        case SDL_DROPCOMPLETE:
            return e.drop.windowID;
        default:
            if (e.type >= SDL_USEREVENT && e.type < SDL_LASTEVENT)
                return e.user.windowID;
            return 0;
    }
}

bool IsInputEvent(const SDL_Event& e) {
    switch (e.type) {
        case SDL_KEYDOWN:
        case SDL_KEYUP:
        case SDL_TEXTEDITING:
        case SDL_TEXTINPUT:
        case SDL_MOUSEMOTION:
        case SDL_MOUSEBUTTONDOWN:
        case SDL_MOUSEBUTTONUP:
        case SDL_MOUSEWHEEL:
        case SDL_DROPFILE:
        case SDL_DROPTEXT:
            return true;
        case SDL_WINDOWEVENT:
            return e.window.event == SDL_WINDOWEVENT_CLOSE;
        default:
            return false;
    }
}

void SdlPump::Register(uint32_t windowId, WindowEventSink* sink) {
    sinks_[windowId] = sink;
}

void SdlPump::Unregister(uint32_t windowId) {
    sinks_.erase(windowId);
    PopModal(windowId);
    posted_.erase(std::remove_if(posted_.begin(), posted_.end(),
                                 [windowId](const Posted& p) { return p.WindowId == windowId; }),
                  posted_.end());
}

void SdlPump::PopModal(uint32_t windowId) {
    modal_.erase(std::remove(modal_.begin(), modal_.end(), windowId), modal_.end());
}

void SdlPump::Dispatch(const SDL_Event& event) {
    uint32_t id = EventWindowId(event);
    auto it = sinks_.find(id);
    if (id == 0 || it == sinks_.end())
        return;
    if (!modal_.empty() && modal_.back() != id && IsInputEvent(event))
        return;
    it->second->HandleEvent(event);
}

void SdlPump::DoEvents() {
    SDL_Event event;
    while (SDL_PollEvent(&event))
        Dispatch(event);
    // Paint from a snapshot of the ids, so that the set of windows may change.
    std::vector<uint32_t> ids;
    for (const auto& [id, sink] : sinks_)
        ids.push_back(id);
    for (uint32_t id : ids) {
        auto it = sinks_.find(id);
        if (it != sinks_.end())
            it->second->PaintWindow();
    }
    RunPosted();
}

int SdlPump::PaintDueMs() const {
    int due = -1;
    for (const auto& [id, sink] : sinks_) {
        const int d = sink->PaintDueMs();
        if (d >= 0 && (due < 0 || d < due))
            due = d;
    }
    return due;
}

// SDL's own wait wakes itself with a message sent to one of the windows
// over a second X connection; when that window is destroyed meanwhile (a
// message box or dialog just closed), the server answers BadWindow and Xlib
// ends the program. So the wait is ours: on X11, poll() on the display
// connection, which sends nothing; elsewhere, short sleeps.
void SdlPump::WaitEvents(int ms) {
    const int due = PaintDueMs();
    if (due >= 0 && (ms < 0 || due < ms))
        ms = due;
    const uint32_t start = SDL_GetTicks();
    for (;;) {
        // Reads what the connection holds into SDL's queue: after this, new
        // events make the connection readable.
        SDL_PumpEvents();
        if (SDL_PeepEvents(nullptr, 1, SDL_PEEKEVENT, SDL_FIRSTEVENT, SDL_LASTEVENT) > 0)
            return;
        const uint32_t waited = SDL_GetTicks() - start;
        if (ms >= 0 && waited >= uint32_t(ms))
            return;
        const int left = ms < 0 ? -1 : ms - int(waited);
        int fd = -1;
        for (const auto& [id, sink] : sinks_) {
            if ((fd = DisplayConnectionFd(SDL_GetWindowFromID(id))) >= 0)
                break;
        }
        if (fd < 0) {
            SDL_Delay(uint32_t(left < 0 || left > 5 ? 5 : left));
            continue;
        }
        struct pollfd p = {fd, POLLIN, 0};
        if (::poll(&p, 1, left) != 0)
            return;  // something arrived (or the connection failed): deliver it
    }
}

void SdlPump::RunPosted() {
    // Handlers may post more or deliver messages themselves: take the queue.
    std::vector<Posted> handlers;
    handlers.swap(posted_);
    for (Posted& p : handlers) {
        if (p.WindowId == 0 || sinks_.count(p.WindowId))
            p.Handler();
    }
}

}  // namespace vimblo
