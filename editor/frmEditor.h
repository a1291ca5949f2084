// The editor window: its design, the start-up, the layout on resize, painting,
// the unload, and the menu commands New, Load, Save, Save As, Compile and
// Quit. It keeps the modified flag and asks before unsaved changes are
// dropped. It maps the
// window's events onto the editor model and leaves the drawing to the model's
// display lists, which the window replays. The window itself is reached
// through EditorWindow, so all of this runs and is tested without SDL.
#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/api/Device.h"
#include "platform/api/Dialogs.h"
#include "platform/api/DisplayList.h"
#include "platform/api/FormLayout.h"
#include "platform/api/Input.h"
#include "records/MapFiles.h"

namespace vimblo {

class Editor;
class LevelSnapshot;
class MapCompiler;
class RecentFiles;
class FileLock;
class ProgramLauncher;
class Vimblo3D;

constexpr const char* kEditorCaption = "Vimblo Editor - Quenstra";
constexpr const char* kEditorConfigName = "Editor.cfg";
// An editor writes Editor.cfg under a lock on the program folder, and waits
// for another's write that long at most.
constexpr unsigned kEditorConfigLockWaitMs = 5000;
constexpr const char* kEditorMapFilter = "Vimblo Editor Map (*.vem)|*.vem|All Files (*.*)|*.*";
constexpr const char* kCompiledMapFilter = "Vimblo Compiled Map (*.vcm)|*.vcm|All Files (*.*)|*.*";
constexpr const char* kCompileTitle = "Compile Map";
constexpr const char* kCompileDone = "File Saved !";
constexpr const char* kCompileFailed = "Compiling Not Finished !";
constexpr const char* kPlayRefused = "The game would not load this map, so it was not started:";
constexpr const char* kGameProgramName = "VimbloSDK";

// The name the title and the questions use for a level that has no file yet.
constexpr const char* kUntitledLevel = "Untitled";
// The mesh the game draws its actors with, in Data/.
constexpr const char* kActorMeshName = "tiger.x";

// What the editor asks of its window (the forms layer in the program, a fake
// in tests). Control names are those of frmEditor::Layout().
class EditorWindow {
  public:
    virtual ~EditorWindow() = default;
    virtual void Show() = 0;
    // The text of the title bar.
    virtual void SetCaption(const std::string& caption) = 0;
    // The client area below the menu bar, in pixels.
    virtual int ClientWidth() = 0;
    virtual int ClientHeight() = 0;
    // The box the device draws the preview into (pic3D).
    virtual RenderTarget* PreviewTarget() = 0;
    // Places a control inside its container, in pixels.
    virtual void MoveControl(const std::string& name, const PixelRect& bounds) = 0;
    virtual void SetProcessVisible(bool visible) = 0;
    // The model has drawn: show its display lists and the label's caption.
    virtual void Refresh() = 0;
    // Lets the window system deliver pending messages and repaint.
    virtual void DoEvents() = 0;
    // A bitmap file as a picture for the texture boxes; VimbloError when the
    // file cannot be read or decoded.
    virtual uint32_t LoadPicture(const std::string& path) = 0;
    // A picture of a bitmap already decoded.
    virtual uint32_t CreatePicture(const Image& image) = 0;
    virtual void ReleasePicture(uint32_t picture) = 0;
    // The levels of File > Recent, newest first (none: the item is greyed).
    virtual void SetRecentFiles(const std::vector<std::string>& paths) = 0;
    // Gives a menu item its caption and greys it out (enabled false).
    virtual void SetMenuItem(const std::string& name, const std::string& caption, bool enabled) {
        (void)name, (void)caption, (void)enabled;
    }
    // Closes the open menu, if any: a key's command acts with the menu gone.
    virtual void CloseMenus() {}
};

// Where the resizable controls go for a client area of W x H pixels.
struct EditorArrangement {
    std::array<PixelRect, 3> pic2D;
    PixelRect pic3D;
    int TextureLeft = 0;  // fraTextury and picTextury(0..2)
    // The tools column past the design size: a taller window lengthens the
    // column, the progress box and the label (to three lines, with Add
    // Buffer below it), and puts Koniec at the bottom; a wider one widens
    // the progress box, shown over the views while a compile runs. At the
    // design size or smaller they are as designed.
    PixelRect frmTools, lblPos, cmdPridaj, cmdKoniec, picProcess;
};
// Nothing when the area is too small for the rules (narrower than 250 or
// lower than 28 pixels).
std::optional<EditorArrangement> ArrangeEditor(const FormLayout& design, int width, int height);

// A key as the window delivers it: the virtual-key code and the shift
// state (kCtrlKey, kShiftKey, kAltKey).
struct KeyChord {
    uint8_t Key = 0;
    int Shift = 0;
    bool operator==(const KeyChord&) const = default;
};
// "Ctrl+Shift+Z", "Delete", "F5", "Up", "p": modifiers (Ctrl, Shift, Alt) and
// one key, in any letter case; nothing for a text that names no key.
std::optional<KeyChord> ParseKeys(const std::string& text);

class frmEditor;

// One command of the window, as its menu item or button: the menu it sits in
// ("" for a button of the design), the control's name and caption, the keys
// that run it as the menu shows them (a second chord after ", " runs it too
// and is not shown), what it does, and the undo step it records.
struct EditorCommand {
    const char* Menu;
    const char* Name;
    const char* Caption;
    const char* Keys;
    // The action, run through frmEditor::Command; none for a separator or
    // the Recent submenu.
    void (frmEditor::*Handler)();
    // The name of the step a change makes in the undo history; nullptr when
    // the command records none of its own, or when the model names the step
    // by what it met (Delete: "Delete Buffer" or "Delete Entity").
    const char* Step;
};

class frmEditor {
  public:
    // `engine` holds the device, the program folder and the preview's tables.
    frmEditor(Vimblo3D& engine, EditorWindow& window, Dialogs& dialogs);
    ~frmEditor();
    frmEditor(const frmEditor&) = delete;
    frmEditor& operator=(const frmEditor&) = delete;

    // 9480 x 6510 twips, resizable, with the "File", "Edit" and "View" menus.
    static FormLayout Layout();
    // Every menu item and button, in the menus' order: the one table the
    // menus, the buttons' captions, the shortcuts and the window's wiring
    // are made from.
    static const std::vector<EditorCommand>& Commands();
    // The command of a control ("mnuUndo") or, with byCaption, of a caption
    // ("Undo"); nullptr when there is none.
    static const EditorCommand* FindCommand(const std::string& name, bool byCaption = false);
    // The command a key runs, by its keys in the table; nullptr when none.
    static const EditorCommand* CommandOfKeys(const KeyChord& keys);
    // The keys of a menu item's shortcut as its caption shows them ("Ctrl+S"),
    // or "" when it has none.
    static std::string ShortcutText(const std::string& menu);
    // A click on the menu item or button `name`, as the window delivers it.
    void Click(const std::string& name);
    void Run(const EditorCommand& command);

    // Full paths of the editor map last loaded or saved and of the compiled
    // map last chosen; the dialogs start with them.
    std::string EditorMapPath;
    std::string CompiledMapPath;
    // The texture library's file; empty: "Editor.cfg" in the program folder.
    // Set before Form_Load.
    std::string LibraryPath;

    // The start-up: library, start values, the window shown and laid out,
    // the device on pic3D, the library's bitmaps. An error here (no device)
    // ends the program.
    void Form_Load();
    // The level named on the command line, opened after the start-up as
    // File > Load opens it (a recovered level is asked about first); a file
    // that cannot be read is told and the editor goes on with the level it has.
    void OpenAtStart(const std::string& path);
    void Form_Resize(int width, int height);
    void Form_Paint();
    // Writes "Editor.cfg" and releases the graphics objects; then Ended().
    // During a compile it waits for the compile to finish.
    void Form_Unload();
    bool Ended() const { return ended_; }
    bool Compiling() const { return compiling_; }
    // The close box, Koniec and Quit: asks about unsaved changes, then
    // unloads unless the user cancelled.
    void Form_QueryUnload();

    // True while the level holds changes that no Save has written: set by
    // every command that changes the level, cleared by Save, Load and New.
    bool Modified() const { return modified_; }
    // "Room.vem * - " and the caption while modified, "Room.vem - " and the
    // caption once saved or loaded, the caption alone for a fresh level.
    std::string Title() const;

    // A key pressed anywhere in the window; `view` is the orthographic view
    // under the mouse, -1 when none. Shortcuts of the menus, and P and E
    // over a view.
    void Form_KeyDown(int keyCode, int shift, int view);
    // The mouse wheel over a view zooms it about the point under the mouse.
    void pic2D_MouseWheel(int index, int notches, float x, float y);

    // Starts the game for Play; not owned; Play says so when there is none.
    ProgramLauncher* launcher = nullptr;
    // The map Play compiles to: in a private temporary folder made at the
    // first Play and removed at unload, once every game started on it has
    // opened it (or ended, or kPlayMapOpenLimitMs have passed).
    std::string PlayMapPath();
    static constexpr unsigned kPlayMapOpenLimitMs = 10000;
    // A level of File > Recent, by its place in RecentPaths(); a file that
    // is gone is taken off the list with a message.
    void mnuRecent_Click(int index);
    const std::vector<std::string>& RecentPaths() const;

    // The user's configuration folder, for the recent files and the
    // autosave ("" keeps neither); set before Form_Load. Form_Load offers to
    // recover an autosave that a run which did not end cleanly left there.
    std::string ConfigFolder;
    // This editor's autosave and the note of its level's file ("" until its
    // first autosave, or without a configuration folder).
    std::string AutosavePath() const;
    std::string AutosaveNotePath() const;
    // The window is idle at tick `now` (ms): writes the autosave when the
    // level has held unwritten changes for two minutes.
    void Form_Idle(uint32_t now);
    // In how many ms from `now` Form_Idle has work (0 at once), -1 none
    // until something changes: the idle window sleeps until then.
    int IdleDueMs(uint32_t now) const;

    // Events of the view, preview and texture boxes: button and position in
    // the box's pixels, as the window system codes them.
    void pic2D_MouseDown(int index, int button, float x, float y);
    void pic2D_MouseMove(int index, int buttons, float x, float y);
    void pic2D_MouseUp(int index, int button);
    void pic3D_KeyDown(int keyCode);
    void pic3D_MouseDown(float x, float y);
    void pic3D_MouseMove(float x, float y);
    void pic3D_MouseUp();
    void picTextury_MouseDown(int index);

    // What the window shows.
    const DisplayList& pic2DList(int index) const;
    const DisplayList& picTexturyList(int index) const;
    const DisplayList& picProcessList() const;
    const std::string& lblPosCaption() const;
    // The title-bar text colour of the window system, for the outlines.
    void SetOutlineColour(uint32_t colour);

    Editor& Model() { return *editor_; }

  private:
    class WindowPictures;
    // Runs an event's action unless a compile is running; an error is shown
    // in a message box and leaves the level as it is. Then the level's
    // change becomes one undo step (named `step`, or as the model named it),
    // and the window shows what was drawn.
    template <class Action>
    void Command(Action action, const char* step = nullptr);

    // The actions of the commands table.
    void AddBufferCommand();
    // Save writes to the level's file, asking for a name only when it has
    // none; Save As always asks.
    void NewCommand();
    void LoadCommand();
    void SaveCommand();
    void SaveAsCommand();
    void CompileCommand();
    // Compiles the level to a map of its own and starts the game on it; a
    // compile that is refused shows why and starts nothing.
    void PlayCommand();
    void UndoCommand();
    void RedoCommand();
    void DeleteCommand();
    void DuplicateCommand();
    void FitCommand();
    // Add Player Start and Add Enemy, at the grid cursor of the view that
    // last set it.
    void AddStartCommand();
    void AddEnemyCommand();
    void ScrollUpCommand();
    void ScrollDownCommand();
    void ChangeTextureCommand();
    void DeleteTextureCommand();
    void AddTextureCommand();
    void RotateTextureCommand();
    std::string ConfigPath() const;
    // Writes "Editor.cfg" (atomically) from the library as it is now, and
    // the autosave's copy of it when there is an autosave; a failure is told.
    // The one way Editor.cfg is written.
    void WriteLibrary();
    // Editor.cfg under its lock: the slots this editor changed over the file
    // as another editor may have written it since.
    void WriteMergedLibrary();
    void KeepAutosavedLibrary();
    // The compile with its progress box; a refusal (and with tellDone, the
    // success) is told in a message box before the box goes.
    bool RunCompile(const std::string& path, bool tellDone);
    // Undo and Redo name the steps they would take back.
    void UpdateEditMenu();
    TextureLibrary ReadLibrary(std::string& note);
    // Every command passes through here when it is over: a level that is no
    // longer the one last seen is modified.
    void NoteLevelChanges();
    // The level is now the one in its file (saved, loaded or new).
    void LevelMatchesFile();
    void UpdateTitle();
    std::string LevelName() const;
    // Asks "Save changes to Room.vem?" when the level is modified: true when
    // the caller may go on (saved, or the user said not to save).
    bool ConfirmDiscard();
    // The normal save; true only when the file was written.
    bool SaveLevel(bool askName);
    // Load's last step, for Load and Recent: the file becomes the level.
    void OpenLevel(const std::string& path);
    std::string UserFile(const std::string& name) const;
    void ReadRecentFiles();
    void RememberFile(const std::string& path);
    void ForgetFile(const std::string& path);
    void TellUserFileProblem(const std::string& what);
    void DiscardAutosave();
    // This editor's autosave names: a name of its own, locked while it runs
    // (taken at the first autosave or recovery), and given up at a clean end.
    void TakeAutosaveName();
    void ReleaseAutosaveName();
    std::string AutosaveFile(const char* ending) const;
    void OfferRecovery();
    // Offers the autosave named `stem` of an editor that is gone, whose lock
    // `lock` this editor holds now.
    void OfferRecoveryOf(const std::string& stem, FileLock& lock);
    // The save dialog until the user picks a name or cancels: a bare name
    // gets `extension`, and an existing file other than `current` is only
    // taken when the user agrees to replace it.
    // `title` is the dialog's; it starts with `offered`, or `current` when
    // that is empty.
    std::optional<std::string> ChooseSavePath(const char* filter, const char* extension,
                                              const std::string& current, const std::string& title,
                                              const std::string& offered = "");
    // The compiled map the compile dialog offers: the last one chosen, else
    // the level's name with .vcm.
    std::string OfferedMapName() const;

    Vimblo3D& engine_;
    EditorWindow& window_;
    Dialogs& CMD;
    const FormLayout design_;
    std::unique_ptr<WindowPictures> pictures_;
    std::unique_ptr<Editor> editor_;
    std::unique_ptr<MapCompiler> compiler_;
    std::string playFolder_;
    void RemovePlayFolder();
    // The level as its file holds it, and as the autosave last wrote it.
    std::unique_ptr<LevelSnapshot> saved_, autosaved_;
    std::unique_ptr<RecentFiles> recent_;
    // This editor's autosave files are "<autosaveStem_>.*"; the lock on
    // "<autosaveStem_>.lock" is held from the first autosave on.
    std::string autosaveStem_;
    std::unique_ptr<FileLock> autosaveLock_;
    // The library as this editor last read or wrote it: the slots it changed
    // since are the ones it writes over what another editor wrote.
    TextureLibrary libraryBase_;
    std::optional<uint32_t> autosaveStart_;
    bool modified_ = false, recovered_ = false, userFileProblemTold_ = false;
    std::string title_ = kEditorCaption;
    bool loaded_ = false, ended_ = false, compiling_ = false, unloadPending_ = false;
};

}  // namespace vimblo
