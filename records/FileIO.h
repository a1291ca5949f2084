// Whole-file reads, and writes that never leave a half-written file behind.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace vimblo {

// The folder that holds the running program (from /proc/self/exe): Data/,
// Editor.cfg and the demo maps are beside the programs.
std::string ProgramFolder();

// Path names, by their last '/': the folder ("." for none, "/" for the
// root), the name in it, a name without its last extension (a name that
// only begins with a dot keeps it), and whether a path ends in `ext`
// (".glb", in lower case) in any case after at least one more character.
std::string FolderOf(const std::string& path);
std::string BaseOf(const std::string& path);
std::string StemOf(const std::string& name);
bool HasExtension(const std::string& path, const std::string& ext);

// The whole file; a missing or unreadable file is an error naming it. Only a
// regular file is read: a FIFO, a device or a folder is refused at once,
// without waiting for a writer.
std::vector<uint8_t> ReadWholeFile(const std::string& path);
// The same for a file of at most `maxBytes`: a larger one (or one that grows
// past that while it is read) is an error naming it, and is not read further.
std::vector<uint8_t> ReadWholeFile(const std::string& path, size_t maxBytes);

// The calls an atomic write goes through; tests replace them to make a write
// fail part way or to take the path of file systems without unnamed files.
class WriteOps {
  public:
    virtual ~WriteOps() = default;
    // Writes up to n bytes; returns the count written, or -1 with errno set.
    virtual long Write(int fd, const uint8_t* data, size_t n);
    // Opens an unnamed file in `folder` for writing (O_TMPFILE); -1 with errno
    // set when it cannot.
    virtual int OpenUnnamed(const std::string& folder, unsigned mode);
};

// Writes the bytes to a file with no name in the same folder, flushes it to
// disk, names it with a temporary name of this write's own (the target's
// temporary name, the process id and a count) and renames that over `path`
// (an existing `path` that is not a regular file, such as a device or a
// folder, is refused and left as it is), so that writers of one target in
// several processes never take each other's file away. Where the file system
// has no unnamed files, the target's one temporary name is written directly
// (under a lock, so that two writers never share it). A write that fails or is
// killed leaves an existing `path` whole and, at most, that one temporary
// name, which the next write of `path` replaces. A failure throws an error
// naming `path`.
void WriteFileAtomically(const std::string& path, const std::vector<uint8_t>& bytes);
void WriteFileAtomically(const std::string& path, const std::vector<uint8_t>& bytes, WriteOps& ops);

// Why a file cannot be written at `path` because of its folder (the folder
// does not exist, or is no folder), as a message naming both; else empty.
std::string FolderProblem(const std::string& path);

// An exclusive lock (flock) on a lock file, held while the object lives. The
// lock goes with the process, however it ends, so a lock that can be taken
// is one whose holder is gone.
class FileLock {
  public:
    // Takes the lock on `path`, making the file if need be; null when another
    // holds it still after `waitMs`. An error naming `path` when the file
    // cannot be made or locked.
    static std::unique_ptr<FileLock> Take(const std::string& path, unsigned waitMs = 0);
    // The same lock on a folder itself, which leaves nothing in it.
    static std::unique_ptr<FileLock> TakeFolder(const std::string& folder, unsigned waitMs = 0);
    ~FileLock();
    FileLock(const FileLock&) = delete;
    FileLock& operator=(const FileLock&) = delete;
    // Removes the lock file (not for a folder's); the lock is held until the
    // object goes.
    void RemoveFile();
    const std::string& Path() const { return path_; }

  private:
    static std::unique_ptr<FileLock> Lock(const std::string& path, int fd, unsigned waitMs);
    FileLock(std::string path, int fd) : path_(std::move(path)), fd_(fd) {}
    std::string path_;
    int fd_;
};

// Whether `a` and `b` are one file: the same device and inode, or the same
// path once made absolute and normal (for a file that is not there yet).
bool SameFileOrPath(const std::string& a, const std::string& b);

// The hidden temporary name beside `path` that writes of `path` use:
// ".NAME.vimblo-tmp", or a hash of NAME where that would be too long a name.
std::string TemporaryPathFor(const std::string& path);

}  // namespace vimblo
