// Forms: a window of the program built from its design (platform/api/FormLayout.h)
// as an SDL window with an OpenGL 3.3 core context, drawn with Dear ImGui, one
// ImGui context per form. Its controls keep their names and captions; their
// events are queued while messages are delivered and run once the windows
// have been painted (SdlPump::DoEvents), so a handler may open a modal
// window, load another form or run a loop of its own.
//
// A form is a GlTarget: a device draws into its whole client area (the
// game window), or into a picture box of it (the editor's preview).
//
// Screenshots for tests: when the environment variable VIMBLO_SCREENSHOT_DIR
// names a folder, a form that finds the file "<form name>.request" there
// writes its window as "<form name>.png" (complete, by rename) and then
// removes the request. A request that holds a number N > 1 asks for N
// consecutive frames, "<form name>-1.png" to "<form name>-N.png". Beside each
// picture, "<form name>.txt" (or "-N.txt") holds the lines of text its labels
// show in it, one a line: a line cut off by its label's edge is not there.
//
// Start-up timing for benchmarks: when VIMBLO_FIRST_FRAME_FILE names a file,
// the first form to put a frame on the screen writes its name there.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/FolderBrowser.h"
#include "platform/GlTarget.h"
#include "platform/SdlServices.h"
#include "platform/api/Device.h"
#include "platform/api/Dialogs.h"
#include "platform/api/DisplayList.h"
#include "platform/api/FormLayout.h"
#include "platform/api/Image.h"
#include "platform/api/Input.h"
#include "platform/api/Overlay.h"

struct SDL_Window;
struct ImGuiContext;
struct ImVec2;

namespace vimblo {

class Form;
class TextureBlitter;
class OverlayPainter;

class Control {
  public:
    Control(Form& owner, const ControlLayout& layout);
    virtual ~Control() = default;
    Control(const Control&) = delete;
    Control& operator=(const Control&) = delete;

    const std::string Name;
    const ControlKind Kind;
    Form& Owner() const { return owner_; }
    // The frame that holds it, or null for the window.
    Control* Container() const { return container_; }

    // Position and size in pixels inside the container.
    const PixelRect& Bounds() const { return bounds_; }
    void Move(int left, int top, int width, int height);
    // The rectangle in the form's client area.
    PixelRect ClientRect() const;
    bool Visible() const { return visible_; }
    void SetVisible(bool visible);
    // Visible and every container visible.
    bool Shown() const;

    const std::string& Caption() const { return caption_; }
    void SetCaption(const std::string& caption);

  protected:
    friend class Form;
    Form& owner_;
    Control* container_ = nullptr;
    PixelRect bounds_;
    bool visible_ = true;
    std::string caption_;
};

class CommandButton : public Control {
  public:
    using Control::Control;
    bool Default = false;  // Enter clicks it
    bool Cancel = false;   // Escape clicks it
    std::function<void()> Click;
};

class Label : public Control {
  public:
    using Control::Control;
    TextAlign Align = TextAlign::kLeft;
    bool Scrolls = false;

  private:
    friend class Form;
    // The scroll a key asked for, in pixels, done at the next paint.
    float scrollBy_ = 0;
};

class FrameControl : public Control {
  public:
    using Control::Control;
};

// A box that shows a display list, replayed every frame, over a picture
// presented by a device (the editor's 3D preview); its mouse and key events
// come with the button, the shift state and pixel coordinates inside it.
class PictureBox : public Control, public GlTarget {
  public:
    using Control::Control;
    DisplayList List;
    uint32_t BackColour = RGB(212, 208, 200);  // 0x00BBGGRR
    bool Border = true;
    // Shows the last text lines when they run past the bottom (a log).
    bool FollowText = false;

    std::function<void(int button, int shift, float x, float y)> MouseDown, MouseMove, MouseUp;
    std::function<void(int keyCode, int shift)> KeyDown;
    // The mouse wheel over the box: notches away from the user are positive.
    std::function<void(int notches, int shift, float x, float y)> MouseWheel;

    // GlTarget: the box's size; the form's context; the presented texture
    // is kept and drawn stretched over the box at every paint.
    int ClientWidth() const override { return bounds_.Width; }
    int ClientHeight() const override { return bounds_.Height; }
    void MakeCurrent() override;
    void PresentTexture(uint32_t glTexture, int width, int height) override;
    uint32_t PresentedTexture() const { return presented_; }

  private:
    uint32_t presented_ = 0;
};

class FolderListControl : public Control {
  public:
    using Control::Control;
    FolderList List;
    // The entry the user marked with one click; a double click opens it.
    int ListIndex = -1;
    // The current folder changed (the user opened another).
    std::function<void()> Change;
};

class FileListControl : public Control {
  public:
    using Control::Control;
    FileList List;
    std::function<void()> Click, DblClick;
};

class MenuItem {
  public:
    std::string Name, Caption;
    std::string Shortcut;  // shown beside the caption, e.g. "Ctrl+S"
    bool Enabled = true;
    std::function<void()> Click;
    std::vector<MenuItem> Items;
    bool Separator() const { return Caption == "-"; }
};

class Form : public GlTarget, public WindowEventSink {
  public:
    // Opens the window, hidden until Show. A window or GL 3.3 core context
    // that cannot be had is a VimbloError saying so.
    Form(SdlPump& pump, const FormLayout& layout);
    // Unloads the window: ImGui's backends, its ImGui context, the GL context,
    // the window, in that order; its late events are dropped by the pump.
    ~Form() override;
    Form(const Form&) = delete;
    Form& operator=(const Form&) = delete;

    const std::string& Name() const { return name_; }
    uint32_t WindowId() const { return windowId_; }
    SdlPump& Pump() const { return pump_; }

    void Show();
    void Hide();
    void Minimise();
    // Brings the window to the front with the keyboard focus.
    void Activate();
    void SetCaption(const std::string& caption);
    // The client area's size in pixels (the window keeps its border).
    void SetClientSize(int width, int height);
    // Full screen at the desktop's resolution, or back to the window.
    void SetFullscreen(bool fullscreen);
    bool IsFullscreen() const;
    // The window has the keyboard focus.
    bool HasFocus() const { return focused_; }
    // Presenting waits for the display's refresh (adaptive vsync where the
    // driver has it: a late frame shows at once); true when the driver took
    // it. Off (the default) never waits.
    bool SetVsync(bool on);
    // The refresh rate of the display the window is on, 0 when unknown.
    int RefreshRate() const;

    // Controls by name; a missing name or another kind is an error.
    Control& Find(const std::string& name);
    CommandButton& Button(const std::string& name);
    Label& LabelControl(const std::string& name);
    PictureBox& Picture(const std::string& name);
    FolderListControl& FolderListNamed(const std::string& name);
    FileListControl& FileListNamed(const std::string& name);
    MenuItem& Menu(const std::string& name);
    const std::vector<std::unique_ptr<Control>>& Controls() const { return controls_; }

    // Events of the window itself.
    std::function<void()> Closing;             // the close box
    std::function<void(int w, int h)> Resize;  // new client size in pixels
    std::function<void()> Paint;               // shown or uncovered
    // A key went down in the window (not a repeat, and not one a text field
    // takes), as a virtual-key code with the shift state and the name of the
    // picture box under the mouse ("" when none, and while a menu is open);
    // run with the other handlers after the messages are delivered. Escape
    // with a menu open only closes the menu.
    std::function<void(uint8_t keyCode, int shift, const std::string& boxUnderMouse)> KeyDown;
    // Lines to draw over the presented picture (a device window), asked for
    // at each present and capture with the client area's size.
    std::function<void(int width, int height, OverlayLines& out)> Overlay;

    // Relative mouse: while the window has the focus, SDL's relative mode is
    // on (which hides the cursor) and the window's motion goes to `mouse`;
    // without the focus the cursor is free and motion goes nowhere. A click
    // in the window takes the focus back.
    void AttachRelativeMouse(SdlMouse* mouse);

    // Pictures for the display lists of its picture boxes (GL textures of
    // this form's context).
    uint32_t CreatePicture(const Image& image);
    void ReleasePicture(uint32_t picture);

    // Draws at the next delivery of messages even if nothing changed.
    void Refresh() { dirty_ = true; }
    // Closes the open menu, if any, at the next frame (Escape does so by
    // itself; a window closes it before a key's command acts).
    void CloseMenus() {
        closeMenus_ = menuOpen_;
        dirty_ = true;
    }
    // A menu of the menu bar is open (as the last frame drew it).
    bool MenuOpen() const { return menuOpen_; }

    // The window system's colour of title-bar text (system colour 9),
    // 0x00BBGGRR; drawings in that system colour take it from here.
    uint32_t TitleBarTextColour = RGB(255, 255, 255);

    // GlTarget for a device on the whole window (the game window): the
    // presented texture is scaled into the client area and the window swapped.
    int ClientWidth() const override;
    int ClientHeight() const override;
    void MakeCurrent() override;
    void PresentTexture(uint32_t glTexture, int width, int height) override;

    // The window as it shows now: RGBA, top row first (a fresh paint).
    Image Capture();

    // For dialogs of the platform layer: ImGui drawing of their own inside
    // the form's frame, after the controls.
    std::function<void()> DrawExtra;

    // WindowEventSink
    void HandleEvent(const SDL_Event& event) override;
    void PaintWindow() override;
    int PaintDueMs() const override;

  private:
    void BuildControls(const FormLayout& layout);
    void RenderFrame(bool swap);
    void DrawControls();
    // The top-left corner of a control in window coordinates (below the menu bar).
    ImVec2 ScreenMin(const Control& control) const;
    void DrawCommandButton(CommandButton& button);
    void DrawLabel(Label& label);
    void DrawFrame(Control& frame);
    void DrawMenus(std::vector<MenuItem>& items, bool topLevel);
    void DrawPictureBox(PictureBox& box);
    void DrawFolderList(FolderListControl& list);
    void DrawFileList(FileListControl& list);
    PictureBox* PictureAt(int x, int y);
    int ShiftState() const;
    void HandleMouse(const SDL_Event& event);
    void HandleKeyDown(const SDL_Event& event);
    void HandleWheel(const SDL_Event& event);
    void HandleWindowEvent(const SDL_Event& event);
    void CheckScreenshotRequest(bool haveFreshFrame);
    void WriteScreenshot();
    // Saves and restores the GL and ImGui contexts around the form's own use.
    class ContextScope;

    SdlPump& pump_;
    SdlSession session_;
    std::string name_;
    SDL_Window* window_ = nullptr;
    void* glContext_ = nullptr;
    ImGuiContext* imgui_ = nullptr;
    uint32_t windowId_ = 0;
    std::unique_ptr<TextureBlitter> blitter_;
    std::unique_ptr<OverlayPainter> overlayPainter_;  // made at the first overlay
    // Draws the Overlay's lines into the bound framebuffer (context current).
    void DrawOverlay();
    bool shown_ = false, dirty_ = true, drawsControls_ = false;
    int clientWidth_ = 0, clientHeight_ = 0, menuBarHeight_ = 0;
    uint32_t lastPaintTicks_ = 0;
    int settleFrames_ = 2;  // frames still to draw after an event
    uint32_t lastPresented_ = 0, lastPresentTicks_ = 0;
    std::vector<std::pair<uint32_t, PixelRect>> pictures_;  // picture -> its size

    std::vector<std::unique_ptr<Control>> controls_;
    std::vector<MenuItem> menus_;
    SdlMouse* relativeMouse_ = nullptr;
    bool focused_ = false;

    // Mouse as the form's own events report it (window-relative).
    float mouseX_ = -1, mouseY_ = -1;
    bool mouseDown_[3] = {false, false, false}, mouseClicked_[3] = {false, false, false};
    PictureBox* captured_ = nullptr;  // the box that got the button down
    PictureBox* keyFocus_ = nullptr;  // the box last clicked
    bool popupOpen_ = false;          // a menu or list is open: the mouse is ImGui's
    bool menuOpen_ = false;           // a menu of the bar is open: so are the keys
    bool closeMenus_ = false;         // the next frame closes the open menu
    bool textInput_ = false;          // a text field has the caret

    std::string screenshotDir_;
    std::string firstFrameFile_;  // written after this form's first frame, then cleared
    void FramePresented();
    uint32_t lastScreenshotCheck_ = 0;
    int screenshotsLeft_ = 0, screenshotIndex_ = 0;
    bool screenshotBurst_ = false;
    // The lines of text the labels showed in the frame last drawn.
    std::vector<std::string> shownText_;
};

// The message box and the common file dialogs as modal forms, each run in a
// nested loop of message delivery until it closes.
class FormDialogs : public Dialogs {
  public:
    // `title` is the caption of message boxes (the program's name).
    FormDialogs(SdlPump& pump, std::string title) : pump_(pump), title_(std::move(title)) {}
    std::optional<std::string> ShowOpen(const std::string& filter,
                                        const std::string& fileName) override;
    std::optional<std::string> ShowSave(const std::string& filter, const std::string& fileName,
                                        const std::string& title) override;
    void MessageBox(const std::string& text) override;
    int Ask(const std::string& text, const std::vector<std::string>& buttons, int defaultButton,
            int cancelButton) override;

  private:
    std::optional<std::string> ShowFileDialog(bool save, const std::string& filter,
                                              const std::string& fileName,
                                              const std::string& title);
    SdlPump& pump_;
    std::string title_;
};

// A message: the lines it is shown in, at most `columns` glyphs of the
// built-in font each, broken after a space or a slash where there is one.
// Every character of the text is in them, a line break as a break.
std::vector<std::string> WrapMessage(const std::string& text, size_t columns);
// The message box: its text wrapped whole, the box as wide and as tall as the
// text up to the screen's size (in pixels), its text scrolling beyond that;
// the buttons side by side below, the first named cmdOK.
FormLayout MessageBoxLayout(const std::string& caption, const std::string& text,
                            const std::vector<std::string>& buttons, int defaultButton,
                            int cancelButton, int screenWidth, int screenHeight);

// The filter of a file dialog, "Text (*.txt)|*.txt|All Files (*.*)|*.*", as
// pairs of description and pattern; an odd last part has the pattern "*.*".
struct FileFilter {
    std::string Description, Pattern;
};
std::vector<FileFilter> ParseFilter(const std::string& filter);

}  // namespace vimblo
