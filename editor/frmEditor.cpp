// [SECTION] Design        the control tree and the menu
// [SECTION] Commands table  the menu items and buttons, and their keys
// [SECTION] Layout        the resize rules
// [SECTION] Life          start-up, paint, unload
// [SECTION] Changes       the close box's question (the rest: frmEditorFiles.cpp)
// [SECTION] Commands      Add Buffer, New, Load, Save, Save As, Compile
// [SECTION] Box events    views, preview, texture pane
#include "editor/frmEditor.h"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <exception>
#include <filesystem>
#include <system_error>

#include "editor/LevelSnapshot.h"
#include "editor/ProgramFolderCheck.h"
#include "editor/UserFiles.h"
#include "editor/modCompile.h"
#include "editor/modEditor.h"
#include "engine/clsVimbloMesh.h"
#include "platform/api/Input.h"
#include "platform/api/Launcher.h"
#include "records/Error.h"
#include "records/FileIO.h"

namespace vimblo {

namespace fs = std::filesystem;

// [SECTION] Design

FormLayout frmEditor::Layout() {
    auto control = [](const char* name, ControlKind kind, const char* container, TwipsRect bounds,
                      const char* caption = "") {
        ControlLayout c;
        c.Name = name;
        c.Kind = kind;
        c.Container = container;
        c.Bounds = bounds;
        c.Caption = caption;
        return c;
    };
    constexpr ControlKind kBox = ControlKind::kPictureBox;
    constexpr ControlKind kButton = ControlKind::kCommandButton;
    constexpr ControlKind kFrame = ControlKind::kFrame;

    FormLayout f;
    f.Name = "frmEditor";
    f.Caption = kEditorCaption;
    f.WidthTwips = 9480;
    f.HeightTwips = 6510;
    f.Resizable = true;
    f.MinimiseButton = true;
    // Frames come before what they hold; picProcess comes last, so that it
    // lies on top of the tools (and, widened, of the views) while it is shown.
    f.Controls = {
        control("picTextury(0)", kBox, "", {7800, 0, 1575, 1575}),
        control("picTextury(1)", kBox, "", {7800, 1560, 1575, 1575}),
        control("picTextury(2)", kBox, "", {7800, 3120, 1575, 1575}),
        control("fraTextury", kFrame, "", {7800, 4680, 1590, 1695}),
        control("cmdSUp", kButton, "fraTextury", {120, 240, 1335, 255}),
        control("cmdSDown", kButton, "fraTextury", {120, 480, 1335, 255}),
        control("cmdCTex", kButton, "fraTextury", {120, 840, 1335, 375}),
        control("cmdDel", kButton, "fraTextury", {120, 1200, 1335, 375}),
        control("frmTools", kFrame, "", {0, 0, 1620, 6375}),
        control("cmdKoniec", kButton, "frmTools", {120, 5760, 1335, 495}),
        control("cmdPridaj", kButton, "frmTools", {120, 480, 1335, 495}),
        control("lblPos", ControlKind::kLabel, "frmTools", {120, 240, 1455, 255}),
        control("pic2D(0)", kBox, "", {1800, 120, 2655, 2895}),
        control("pic3D", kBox, "", {4920, 120, 2655, 2895}),
        control("pic2D(1)", kBox, "", {1800, 3480, 2655, 2895}),
        control("pic2D(2)", kBox, "", {4920, 3480, 2655, 2895}),
        control("picProcess", kBox, "frmTools", {0, 120, 1575, 6255}),
    };
    for (ControlLayout& c : f.Controls) {
        // A button's caption is its command's.
        if (const EditorCommand* command = FindCommand(c.Name); command && c.Kind == kButton)
            c.Caption = command->Caption;
        if (c.Name == "lblPos")
            c.Align = TextAlign::kCentre;
        if (c.Name == "picProcess")
            c.Visible = false;
    }

    f.Menus = {MenuLayout{"mnuSubory", "File", "", {}}, MenuLayout{"mnuEdit", "Edit", "", {}},
               MenuLayout{"mnuView", "View", "", {}}};
    for (const EditorCommand& c : Commands()) {
        for (MenuLayout& menu : f.Menus) {
            if (menu.Name == c.Menu)
                menu.Items.push_back(MenuLayout{c.Name, c.Caption, ShortcutText(c.Name), {}});
        }
    }
    return f;
}

// [SECTION] Commands table

const std::vector<EditorCommand>& frmEditor::Commands() {
    // Menu items in the order their menus show them, then the buttons.
    // Separators are named nic...; Recent's items are the window's.
    static const std::vector<EditorCommand> commands = {
        {"mnuSubory", "mnuNovy", "New", "Ctrl+N", &frmEditor::NewCommand, nullptr},
        {"mnuSubory", "mnuNahrat", "Load", "Ctrl+O", &frmEditor::LoadCommand, nullptr},
        {"mnuSubory", "mnuRecent", "Recent", "", nullptr, nullptr},
        {"mnuSubory", "mnuUlozit", "Save", "Ctrl+S", &frmEditor::SaveCommand, nullptr},
        {"mnuSubory", "mnuUlozitAko", "Save As", "Ctrl+Shift+S", &frmEditor::SaveAsCommand,
         nullptr},
        {"mnuSubory", "mnuComp", "Compile", "", &frmEditor::CompileCommand, nullptr},
        {"mnuSubory", "mnuPlay", "Play", "F5", &frmEditor::PlayCommand, nullptr},
        {"mnuSubory", "nic", "-", "", nullptr, nullptr},
        {"mnuSubory", "mnuKoniec", "Quit", "", &frmEditor::Form_QueryUnload, nullptr},
        {"mnuEdit", "mnuUndo", "Undo", "Ctrl+Z", &frmEditor::UndoCommand, nullptr},
        {"mnuEdit", "mnuRedo", "Redo", "Ctrl+Y, Ctrl+Shift+Z", &frmEditor::RedoCommand, nullptr},
        {"mnuEdit", "nicEdit1", "-", "", nullptr, nullptr},
        // The model names these steps by what it met: "Delete Buffer",
        // "Delete Entity", "Delete Player Start"; "Duplicate Buffer",
        // "Duplicate Entity"; "Add Player Start", "Move Player Start",
        // "Turn Player Start".
        {"mnuEdit", "mnuDelete", "Delete", "Delete", &frmEditor::DeleteCommand, nullptr},
        {"mnuEdit", "mnuDuplicate", "Duplicate", "Ctrl+D", &frmEditor::DuplicateCommand, nullptr},
        {"mnuEdit", "nicEdit2", "-", "", nullptr, nullptr},
        {"mnuEdit", "mnuAddStart", "Add Player Start", "", &frmEditor::AddStartCommand, nullptr},
        {"mnuEdit", "mnuAddEnemy", "Add Enemy", "", &frmEditor::AddEnemyCommand, "Add Enemy"},
        {"mnuEdit", "nicEdit3", "-", "", nullptr, nullptr},
        // The model names the step only when the library changed.
        {"mnuEdit", "mnuAddTexture", "Add Texture", "Ctrl+T", &frmEditor::AddTextureCommand,
         nullptr},
        {"mnuEdit", "mnuRotate", "Rotate Texture", "Ctrl+R", &frmEditor::RotateTextureCommand,
         "Rotate Texture"},
        {"mnuView", "mnuFit", "Fit Level", "Home", &frmEditor::FitCommand, nullptr},
        {"", "cmdPridaj", "Add Buffer", "", &frmEditor::AddBufferCommand, "Add Buffer"},
        {"", "cmdKoniec", "Koniec", "", &frmEditor::Form_QueryUnload, nullptr},
        {"", "cmdSUp", "Scroll Up", "", &frmEditor::ScrollUpCommand, nullptr},
        {"", "cmdSDown", "Scroll Down", "", &frmEditor::ScrollDownCommand, nullptr},
        {"", "cmdCTex", "Change Texture", "", &frmEditor::ChangeTextureCommand, nullptr},
        {"", "cmdDel", "Delete Texture", "", &frmEditor::DeleteTextureCommand, nullptr},
    };
    return commands;
}

const EditorCommand* frmEditor::FindCommand(const std::string& name, bool byCaption) {
    for (const EditorCommand& c : Commands()) {
        if ((byCaption ? c.Caption : c.Name) == name)
            return &c;
    }
    return nullptr;
}

namespace {

struct KeyName {
    const char* Name;
    uint8_t Key;
};
constexpr KeyName kKeyNames[] = {
    {"Delete", VK_DELETE}, {"Home", VK_HOME},    {"Escape", VK_ESCAPE}, {"Tab", VK_TAB},
    {"Space", VK_SPACE},   {"Up", VK_UP},        {"Down", VK_DOWN},     {"Left", VK_LEFT},
    {"Right", VK_RIGHT},   {"Ctrl", VK_CONTROL}, {"Shift", VK_SHIFT},
};

bool SameLetters(const std::string& a, const char* b) {
    size_t i = 0;
    for (; i < a.size() && b[i]; ++i) {
        if (std::tolower(static_cast<unsigned char>(a[i])) !=
            std::tolower(static_cast<unsigned char>(b[i])))
            return false;
    }
    return i == a.size() && !b[i];
}

// The chords of a command's keys: "Ctrl+Y, Ctrl+Shift+Z".
std::vector<KeyChord> Chords(const char* keys) {
    std::vector<KeyChord> chords;
    const std::string text = keys;
    size_t start = 0;
    while (start < text.size()) {
        size_t end = text.find(", ", start);
        if (end == std::string::npos)
            end = text.size();
        if (std::optional<KeyChord> k = ParseKeys(text.substr(start, end - start)))
            chords.push_back(*k);
        start = end + 2;
    }
    return chords;
}

// One key's name: a letter or digit, F1..F12, or a name of kKeyNames.
std::optional<uint8_t> KeyOfName(const std::string& name) {
    if (name.size() == 1 && std::isalnum(static_cast<unsigned char>(name[0])))
        return uint8_t(std::toupper(static_cast<unsigned char>(name[0])));
    if ((name.size() == 2 || name.size() == 3) && (name[0] == 'F' || name[0] == 'f') &&
        name.find_first_not_of("0123456789", 1) == std::string::npos) {
        const int n = std::stoi(name.substr(1));
        if (n >= 1 && n <= 12)
            return uint8_t(0x70 + n - 1);
        return std::nullopt;
    }
    for (const KeyName& k : kKeyNames) {
        if (SameLetters(name, k.Name))
            return k.Key;
    }
    return std::nullopt;
}

}  // namespace

std::optional<KeyChord> ParseKeys(const std::string& text) {
    KeyChord chord;
    size_t start = 0;
    for (size_t plus; (plus = text.find('+', start)) != std::string::npos; start = plus + 1) {
        const std::string part = text.substr(start, plus - start);
        if (SameLetters(part, "Ctrl")) {
            chord.Shift |= kCtrlKey;
        } else if (SameLetters(part, "Shift")) {
            chord.Shift |= kShiftKey;
        } else if (SameLetters(part, "Alt")) {
            chord.Shift |= kAltKey;
        } else {
            return std::nullopt;
        }
    }
    std::optional<uint8_t> key = KeyOfName(text.substr(start));
    if (!key)
        return std::nullopt;
    chord.Key = *key;
    return chord;
}

const EditorCommand* frmEditor::CommandOfKeys(const KeyChord& keys) {
    // Alt is left to the window system.
    if (keys.Shift & kAltKey)
        return nullptr;
    for (const EditorCommand& c : Commands()) {
        for (const KeyChord& k : Chords(c.Keys)) {
            if (k == keys)
                return &c;
        }
    }
    return nullptr;
}

std::string frmEditor::ShortcutText(const std::string& menu) {
    const EditorCommand* c = FindCommand(menu);
    if (!c)
        return "";
    const std::string keys = c->Keys;
    return keys.substr(0, keys.find(", "));
}

void frmEditor::Click(const std::string& name) {
    if (const EditorCommand* c = FindCommand(name); c && c->Handler)
        Run(*c);
}

void frmEditor::Run(const EditorCommand& command) {
    if (!command.Handler)
        return;
    // Closing asks its question as a command of its own; during a compile it
    // is asked once the compile is over.
    if (command.Handler == &frmEditor::Form_QueryUnload) {
        Form_QueryUnload();
        return;
    }
    Command([&] { (this->*command.Handler)(); }, command.Step);
    // A close asked for while a compile ran is asked now.
    if (unloadPending_ && !compiling_) {
        unloadPending_ = false;
        Form_QueryUnload();
    }
}

// [SECTION] Layout

namespace {

PixelRect Designed(const FormLayout& design, const std::string& name) {
    for (const ControlLayout& c : design.Controls) {
        if (c.Name == name)
            return c.Bounds.ToPixels();
    }
    throw VimbloError("frmEditor has no control named " + name);
}

// A line of the label's text, and how much wider than designed the progress
// box gets at most: room for its longest lines.
constexpr int kLabelLine = 15;
constexpr int kProcessGrowth = 95;

// Half of the room left for the views, to 16 bits with ties to even; nothing
// when it does not fit.
std::optional<int> Half(int room) {
    double r = std::nearbyint(double(room) / 2.0);
    if (!(r >= -32768.0 && r <= 32767.0))
        return std::nullopt;
    return int(r);
}

}  // namespace

std::optional<EditorArrangement> ArrangeEditor(const FormLayout& design, int width, int height) {
    // Narrower than 250 or lower than 28 pixels leaves no room (a or b would
    // be negative before rounding).
    if (width < 250 || height < 28)
        return std::nullopt;
    std::optional<int> ha = Half(width - 250), hb = Half(height - 28);
    if (!ha || !hb)
        return std::nullopt;
    const int a = *ha, b = *hb;
    EditorArrangement r;
    PixelRect view0 = Designed(design, "pic2D(0)");
    r.pic2D[0] = {view0.Left, view0.Top, a, b};
    r.pic2D[1] = {view0.Left, b + 18, a, b};
    r.pic3D = {a + 130, Designed(design, "pic3D").Top, a, b};
    r.pic2D[2] = {a + 130, b + 18, a, b};
    r.TextureLeft = width - 110;

    const int taller = std::max(0, height - TwipsToPixels(design.HeightTwips));
    const int wider = std::max(0, width - TwipsToPixels(design.WidthTwips));
    const int labelGrowth = std::min(taller, 2 * kLabelLine);
    r.frmTools = Designed(design, "frmTools");
    r.frmTools.Height += taller;
    r.lblPos = Designed(design, "lblPos");
    r.lblPos.Height += labelGrowth;
    r.cmdPridaj = Designed(design, "cmdPridaj");
    r.cmdPridaj.Top += labelGrowth;
    r.cmdKoniec = Designed(design, "cmdKoniec");
    r.cmdKoniec.Top += taller;
    r.picProcess = Designed(design, "picProcess");
    r.picProcess.Height += taller;
    r.picProcess.Width += std::min(wider, kProcessGrowth);
    return r;
}

// [SECTION] Life

// The texture boxes' pictures, made by the window.
class frmEditor::WindowPictures : public PictureLoader {
  public:
    explicit WindowPictures(EditorWindow& window) : window_(window) {}
    PictureHandle LoadPicture(const std::string& path) override {
        return window_.LoadPicture(path);
    }
    PictureHandle CreatePicture(const Image& image) override {
        return window_.CreatePicture(image);
    }
    void ReleasePicture(PictureHandle picture) override { window_.ReleasePicture(picture); }

  private:
    EditorWindow& window_;
};

frmEditor::frmEditor(Vimblo3D& engine, EditorWindow& window, Dialogs& dialogs)
    : engine_(engine),
      window_(window),
      CMD(dialogs),
      design_(Layout()),
      pictures_(std::make_unique<WindowPictures>(window)),
      editor_(std::make_unique<Editor>(engine)),
      compiler_(std::make_unique<MapCompiler>(*editor_)),
      saved_(std::make_unique<LevelSnapshot>(*editor_)),
      autosaved_(std::make_unique<LevelSnapshot>(*editor_)),
      recent_(std::make_unique<RecentFiles>("")) {
    editor_->dialogs = &CMD;
    editor_->pictures = pictures_.get();
    // Every change of the library reaches Editor.cfg at once: a crash loses
    // none, and the levels that use a slot find the bitmap it was given.
    editor_->LibraryChanged = [this] { WriteLibrary(); };
    // The progress box shows each line at once: the window repaints after it.
    compiler_->AfterLine = [this](const std::string&) {
        window_.Refresh();
        window_.DoEvents();
    };
}

frmEditor::~frmEditor() {
    // The play-test map goes with the editor, unloaded or not (the launcher
    // may be gone by now: the unload is where a game is waited for).
    launcher = nullptr;
    RemovePlayFolder();
}

void frmEditor::RemovePlayFolder() {
    if (playFolder_.empty())
        return;
    // A game started a moment ago opens its map first.
    if (launcher)
        launcher->AwaitOpened(PlayMapPath(), kPlayMapOpenLimitMs);
    std::error_code ec;
    fs::remove_all(playFolder_, ec);
    playFolder_.clear();
}

std::string frmEditor::ConfigPath() const {
    if (!LibraryPath.empty())
        return LibraryPath;
    return (fs::path(engine_.ProgramFolder) / kEditorConfigName).string();
}

TextureLibrary frmEditor::ReadLibrary(std::string& note) {
    const std::string path = ConfigPath();
    std::error_code ec;
    if (!fs::exists(path, ec) && !ec) {
        note = "No Editor.cfg";
        return {};
    }
    try {
        return ReadTextureLibrary(path);
    } catch (const VimbloError& e) {
        // The file is kept aside so that the write at unload does not lose it.
        const std::string aside = path + ".bad";
        fs::rename(path, aside, ec);
        std::string kept = ec ? "It could not be kept aside (" + ec.message() + ")."
                              : "It is kept as " + aside + ".";
        CMD.MessageBox(std::string(e.what()) + "\n\n" + kept +
                       "\nThe editor starts with an empty texture library.");
        note = "Editor.cfg unreadable";
        return {};
    }
}

void frmEditor::Form_Load() {
    Editor& ed = *editor_;
    std::string note;
    ed.SetLibrary(ReadLibrary(note));
    libraryBase_ = ed.Library();
    // The history starts with the library as read: an undo never goes back
    // to the empty one the editor had before.
    ed.ResetHistory();
    const std::string readOnly = ProgramFolderWriteProblem(engine_.ProgramFolder);
    if (!readOnly.empty()) {
        CMD.MessageBox(readOnly);
        note += (note.empty() ? "" : "; ") + std::string("Read-only");
    }

    ed.Header.Ambient = 0x00FFFFFF;
    ed.PreviewCamera.Z = -1.0f;

    // Showing the window lays it out for its size, as the window system
    // resizes a window when it first shows it.
    window_.Show();
    Form_Resize(window_.ClientWidth(), window_.ClientHeight());

    // The back buffer takes pic3D's size now and keeps it.
    engine_.ScreenWidth = 0;
    engine_.ScreenHeight = 0;
    engine_.InitDevice(window_.PreviewTarget(), 1);

    ed.LoadLibraryGraphics();
    std::string missing;
    for (size_t s = 0; s < ed.TextureNames().size(); ++s) {
        if (!ed.TextureNames()[s].empty() && ed.TexturePictures()[s] == 0)
            missing += (missing.empty() ? "" : ", ") + ed.TextureNames()[s];
    }
    if (!missing.empty())
        note += (note.empty() ? "" : "; ") + std::string("No bitmap: ") + missing;
    // The preview draws enemies with the game's actor mesh; without it they
    // get the marker the start has.
    std::error_code ec;
    if (fs::exists(engine_.DataPath(kActorMeshName), ec)) {
        try {
            engine_.AddMesh(std::string("Data/") + kActorMeshName);
        } catch (const std::exception&) {
            note += (note.empty() ? "" : "; ") + std::string("No actor mesh: ") + kActorMeshName;
        }
    }
    engine_.device->EndScene();

    ed.SetLabel(note);
    loaded_ = true;
    UpdateEditMenu();
    saved_->Take(ed);
    autosaved_->Take(ed);
    ReadRecentFiles();
    OfferRecovery();
    window_.Refresh();
}

void frmEditor::Form_Resize(int width, int height) {
    std::optional<EditorArrangement> r = ArrangeEditor(design_, width, height);
    if (!r)
        return;
    for (int v = 0; v < 3; ++v) {
        window_.MoveControl("pic2D(" + std::to_string(v) + ")", r->pic2D[size_t(v)]);
        editor_->SetViewSize(v, r->pic2D[size_t(v)].Width, r->pic2D[size_t(v)].Height);
    }
    window_.MoveControl("pic3D", r->pic3D);
    for (auto [name, bounds] : {std::pair{"frmTools", r->frmTools},
                                {"lblPos", r->lblPos},
                                {"cmdPridaj", r->cmdPridaj},
                                {"cmdKoniec", r->cmdKoniec},
                                {"picProcess", r->picProcess}}) {
        window_.MoveControl(name, bounds);
    }
    PixelRect frame = Designed(design_, "fraTextury");
    window_.MoveControl("fraTextury", {r->TextureLeft, frame.Top, frame.Width, frame.Height});
    for (int i = 0; i < 3; ++i) {
        std::string name = "picTextury(" + std::to_string(i) + ")";
        PixelRect box = Designed(design_, name);
        window_.MoveControl(name, {r->TextureLeft, box.Top, box.Width, box.Height});
        editor_->picTextury[size_t(i)].DrawWidth = 10;
    }
}

template <class Action>
void frmEditor::Command(Action action, const char* step) {
    if (compiling_ || ended_ || !loaded_)
        return;
    try {
        action();
    } catch (const std::exception& e) {
        CMD.MessageBox(e.what());
    }
    editor_->EndCommand(step);
    UpdateEditMenu();
    NoteLevelChanges();
    window_.Refresh();
}

void frmEditor::UpdateEditMenu() {
    const History& h = editor_->history();
    window_.SetMenuItem("mnuUndo", h.CanUndo() ? "Undo " + h.UndoLabel() : "Undo", h.CanUndo());
    window_.SetMenuItem("mnuRedo", h.CanRedo() ? "Redo " + h.RedoLabel() : "Redo", h.CanRedo());
}

void frmEditor::Form_Paint() {
    // While a compile runs the window replays what is drawn: a redraw would
    // rebuild the quads the compiler is working on.
    Command([this] {
        editor_->NakresliTextury();
        editor_->RedrawAll();
    });
}

void frmEditor::Form_Unload() {
    if (ended_)
        return;
    if (compiling_) {
        unloadPending_ = true;
        return;
    }
    if (loaded_)
        WriteLibrary();
    // A clean end leaves nothing to recover: the user saved or said not to.
    if (loaded_)
        DiscardAutosave();
    ReleaseAutosaveName();
    editor_->ReleaseGraphics();
    engine_.ReleaseDevice();
    RemovePlayFolder();
    ended_ = true;
}

void frmEditor::WriteLibrary() {
    // A folder found read-only keeps its Editor.cfg (the user was told at start).
    if (ProgramFolderWriteProblem(engine_.ProgramFolder).empty()) {
        try {
            WriteMergedLibrary();
        } catch (const std::exception& e) {
            CMD.MessageBox(e.what());
        }
    }
    KeepAutosavedLibrary();
}

void frmEditor::WriteMergedLibrary() {
    // Other editors write the file too: under the lock on its folder (a
    // file beside it would be one more in the program folder), it is read
    // again and only the slots this editor changed since it last read or
    // wrote it are its own; the others stay as the file has them. (Refusing
    // the write would lose this editor's change; a merge loses nothing unless
    // both changed the same slot, where this editor's change, the newer, wins.)
    const std::string path = ConfigPath();
    const std::string folder = fs::path(path).parent_path().string();
    const std::unique_ptr<FileLock> lock =
        FileLock::TakeFolder(folder.empty() ? "." : folder, kEditorConfigLockWaitMs);
    if (!lock)
        throw VimbloError(path + ": not written: another editor is writing it");
    const TextureLibrary ours = editor_->Library();
    TextureLibrary written = ours;
    std::error_code ec;
    if (fs::symlink_status(path, ec).type() != fs::file_type::not_found) {
        try {
            written = MergeTextureLibraries(libraryBase_, ours, ReadTextureLibrary(path));
        } catch (const VimbloError&) {
            // A file that does not read holds no slots to keep.
        }
    }
    WriteTextureLibrary(path, written);
    libraryBase_ = ours;
}

// [SECTION] Changes

void frmEditor::Form_QueryUnload() {
    if (ended_)
        return;
    // A close asked for during a compile is asked once the compile is over.
    if (compiling_) {
        unloadPending_ = true;
        return;
    }
    bool go = !loaded_;
    Command([&] { go = ConfirmDiscard(); });
    if (go)
        Form_Unload();
}

// [SECTION] Commands

void frmEditor::AddBufferCommand() {
    editor_->AddBuffer();
}

void frmEditor::NewCommand() {
    if (!ConfirmDiscard())
        return;
    editor_->NewLevel();
    EditorMapPath.clear();
    CompiledMapPath.clear();
    LevelMatchesFile();
}

void frmEditor::LoadCommand() {
    if (!ConfirmDiscard())
        return;
    std::optional<std::string> chosen = CMD.ShowOpen(kEditorMapFilter, EditorMapPath);
    if (!chosen || chosen->empty())
        return;
    OpenLevel(*chosen);
}

void frmEditor::OpenAtStart(const std::string& path) {
    // The full path, as the dialogs give it: the caption, Save and the
    // recent files name the file wherever the program runs from.
    std::error_code ec;
    const fs::path full = fs::absolute(path, ec);
    const std::string level = ec ? path : full.lexically_normal().string();
    Command([&] {
        if (ConfirmDiscard())
            OpenLevel(level);
    });
}

void frmEditor::mnuRecent_Click(int index) {
    Command([&] {
        if (index < 0 || size_t(index) >= recent_->Paths().size())
            return;
        const std::string path = recent_->Paths()[size_t(index)];
        std::error_code ec;
        if (!fs::is_regular_file(path, ec)) {
            ForgetFile(path);
            CMD.MessageBox(path + "\nis no longer there; it is taken off the recent files.");
            return;
        }
        if (ConfirmDiscard())
            OpenLevel(path);
    });
}

void frmEditor::SaveCommand() {
    SaveLevel(false);
}

void frmEditor::SaveAsCommand() {
    SaveLevel(true);
}

bool frmEditor::RunCompile(const std::string& path, bool tellDone) {
    // The target is replaced only by a complete new file, so a compile
    // that stops leaves the previous map whole.
    editor_->picProcess.Cls();
    window_.SetProcessVisible(true);
    window_.Refresh();
    struct Running {
        frmEditor& f;
        explicit Running(frmEditor& form) : f(form) { f.compiling_ = true; }
        ~Running() {
            f.compiling_ = false;
            f.window_.SetProcessVisible(false);
        }
    } running(*this);

    bool done = false;
    std::string why;
    try {
        done = compiler_->CompileMap(path);
        // Saved, but the game would refuse it: the warning says why.
        why = done ? compiler_->Warning() : compiler_->Problem();
    } catch (const std::exception& e) {
        why = e.what();
    }
    window_.Refresh();
    // The progress box stays up until the message box is closed.
    if (!done || tellDone) {
        CMD.MessageBox(std::string(done ? kCompileDone : kCompileFailed) +
                       (why.empty() ? "" : "\n\n" + why));
    }
    return done;
}

void frmEditor::CompileCommand() {
    std::optional<std::string> chosen = ChooseSavePath(kCompiledMapFilter, ".vcm", CompiledMapPath,
                                                       kCompileTitle, OfferedMapName());
    if (!chosen)
        return;
    CompiledMapPath = *chosen;
    RunCompile(CompiledMapPath, true);
}

std::string frmEditor::PlayMapPath() {
    if (playFolder_.empty()) {
        std::string pattern = (fs::temp_directory_path() / "vimblo-play-XXXXXX").string();
        if (!mkdtemp(pattern.data()))
            throw VimbloError("cannot make a folder for the play-test map: " + pattern);
        playFolder_ = pattern;
    }
    return (fs::path(playFolder_) / "level.vcm").string();
}

void frmEditor::PlayCommand() {
    const std::string map = PlayMapPath();
    if (!RunCompile(map, false))
        return;
    // A map the game would refuse is not played: the game would only show
    // the same reason in a box of its own.
    if (!compiler_->Warning().empty()) {
        CMD.MessageBox(std::string(kPlayRefused) + "\n\n" + compiler_->Warning());
        return;
    }
    if (!launcher)
        throw VimbloError("this editor cannot start the game");
    launcher->Start((fs::path(engine_.ProgramFolder) / kGameProgramName).string(), {map});
}

void frmEditor::UndoCommand() {
    editor_->Undo();
}

void frmEditor::RedoCommand() {
    editor_->Redo();
}

void frmEditor::DeleteCommand() {
    editor_->DeleteSelected();
}

void frmEditor::DuplicateCommand() {
    editor_->DuplicateSelected();
}

void frmEditor::FitCommand() {
    editor_->FitLevel();
}

void frmEditor::AddStartCommand() {
    editor_->AddPlayerStart(editor_->LastCursorView());
}

void frmEditor::AddEnemyCommand() {
    editor_->AddEnemy(editor_->LastCursorView());
}

void frmEditor::Form_KeyDown(int keyCode, int shift, int view) {
    // Alt is left to the window system; Ctrl and Shift must match exactly.
    const int held = shift & (kCtrlKey | kShiftKey | kAltKey);
    if (const EditorCommand* c = CommandOfKeys({uint8_t(keyCode), held})) {
        window_.CloseMenus();
        Run(*c);
        return;
    }
    // Entities go where the mouse is: only over an orthographic view. The
    // steps are those of the menu items.
    if (shift == 0 && view >= 0 && view < 3 && (keyCode == 'P' || keyCode == 'E')) {
        const EditorCommand& menu = *FindCommand(keyCode == 'P' ? "mnuAddStart" : "mnuAddEnemy");
        Command(
            [&] {
                if (keyCode == 'P') {
                    editor_->AddPlayerStart(view);
                } else {
                    editor_->AddEnemy(view);
                }
            },
            menu.Step);
    }
}

void frmEditor::pic2D_MouseWheel(int index, int notches, float x, float y) {
    Command([&] { editor_->ZoomView(index, notches, x, y); });
}

// [SECTION] Box events

void frmEditor::pic2D_MouseDown(int index, int button, float x, float y) {
    Command([&] { editor_->Pic2DMouseDown(index, button, x, y); });
}

void frmEditor::pic2D_MouseMove(int index, int buttons, float x, float y) {
    Command([&] { editor_->Pic2DMouseMove(index, buttons, x, y); });
}

void frmEditor::pic2D_MouseUp(int index, int button) {
    Command([&] { editor_->Pic2DMouseUp(index, button); });
}

void frmEditor::pic3D_KeyDown(int keyCode) {
    Command([&] { editor_->Pic3DKeyDown(int16_t(keyCode)); });
}

void frmEditor::pic3D_MouseDown(float x, float y) {
    Command([&] { editor_->Pic3DMouseDown(x, y); });
}

void frmEditor::pic3D_MouseMove(float x, float y) {
    Command([&] { editor_->Pic3DMouseMove(x, y); });
}

void frmEditor::pic3D_MouseUp() {
    Command([&] { editor_->Pic3DMouseUp(); });
}

void frmEditor::picTextury_MouseDown(int index) {
    Command([&] { editor_->SelectTextureBox(index); });
}

void frmEditor::ScrollUpCommand() {
    editor_->ScrollUp();
}

void frmEditor::ScrollDownCommand() {
    editor_->ScrollDown();
}

void frmEditor::ChangeTextureCommand() {
    editor_->ChangeTexture();
}

void frmEditor::DeleteTextureCommand() {
    editor_->DeleteTexture();
}

void frmEditor::AddTextureCommand() {
    editor_->AddTexture();
}

void frmEditor::RotateTextureCommand() {
    editor_->RotateTexture();
}

const DisplayList& frmEditor::pic2DList(int index) const {
    return editor_->pic2D.at(size_t(index));
}

const DisplayList& frmEditor::picTexturyList(int index) const {
    return editor_->picTextury.at(size_t(index));
}

const DisplayList& frmEditor::picProcessList() const {
    return editor_->picProcess;
}

const std::string& frmEditor::lblPosCaption() const {
    return editor_->lblPos();
}

void frmEditor::SetOutlineColour(uint32_t colour) {
    editor_->SetOutlineColour(colour);
}

}  // namespace vimblo
