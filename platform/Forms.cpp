// [SECTION] Contexts and style
// [SECTION] Controls
// [SECTION] Form: life, events, painting
// [SECTION] Form: drawing the controls
// [SECTION] Screenshots
#include "platform/Forms.h"

#include <SDL.h>
#include <backends/imgui_impl_opengl3.h>
#include <backends/imgui_impl_sdl.h>
#include <epoxy/gl.h>
#include <imgui.h>

#include <algorithm>
#include <cfloat>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <system_error>

#include "platform/GlHelpers.h"
#include "platform/OverlayPainter.h"
#include "platform/TextureBlitter.h"
#include "records/Error.h"

namespace vimblo {

// [SECTION] Contexts and style

// Makes the form's GL and ImGui contexts current and puts back whatever was
// current before, so that a device drawing into another window keeps its
// context across the delivery of messages.
class Form::ContextScope {
  public:
    // The old contexts are saved in the initialiser list, before the body switches either, so
    // scopes may nest and unwind in reverse order.
    explicit ContextScope(Form& form)
        : window_(SDL_GL_GetCurrentWindow()),
          context_(SDL_GL_GetCurrentContext()),
          imgui_(ImGui::GetCurrentContext()) {
        SDL_GL_MakeCurrent(form.window_, form.glContext_);
        ImGui::SetCurrentContext(form.imgui_);
    }
    // When no GL context was current before, the form's own stays current. The ImGui context is
    // put back even when it was null.
    ~ContextScope() {
        if (window_ && context_)
            SDL_GL_MakeCurrent(window_, context_);
        ImGui::SetCurrentContext(imgui_);
    }

  private:
    SDL_Window* window_;
    SDL_GLContext context_;
    ImGuiContext* imgui_;
};

namespace {

constexpr ImU32 kBlack = IM_COL32(0, 0, 0, 255);
constexpr ImU32 kShadow = IM_COL32(128, 128, 128, 255);
constexpr ImU32 kHighlight = IM_COL32(255, 255, 255, 255);
constexpr float kFontSize = 13;  // ImGui's built-in font

// The window system's colours are 0x00BBGGRR, as ImGui packs them.
ImU32 ToImColour(uint32_t colour) {
    // ImGui reads the top byte as alpha, so it is forced to 255: red, 0x000000FF, becomes
    // 0xFF0000FF. With the byte left at 0 the colour would be invisible.
    return ImU32(colour & 0x00FFFFFF) | 0xFF000000u;
}

ImVec4 Rgb(int r, int g, int b) {
    return ImVec4(r / 255.0f, g / 255.0f, b / 255.0f, 1.0f);
}

// Grey dialog colours with square corners, as desktop forms look.
void ApplyFormStyle() {
    // The style belongs to the current ImGui context, so each form has to make its own context
    // current before this call. The light theme fills in the colours that are not set below.
    ImGui::StyleColorsLight();
    ImGuiStyle& s = ImGui::GetStyle();
    s.WindowRounding = s.ChildRounding = s.FrameRounding = s.PopupRounding = 0;
    s.ScrollbarRounding = s.GrabRounding = s.TabRounding = 0;
    s.WindowBorderSize = 0;
    s.FrameBorderSize = 1;
    s.ChildBorderSize = 1;
    s.WindowPadding = ImVec2(0, 0);
    ImVec4* c = s.Colors;
    c[ImGuiCol_Text] = Rgb(0, 0, 0);
    c[ImGuiCol_WindowBg] = Rgb(212, 208, 200);
    c[ImGuiCol_ChildBg] = Rgb(255, 255, 255);
    c[ImGuiCol_PopupBg] = Rgb(255, 255, 255);
    c[ImGuiCol_MenuBarBg] = Rgb(212, 208, 200);
    c[ImGuiCol_Border] = Rgb(128, 128, 128);
    c[ImGuiCol_Button] = Rgb(212, 208, 200);
    c[ImGuiCol_ButtonHovered] = Rgb(228, 226, 220);
    c[ImGuiCol_ButtonActive] = Rgb(180, 176, 168);
    c[ImGuiCol_FrameBg] = Rgb(255, 255, 255);
    c[ImGuiCol_Header] = Rgb(10, 36, 106);
    c[ImGuiCol_HeaderHovered] = Rgb(200, 210, 235);
    c[ImGuiCol_HeaderActive] = Rgb(10, 36, 106);
}

// A selected row stays dark with white text, hovered or not.
void SelectedText(bool selected) {
    // Pushes two colours; the caller must take both off again with PopStyleColor(2) once the row
    // is drawn.
    ImGuiStyle& s = ImGui::GetStyle();
    ImGui::PushStyleColor(ImGuiCol_Text, selected ? Rgb(255, 255, 255) : Rgb(0, 0, 0));
    ImGui::PushStyleColor(ImGuiCol_HeaderHovered,
                          selected ? s.Colors[ImGuiCol_Header] : s.Colors[ImGuiCol_HeaderHovered]);
}

// The result indexes mouseDown_, mouseClicked_, kButtonMasks and ImGui's MouseDown, so all four
// must keep the order left, right, middle. HandleMouse ignores a button that gives -1.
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

// [SECTION] Controls

Control::Control(Form& owner, const ControlLayout& layout)
    : Name(layout.Name),
      Kind(layout.Kind),
      owner_(owner),
      bounds_(layout.Bounds.ToPixels()),
      visible_(layout.Visible),
      caption_(layout.Caption) {}

void Control::Move(int left, int top, int width, int height) {
    // Positions are pixels inside the container. A negative size is stored as 0, so a caller may
    // subtract margins from a small window without turning the rectangle inside out.
    bounds_ = {left, top, width < 0 ? 0 : width, height < 0 ? 0 : height};
    owner_.Refresh();
}

PixelRect Control::ClientRect() const {
    PixelRect r = bounds_;
    // Adds up the offsets of the enclosing frames: a button at (10, 15) in a frame at (20, 30)
    // comes out at (30, 45). The menu bar is not included; drawing and hit tests add or subtract
    // it themselves.
    for (Control* c = container_; c; c = c->container_) {
        r.Left += c->bounds_.Left;
        r.Top += c->bounds_.Top;
    }
    return r;
}

void Control::SetVisible(bool visible) {
    visible_ = visible;
    owner_.Refresh();
}

bool Control::Shown() const {
    // A hidden frame hides what it holds without touching the flags of its contents, so they come
    // back as they were when the frame is shown again.
    for (const Control* c = this; c; c = c->container_) {
        if (!c->visible_)
            return false;
    }
    return true;
}

void Control::SetCaption(const std::string& caption) {
    caption_ = caption;
    owner_.Refresh();
}

void PictureBox::MakeCurrent() {
    Owner().MakeCurrent();
}

void PictureBox::PresentTexture(uint32_t glTexture, int, int) {
    // Keeps just the texture's name; DrawPictureBox draws it, stretched to the box, in the form's
    // next frames. The texture therefore has to stay alive after this call and be usable in the
    // form's GL context.
    presented_ = glTexture;
    Owner().Refresh();
}

std::vector<FileFilter> ParseFilter(const std::string& filter) {
    std::vector<std::string> parts;
    size_t start = 0;
    while (start <= filter.size()) {
        size_t end = filter.find('|', start);
        if (end == std::string::npos)
            end = filter.size();
        // "Maps|*.vcm|All|*.*" gives four parts, which the second loop reads in pairs: description
        // at even positions, pattern after it.
        parts.push_back(filter.substr(start, end - start));
        start = end + 1;
    }
    std::vector<FileFilter> result;
    for (size_t i = 0; i < parts.size(); i += 2) {
        // A '|' at the very end leaves one empty part with no partner, and so does an empty
        // filter; neither becomes an entry. A description without a pattern is kept and gets
        // "*.*".
        if (parts[i].empty() && i + 1 >= parts.size())
            continue;
        result.push_back({parts[i], i + 1 < parts.size() ? parts[i + 1] : "*.*"});
    }
    // The file dialog reads the first filter without a check, so the result must hold at least
    // one.
    if (result.empty())
        result.push_back({"All Files (*.*)", "*.*"});
    return result;
}

// [SECTION] Form: life, events, painting

Form::Form(SdlPump& pump, const FormLayout& layout) : pump_(pump), name_(layout.Name), menus_() {
    clientWidth_ = TwipsToPixels(layout.WidthTwips);
    clientHeight_ = TwipsToPixels(layout.HeightTwips);
    // The form has no ImGui context yet, so a default style object supplies the padding.
    // ApplyFormStyle leaves FramePadding alone, which keeps this height equal to that of the bar
    // ImGui draws: 13 + 2 * 3 = 19 pixels with the default padding.
    menuBarHeight_ = layout.Menus.empty() ? 0 : int(kFontSize + 2 * ImGuiStyle().FramePadding.y);

    // SDL reads these attributes when it creates the window and the context, so they have to be
    // set before both.
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_MAJOR_VERSION, 3);
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_MINOR_VERSION, 3);
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_PROFILE_MASK, SDL_GL_CONTEXT_PROFILE_CORE);
    SDL_GL_SetAttribute(SDL_GL_DOUBLEBUFFER, 1);
    // Devices draw into framebuffers of their own: the window needs no depth.
    SDL_GL_SetAttribute(SDL_GL_DEPTH_SIZE, 0);
    Uint32 flags = SDL_WINDOW_OPENGL | SDL_WINDOW_HIDDEN;
    if (layout.Resizable)
        flags |= SDL_WINDOW_RESIZABLE;

    // The GL and ImGui contexts that were current go back when this returns.
    SDL_Window* previousWindow = SDL_GL_GetCurrentWindow();
    // Saved by hand because ContextScope needs a form whose contexts already exist.
    SDL_GLContext previousContext = SDL_GL_GetCurrentContext();
    ImGuiContext* previousImGui = ImGui::GetCurrentContext();

    window_ =
        SDL_CreateWindow(layout.Caption.c_str(), SDL_WINDOWPOS_UNDEFINED, SDL_WINDOWPOS_UNDEFINED,
                         clientWidth_, clientHeight_ + menuBarHeight_, flags);
    if (!window_) {
        throw VimbloError(std::string("cannot open the window \"") + layout.Caption +
                          "\": " + SDL_GetError());
    }
    glContext_ = SDL_GL_CreateContext(window_);
    // Creating the context also makes it current, which the version query depends on. 33 stands
    // for 3.3, and an OpenGL ES context is turned down whatever its number.
    if (!glContext_ || epoxy_gl_version() < 33 || !epoxy_is_desktop_gl()) {
        // The reason is copied first because the cleanup calls below may replace SDL's error text.
        // A constructor that throws gets no destructor call, so the context and window are
        // released here.
        std::string why = glContext_ ? "the driver offers an older version" : SDL_GetError();
        if (glContext_)
            SDL_GL_DeleteContext(glContext_);
        SDL_DestroyWindow(window_);
        if (previousWindow && previousContext)
            SDL_GL_MakeCurrent(previousWindow, previousContext);
        throw VimbloError("no OpenGL 3.3 core context: " + why);
    }
    // Presenting never waits for the display's refresh.
    SDL_GL_SetSwapInterval(0);
    windowId_ = SDL_GetWindowID(window_);

    // If another form's context is current, CreateContext leaves that one current. The switch must
    // come before the style and the two back ends, which set up whichever context is current.
    imgui_ = ImGui::CreateContext();
    ImGui::SetCurrentContext(imgui_);
    ImGuiIO& io = ImGui::GetIO();
    io.IniFilename = nullptr;  // no imgui.ini beside the programs
    io.LogFilename = nullptr;
    // The cursor's display belongs to the program (ShowCursor), not to ImGui.
    io.ConfigFlags |= ImGuiConfigFlags_NoMouseCursorChange;
    ApplyFormStyle();
    ImGui_ImplSDL2_InitForOpenGL(window_, glContext_);
    ImGui_ImplOpenGL3_Init("#version 330 core");
    // Made while this form's GL context is current; the destructor drops it under the same
    // condition.
    blitter_ = std::make_unique<TextureBlitter>();

    if (previousWindow && previousContext)
        SDL_GL_MakeCurrent(previousWindow, previousContext);
    ImGui::SetCurrentContext(previousImGui);

    BuildControls(layout);
    if (const char* dir = std::getenv("VIMBLO_SCREENSHOT_DIR"))
        screenshotDir_ = dir;
    if (const char* file = std::getenv("VIMBLO_FIRST_FRAME_FILE"))
        firstFrameFile_ = file;
    // Registered last, when the controls and menus are complete, and unregistered first in the
    // destructor, so the pump knows the form just while it is whole.
    pump_.Register(windowId_, this);
}

Form::~Form() {
    pump_.Unregister(windowId_);
    if (relativeMouse_ && focused_)
        SDL_SetRelativeMouseMode(SDL_FALSE);
    {
        // Deleting textures and shutting down the back ends acts on the current contexts, so this
        // block needs the form's own. It ends before the contexts themselves are destroyed.
        ContextScope scope(*this);
        for (auto& [picture, size] : pictures_) {
            GLuint t = picture;
            glDeleteTextures(1, &t);
        }
        // Reset by hand: as members they would be destroyed after the destructor's body, when the
        // GL context is already gone.
        blitter_.reset();
        overlayPainter_.reset();
        ImGui_ImplOpenGL3_Shutdown();
        ImGui_ImplSDL2_Shutdown();
    }
    // The scope put back the previous contexts; ours may have been current.
    if (ImGui::GetCurrentContext() == imgui_)
        ImGui::SetCurrentContext(nullptr);
    ImGui::DestroyContext(imgui_);
    if (SDL_GL_GetCurrentContext() == glContext_)
        SDL_GL_MakeCurrent(window_, nullptr);
    SDL_GL_DeleteContext(glContext_);
    SDL_DestroyWindow(window_);
}

void Form::BuildControls(const FormLayout& layout) {
    for (const ControlLayout& c : layout.Controls) {
        std::unique_ptr<Control> control;
        switch (c.Kind) {
            case ControlKind::kCommandButton: {
                auto b = std::make_unique<CommandButton>(*this, c);
                b->Default = c.Default;
                b->Cancel = c.Cancel;
                control = std::move(b);
                break;
            }
            case ControlKind::kLabel: {
                auto l = std::make_unique<Label>(*this, c);
                l->Align = c.Align;
                control = std::move(l);
                break;
            }
            case ControlKind::kFrame:
                control = std::make_unique<FrameControl>(*this, c);
                break;
            case ControlKind::kPictureBox:
                control = std::make_unique<PictureBox>(*this, c);
                break;
            case ControlKind::kFolderList:
                control = std::make_unique<FolderListControl>(*this, c);
                break;
            case ControlKind::kFileList: {
                auto f = std::make_unique<FileListControl>(*this, c);
                // A file list shows no caption; its layout carries the file pattern there. No
                // folder is set yet, so this reads nothing from disk.
                f->List.SetPattern(c.Caption.empty() ? "*.*" : c.Caption);
                control = std::move(f);
                break;
            }
        }
        // Find sees just the controls built so far, so a layout must list a frame before the
        // controls inside it; otherwise this throws. The pointer stays good while controls_ grows,
        // because the vector holds pointers and not the controls themselves.
        if (!c.Container.empty())
            control->container_ = &Find(c.Container);
        // The order of the layout is kept as the drawing order, and PictureAt walks it backwards
        // to find the topmost box.
        controls_.push_back(std::move(control));
    }
    // A std::function, so that the lambda can call itself for submenus of any depth.
    std::function<MenuItem(const MenuLayout&)> build = [&](const MenuLayout& m) {
        MenuItem item;
        item.Name = m.Name;
        item.Caption = m.Caption;
        item.Shortcut = m.Shortcut;
        for (const MenuLayout& sub : m.Items)
            item.Items.push_back(build(sub));
        return item;
    };
    for (const MenuLayout& m : layout.Menus)
        menus_.push_back(build(m));
}

Control& Form::Find(const std::string& name) {
    for (auto& c : controls_) {
        if (c->Name == name)
            return *c;
    }
    throw VimbloError(name_ + " has no control named " + name);
}

namespace {
template <class T>
T& As(Control& c, const std::string& form, const char* kind) {
    // The kind is checked at run time, so a wrong name in the program fails at once with a message
    // such as "frmMain.lblName is not a command button".
    T* t = dynamic_cast<T*>(&c);
    if (!t)
        throw VimbloError(form + "." + c.Name + " is not a " + kind);
    return *t;
}
}  // namespace

CommandButton& Form::Button(const std::string& n) {
    return As<CommandButton>(Find(n), name_, "command button");
}
Label& Form::LabelControl(const std::string& n) {
    return As<Label>(Find(n), name_, "label");
}
PictureBox& Form::Picture(const std::string& n) {
    return As<PictureBox>(Find(n), name_, "picture box");
}
FolderListControl& Form::FolderListNamed(const std::string& n) {
    return As<FolderListControl>(Find(n), name_, "folder list");
}
FileListControl& Form::FileListNamed(const std::string& n) {
    return As<FileListControl>(Find(n), name_, "file list");
}

MenuItem& Form::Menu(const std::string& name) {
    // Depth first, an item before its own subitems, so the first item of that name wins. The
    // reference returned points into menus_, which is not changed after construction.
    std::function<MenuItem*(std::vector<MenuItem>&)> search = [&](std::vector<MenuItem>& items) {
        for (MenuItem& m : items) {
            if (m.Name == name)
                return &m;
            if (MenuItem* found = search(m.Items))
                return found;
        }
        return static_cast<MenuItem*>(nullptr);
    };
    if (MenuItem* m = search(menus_))
        return *m;
    throw VimbloError(name_ + " has no menu item named " + name);
}

void Form::Show() {
    SDL_ShowWindow(window_);
    shown_ = true;
    Refresh();
    // Handed to the pump, not called, so the handler runs when messages are delivered and not in
    // the middle of the caller's Show.
    if (Paint)
        pump_.Post(Paint);
}

void Form::Hide() {
    SDL_HideWindow(window_);
    shown_ = false;
}

void Form::Minimise() {
    SDL_MinimizeWindow(window_);
}

void Form::Activate() {
    SDL_RaiseWindow(window_);
    SDL_SetWindowInputFocus(window_);
}

void Form::SetCaption(const std::string& caption) {
    SDL_SetWindowTitle(window_, caption.c_str());
}

void Form::SetClientSize(int width, int height) {
    // The caller gives the area below the menu bar, so the bar is added here and taken off again
    // in ClientHeight and in the Resize event.
    SDL_SetWindowSize(window_, width, height + menuBarHeight_);
    // A window not shown yet is placed again for its new size, centred as it
    // was for its first one: else a larger window would start partly off
    // the screen.
    if (SDL_GetWindowFlags(window_) & SDL_WINDOW_HIDDEN) {
        // SDL answers with a negative number when it cannot tell the display; the first display is
        // used then.
        const int display = std::max(SDL_GetWindowDisplayIndex(window_), 0);
        SDL_SetWindowPosition(window_, int(SDL_WINDOWPOS_CENTERED_DISPLAY(display)),
                              int(SDL_WINDOWPOS_CENTERED_DISPLAY(display)));
    }
    Refresh();
}

void Form::SetFullscreen(bool fullscreen) {
    // The desktop kind of fullscreen keeps the display's mode and stretches the window over it, so
    // the client size changes and Resize reports it.
    SDL_SetWindowFullscreen(window_, fullscreen ? SDL_WINDOW_FULLSCREEN_DESKTOP : 0);
    Refresh();
}

bool Form::IsFullscreen() const {
    // The desktop fullscreen flag contains this bit too, so one test covers both kinds.
    return (SDL_GetWindowFlags(window_) & SDL_WINDOW_FULLSCREEN) != 0;
}

bool Form::SetVsync(bool on) {
    // The swap interval belongs to the current GL context, so the form's own must be current while
    // it is set.
    ContextScope scope(*this);
    if (!on) {
        SDL_GL_SetSwapInterval(0);
        return false;
    }
    // -1 asks for adaptive sync, where a frame that is late is shown at once and does not wait for
    // another refresh. Drivers may refuse it, and plain sync is tried next. The result tells
    // whether syncing is in effect.
    if (SDL_GL_SetSwapInterval(-1) == 0)
        return true;
    return SDL_GL_SetSwapInterval(1) == 0;
}

// Returns 0 when the rate is unknown, so a caller must not divide by the result unchecked.
int Form::RefreshRate() const {
    SDL_DisplayMode mode;
    int display = SDL_GetWindowDisplayIndex(window_);
    if (display >= 0 && SDL_GetCurrentDisplayMode(display, &mode) == 0)
        return mode.refresh_rate;
    return 0;
}

void Form::AttachRelativeMouse(SdlMouse* mouse) {
    relativeMouse_ = mouse;
    // SDL is asked directly because the focus event may have come before the mouse was attached.
    // Without the focus, relative mode starts with the next focus event or click.
    focused_ = SDL_GetKeyboardFocus() == window_;
    if (mouse && focused_)
        SDL_SetRelativeMouseMode(SDL_TRUE);
}

int Form::ClientWidth() const {
    int w = 0, h = 0;
    SDL_GL_GetDrawableSize(window_, &w, &h);
    return w;
}

int Form::ClientHeight() const {
    int w = 0, h = 0;
    SDL_GL_GetDrawableSize(window_, &w, &h);
    // A window lower than its menu bar counts as height 0.
    return h - menuBarHeight_ < 0 ? 0 : h - menuBarHeight_;
}

void Form::MakeCurrent() {
    SDL_GL_MakeCurrent(window_, glContext_);
}

int Form::ShiftState() const {
    // The keyboard as it is now, which serves mouse and wheel events; HandleKeyDown takes the
    // state stored in its event instead.
    SDL_Keymod m = SDL_GetModState();
    return ((m & KMOD_SHIFT) ? kShiftMask : 0) | ((m & KMOD_CTRL) ? kCtrlMask : 0) |
           ((m & KMOD_ALT) ? kAltMask : 0);
}

PictureBox* Form::PictureAt(int x, int y) {
    // The last drawn is the topmost.
    for (auto it = controls_.rbegin(); it != controls_.rend(); ++it) {
        auto* box = dynamic_cast<PictureBox*>(it->get());
        if (!box || !box->Shown())
            continue;
        PixelRect r = box->ClientRect();
        int cy = y - menuBarHeight_;
        // The right and bottom edges are outside: a box at 10 with width 100 covers x from 10 to
        // 109, so two touching boxes do not both claim a pixel.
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
        // Handlers get positions inside the box. With a 19 pixel menu bar and a box at (20, 10),
        // the window point (50, 60) becomes (30, 31). During a capture the values can be negative
        // or larger than the box.
        PixelRect r = box->ClientRect();
        float bx = float(x - r.Left), by = float(y - menuBarHeight_ - r.Top);
        // The handler, the shift state and the position are copied now, since the keys and the
        // mouse may have moved on by the time the pump runs this.
        pump_.Post(
            [handler, button, shift = ShiftState(), bx, by] { handler(button, shift, bx, by); });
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
        // Relative motion is collected for the device and the event still goes on to the box
        // below.
        if (relativeMouse_ && focused_)
            relativeMouse_->AddMotion(e.motion.xrel, e.motion.yrel);
        // Once a press has captured a box, it gets the moves wherever the mouse goes, so a drag
        // can leave the box and come back.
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
    // An open popup counts as menu wherever the mouse is, so a click that picks or closes it does
    // not also press the picture box beneath.
    overMenu = popupOpen_ || (menuBarHeight_ > 0 && mouseY_ < menuBarHeight_);
    if (e.type == SDL_MOUSEBUTTONDOWN && relativeMouse_ && !focused_) {
        // A click back in a window of relative mouse captures the mouse again
        // (the window system may not give the focus on a click by itself).
        Activate();
        // Set here without waiting for the focus event. The click is used up by this: it is
        // neither recorded as a press nor passed to a box.
        focused_ = true;
        SDL_SetRelativeMouseMode(SDL_TRUE);
        return;
    }
    if (e.type == SDL_MOUSEBUTTONDOWN) {
        mouseDown_[index] = mouseClicked_[index] = true;
        PictureBox* box =
            captured_ ? captured_ : (overMenu ? nullptr : PictureAt(e.button.x, e.button.y));
        if (box) {
            // The box takes the mouse until the last button is up, and the keyboard until a click
            // lands elsewhere. A click on the menu leaves the keyboard focus where it was.
            captured_ = box;
            keyFocus_ = box;
            post(box->MouseDown, kButtonMasks[index], box, e.button.x, e.button.y);
        } else if (!overMenu) {
            keyFocus_ = nullptr;
        }
    } else {
        mouseDown_[index] = false;
        if (PictureBox* box = captured_) {
            // The capture ends with the last button: press left, press right, release left, and
            // the box still has the mouse until right is released. The local pointer lets this
            // MouseUp reach the box after captured_ is cleared.
            if (heldMask() == 0)
                captured_ = nullptr;
            post(box->MouseUp, kButtonMasks[index], box, e.button.x, e.button.y);
        }
    }
}

void Form::HandleEvent(const SDL_Event& e) {
    // Asks PaintWindow for two prompt frames. ImGui reacts to input while a frame is built, so one
    // frame may not yet show the settled result of a click or hover.
    settleFrames_ = 2;
    {
        // ImGui's back end puts the event into the current ImGui context, so the form's must be
        // current. The scope closes before the form's own handling starts.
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
// KeyDown and to the picture box that has the focus.
void Form::HandleKeyDown(const SDL_Event& e) {
    // Reading one flag needs no GL, so just the ImGui context is switched and put straight back.
    ImGuiContext* previous = ImGui::GetCurrentContext();
    ImGui::SetCurrentContext(imgui_);
    bool typing = ImGui::GetIO().WantTextInput;
    ImGui::SetCurrentContext(previous);
    SDL_Scancode sc = e.key.keysym.scancode;
    bool enter = sc == SDL_SCANCODE_RETURN || sc == SDL_SCANCODE_KP_ENTER;
    bool escape = sc == SDL_SCANCODE_ESCAPE;
    // Repeats are left out, so holding Enter clicks the button once and not again and again.
    if (!e.key.repeat && (enter || escape)) {
        for (auto& c : controls_) {
            auto* b = dynamic_cast<CommandButton*>(c.get());
            // A hidden button or one without a handler is passed over, and the break limits a key
            // to one button even when several are marked.
            if (b && b->Shown() && b->Click && (enter ? b->Default : b->Cancel)) {
                pump_.Post(b->Click);
                break;
            }
        }
    }
    // The shift state the key came with: the keyboard's state may already
    // be past it (Ctrl let go) when the event is handled.
    const SDL_Keymod m = SDL_Keymod(e.key.keysym.mod);
    const int shift = ((m & KMOD_SHIFT) ? kShiftMask : 0) | ((m & KMOD_CTRL) ? kCtrlMask : 0) |
                      ((m & KMOD_ALT) ? kAltMask : 0);
    // The form's handler is left out while the user types in a text box, has a menu or list open,
    // or holds the key down. It also gets the name of the picture box under the mouse, or an empty
    // name.
    if (KeyDown && !typing && !e.key.repeat && !popupOpen_) {
        PictureBox* under = PictureAt(int(mouseX_), int(mouseY_));
        if (uint8_t vk = VirtualKeyOfScanCode(sc)) {
            pump_.Post([h = KeyDown, vk, shift, name = under ? under->Name : std::string()] {
                h(vk, shift, name);
            });
        }
    }
    // Unlike the form's handler, this one gets key repeats, so a held key keeps acting in the
    // focused box. One key press can reach both handlers; a key with no virtual key code reaches
    // neither.
    if (keyFocus_ && keyFocus_->KeyDown) {
        uint8_t vk = VirtualKeyOfScanCode(sc);
        if (vk) {
            pump_.Post([h = keyFocus_->KeyDown, vk, shift] { h(vk, shift); });
        }
    }
}

// The wheel goes to the picture box under the mouse.
void Form::HandleWheel(const SDL_Event& e) {
    // The place of the last mouse event is used; after the mouse has left the window it is (-1,
    // -1), where no box in the client area lies.
    PictureBox* box = popupOpen_ ? nullptr : PictureAt(int(mouseX_), int(mouseY_));
    int notches = e.wheel.y;
    // SDL reports reversed scrolling with the signs swapped, so they are swapped back and a
    // positive count means the same turn of the wheel on either setting. Purely sideways scrolling
    // gives 0 and is dropped below.
    if (e.wheel.direction == SDL_MOUSEWHEEL_FLIPPED)
        notches = -notches;
    if (!box || !box->MouseWheel || notches == 0)
        return;
    PixelRect r = box->ClientRect();
    float bx = mouseX_ - float(r.Left), by = mouseY_ - float(menuBarHeight_ + r.Top);
    pump_.Post([h = box->MouseWheel, notches, shift = ShiftState(), bx, by] {
        h(notches, shift, bx, by);
    });
}

void Form::HandleWindowEvent(const SDL_Event& e) {
    switch (e.window.event) {
        // The close box just posts Closing. The window stays open until the handler does something
        // about it, which lets a program ask about unsaved work first.
        case SDL_WINDOWEVENT_CLOSE:
            if (Closing)
                pump_.Post(Closing);
            break;
        case SDL_WINDOWEVENT_SIZE_CHANGED:
            if (Resize) {
                // The new height is passed on without the menu bar, in the same terms as
                // SetClientSize takes it.
                pump_.Post([h = Resize, w = e.window.data1, ch = e.window.data2 - menuBarHeight_] {
                    h(w, ch);
                });
            }
            break;
        case SDL_WINDOWEVENT_EXPOSED:
            dirty_ = true;
            if (Paint)
                pump_.Post(Paint);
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
            // A button let go in another window may send no release here, so held buttons and the
            // capture are forgotten. No MouseUp is posted for them: a handler must not count on
            // one after each MouseDown.
            for (bool& down : mouseDown_)
                down = false;
            captured_ = nullptr;
            break;
        case SDL_WINDOWEVENT_LEAVE:
            // -1 marks the mouse as outside, so nothing stays highlighted. During a capture the
            // last position is kept because the drag is still going on.
            if (!captured_)
                mouseX_ = mouseY_ = -1;
            break;
        default:
            break;
    }
}

void Form::PaintWindow() {
    if (!shown_ || (SDL_GetWindowFlags(window_) & SDL_WINDOW_MINIMIZED))
        return;
    bool drawsControls = !controls_.empty() || !menus_.empty() || DrawExtra;
    if (!drawsControls) {
        // A device window shows what was presented last; it paints again at
        // the device's next Present. A screenshot request waits for that,
        // unless the device has stopped presenting.
        if (lastPresented_ && !screenshotDir_.empty() && SDL_GetTicks() - lastPresentTicks_ > 250) {
            // After 250 ms without a Present no fresh frame can be expected, so false makes the
            // check draw the last presented texture again before reading it.
            CheckScreenshotRequest(false);
        }
        return;
    }
    // The times are unsigned, so the differences below stay right when the millisecond counter
    // wraps round to 0.
    uint32_t now = SDL_GetTicks();
    // Idle forms draw ten times a second; after an event or a change at once.
    if (!dirty_ && settleFrames_ <= 0 && now - lastPaintTicks_ < 100)
        return;
    // Frames that follow an event come at least 10 ms apart, which keeps a stream of mouse moves
    // from painting without pause. A dirty form skips both waits.
    if (!dirty_ && settleFrames_ > 0 && now - lastPaintTicks_ < 10)
        return;
    lastPaintTicks_ = now;
    // Cleared before drawing, so a change reported while the frame is being built still brings
    // another frame.
    dirty_ = false;
    if (settleFrames_ > 0)
        --settleFrames_;
    RenderFrame(true);
}

// Builds the whole window as one ImGui frame and draws it to the back buffer. With swap false the
// picture stays there unseen, which is how Capture reads it.
void Form::RenderFrame(bool swap) {
    ContextScope scope(*this);
    int w = 0, h = 0;
    SDL_GL_GetDrawableSize(window_, &w, &h);
    ImGui_ImplOpenGL3_NewFrame();
    ImGui_ImplSDL2_NewFrame();
    // The mouse as this window's own events report it: right with several
    // windows, whichever has the focus.
    ImGuiIO& io = ImGui::GetIO();
    // These values must be set after the SDL back end's NewFrame, which writes the mouse state
    // itself, and before ImGui::NewFrame, which reads it. The huge negative position is ImGui's
    // sign for no mouse.
    io.MousePos = mouseX_ < 0 ? ImVec2(-FLT_MAX, -FLT_MAX) : ImVec2(mouseX_, mouseY_);
    for (int i = 0; i < 3; ++i) {
        // A press is remembered until a frame has seen it. If a button goes down and up between
        // two frames, mouseDown_ is false again here and mouseClicked_ alone still gives ImGui its
        // one frame of press.
        io.MouseDown[i] = mouseDown_[i] || mouseClicked_[i];
        mouseClicked_[i] = false;
    }
    ImGui::NewFrame();
    ImGui::SetNextWindowPos(ImVec2(0, 0));
    ImGui::SetNextWindowSize(ImVec2(float(w), float(h)));
    ImGuiWindowFlags flags =
        ImGuiWindowFlags_NoDecoration | ImGuiWindowFlags_NoMove | ImGuiWindowFlags_NoSavedSettings |
        ImGuiWindowFlags_NoBringToFrontOnFocus | ImGuiWindowFlags_NoScrollWithMouse;
    if (!menus_.empty())
        flags |= ImGuiWindowFlags_MenuBar;
    // ImGui hides what follows "##" and uses it as the window's identity. This one window fills
    // the client area and holds all the controls.
    ImGui::Begin(("##" + name_).c_str(), nullptr, flags);
    if (!menus_.empty() && ImGui::BeginMenuBar()) {
        DrawMenus(menus_, true);
        ImGui::EndMenuBar();
    }
    DrawControls();
    if (DrawExtra)
        DrawExtra();
    // Kept for the events that arrive before the next frame, when HandleMouse and the key and
    // wheel handlers need it. The two flags count a popup of any name and depth, including a combo
    // list opened by DrawExtra.
    popupOpen_ = ImGui::IsPopupOpen("", ImGuiPopupFlags_AnyPopupId | ImGuiPopupFlags_AnyPopupLevel);
    ImGui::End();
    ImGui::Render();

    // A device drawing in this context may have left its own framebuffer bound, so the window's is
    // bound again before anything is drawn.
    glBindFramebuffer(GL_FRAMEBUFFER, 0);
    glViewport(0, 0, w, h);
    ImVec4 bg = ImGui::GetStyle().Colors[ImGuiCol_WindowBg];
    glClearColor(bg.x, bg.y, bg.z, 1);
    glClear(GL_COLOR_BUFFER_BIT);
    ImGui_ImplOpenGL3_RenderDrawData(ImGui::GetDrawData());
    // Taken before the swap, since the contents of the back buffer are undefined afterwards.
    if (!screenshotDir_.empty())
        CheckScreenshotRequest(true);
    if (swap) {
        SDL_GL_SwapWindow(window_);
        FramePresented();
    }
}

// Shows a finished device picture, stretched to the client area; the two size arguments are not
// used. The form's GL context is left current, unlike after RenderFrame.
void Form::PresentTexture(uint32_t glTexture, int, int) {
    MakeCurrent();
    // Capture and late screenshot requests draw this texture again, so it has to outlive the call.
    lastPresented_ = glTexture;
    lastPresentTicks_ = SDL_GetTicks();
    glBindFramebuffer(GL_FRAMEBUFFER, 0);
    blitter_->Draw(glTexture, 0, 0, ClientWidth(), ClientHeight());
    DrawOverlay();
    if (!screenshotDir_.empty())
        CheckScreenshotRequest(true);
    SDL_GL_SwapWindow(window_);
    FramePresented();
}

void Form::FramePresented() {
    if (firstFrameFile_.empty())
        return;
    // Only the first form of the process; whole when it appears (by rename),
    // so a reader that sees it may end the program at once.
    std::error_code ec;
    if (!std::filesystem::exists(firstFrameFile_, ec)) {
        const std::string part = firstFrameFile_ + ".part";
        if (std::FILE* f = std::fopen(part.c_str(), "wb")) {
            std::fputs(name_.c_str(), f);
            std::fclose(f);
            std::filesystem::rename(part, firstFrameFile_, ec);
        }
    }
    // Emptied whether or not the file could be written, so a form tries once and later frames skip
    // the file system.
    firstFrameFile_.clear();
}

void Form::DrawOverlay() {
    if (!Overlay)
        return;
    OverlayLines lines;
    Overlay(ClientWidth(), ClientHeight(), lines);
    if (lines.empty())
        return;
    // Made on first use, so a form with nothing to overlay has no painter. The callers have made
    // the form's GL context current by now, which creating and drawing both need.
    if (!overlayPainter_)
        overlayPainter_ = std::make_unique<OverlayPainter>();
    overlayPainter_->Draw(lines, ClientWidth(), ClientHeight());
}

Image Form::Capture() {
    Image image;
    bool drawsControls = !controls_.empty() || !menus_.empty() || DrawExtra;
    ContextScope scope(*this);
    // The back buffer cannot be trusted after a swap, so the picture is drawn again: the controls
    // through RenderFrame, or a device's last texture with its overlay.
    if (drawsControls) {
        RenderFrame(false);
    } else if (lastPresented_) {
        glBindFramebuffer(GL_FRAMEBUFFER, 0);
        blitter_->Draw(lastPresented_, 0, 0, ClientWidth(), ClientHeight());
        DrawOverlay();
    }
    SDL_GL_GetDrawableSize(window_, &image.Width, &image.Height);
    // Reads what was just drawn, not what the screen shows, so a window that is hidden or covered
    // can be captured too. The size is that of the whole drawable, menu bar included.
    glBindFramebuffer(GL_READ_FRAMEBUFFER, 0);
    glReadBuffer(GL_BACK);
    image.Rgba = ReadPixelsTopDown(image.Width, image.Height);
    return image;
}

uint32_t Form::CreatePicture(const Image& image) {
    ContextScope scope(*this);
    GLuint t = 0;
    glGenTextures(1, &t);
    glBindTexture(GL_TEXTURE_2D, t);
    // The default minifying filter expects mipmaps, and a texture without them cannot be sampled
    // with it. Nearest also keeps the picture's pixels sharp.
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_NEAREST);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
    glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
    // Reads Width * Height * 4 bytes, so the image's Rgba must hold at least that many.
    glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, image.Width, image.Height, 0, GL_RGBA,
                 GL_UNSIGNED_BYTE, image.Rgba.data());
    glBindTexture(GL_TEXTURE_2D, 0);
    // The texture name doubles as the picture handle. The size is kept with it for DrawPictureBox,
    // which needs it when a command gives no size.
    pictures_.push_back({t, PixelRect{0, 0, image.Width, image.Height}});
    Refresh();
    return t;
}

void Form::ReleasePicture(uint32_t picture) {
    for (auto it = pictures_.begin(); it != pictures_.end(); ++it) {
        if (it->first != picture)
            continue;
        ContextScope scope(*this);
        GLuint t = picture;
        glDeleteTextures(1, &t);
        // The loop has to end here because erase makes the iterator invalid. Display lists that
        // still name this picture are not changed, so take it out of them before releasing it. An
        // unknown handle is ignored.
        pictures_.erase(it);
        Refresh();
        return;
    }
}

// [SECTION] Form: drawing the controls

void Form::DrawMenus(std::vector<MenuItem>& items, bool topLevel) {
    for (MenuItem& m : items) {
        // The name after "##" is not shown, but keeps two items with the same caption apart.
        std::string id = m.Caption + "##" + m.Name;
        if (m.Separator()) {
            if (!topLevel)
                ImGui::Separator();
        } else if (!m.Items.empty()) {
            // The submenu is drawn and closed just when BeginMenu returns true; an EndMenu without
            // an open menu would upset ImGui's stack.
            if (ImGui::BeginMenu(id.c_str(), m.Enabled)) {
                DrawMenus(m.Items, false);
                ImGui::EndMenu();
            }
        } else if (ImGui::MenuItem(id.c_str(), m.Shortcut.empty() ? nullptr : m.Shortcut.c_str(),
                                   false, m.Enabled) &&
                   m.Click) {
            // Posted, not called: a handler may open a dialog, which runs a nested loop painting
            // frames of its own, and that must not begin inside this unfinished frame. The same
            // goes for the other clicks below.
            pump_.Post(m.Click);
        }
    }
}

void Form::DrawControls() {
    for (auto& owned : controls_) {
        Control& c = *owned;
        if (!c.Shown())
            continue;
        const ImVec2 min = ScreenMin(c);
        // The control's name becomes part of the ImGui identity, so two buttons with the same
        // caption do not react as one.
        ImGui::PushID(c.Name.c_str());
        switch (c.Kind) {
            case ControlKind::kCommandButton:
                // The casts here need no check, because BuildControls chose the class from the
                // same Kind.
                DrawCommandButton(static_cast<CommandButton&>(c));
                break;
            case ControlKind::kLabel:
                DrawLabel(static_cast<Label&>(c));
                break;
            case ControlKind::kFrame:
                DrawFrame(c);
                break;
            case ControlKind::kPictureBox:
                DrawPictureBox(static_cast<PictureBox&>(c));
                break;
            case ControlKind::kFolderList:
                ImGui::SetCursorScreenPos(min);
                DrawFolderList(static_cast<FolderListControl&>(c));
                break;
            case ControlKind::kFileList:
                ImGui::SetCursorScreenPos(min);
                DrawFileList(static_cast<FileListControl&>(c));
                break;
        }
        ImGui::PopID();
    }
}

ImVec2 Form::ScreenMin(const Control& c) const {
    PixelRect r = c.ClientRect();
    // ImGui's coordinates start at the top of the window, so the menu bar is added: with a bar of
    // 19 pixels, a control at 28 is drawn at 47.
    return ImVec2(float(r.Left), float(r.Top + menuBarHeight_));
}

void Form::DrawCommandButton(CommandButton& b) {
    PixelRect r = b.ClientRect();
    ImGui::SetCursorScreenPos(ScreenMin(b));
    if (b.Default)
        ImGui::PushStyleVar(ImGuiStyleVar_FrameBorderSize, 2.0f);
    // A caption wider than its button is drawn smaller to fit,
    // as the window system's proportional font would fit it.
    const float room = float(r.Width) - 2 * ImGui::GetStyle().FramePadding.x;
    const float wide = ImGui::CalcTextSize(b.Caption().c_str()).x;
    // A button narrower than its own padding has no room at all; it keeps the full size, since the
    // ratio would be zero or negative.
    const bool shrink = wide > room && room > 0;
    if (shrink)
        ImGui::SetWindowFontScale(std::max(0.6f, room / wide));
    if (ImGui::Button(b.Caption().c_str(), ImVec2(float(r.Width), float(r.Height))) && b.Click) {
        pump_.Post(b.Click);
    }
    // The scale and the border width are window-wide settings, so both go back under the same
    // conditions that set them, or the next controls would inherit them.
    if (shrink)
        ImGui::SetWindowFontScale(1.0f);
    if (b.Default)
        ImGui::PopStyleVar();
}

void Form::DrawLabel(Label& l) {
    ImDrawList* draw = ImGui::GetWindowDrawList();
    PixelRect r = l.ClientRect();
    const ImVec2 min = ScreenMin(l);
    const ImVec2 max(min.x + r.Width, min.y + r.Height);
    draw->PushClipRect(min, max, true);
    float y = min.y;
    size_t start = 0;
    const std::string& text = l.Caption();
    // A label with room for more than one line wraps a line that is too
    // wide, after a space where there is one; a one-line label clips it.
    const float lineHeight = kFontSize + 2;
    // With lines of 15 pixels, a label wraps from a height of 30.
    const bool wraps = float(r.Height) >= 2 * lineHeight;
    while (start <= text.size()) {
        size_t end = text.find('\n', start);
        if (end == std::string::npos)
            end = text.size();
        size_t next = end + 1;
        if (wraps && ImGui::CalcTextSize(text.c_str() + start, text.c_str() + end).x > r.Width) {
            // Starting with one character makes each pass move forward, even in a label narrower
            // than a single letter.
            size_t fit = start + 1;
            while (fit < end &&
                   ImGui::CalcTextSize(text.c_str() + start, text.c_str() + fit + 1).x <= r.Width)
                ++fit;
            // The search includes the character just after the fitting text. In "hello big world"
            // with room for ten characters, fit is 10 and the space at 9 is found: "hello big" is
            // drawn and the next line starts at "world".
            size_t space = text.rfind(' ', fit);
            if (space != std::string::npos && space > start && space <= fit) {
                end = space;
                next = space + 1;
            } else {
                // No space to break at: the word is cut where the room ends, and no character is
                // skipped.
                end = fit;
                next = fit;
            }
        }
        const char* b = text.c_str() + start;
        const char* e = text.c_str() + end;
        float tw = ImGui::CalcTextSize(b, e).x;
        float x = min.x;
        if (l.Align == TextAlign::kCentre)
            x = min.x + (r.Width - tw) / 2;
        if (l.Align == TextAlign::kRight)
            x = max.x - tw;
        // Cutting x to a whole pixel keeps centred and right-aligned text as sharp as the rest.
        draw->AddText(ImVec2(float(int(x)), y), kBlack, b, e);
        y += lineHeight;
        start = next;
    }
    draw->PopClipRect();
}

// An etched border with the caption set into its top edge.
void Form::DrawFrame(Control& c) {
    ImDrawList* draw = ImGui::GetWindowDrawList();
    PixelRect r = c.ClientRect();
    const ImVec2 min = ScreenMin(c);
    const ImVec2 max(min.x + r.Width, min.y + r.Height);
    // The top edge lies half a text line down, so the caption, drawn from min.y, sits centred on
    // it. The second rectangle, one pixel further in and lighter, makes the etched look.
    float top = min.y + kFontSize / 2;
    draw->AddRect(ImVec2(min.x, top), ImVec2(max.x - 1, max.y - 1), kShadow);
    draw->AddRect(ImVec2(min.x + 1, top + 1), max, kHighlight);
    if (!c.Caption().empty()) {
        ImVec2 ts = ImGui::CalcTextSize(c.Caption().c_str());
        ImVec2 at(min.x + 8, min.y);
        // Paints over the border behind the caption, with 2 pixels to spare on either side; it
        // must come after the rectangles and before the text.
        draw->AddRectFilled(ImVec2(at.x - 2, at.y), ImVec2(at.x + ts.x + 2, at.y + ts.y),
                            ImGui::GetColorU32(ImGuiCol_WindowBg));
        draw->AddText(at, kBlack, c.Caption().c_str());
    }
}

void Form::DrawPictureBox(PictureBox& box) {
    ImDrawList* draw = ImGui::GetWindowDrawList();
    PixelRect r = box.ClientRect();
    ImVec2 min(float(r.Left), float(r.Top + menuBarHeight_));
    ImVec2 max(min.x + r.Width, min.y + r.Height);
    draw->PushClipRect(min, max, true);
    draw->AddRectFilled(min, max, ToImColour(box.BackColour));
    if (box.PresentedTexture()) {
        // A device's back buffer has its first row at the bottom.
        draw->AddImage(ImTextureID(intptr_t(box.PresentedTexture())), min, max, ImVec2(0, 1),
                       ImVec2(1, 0));
    }
    // A box that follows its text shows the last lines when they go past
    // its bottom edge, as a log scrolled to its end.
    float scroll = 0;
    if (box.FollowText) {
        for (const DrawCommand& d : box.List.Commands) {
            // The lowest text line decides. In a box 100 pixels high, a line at 120 gives 120 + 15
            // - 100 = 35, so everything moves up by 35. If all lines fit, the result stays 0.
            if (d.kind == DrawCommand::kText)
                scroll = std::max(scroll, float(d.y1) + kFontSize + 2 - float(r.Height));
        }
    }
    for (const DrawCommand& d : box.List.Commands) {
        ImU32 col = ToImColour(d.colour);
        float pen = float(d.penWidth < 1 ? 1 : d.penWidth);
        // The scroll moves every command, not just the text, so lines and pictures stay beside the
        // words they were drawn with.
        ImVec2 a(min.x + d.x1, min.y + d.y1 - scroll), b(min.x + d.x2, min.y + d.y2 - scroll);
        switch (d.kind) {
            case DrawCommand::kFilledBox:
                // The corners may come in either order. The added pixel includes the far edge, so
                // a box from (0, 0) to (9, 9) fills ten by ten pixels.
                draw->AddRectFilled(ImVec2(std::min(a.x, b.x), std::min(a.y, b.y)),
                                    ImVec2(std::max(a.x, b.x) + 1, std::max(a.y, b.y) + 1), col);
                break;
            case DrawCommand::kLine:
                // Half a pixel moves the ends to pixel centres, which keeps a thin line from being
                // smeared over two rows.
                draw->AddLine(ImVec2(a.x + 0.5f, a.y + 0.5f), ImVec2(b.x + 0.5f, b.y + 0.5f), col,
                              pen);
                break;
            case DrawCommand::kCircle:
                // 0 segments lets ImGui choose a number that suits the radius.
                draw->AddCircle(ImVec2(a.x + 0.5f, a.y + 0.5f), d.r, col, 0, pen);
                break;
            case DrawCommand::kText:
                draw->AddText(a, col, d.text.c_str());
                break;
            case DrawCommand::kPicture: {
                ImVec2 end = b;
                // Both far coordinates at 0 mean that no size was given, so the picture is drawn
                // at its own size. A picture that is to be stretched must have at least one of
                // them set.
                if (d.x2 == 0 && d.y2 == 0) {
                    for (auto& [picture, size] : pictures_) {
                        if (picture == d.picture)
                            end = ImVec2(a.x + size.Width, a.y + size.Height);
                    }
                }
                if (d.picture)
                    draw->AddImage(ImTextureID(intptr_t(d.picture)), a, end);
                break;
            }
        }
    }
    // The clip has to go first, because the border runs one pixel outside the box and would be cut
    // off.
    draw->PopClipRect();
    if (box.Border) {
        draw->AddRect(ImVec2(min.x - 1, min.y - 1), ImVec2(max.x + 1, max.y + 1), kShadow);
    }
}

void Form::DrawFolderList(FolderListControl& c) {
    PixelRect r = c.ClientRect();
    ImGui::BeginChild("folders", ImVec2(float(r.Width), float(r.Height)), true);
    const auto& entries = c.List.Entries();
    for (int i = 0; i < int(entries.size()); ++i) {
        const FolderList::Entry& e = entries[size_t(i)];
        // A row the user clicked once is highlighted; while ListIndex is negative, the current
        // folder is highlighted instead.
        bool selected = c.ListIndex == i || (c.ListIndex < 0 && i == c.List.CurrentIndex());
        ImGui::SetCursorPosX(4.0f + 10.0f * e.Depth);
        // The row number after "##" keeps rows with equal names apart, such as a folder inside
        // another of the same name.
        std::string text = std::string(e.Open ? "- " : "+ ") + e.Name + "##" + std::to_string(i);
        SelectedText(selected);
        bool clicked =
            ImGui::Selectable(text.c_str(), selected, ImGuiSelectableFlags_AllowDoubleClick);
        // Popped before the click is handled, because a double click leaves the loop early and the
        // colours would stay pushed.
        ImGui::PopStyleColor(2);
        if (clicked) {
            c.ListIndex = i;
            if (ImGui::IsMouseDoubleClicked(0)) {
                // Open rebuilds the rows, so neither e nor i may be used after it. It returns
                // false for the folder that is already current, and then no Change is posted.
                if (c.List.Open(i) && c.Change)
                    pump_.Post(c.Change);
                // The old row number means nothing in the new list, so the highlight goes back to
                // the current folder.
                c.ListIndex = -1;
                break;  // the entries changed under the loop
            }
        }
    }
    ImGui::EndChild();
}

void Form::DrawFileList(FileListControl& c) {
    PixelRect r = c.ClientRect();
    ImGui::BeginChild("files", ImVec2(float(r.Width), float(r.Height)), true);
    const auto& names = c.List.Names();
    for (int i = 0; i < int(names.size()); ++i) {
        bool selected = c.List.ListIndex() == i;
        SelectedText(selected);
        ImGui::SetCursorPosX(4.0f);
        bool clicked = ImGui::Selectable((names[size_t(i)] + "##" + std::to_string(i)).c_str(),
                                         selected, ImGuiSelectableFlags_AllowDoubleClick);
        ImGui::PopStyleColor(2);
        if (clicked) {
            // Selected before the handlers are posted, since they ask the list for its file name
            // when they run.
            c.List.Select(i);
            if (c.Click)
                pump_.Post(c.Click);
            // The second click of a double click posts Click first and then DblClick, so a
            // DblClick handler can rely on the selection.
            if (ImGui::IsMouseDoubleClicked(0) && c.DblClick)
                pump_.Post(c.DblClick);
        }
    }
    ImGui::EndChild();
}

// [SECTION] Screenshots

void Form::CheckScreenshotRequest(bool haveFreshFrame) {
    uint32_t now = SDL_GetTicks();
    // The disk is looked at no more than ten times a second, and not at all while a series is
    // still being taken.
    if (screenshotsLeft_ == 0 && now - lastScreenshotCheck_ >= 100) {
        lastScreenshotCheck_ = now;
        std::error_code ec;
        std::string request = screenshotDir_ + "/" + name_ + ".request";
        if (std::filesystem::exists(request, ec)) {
            // The request may hold the number of consecutive frames wanted.
            int count = 1;
            if (FILE* f = std::fopen(request.c_str(), "r")) {
                // An empty request, or one that does not start with a number, asks for a single
                // picture.
                if (std::fscanf(f, "%d", &count) != 1)
                    count = 1;
                std::fclose(f);
            }
            // Limited to 1 to 1000, so 0 or a negative number still gives one picture. A request
            // of 5 writes files ending in -1 to -5; a single picture has no number.
            screenshotsLeft_ = std::clamp(count, 1, 1000);
            screenshotBurst_ = screenshotsLeft_ > 1;
            screenshotIndex_ = 0;
        }
    }
    if (screenshotsLeft_ == 0)
        return;
    if (!haveFreshFrame) {
        // Draw the last presented picture again, then read it.
        MakeCurrent();
        glBindFramebuffer(GL_FRAMEBUFFER, 0);
        blitter_->Draw(lastPresented_, 0, 0, ClientWidth(), ClientHeight());
        DrawOverlay();
    }
    // One picture a call, so a series takes consecutive frames and not copies of the same one.
    WriteScreenshot();
    // When the frame was drawn here, it is swapped here too; otherwise the caller swaps after this
    // returns.
    if (!haveFreshFrame)
        SDL_GL_SwapWindow(window_);
}

void Form::WriteScreenshot() {
    int w = 0, h = 0;
    SDL_GL_GetDrawableSize(window_, &w, &h);
    glBindFramebuffer(GL_READ_FRAMEBUFFER, 0);
    glReadBuffer(GL_BACK);
    std::vector<uint8_t> pixels = ReadPixelsTopDown(w, h);
    std::string base = screenshotDir_ + "/" + name_;
    std::string file = screenshotBurst_ ? base + "-" + std::to_string(++screenshotIndex_) : base;
    std::error_code ec;
    try {
        // Written under another name and then renamed, so a program waiting for the .png never
        // finds half a picture.
        WritePng(file + ".png.part", w, h, pixels);
        std::filesystem::rename(file + ".png.part", file + ".png", ec);
    } catch (const VimbloError& e) {
        // A failed picture is reported but still counted below, so a folder that cannot be written
        // does not keep the request going for ever.
        std::fprintf(stderr, "%s\n", e.what());
    }
    // The request goes once its last picture is complete.
    if (--screenshotsLeft_ == 0)
        std::filesystem::remove(base + ".request", ec);
}

}  // namespace vimblo
