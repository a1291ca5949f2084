// The editor window's work with files: the modified flag and the title,
// the question before unsaved changes are dropped, Save and Save As, Load's
// last step, the recent files, and the autosave with its recovery.
//
// [SECTION] Changes     the modified flag and the title
// [SECTION] Saving      the question, Save and Save As, opening a level
// [SECTION] Recent      the list of levels last loaded or saved
// [SECTION] Autosave    the level written while modified, and its recovery
#include <filesystem>
#include <system_error>

#include "editor/LevelSnapshot.h"
#include "editor/UserFiles.h"
#include "editor/frmEditor.h"
#include "editor/modEditor.h"
#include "records/Error.h"
#include "records/FileIO.h"

namespace vimblo {

namespace fs = std::filesystem;

// [SECTION] Changes

void frmEditor::NoteLevelChanges() {
    // Modified means "not the level in its file": an undo back to the saved
    // state is no change; a recovered autosave is one until it is saved.
    modified_ = recovered_ || !saved_->Matches(*editor_);
    UpdateTitle();
}

void frmEditor::LevelMatchesFile() {
    recovered_ = false;
    saved_->Take(*editor_);
    autosaved_->Take(*editor_);
    autosaveStart_.reset();
    DiscardAutosave();
    NoteLevelChanges();
}

std::string frmEditor::LevelName() const {
    return EditorMapPath.empty() ? kUntitledLevel : fs::path(EditorMapPath).filename().string();
}

std::string frmEditor::Title() const {
    if (modified_)
        return LevelName() + " * - " + kEditorCaption;
    if (EditorMapPath.empty())
        return kEditorCaption;
    return LevelName() + " - " + kEditorCaption;
}

void frmEditor::UpdateTitle() {
    std::string title = Title();
    if (title != title_) {
        title_ = title;
        window_.SetCaption(title_);
    }
}

// [SECTION] Saving

bool frmEditor::ConfirmDiscard() {
    if (!modified_)
        return true;
    enum { kSave, kDontSave, kCancel };
    switch (CMD.Ask("Save changes to " + LevelName() + "?", {"Save", "Don't Save", "Cancel"}, kSave,
                    kCancel)) {
        case kSave:
            return SaveLevel(false);
        case kDontSave:
            return true;
        default:
            return false;
    }
}

namespace {

// A name typed without an extension gets the one of its kind of file.
std::string WithExtension(const std::string& path, const char* extension) {
    return fs::path(path).extension().empty() ? path + extension : path;
}

bool SameFile(const std::string& a, const std::string& b) {
    if (a.empty() || b.empty())
        return false;
    if (fs::path(a).lexically_normal() == fs::path(b).lexically_normal())
        return true;
    std::error_code ec;
    return fs::equivalent(a, b, ec);
}

}  // namespace

std::optional<std::string> frmEditor::ChooseSavePath(const char* filter, const char* extension,
                                                     const std::string& current,
                                                     const std::string& title,
                                                     const std::string& offered) {
    std::string start = offered.empty() ? current : offered;
    for (;;) {
        std::optional<std::string> chosen = CMD.ShowSave(filter, start, title);
        if (!chosen || chosen->empty())
            return std::nullopt;
        std::string path = WithExtension(*chosen, extension);
        std::error_code ec;
        if (SameFile(path, current) || !fs::exists(path, ec))
            return path;
        enum { kReplace, kKeep };
        if (CMD.Ask(fs::path(path).filename().string() + " already exists.\nReplace it?",
                    {"Replace", "Don't Replace"}, kKeep, kKeep) == kReplace) {
            return path;
        }
        start = path;
    }
}

bool frmEditor::SaveLevel(bool askName) {
    std::string path = EditorMapPath;
    if (askName || path.empty()) {
        std::optional<std::string> chosen =
            ChooseSavePath(kEditorMapFilter, ".vem", EditorMapPath, "Save As");
        if (!chosen)
            return false;
        path = *chosen;
    }
    try {
        editor_->SaveEditorMap(path);
    } catch (const std::exception& e) {
        CMD.MessageBox(e.what());
        return false;
    }
    EditorMapPath = path;
    LevelMatchesFile();
    editor_->lblPos = "Saved " + fs::path(path).filename().string();
    RememberFile(path);
    return true;
}

std::string frmEditor::OfferedMapName() const {
    if (!CompiledMapPath.empty())
        return CompiledMapPath;
    // The level's name with .vcm, beside the level's file when it has one.
    fs::path level = EditorMapPath.empty() ? fs::path(kUntitledLevel) : fs::path(EditorMapPath);
    return level.replace_extension(".vcm").string();
}

void frmEditor::OpenLevel(const std::string& path) {
    // A file that cannot be read is an error before anything changes.
    editor_->LoadEditorMap(path);
    EditorMapPath = path;
    LevelMatchesFile();
    RememberFile(path);
}

// [SECTION] Recent

std::string frmEditor::UserFile(const char* name) const {
    return ConfigFolder.empty() ? "" : (fs::path(ConfigFolder) / name).string();
}

void frmEditor::ReadRecentFiles() {
    recent_ = std::make_unique<RecentFiles>(UserFile(kRecentName));
    try {
        recent_->Read();
    } catch (const std::exception& e) {
        TellUserFileProblem(e.what());
    }
    window_.SetRecentFiles(recent_->Paths());
}

const std::vector<std::string>& frmEditor::RecentPaths() const {
    return recent_->Paths();
}

void frmEditor::RememberFile(const std::string& path) {
    std::error_code ec;
    fs::path full = fs::absolute(path, ec);
    try {
        recent_->Add(ec ? path : full.lexically_normal().string());
    } catch (const std::exception& e) {
        TellUserFileProblem(e.what());
    }
    window_.SetRecentFiles(recent_->Paths());
}

void frmEditor::ForgetFile(const std::string& path) {
    try {
        recent_->Remove(path);
    } catch (const std::exception& e) {
        TellUserFileProblem(e.what());
    }
    window_.SetRecentFiles(recent_->Paths());
}

void frmEditor::TellUserFileProblem(const std::string& what) {
    // Once a run: the level's own files are not affected.
    if (userFileProblemTold_)
        return;
    userFileProblemTold_ = true;
    CMD.MessageBox(what + "\n\nThe editor's recent files and autosave may not be kept in " +
                   ConfigFolder + ".");
}

// [SECTION] Autosave

void frmEditor::Form_Idle(uint32_t now) {
    if (!loaded_ || ended_ || compiling_ || ConfigFolder.empty())
        return;
    // The interval starts with the first change that no save or autosave holds.
    if (!modified_ || autosaved_->Matches(*editor_)) {
        autosaveStart_.reset();
        return;
    }
    if (!autosaveStart_) {
        autosaveStart_ = now;
        return;
    }
    if (now - *autosaveStart_ < kAutosaveIntervalMs)
        return;
    autosaveStart_.reset();
    try {
        fs::create_directories(ConfigFolder);
        editor_->SaveEditorMap(UserFile(kAutosaveName));
        std::string path = EditorMapPath + "\n";
        WriteFileAtomically(UserFile(kAutosavePathName), {path.begin(), path.end()});
        WriteTextureLibrary(UserFile(kAutosaveLibraryName), editor_->Library());
        autosaved_->Take(*editor_);
    } catch (const std::exception& e) {
        TellUserFileProblem(e.what());
    }
}

void frmEditor::DiscardAutosave() {
    if (ConfigFolder.empty())
        return;
    std::error_code ec;
    fs::remove(UserFile(kAutosaveName), ec);
    fs::remove(UserFile(kAutosavePathName), ec);
    fs::remove(UserFile(kAutosaveLibraryName), ec);
}

void frmEditor::KeepAutosavedLibrary() {
    const std::string autosave = UserFile(kAutosaveName);
    std::error_code ec;
    if (autosave.empty() || !fs::exists(autosave, ec))
        return;
    try {
        WriteTextureLibrary(UserFile(kAutosaveLibraryName), editor_->Library());
    } catch (const std::exception& e) {
        TellUserFileProblem(e.what());
    }
}

void frmEditor::OfferRecovery() {
    const std::string autosave = UserFile(kAutosaveName);
    std::error_code ec;
    if (autosave.empty() || !fs::exists(autosave, ec))
        return;
    std::string levelPath;
    const std::string note = UserFile(kAutosavePathName);
    if (fs::symlink_status(note, ec).type() != fs::file_type::not_found) {
        try {
            std::vector<uint8_t> bytes = ReadWholeFile(note, kMaxAutosavePathBytes);
            levelPath.assign(bytes.begin(), bytes.end());
            if (!levelPath.empty() && levelPath.back() == '\n')
                levelPath.pop_back();
            // Only a whole path of one line was written there.
            if (!levelPath.empty() &&
                (levelPath[0] != '/' || levelPath.find('\n') != std::string::npos ||
                 levelPath.find('\0') != std::string::npos ||
                 fs::path(levelPath).filename().string().size() > 255)) {
                throw VimbloError(note + ": not the path of a level");
            }
        } catch (const VimbloError& e) {
            // The autosave itself is still offered, as a level without a file.
            levelPath.clear();
            CMD.MessageBox(std::string(e.what()) +
                           "\n\nThe autosave's level is recovered without its file name.");
        }
    }  // no note: the level had no file, untitled
    const std::string name =
        levelPath.empty() ? kUntitledLevel : fs::path(levelPath).filename().string();
    // Closing the question keeps the autosave, as Recover does.
    enum { kRecover, kDiscard };
    if (CMD.Ask("The editor did not close normally.\nRecover the unsaved changes to " + name + "?",
                {"Recover", "Discard"}, kRecover, kRecover) == kDiscard) {
        DiscardAutosave();
        return;
    }
    try {
        editor_->LoadEditorMap(autosave);
    } catch (const std::exception& e) {
        const std::string aside = autosave + ".bad";
        fs::rename(autosave, aside, ec);
        CMD.MessageBox(std::string(e.what()) + "\n\nThe autosave cannot be recovered" +
                       (ec ? "." : "; it is kept as " + aside + "."));
        return;
    }
    // The slots the level used come back as they were when it was kept
    // (the library may have been written since, or not at all).
    if (fs::exists(UserFile(kAutosaveLibraryName), ec)) {
        try {
            editor_->RestoreUsedSlots(ReadTextureLibrary(UserFile(kAutosaveLibraryName)));
        } catch (const VimbloError& e) {
            CMD.MessageBox(std::string(e.what()) +
                           "\n\nThe level is recovered with the texture library as it is.");
        }
    }
    // The autosave stays until the level is saved: a second crash loses nothing.
    EditorMapPath = levelPath;
    recovered_ = true;
    autosaved_->Take(*editor_);
    NoteLevelChanges();
}

}  // namespace vimblo
