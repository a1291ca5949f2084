// A form's life: its window and contexts, its controls and menus, and the
// window's properties.
#include <SDL.h>
#include <backends/imgui_impl_opengl3.h>
#include <backends/imgui_impl_sdl.h>
#include <epoxy/gl.h>
#include <imgui.h>

#include <algorithm>
#include <cstdlib>

#include "platform/FormStyle.h"
#include "platform/OverlayPainter.h"
#include "platform/TextureBlitter.h"
#include "records/Error.h"

namespace vimblo {

Form::Form(SdlPump& pump, const FormLayout& layout) : pump_(pump), name_(layout.Name), menus_() {
    clientWidth_ = TwipsToPixels(layout.WidthTwips);
    clientHeight_ = TwipsToPixels(layout.HeightTwips);
    // The window's size needs the bar's height before any ImGui context exists, so the padding
    // comes from a default-built ImGuiStyle.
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
    // Creating the context also made it current, which epoxy needs to read the version; 33 means
    // 3.3. The destructor does not run when a constructor throws, so this branch releases the
    // context and the window itself.
    if (!glContext_ || epoxy_gl_version() < 33 || !epoxy_is_desktop_gl()) {
        // The reason is copied before the clean-up calls, which could replace SDL's error text.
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

    imgui_ = ImGui::CreateContext();
    // The style and both backends below act on the current ImGui context, so this one has to be
    // selected first.
    ImGui::SetCurrentContext(imgui_);
    ImGuiIO& io = ImGui::GetIO();
    io.IniFilename = nullptr;  // no imgui.ini beside the programs
    io.LogFilename = nullptr;
    // The cursor's display belongs to the program (ShowCursor), not to ImGui.
    io.ConfigFlags |= ImGuiConfigFlags_NoMouseCursorChange;
    ApplyFormStyle();
    ImGui_ImplSDL2_InitForOpenGL(window_, glContext_);
    ImGui_ImplOpenGL3_Init("#version 330 core");
    blitter_ = std::make_unique<TextureBlitter>();

    // From here on the form's own contexts may no longer be current; later GL work has to select
    // them again, as ContextScope does in SetVsync and the destructor.
    if (previousWindow && previousContext)
        SDL_GL_MakeCurrent(previousWindow, previousContext);
    ImGui::SetCurrentContext(previousImGui);

    BuildControls(layout);
    if (const char* dir = std::getenv("VIMBLO_SCREENSHOT_DIR"))
        screenshotDir_ = dir;
    if (const char* file = std::getenv("VIMBLO_FIRST_FRAME_FILE"))
        firstFrameFile_ = file;
    // Registration comes last, so the pump knows the form only once its controls and menus exist.
    pump_.Register(windowId_, this);
}

Form::~Form() {
    // Unregistering comes first, before anything the form's handlers could use is torn down.
    pump_.Unregister(windowId_);
    // Relative mode is one setting for the whole of SDL, so only a form that has both a mouse
    // attached and the focus switches it off.
    if (relativeMouse_ && focused_)
        SDL_SetRelativeMouseMode(SDL_FALSE);
    {
        // Textures, painters and backends belong to this form's contexts, so they are released
        // while those are current, and before the contexts themselves go.
        ContextScope scope(*this);
        for (auto& [picture, size] : pictures_) {
            GLuint t = picture;
            glDeleteTextures(1, &t);
        }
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

// Controls are created in layout order. A container has to come before the controls that name it,
// because Find sees only those already added; otherwise it throws.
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
                l->Scrolls = c.Scrolls;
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
                // A file list has no caption of its own to show: the layout's Caption field
                // carries its pattern, and an empty one means "*.*".
                f->List.SetPattern(c.Caption.empty() ? "*.*" : c.Caption);
                control = std::move(f);
                break;
            }
        }
        // The raw pointer stays good while controls_ grows, since the vector moves its unique_ptrs
        // and not the controls they own.
        if (!c.Container.empty())
            control->container_ = &Find(c.Container);
        controls_.push_back(std::move(control));
    }
    // A std::function, since the lambda calls itself to build submenus of any depth.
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

// Returns the first control whose name matches exactly, case included. A missing name throws, so
// callers get a reference without testing for null.
Control& Form::Find(const std::string& name) {
    for (auto& c : controls_) {
        if (c->Name == name)
            return *c;
    }
    throw VimbloError(name_ + " has no control named " + name);
}

namespace {
// The cast to a pointer yields null for the wrong kind, which lets the error name both the form
// and the control.
template <class T>
T& As(Control& c, const std::string& form, const char* kind) {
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
    // Searches depth first: an item, then its whole submenu, then the next sibling. The first
    // match wins if a name occurs twice. The result points into the menu vectors, so adding items
    // to them could invalidate it.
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
    // Paint is handed to the pump instead of being called from inside Show.
    if (Paint)
        pump_.Post(windowId_, Paint);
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
    // The caller's height excludes the menu bar: with a bar of 19 pixels, asking for 300 makes a
    // window 319 high.
    SDL_SetWindowSize(window_, width, height + menuBarHeight_);
    // A window not shown yet is placed again for its new size, centred as it
    // was for its first one: else a larger window would start partly off
    // the screen.
    if (SDL_GetWindowFlags(window_) & SDL_WINDOW_HIDDEN) {
        // SDL returns a negative index on failure; the first display is used then.
        const int display = std::max(SDL_GetWindowDisplayIndex(window_), 0);
        SDL_SetWindowPosition(window_, int(SDL_WINDOWPOS_CENTERED_DISPLAY(display)),
                              int(SDL_WINDOWPOS_CENTERED_DISPLAY(display)));
    }
    Refresh();
}

void Form::SetFullscreen(bool fullscreen) {
    // The desktop variant keeps the display's current mode and stretches the window over it.
    SDL_SetWindowFullscreen(window_, fullscreen ? SDL_WINDOW_FULLSCREEN_DESKTOP : 0);
    Refresh();
}

bool Form::IsFullscreen() const {
    // The desktop fullscreen flag contains this bit too, so the test holds for the mode
    // SetFullscreen chooses.
    return (SDL_GetWindowFlags(window_) & SDL_WINDOW_FULLSCREEN) != 0;
}

// Returns whether presenting now waits for the display, so false is the normal answer to switching
// it off. The interval applies to the current GL context, hence the scope.
bool Form::SetVsync(bool on) {
    ContextScope scope(*this);
    if (!on) {
        SDL_GL_SetSwapInterval(0);
        return false;
    }
    // -1 asks for adaptive sync, where a late frame is shown at once; drivers without it refuse,
    // and plain sync is tried next.
    if (SDL_GL_SetSwapInterval(-1) == 0)
        return true;
    return SDL_GL_SetSwapInterval(1) == 0;
}

// In hertz; 0 means the rate is unknown, so test for it before dividing.
int Form::RefreshRate() const {
    SDL_DisplayMode mode;
    int display = SDL_GetWindowDisplayIndex(window_);
    if (display >= 0 && SDL_GetCurrentDisplayMode(display, &mode) == 0)
        return mode.refresh_rate;
    return 0;
}

void Form::AttachRelativeMouse(SdlMouse* mouse) {
    relativeMouse_ = mouse;
    // The focus is read afresh here, since the window may have gained it before a mouse was
    // attached. Without the focus, relative mode is left alone.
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
    // The drawable includes the menu bar, which is taken off here; a window shorter than its bar
    // reports 0, never a negative height.
    return h - menuBarHeight_ < 0 ? 0 : h - menuBarHeight_;
}

// Selects the GL context only: ImGui's current context is unchanged, and the previous GL context
// is not put back.
void Form::MakeCurrent() {
    SDL_GL_MakeCurrent(window_, glContext_);
}

}  // namespace vimblo
