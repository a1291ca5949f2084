/*
 * Turns folders on disk into the rows of the two lists. Both SetPath methods normalise the path
 * and then call Refresh, which rebuilds the rows through ListFolder; file names must also pass
 * MatchesPattern. Nothing watches the disk, so the rows are a snapshot until the next Refresh. A
 * rebuild clears the file selection and gives the folder list a new current row, so indexes and
 * references taken before it no longer hold.
 */
#include "platform/FolderBrowser.h"

#include <algorithm>
#include <cctype>
#include <filesystem>
#include <system_error>

namespace fs = std::filesystem;

namespace vimblo {

namespace {

char Lower(char c) {
    // Without the cast a byte above 127 could reach tolower as a negative number, which is
    // undefined behaviour.
    return char(std::tolower(static_cast<unsigned char>(c)));
}

// Glob match of one pattern, '*' and '?', case ignored; iterative with one
// back-track point, so no pattern can make it slow.
bool MatchOne(const std::string& name, const std::string& pattern) {
    // starP is the last '*' seen and starN the place in the name where its run ends for now. With
    // "abcd" and "a*d" the '*' first takes nothing, then "b", then "bc", and 'd' matches.
    size_t n = 0, p = 0, starP = std::string::npos, starN = 0;
    while (n < name.size()) {
        if (p < pattern.size() && (pattern[p] == '?' || Lower(pattern[p]) == Lower(name[n]))) {
            ++n;
            ++p;
        } else if (p < pattern.size() && pattern[p] == '*') {
            starP = p++;
            starN = n;
        } else if (starP != std::string::npos) {
            p = starP + 1;
            n = ++starN;
        } else {
            return false;
        }
    }
    // Stars left over match an empty run, so "abc" fits "abc*"; any other rest is a failure.
    while (p < pattern.size() && pattern[p] == '*')
        ++p;
    return p == pattern.size();
}

bool Hidden(const std::string& name) {
    return !name.empty() && name[0] == '.';
}

// The names of the entries of `folder` that are folders (wantFolders) or
// regular files; unreadable entries and hidden names are left out.
std::vector<std::string> ListFolder(const std::string& folder, bool wantFolders) {
    std::vector<std::string> names;
    std::error_code ec;
    // A folder that is missing or cannot be opened sets ec instead of throwing, and the loop below
    // then ends before its first entry.
    fs::directory_iterator it(folder, fs::directory_options::skip_permission_denied, ec);
    for (; !ec && it != fs::directory_iterator(); it.increment(ec)) {
        std::string name = it->path().filename().string();
        if (Hidden(name))
            continue;
        std::error_code typeError;
        // Both tests follow symbolic links, so a link to a folder is listed among the folders.
        bool isFolder = it->is_directory(typeError);
        bool isFile = it->is_regular_file(typeError);
        if (typeError)
            continue;
        if (wantFolders ? isFolder : isFile)
            names.push_back(name);
    }
    SortNames(names);
    return names;
}

}  // namespace

bool MatchesPattern(const std::string& name, const std::string& patterns) {
    size_t start = 0;
    // "*.vem;*.vcm" is tried as "*.vem", then "*.vcm". Empty pieces are skipped, so an empty list
    // matches nothing.
    while (start <= patterns.size()) {
        size_t end = patterns.find(';', start);
        if (end == std::string::npos)
            end = patterns.size();
        std::string one = patterns.substr(start, end - start);
        // "*.*" means every file, with or without a dot, as the window system reads it.
        if (one == "*.*" || (!one.empty() && MatchOne(name, one)))
            return true;
        start = end + 1;
    }
    return false;
}

std::string NormaliseFolder(const std::string& path) {
    std::error_code ec;
    fs::path p = path.empty() ? fs::current_path(ec) : fs::path(path);
    if (p.is_relative())
        p = fs::absolute(p, ec);
    // Works on the text alone, so the folder need not exist: "/a/b/../c/" becomes "/a/c/" and then
    // loses its last slash.
    std::string s = p.lexically_normal().string();
    while (s.size() > 1 && s.back() == '/')
        s.pop_back();
    return s.empty() ? "/" : s;
}

void SortNames(std::vector<std::string>& names) {
    std::sort(names.begin(), names.end(), [](const std::string& a, const std::string& b) {
        size_t n = std::min(a.size(), b.size());
        for (size_t i = 0; i < n; ++i) {
            char x = Lower(a[i]), y = Lower(b[i]);
            if (x != y)
                return x < y;
        }
        if (a.size() != b.size())
            return a.size() < b.size();
        // Names that differ in case alone still get a fixed order: "Map" before "map".
        return a < b;
    });
}

void FolderList::SetPath(const std::string& path) {
    path_ = NormaliseFolder(path);
    Refresh();
}

void FolderList::Refresh() {
    entries_.clear();
    // The chain from the root down to the current folder.
    fs::path current(path_);
    fs::path walked;
    int depth = 0;
    // "/home/maps" yields "/", "home" and "maps" at depths 0, 1 and 2; the subfolders added later
    // share depth 3.
    for (const fs::path& part : current) {
        walked /= part;
        std::string name = part.string();
        if (name.empty())
            continue;
        entries_.push_back({name, NormaliseFolder(walked.string()), depth++, true});
    }
    if (entries_.empty())
        entries_.push_back({"/", "/", depth++, true});
    currentIndex_ = int(entries_.size()) - 1;
    for (const std::string& name : ListFolder(path_, true)) {
        std::string child = path_ == "/" ? "/" + name : path_ + "/" + name;
        entries_.push_back({name, child, depth, false});
    }
}

bool FolderList::Open(int index) {
    if (index < 0 || index >= int(entries_.size()) || index == currentIndex_)
        return false;
    // The argument refers into entries_; SetPath has stored its own normalised string before
    // Refresh clears the list.
    SetPath(entries_[size_t(index)].Path);
    return true;
}

bool FolderList::Up() {
    if (path_ == "/")
        return false;
    SetPath(fs::path(path_).parent_path().string());
    return true;
}

void FileList::SetPath(const std::string& path) {
    path_ = NormaliseFolder(path);
    Refresh();
}

void FileList::SetPattern(const std::string& pattern) {
    pattern_ = pattern;
    Refresh();
}

void FileList::Refresh() {
    names_.clear();
    listIndex_ = -1;
    // A pattern may be set before the first folder; it is then just kept for later.
    if (path_.empty())
        return;
    for (const std::string& name : ListFolder(path_, false)) {
        if (MatchesPattern(name, pattern_))
            names_.push_back(name);
    }
}

void FileList::Select(int index) {
    listIndex_ = index >= 0 && index < int(names_.size()) ? index : -1;
}

void FileList::SelectName(const std::string& name) {
    auto it = std::find(names_.begin(), names_.end(), name);
    listIndex_ = it == names_.end() ? -1 : int(it - names_.begin());
}

std::string FileList::FileName() const {
    return listIndex_ < 0 ? std::string() : names_[size_t(listIndex_)];
}

}  // namespace vimblo
