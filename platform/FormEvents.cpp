// A form's events: the mouse, the keys and the wheel go to the picture box
// they concern and to the form's handlers, queued on the pump.
#include <SDL.h>
#include <backends/imgui_impl_sdl.h>
#include <imgui.h>

#include "platform/FormStyle.h"

namespace vimblo {

namespace {

int ImGuiButtonIndex(int sdlButton) {
    switch (sdlButton) {
        case SDL_BUTTON_LEFT:
            return 0;
        case SDL_BUTTON_RIGHT:
            return 1;
        case SDL_BUTTON_MIDDLE:
            return 2;
        default:
            return -1;
    }
}

constexpr int kButtonMasks[3] = {kLeftButton, kRightButton, kMiddleButton};

}  // namespace

int Form::ShiftState() const {
    SDL_Keymod m = SDL_GetModState();
    return ((m & KMOD_SHIFT) ? kShiftKey : 0) | ((m & KMOD_CTRL) ? kCtrlKey : 0) |
           ((m & KMOD_ALT) ? kAltKey : 0);
}

PictureBox* Form::PictureAt(int x, int y) {
    // The last drawn is the topmost.
    for (auto it = controls_.rbegin(); it != controls_.rend(); ++it) {
        auto* box = dynamic_cast<PictureBox*>(it->get());
        if (!box || !box->Shown())
            continue;
        PixelRect r = box->ClientRect();
        int cy = y - menuBarHeight_;
        if (x >= r.Left && x < r.Left + r.Width && cy >= r.Top && cy < r.Top + r.Height) {
            return box;
        }
    }
    return nullptr;
}

void Form::HandleMouse(const SDL_Event& e) {
    auto post = [this](const std::function<void(int, int, float, float)>& handler, int button,
                       PictureBox* box, int x, int y) {
        if (!handler)
            return;
        PixelRect r = box->ClientRect();
        float bx = float(x - r.Left), by = float(y - menuBarHeight_ - r.Top);
        pump_.Post(windowId_, [handler, button, shift = ShiftState(), bx, by] {
            handler(button, shift, bx, by);
        });
    };
    auto heldMask = [this] {
        int mask = 0;
        for (int i = 0; i < 3; ++i)
            mask |= mouseDown_[i] ? kButtonMasks[i] : 0;
        return mask;
    };
    bool overMenu = popupOpen_ || (menuBarHeight_ > 0 && mouseY_ < menuBarHeight_);
    if (e.type == SDL_MOUSEMOTION) {
        mouseX_ = float(e.motion.x);
        mouseY_ = float(e.motion.y);
        if (relativeMouse_ && focused_)
            relativeMouse_->AddMotion(e.motion.xrel, e.motion.yrel);
        PictureBox* box =
            captured_ ? captured_ : (overMenu ? nullptr : PictureAt(e.motion.x, e.motion.y));
        if (box)
            post(box->MouseMove, heldMask(), box, e.motion.x, e.motion.y);
        return;
    }
    int index = ImGuiButtonIndex(e.button.button);
    if (index < 0)
        return;
    mouseX_ = float(e.button.x);
    mouseY_ = float(e.button.y);
    overMenu = popupOpen_ || (menuBarHeight_ > 0 && mouseY_ < menuBarHeight_);
    if (e.type == SDL_MOUSEBUTTONDOWN && relativeMouse_ && !focused_) {
        // A click back in a window of relative mouse captures the mouse again
        // (the window system may not give the focus on a click by itself).
        Activate();
        focused_ = true;
        SDL_SetRelativeMouseMode(SDL_TRUE);
        return;
    }
    if (e.type == SDL_MOUSEBUTTONDOWN) {
        mouseDown_[index] = mouseClicked_[index] = true;
        PictureBox* box =
            captured_ ? captured_ : (overMenu ? nullptr : PictureAt(e.button.x, e.button.y));
        if (box) {
            captured_ = box;
            keyFocus_ = box;
            post(box->MouseDown, kButtonMasks[index], box, e.button.x, e.button.y);
        } else if (!overMenu) {
            keyFocus_ = nullptr;
        }
    } else {
        mouseDown_[index] = false;
        if (PictureBox* box = captured_) {
            if (heldMask() == 0)
                captured_ = nullptr;
            post(box->MouseUp, kButtonMasks[index], box, e.button.x, e.button.y);
        }
    }
}

void Form::HandleEvent(const SDL_Event& e) {
    settleFrames_ = 2;
    {
        ContextScope scope(*this);
        ImGui_ImplSDL2_ProcessEvent(&e);
    }
    switch (e.type) {
        case SDL_MOUSEMOTION:
        case SDL_MOUSEBUTTONDOWN:
        case SDL_MOUSEBUTTONUP:
            HandleMouse(e);
            break;
        case SDL_KEYDOWN:
            HandleKeyDown(e);
            break;
        case SDL_MOUSEWHEEL:
            HandleWheel(e);
            break;
        case SDL_WINDOWEVENT:
            HandleWindowEvent(e);
            break;
        default:
            break;
    }
}

// Enter and Escape click the default and cancel buttons from the key event
// itself, also while a text box has the focus (a key tapped between two
// frames never reaches ImGui's key state); the key also goes to the form's
// KeyDown and, while no menu is open, to the picture box that has the focus.
void Form::HandleKeyDown(const SDL_Event& e) {
    ImGuiContext* previous = ImGui::GetCurrentContext();
    ImGui::SetCurrentContext(imgui_);
    bool typing = ImGui::GetIO().WantTextInput;
    ImGui::SetCurrentContext(previous);
    SDL_Scancode sc = e.key.keysym.scancode;
    bool enter = sc == SDL_SCANCODE_RETURN || sc == SDL_SCANCODE_KP_ENTER;
    bool escape = sc == SDL_SCANCODE_ESCAPE;
    // Escape closes an open menu and does nothing else.
    if (menuOpen_ && escape) {
        CloseMenus();
        return;
    }
    // The keys that move through a scrolling text: it takes them all.
    for (auto& c : controls_) {
        auto* l = dynamic_cast<Label*>(c.get());
        if (!l || !l->Scrolls || !l->Shown())
            continue;
        const float line = kFontSize + 2, page = float(l->ClientRect().Height) - line;
        switch (sc) {
            case SDL_SCANCODE_UP:
                l->scrollBy_ -= line;
                break;
            case SDL_SCANCODE_DOWN:
                l->scrollBy_ += line;
                break;
            case SDL_SCANCODE_PAGEUP:
                l->scrollBy_ -= page;
                break;
            case SDL_SCANCODE_PAGEDOWN:
                l->scrollBy_ += page;
                break;
            case SDL_SCANCODE_HOME:
                l->scrollBy_ = -1e9f;
                break;
            case SDL_SCANCODE_END:
                l->scrollBy_ = 1e9f;
                break;
            default:
                break;
        }
    }
    if (!e.key.repeat && (enter || escape)) {
        for (auto& c : controls_) {
            auto* b = dynamic_cast<CommandButton*>(c.get());
            if (b && b->Shown() && b->Click && (enter ? b->Default : b->Cancel)) {
                pump_.Post(windowId_, b->Click);
                break;
            }
        }
    }
    // The shift state the key came with: the keyboard's state may already
    // be past it (Ctrl let go) when the event is handled.
    const SDL_Keymod m = SDL_Keymod(e.key.keysym.mod);
    const int shift = ((m & KMOD_SHIFT) ? kShiftKey : 0) | ((m & KMOD_CTRL) ? kCtrlKey : 0) |
                      ((m & KMOD_ALT) ? kAltKey : 0);
    // While a menu is open the keys still reach the form, whose shortcuts
    // close the menu and act; the mouse is the menu's, over no box.
    if (KeyDown && !typing && !e.key.repeat && (menuOpen_ || !popupOpen_)) {
        PictureBox* under = menuOpen_ ? nullptr : PictureAt(int(mouseX_), int(mouseY_));
        if (uint8_t vk = VirtualKeyOfScanCode(sc)) {
            pump_.Post(windowId_,
                       [h = KeyDown, vk, shift, name = under ? under->Name : std::string()] {
                           h(vk, shift, name);
                       });
        }
    }
    if (keyFocus_ && keyFocus_->KeyDown && !menuOpen_) {
        uint8_t vk = VirtualKeyOfScanCode(sc);
        if (vk) {
            pump_.Post(windowId_, [h = keyFocus_->KeyDown, vk, shift] { h(vk, shift); });
        }
    }
}

// The wheel goes to the picture box under the mouse.
void Form::HandleWheel(const SDL_Event& e) {
    PictureBox* box = popupOpen_ ? nullptr : PictureAt(int(mouseX_), int(mouseY_));
    int notches = e.wheel.y;
    if (e.wheel.direction == SDL_MOUSEWHEEL_FLIPPED)
        notches = -notches;
    if (!box || !box->MouseWheel || notches == 0)
        return;
    PixelRect r = box->ClientRect();
    float bx = mouseX_ - float(r.Left), by = mouseY_ - float(menuBarHeight_ + r.Top);
    pump_.Post(windowId_, [h = box->MouseWheel, notches, shift = ShiftState(), bx, by] {
        h(notches, shift, bx, by);
    });
}

void Form::HandleWindowEvent(const SDL_Event& e) {
    switch (e.window.event) {
        case SDL_WINDOWEVENT_CLOSE:
            if (Closing)
                pump_.Post(windowId_, Closing);
            break;
        case SDL_WINDOWEVENT_SIZE_CHANGED:
            if (Resize) {
                pump_.Post(windowId_, [h = Resize, w = e.window.data1,
                                       ch = e.window.data2 - menuBarHeight_] { h(w, ch); });
            }
            break;
        case SDL_WINDOWEVENT_EXPOSED:
            dirty_ = true;
            if (Paint)
                pump_.Post(windowId_, Paint);
            break;
        case SDL_WINDOWEVENT_FOCUS_GAINED:
            focused_ = true;
            if (relativeMouse_)
                SDL_SetRelativeMouseMode(SDL_TRUE);
            break;
        case SDL_WINDOWEVENT_FOCUS_LOST:
            focused_ = false;
            if (relativeMouse_)
                SDL_SetRelativeMouseMode(SDL_FALSE);
            for (bool& down : mouseDown_)
                down = false;
            captured_ = nullptr;
            break;
        case SDL_WINDOWEVENT_LEAVE:
            if (!captured_)
                mouseX_ = mouseY_ = -1;
            break;
        default:
            break;
    }
}

}  // namespace vimblo
