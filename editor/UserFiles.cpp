/*
 * Finds the user's configuration folder and keeps a short list of paths in memory and in a text
 * file. Read replaces the list in memory with the file's lines, while Add and Remove change the
 * list in memory first and then have Write replace the whole file. Read therefore has to come
 * before the first Add, or the file's older entries are overwritten.
 */
#include "editor/UserFiles.h"

#include <algorithm>
#include <filesystem>
#include <system_error>

#include "records/Error.h"
#include "records/FileIO.h"

namespace vimblo {

namespace fs = std::filesystem;

std::string EditorConfigFolder(const char* xdgConfigHome, const char* home) {
    // A relative XDG_CONFIG_HOME is to be ignored, as the base directory rules say.
    if (xdgConfigHome && fs::path(xdgConfigHome).is_absolute())
        return (fs::path(xdgConfigHome) / "vimblo").string();
    if (home && fs::path(home).is_absolute())
        return (fs::path(home) / ".config" / "vimblo").string();
    return "";
}

void RecentFiles::Read() {
    paths_.clear();
    if (file_.empty())
        return;
    std::error_code ec;
    if (!fs::exists(file_, ec))
        return;
    std::vector<uint8_t> bytes = ReadWholeFile(file_, kMaxRecentBytes);
    std::string text(bytes.begin(), bytes.end());
    size_t start = 0;
    // Stops at kMaxFiles, so further lines are ignored; of a path listed twice the first, newer
    // place is kept.
    while (start < text.size() && paths_.size() < kMaxFiles) {
        size_t end = text.find('\n', start);
        if (end == std::string::npos)
            end = text.size();
        std::string line = text.substr(start, end - start);
        if (!line.empty() && std::find(paths_.begin(), paths_.end(), line) == paths_.end())
            paths_.push_back(line);
        // Without a final line break end is text.size(), so this step goes past the end and the
        // loop stops.
        start = end + 1;
    }
}

void RecentFiles::Add(const std::string& path) {
    // A name with a line break cannot be one line of the list.
    if (path.empty() || path.find('\n') != std::string::npos)
        return;
    // Erasing first moves a known path instead of doubling it: adding C to A, B, C gives C, A, B.
    paths_.erase(std::remove(paths_.begin(), paths_.end(), path), paths_.end());
    paths_.insert(paths_.begin(), path);
    if (paths_.size() > kMaxFiles)
        paths_.resize(kMaxFiles);
    Write();
}

void RecentFiles::Remove(const std::string& path) {
    auto end = std::remove(paths_.begin(), paths_.end(), path);
    // A path not in the list leaves the file untouched.
    if (end == paths_.end())
        return;
    paths_.erase(end, paths_.end());
    Write();
}

void RecentFiles::Write() const {
    if (file_.empty())
        return;
    std::error_code ec;
    fs::create_directories(fs::path(file_).parent_path(), ec);
    if (ec)
        throw VimbloError(fs::path(file_).parent_path().string() + ": " + ec.message());
    std::string text;
    for (const std::string& p : paths_)
        text += p + "\n";
    WriteFileAtomically(file_, std::vector<uint8_t>(text.begin(), text.end()));
}

}  // namespace vimblo
