// The editor window's logic on a fake window, scripted dialogs and a null
// device: the fixture of the frmEditor tests.
#pragma once

#include <functional>
#include <map>
#include <memory>

#include "editor/frmEditor.h"
#include "editor/modEditor.h"
#include "platform/ImageFiles.h"
#include "records/MapFiles.h"
#include "tests/editor/EditorTestSupport.h"

namespace vimblo::test {

// The window as the logic sees it: control positions, the progress box's
// visibility, and a hook run at every delivery of messages.
class FakeWindow : public EditorWindow {
  public:
    int Width = 632, Height = 434;
    std::map<std::string, PixelRect> Moves;
    bool ProcessVisible = false;
    std::vector<bool> ProcessVisibleAtDoEvents;
    std::function<void()> OnDoEvents;
    int Refreshes = 0;

    // pic3D as a render target: its size is where the layout put it.
    struct Box : RenderTarget {
        PixelRect Bounds{328, 8, 177, 193};
        int ClientWidth() const override { return Bounds.Width; }
        int ClientHeight() const override { return Bounds.Height; }
    } Preview;

    void Show() override { Shown = true; }
    void SetCaption(const std::string& caption) override { Caption = caption; }
    bool Shown = false;
    std::string Caption = kEditorCaption;
    int ClientWidth() override { return Width; }
    int ClientHeight() override { return Height; }
    RenderTarget* PreviewTarget() override { return &Preview; }
    void MoveControl(const std::string& name, const PixelRect& bounds) override {
        Moves[name] = bounds;
        if (name == "pic3D")
            Preview.Bounds = bounds;
    }
    void SetProcessVisible(bool visible) override { ProcessVisible = visible; }
    void Refresh() override { ++Refreshes; }
    void DoEvents() override {
        ProcessVisibleAtDoEvents.push_back(ProcessVisible);
        if (OnDoEvents)
            OnDoEvents();
    }
    uint32_t LoadPicture(const std::string& path) override {
        LoadImageFile(path);
        return next_++;
    }
    uint32_t CreatePicture(const Image&) override { return next_++; }
    void ReleasePicture(uint32_t) override {}
    std::vector<std::string> Recent;
    void SetRecentFiles(const std::vector<std::string>& paths) override { Recent = paths; }
    struct MenuState {
        std::string Caption;
        bool Enabled = true;
    };
    std::map<std::string, MenuState> Menus;
    void SetMenuItem(const std::string& name, const std::string& caption, bool enabled) override {
        Menus[name] = {caption, enabled};
    }
    int MenuCloses = 0;
    void CloseMenus() override { ++MenuCloses; }

  private:
    uint32_t next_ = 500;
};

// Answers the file dialogs and the questions from queues (nothing = cancel),
// keeps what each was shown with and every message box text.
class FakeDialogs : public Dialogs {
  public:
    struct Shown {
        bool Save;
        std::string Filter, FileName, Title;
    };
    std::deque<std::optional<std::string>> Answers;
    std::deque<int> Choices;
    std::vector<Shown> Calls;
    std::vector<std::string> Messages;
    struct Question {
        std::string Text;
        std::vector<std::string> Buttons;
        int Default, Cancel;
    };
    std::vector<Question> Questions;

    int Ask(const std::string& text, const std::vector<std::string>& buttons, int defaultButton,
            int cancelButton) override {
        Questions.push_back({text, buttons, defaultButton, cancelButton});
        if (Choices.empty())
            return cancelButton;
        int c = Choices.front();
        Choices.pop_front();
        return c;
    }

    std::optional<std::string> ShowOpen(const std::string& f, const std::string& n) override {
        return Answer(false, f, n, "");
    }
    std::optional<std::string> ShowSave(const std::string& f, const std::string& n,
                                        const std::string& title) override {
        return Answer(true, f, n, title);
    }
    void MessageBox(const std::string& text) override { Messages.push_back(text); }

  private:
    std::optional<std::string> Answer(bool save, const std::string& f, const std::string& n,
                                      const std::string& title) {
        Calls.push_back({save, f, n, title});
        if (Answers.empty())
            return std::nullopt;
        std::optional<std::string> a = Answers.front();
        Answers.pop_front();
        return a;
    }
};

// The answers of "Save changes to ...?".
constexpr int kSave = 0, kDontSave = 1, kCancel = 2;
// The answers of "... already exists. Replace it?".
constexpr int kReplace = 0, kKeep = 1;

// The user's events, sent to the window.
inline UserEvents WindowEvents(frmEditor& f) {
    frmEditor* w = &f;
    UserEvents u;
    u.MouseMove = [w](int v, int b, float x, float y) { w->pic2D_MouseMove(v, b, x, y); };
    u.MouseDown = [w](int v, int b, float x, float y) { w->pic2D_MouseDown(v, b, x, y); };
    u.MouseUp = [w](int v, int b) { w->pic2D_MouseUp(v, b); };
    u.ScrollUp = [w] { w->Click("cmdSUp"); };
    u.ScrollDown = [w] { w->Click("cmdSDown"); };
    u.TextureBoxDown = [w](int box) { w->picTextury_MouseDown(box); };
    return u;
}

class FrmEditorTest : public ::testing::Test {
  protected:
    FrmEditorTest() {
        engine.device = &device;
        engine.ProgramFolder = folder.Path();
        fs::create_directories(folder / "Data");
    }

    // The editor, started with the program folder as it is now.
    frmEditor& Start() {
        frm = std::make_unique<frmEditor>(engine, window, dialogs);
        frm->Form_Load();
        frm->Form_Paint();
        return *frm;
    }
    Editor& ed() { return frm->Model(); }
    // Buffer or entity i selected, a slot made current, as the user does it.
    void SelectBuffer(int16_t i) {
        ASSERT_TRUE(PickItem(ed(), WindowEvents(*frm), SelectionKind::Buffer, i)) << "buffer " << i;
    }
    void SelectEntity(int16_t i) {
        ASSERT_TRUE(PickItem(ed(), WindowEvents(*frm), SelectionKind::Entity, i)) << "entity " << i;
    }
    void Choose(frmEditor& f, int16_t slot) {
        ASSERT_TRUE(ChooseSlot(f.Model(), WindowEvents(f), slot)) << "slot " << slot;
    }
    void Choose(int16_t slot) { Choose(*frm, slot); }
    std::string Config() { return folder / "Editor.cfg"; }
    void WriteLibrary(std::vector<std::string> names) {
        TextureLibrary lib;
        lib.Names = std::move(names);
        WriteTextureLibrary(Config(), lib);
    }

    // A second editor on the same program folder, as a second copy of the
    // program would be: a device, engine, window and dialogs of its own.
    struct OtherEditor {
        explicit OtherEditor(const std::string& programFolder) {
            engine.device = &device;
            engine.ProgramFolder = programFolder;
            form = std::make_unique<frmEditor>(engine, window, dialogs);
        }
        NullDevice device;
        Vimblo3D engine;
        FakeWindow window;
        FakeDialogs dialogs;
        std::unique_ptr<frmEditor> form;
    };

    TempDir folder;
    NullDevice device;
    Vimblo3D engine;
    FakeWindow window;
    FakeDialogs dialogs;
    std::unique_ptr<frmEditor> frm;
};

}  // namespace vimblo::test
