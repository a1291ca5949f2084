// The editor window's work with files: the modified flag and the title,
// the question before unsaved changes are dropped, Save and Save As, Load's
// last step, the recent files, and the autosave with its recovery.
//
// [SECTION] Changes     the modified flag and the title
// [SECTION] Saving      the question, Save and Save As, opening a level
// [SECTION] Recent      the list of levels last loaded or saved
// [SECTION] Autosave    the level written while modified, and its recovery
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <functional>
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
    editor_->SetLabel("Saved " + fs::path(path).filename().string());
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

std::string frmEditor::UserFile(const std::string& name) const {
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
        TakeAutosaveName();
        editor_->SaveEditorMap(AutosavePath());
        std::string path = EditorMapPath + "\n";
        WriteFileAtomically(AutosaveFile(".txt"), {path.begin(), path.end()});
        WriteTextureLibrary(AutosaveFile(".cfg"), editor_->Library());
        autosaved_->Take(*editor_);
    } catch (const std::exception& e) {
        TellUserFileProblem(e.what());
    }
}

namespace {

// The files of one autosave, by the ending of their names.
constexpr const char* kAutosaveEndings[] = {".vem", ".txt", ".cfg"};

}  // namespace

void frmEditor::TakeAutosaveName() {
    if (autosaveLock_)
        return;
    // The first name of this process whose lock is free and that holds no
    // autosave: one left by an earlier process of the same number is another
    // editor's work, offered at the next start.
    const std::string pid = std::to_string(::getpid());
    for (int n = 1; n <= 1000; ++n) {
        const std::string stem = std::string(kAutosavePrefix) + "-" + pid + "-" + std::to_string(n);
        std::unique_ptr<FileLock> lock = FileLock::Take(UserFile(stem + ".lock"));
        if (!lock)
            continue;
        std::error_code ec;
        bool used = false;
        for (const char* ending : kAutosaveEndings)
            used = used || fs::symlink_status(UserFile(stem + ending), ec).type() !=
                               fs::file_type::not_found;
        if (used)
            continue;
        autosaveStem_ = stem;
        autosaveLock_ = std::move(lock);
        return;
    }
    throw VimbloError(ConfigFolder + ": no free name for the autosave");
}

std::string frmEditor::AutosaveFile(const char* ending) const {
    return autosaveStem_.empty() ? "" : UserFile(autosaveStem_ + ending);
}

std::string frmEditor::AutosavePath() const {
    return AutosaveFile(".vem");
}

std::string frmEditor::AutosaveNotePath() const {
    return AutosaveFile(".txt");
}

int frmEditor::IdleDueMs(uint32_t now) const {
    if (!loaded_ || ended_ || compiling_ || ConfigFolder.empty() || !autosaveStart_)
        return -1;
    const uint32_t since = now - *autosaveStart_;
    return since >= kAutosaveIntervalMs ? 0 : int(kAutosaveIntervalMs - since);
}

void frmEditor::DiscardAutosave() {
    if (ConfigFolder.empty() || autosaveStem_.empty())
        return;
    std::error_code ec;
    for (const char* ending : kAutosaveEndings)
        fs::remove(AutosaveFile(ending), ec);
}

void frmEditor::ReleaseAutosaveName() {
    if (!autosaveLock_)
        return;
    // The autosave is gone by now: nothing is left for the lock to guard.
    autosaveLock_->RemoveFile();
    autosaveLock_.reset();
}

void frmEditor::KeepAutosavedLibrary() {
    const std::string autosave = AutosavePath();
    std::error_code ec;
    if (autosave.empty() || !fs::exists(autosave, ec))
        return;
    try {
        WriteTextureLibrary(AutosaveFile(".cfg"), editor_->Library());
    } catch (const std::exception& e) {
        TellUserFileProblem(e.what());
    }
}

void frmEditor::OfferRecovery() {
    if (ConfigFolder.empty())
        return;
    // The autosaves in the folder, newest first. One whose lock can be taken
    // belongs to an editor that is gone (however it ended); one is offered at
    // a start, the others at the starts after.
    std::vector<std::pair<fs::file_time_type, std::string>> found;
    std::error_code ec;
    for (fs::directory_iterator it(ConfigFolder, ec), end; !ec && it != end; it.increment(ec)) {
        const fs::path name = it->path().filename();
        const std::string stem = name.stem().string();
        if (name.extension() != ".vem" ||
            (stem != kAutosavePrefix && stem.rfind(std::string(kAutosavePrefix) + "-", 0) != 0) ||
            stem == autosaveStem_)
            continue;
        std::error_code timeError;
        found.push_back({fs::last_write_time(it->path(), timeError), stem});
    }
    std::sort(found.begin(), found.end(), std::greater<>());
    for (const auto& [time, stem] : found) {
        std::unique_ptr<FileLock> lock;
        try {
            lock = FileLock::Take(UserFile(stem + ".lock"));
        } catch (const VimbloError&) {
            continue;
        }
        if (!lock)
            continue;  // its editor is running
        // Recovered or discarded by another start meanwhile.
        if (!fs::exists(UserFile(stem + ".vem"), ec))
            continue;
        OfferRecoveryOf(stem, *lock);
        return;
    }
}

void frmEditor::OfferRecoveryOf(const std::string& stem, FileLock& lock) {
    const std::string autosave = UserFile(stem + ".vem");
    const std::string note = UserFile(stem + ".txt");
    const std::string library = UserFile(stem + ".cfg");
    std::error_code ec;
    std::string levelPath;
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
        for (const std::string& f : {autosave, note, library})
            fs::remove(f, ec);
        lock.RemoveFile();
        return;
    }
    try {
        editor_->LoadEditorMap(autosave);
    } catch (const std::exception& e) {
        const std::string aside = autosave + ".bad";
        fs::rename(autosave, aside, ec);
        CMD.MessageBox(std::string(e.what()) + "\n\nThe autosave cannot be recovered" +
                       (ec ? "." : "; it is kept as " + aside + "."));
        if (!ec) {
            for (const std::string& f : {note, library})
                fs::remove(f, ec);
            lock.RemoveFile();
        }
        return;
    }
    // The slots the level used come back as they were when it was kept
    // (the library may have been written since, or not at all).
    if (fs::exists(library, ec)) {
        try {
            editor_->RestoreUsedSlots(ReadTextureLibrary(library));
        } catch (const VimbloError& e) {
            CMD.MessageBox(std::string(e.what()) +
                           "\n\nThe level is recovered with the texture library as it is.");
        }
    }
    // The autosave stays until the level is saved: a second crash loses
    // nothing. It is this editor's own from now on, under its name.
    try {
        TakeAutosaveName();
        fs::rename(autosave, AutosavePath());
        fs::remove(AutosaveNotePath(), ec);
        if (!levelPath.empty())
            fs::rename(note, AutosaveNotePath());
        for (const std::string& f : {note, library})
            fs::remove(f, ec);
        lock.RemoveFile();
    } catch (const std::exception&) {
        // Left under the other name, it is offered again after this editor.
    }
    KeepAutosavedLibrary();
    EditorMapPath = levelPath;
    recovered_ = true;
    autosaved_->Take(*editor_);
    NoteLevelChanges();
}

}  // namespace vimblo
