// The folder list and the file list of the window system, as plain logic over
// the file system: what each list shows, what is selected, and how the user
// walks the folder tree. The forms layer draws them; the selection window and
// the file dialogs share them.
#pragma once

#include <string>
#include <vector>

namespace vimblo {

// True when `name` matches one of the patterns in `patterns`, a list such as
// "*.vcm" or "*.vem;*.vcm" ('*' any run, '?' one character), case ignored.
bool MatchesPattern(const std::string& name, const std::string& patterns);

// The absolute, normalised form of a folder path, without a trailing
// separator except for the root "/".
std::string NormaliseFolder(const std::string& path);

// Sorted as a user reads a list: case ignored, then byte order for ties.
void SortNames(std::vector<std::string>& names);

// The folder list: the chain of folders from the root down to the current
// folder, each open, then the current folder's subfolders.
class FolderList {
  public:
    struct Entry {
        std::string Name;   // what the list shows: "/" for the root, else the folder's name
        std::string Path;   // the folder's full path
        int Depth = 0;      // indentation level: the root is 0
        bool Open = false;  // the root, the current folder and those between
    };

    // The current folder. Setting it re-reads the list; a folder that does not
    // exist or cannot be read is kept as the path but lists no subfolders.
    const std::string& Path() const { return path_; }
    void SetPath(const std::string& path);
    // Re-reads the subfolders of the current folder.
    void Refresh();

    const std::vector<Entry>& Entries() const { return entries_; }
    // The entry that is the current folder.
    int CurrentIndex() const { return currentIndex_; }
    // Makes entry `index` the current folder (the user opened it); an index
    // outside the list does nothing. Returns true when the folder changed.
    bool Open(int index);
    // The parent of the current folder; false at the root.
    bool Up();

  private:
    std::string path_;
    std::vector<Entry> entries_;
    int currentIndex_ = -1;
};

// The file list: the files of one folder whose names match the pattern.
class FileList {
  public:
    const std::string& Path() const { return path_; }
    // Changes the folder, re-reads it and clears the selection.
    void SetPath(const std::string& path);
    const std::string& Pattern() const { return pattern_; }
    // Changes the pattern, re-reads the folder and clears the selection.
    void SetPattern(const std::string& pattern);
    void Refresh();

    const std::vector<std::string>& Names() const { return names_; }
    // -1 when no file is selected.
    int ListIndex() const { return listIndex_; }
    // Selects entry `index`; -1 or an index outside the list selects nothing.
    void Select(int index);
    // Selects the file of that name if the list holds it, else nothing.
    void SelectName(const std::string& name);
    // The selected file's name, "" when none is selected.
    std::string FileName() const;

  private:
    std::string path_;
    std::string pattern_ = "*.*";
    std::vector<std::string> names_;
    int listIndex_ = -1;
};

}  // namespace vimblo
