// What the editor keeps for its user outside the program folder: the folder
// itself ($XDG_CONFIG_HOME/vimblo, else ~/.config/vimblo), the list of levels
// last loaded or saved, and the autosave of a modified level.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace vimblo {

// The editor's configuration folder from the environment's XDG_CONFIG_HOME
// and HOME (either may be null); "" when neither names an absolute folder.
std::string EditorConfigFolder(const char* xdgConfigHome, const char* home);

// The last levels loaded or saved, newest first, at most kMaxFiles, one path
// a line in a text file written whole (atomically) at every change.
class RecentFiles {
  public:
    static constexpr size_t kMaxFiles = 8;
    // `file` "" keeps the list in memory only.
    explicit RecentFiles(std::string file) : file_(std::move(file)) {}

    // Reads the file; a missing one is an empty list. An unreadable file is
    // a VimbloError and leaves the list empty.
    void Read();
    // Puts `path` first (once); throws VimbloError when the file cannot be
    // written, with the list changed in memory all the same.
    void Add(const std::string& path);
    void Remove(const std::string& path);
    const std::vector<std::string>& Paths() const { return paths_; }

  private:
    void Write() const;
    std::string file_;
    std::vector<std::string> paths_;
};

// Every two minutes while the level holds changes that neither a save nor
// an autosave wrote, the level goes to the editor's own autosave in the
// configuration folder: "autosave-PID-N.vem", its own file's path beside it in
// "autosave-PID-N.txt", the texture library it was drawn with (kept up to date
// while the autosave is there) in "autosave-PID-N.cfg", and
// "autosave-PID-N.lock" locked while the editor runs (an earlier version's
// "autosave.vem" and its files are read as the autosave of an editor that is
// gone). Only an autosave whose lock can be taken, whose editor is gone, is
// offered for recovery.
constexpr uint32_t kAutosaveIntervalMs = 2 * 60 * 1000;
constexpr const char* kAutosavePrefix = "autosave";
constexpr const char* kRecentName = "recent.txt";
// The largest recent.txt and autosave.txt read: kMaxFiles paths of the
// longest a path can be, and one. A larger file is refused, not read.
constexpr size_t kMaxPathBytes = 4096;
constexpr size_t kMaxRecentBytes = RecentFiles::kMaxFiles * (kMaxPathBytes + 1);
constexpr size_t kMaxAutosavePathBytes = kMaxPathBytes + 1;

}  // namespace vimblo
