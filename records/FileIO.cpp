#include "records/FileIO.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cctype>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <thread>

#include "records/Error.h"

namespace vimblo {

namespace {

std::string SysError(const std::string& path, const std::string& what) {
    return path + ": " + what + ": " + std::strerror(errno);
}

const char* KindOf(mode_t mode) {
    if (S_ISDIR(mode))
        return "a folder";
    if (S_ISFIFO(mode))
        return "a FIFO";
    if (S_ISSOCK(mode))
        return "a socket";
    if (S_ISCHR(mode) || S_ISBLK(mode))
        return "a device";
    return "not a plain file";
}

// The permissions an existing file has, else the usual 0644 less the umask.
mode_t ModeFor(const std::string& path) {
    struct stat st;
    if (::stat(path.c_str(), &st) == 0)
        return st.st_mode & 07777;
    mode_t mask = ::umask(0);
    ::umask(mask);
    return 0644 & ~mask;
}

// Opens the target's temporary name for writing, emptied, and holds a lock on
// it. A writer that was waiting for the lock finds that the name has since been
// renamed away (or replaced) and opens it afresh, so it never writes into the
// file another writer has just put in place.
int OpenLockedTemporary(const std::string& tmp, mode_t mode) {
    for (int attempt = 0; attempt < 100; ++attempt) {
        int fd = ::open(tmp.c_str(), O_WRONLY | O_CREAT | O_CLOEXEC | O_NOFOLLOW, mode);
        if (fd < 0)
            return -1;
        int locked;
        while ((locked = ::flock(fd, LOCK_EX)) != 0 && errno == EINTR) {
        }
        // A file system without locks still gets the write, unguarded.
        if (locked != 0 && errno != ENOLCK && errno != EOPNOTSUPP) {
            int saved = errno;
            ::close(fd);
            errno = saved;
            return -1;
        }
        struct stat opened, named;
        if (::fstat(fd, &opened) == 0 && ::lstat(tmp.c_str(), &named) == 0 &&
            opened.st_dev == named.st_dev && opened.st_ino == named.st_ino) {
            if (::ftruncate(fd, 0) == 0)
                return fd;
            int saved = errno;
            ::close(fd);
            errno = saved;
            return -1;
        }
        ::close(fd);
    }
    errno = EBUSY;
    return -1;
}

// The temporary name of this one write: the target's temporary name with the
// writer's process id and a count, so that two writers of one target (two
// processes, or two threads) never name their files alike.
std::string WriterTemporaryPath(const std::string& tmp) {
    static std::atomic<unsigned long> writes{0};
    return tmp + "-" + std::to_string(::getpid()) + "-" + std::to_string(++writes);
}

// Gives the unnamed file `fd` the name `tmp`, which is this write's own; a
// left-over of a killed writer whose process id came round again is replaced.
bool NameUnnamed(int fd, const std::string& tmp) {
    const std::string self = "/proc/self/fd/" + std::to_string(fd);
    for (int attempt = 0; attempt < 100; ++attempt) {
        if (::linkat(AT_FDCWD, self.c_str(), AT_FDCWD, tmp.c_str(), AT_SYMLINK_FOLLOW) == 0)
            return true;
        if (errno != EEXIST || (::unlink(tmp.c_str()) != 0 && errno != ENOENT))
            return false;
    }
    errno = EBUSY;
    return false;
}

}  // namespace

std::string FolderOf(const std::string& path) {
    size_t slash = path.find_last_of('/');
    if (slash == std::string::npos)
        return ".";
    if (slash == 0)
        return "/";
    return path.substr(0, slash);
}

std::string BaseOf(const std::string& path) {
    size_t slash = path.find_last_of('/');
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

std::string StemOf(const std::string& name) {
    size_t dot = name.rfind('.');
    return dot == std::string::npos || dot == 0 ? name : name.substr(0, dot);
}

bool HasExtension(const std::string& path, const std::string& ext) {
    if (path.size() <= ext.size())
        return false;
    for (size_t i = 0; i < ext.size(); ++i) {
        const char c = path[path.size() - ext.size() + i];
        if (char(std::tolower(static_cast<unsigned char>(c))) != ext[i])
            return false;
    }
    return true;
}

std::string ProgramFolder() {
    char buf[4096];
    ssize_t n = ::readlink("/proc/self/exe", buf, sizeof buf);
    if (n <= 0 || size_t(n) >= sizeof buf) {
        throw VimbloError("cannot find the program folder (/proc/self/exe)");
    }
    std::string exe(buf, size_t(n));
    size_t slash = exe.find_last_of('/');
    if (slash == std::string::npos)
        return ".";
    return slash == 0 ? "/" : exe.substr(0, slash);
}

std::vector<uint8_t> ReadWholeFile(const std::string& path) {
    return ReadWholeFile(path, SIZE_MAX);
}

std::vector<uint8_t> ReadWholeFile(const std::string& path, size_t maxBytes) {
    const auto tooLarge = [&] {
        return VimbloError(path + ": too large (more than " + std::to_string(maxBytes) + " bytes)");
    };
    // Opened without waiting (a FIFO would wait for a writer), checked, then
    // read with ordinary blocking reads.
    int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK | O_NOCTTY);
    if (fd < 0)
        throw VimbloError(SysError(path, "cannot open"));
    struct stat st;
    if (::fstat(fd, &st) != 0) {
        std::string msg = SysError(path, "cannot read");
        ::close(fd);
        throw VimbloError(msg);
    }
    if (!S_ISREG(st.st_mode)) {
        ::close(fd);
        throw VimbloError(path + ": not a regular file (" + KindOf(st.st_mode) + ")");
    }
    if (uint64_t(st.st_size) > maxBytes) {
        ::close(fd);
        throw tooLarge();
    }
    int flags = ::fcntl(fd, F_GETFL);
    if (flags >= 0)
        ::fcntl(fd, F_SETFL, flags & ~O_NONBLOCK);
    std::vector<uint8_t> bytes;
    bytes.reserve(size_t(st.st_size));
    uint8_t buf[65536];
    for (;;) {
        ssize_t n = ::read(fd, buf, sizeof buf);
        if (n < 0) {
            if (errno == EINTR)
                continue;
            std::string msg = SysError(path, "cannot read");
            ::close(fd);
            throw VimbloError(msg);
        }
        if (n == 0)
            break;
        if (size_t(n) > maxBytes - bytes.size()) {
            ::close(fd);
            throw tooLarge();
        }
        bytes.insert(bytes.end(), buf, buf + n);
    }
    ::close(fd);
    return bytes;
}

long WriteOps::Write(int fd, const uint8_t* data, size_t n) {
    return long(::write(fd, data, n));
}

int WriteOps::OpenUnnamed(const std::string& folder, unsigned mode) {
    return ::open(folder.c_str(), O_TMPFILE | O_WRONLY | O_CLOEXEC, mode_t(mode));
}

std::unique_ptr<FileLock> FileLock::Take(const std::string& path, unsigned waitMs) {
    int fd = ::open(path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0644);
    if (fd < 0)
        throw VimbloError(SysError(path, "cannot make the lock file"));
    return Lock(path, fd, waitMs);
}

std::unique_ptr<FileLock> FileLock::TakeFolder(const std::string& folder, unsigned waitMs) {
    int fd = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0)
        throw VimbloError(SysError(folder, "cannot open the folder"));
    return Lock(folder, fd, waitMs);
}

std::unique_ptr<FileLock> FileLock::Lock(const std::string& path, int fd, unsigned waitMs) {
    // Asked again every few milliseconds: a holder that stopped never blocks
    // the caller for longer than it agreed to wait.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(waitMs);
    while (::flock(fd, LOCK_EX | LOCK_NB) != 0) {
        const int saved = errno;
        if (saved == EINTR)
            continue;
        if (saved == EWOULDBLOCK && std::chrono::steady_clock::now() < deadline) {
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
            continue;
        }
        ::close(fd);
        if (saved == EWOULDBLOCK)
            return nullptr;
        errno = saved;
        throw VimbloError(SysError(path, "cannot lock"));
    }
    return std::unique_ptr<FileLock>(new FileLock(path, fd));
}

FileLock::~FileLock() {
    ::close(fd_);
}

void FileLock::RemoveFile() {
    ::unlink(path_.c_str());
}

bool SameFileOrPath(const std::string& a, const std::string& b) {
    struct stat sa, sb;
    if (::stat(a.c_str(), &sa) == 0 && ::stat(b.c_str(), &sb) == 0 && sa.st_dev == sb.st_dev &&
        sa.st_ino == sb.st_ino)
        return true;
    std::error_code ea, eb;
    const std::filesystem::path pa = std::filesystem::weakly_canonical(a, ea);
    const std::filesystem::path pb = std::filesystem::weakly_canonical(b, eb);
    return !ea && !eb && pa == pb;
}

std::string TemporaryPathFor(const std::string& path) {
    const std::string base = BaseOf(path);
    std::string name = "." + base + ".vimblo-tmp";
    // Room is kept for a writer's own suffix ("-PID-COUNT") within a name's 255 bytes.
    if (name.size() > 255 - 32) {
        // FNV-1a: the same target always gets the same temporary name.
        uint64_t h = 14695981039346656037ull;
        for (unsigned char c : base)
            h = (h ^ c) * 1099511628211ull;
        char hex[17];
        std::snprintf(hex, sizeof hex, "%016llx", static_cast<unsigned long long>(h));
        name = std::string(".vimblo-tmp-") + hex;
    }
    return FolderOf(path) + "/" + name;
}

std::string FolderProblem(const std::string& path) {
    const std::string folder = FolderOf(path);
    struct stat st;
    if (::stat(folder.c_str(), &st) != 0)
        return errno == ENOENT || errno == ENOTDIR
                   ? path + ": cannot write it: the folder " + folder + " does not exist"
                   : "";
    return S_ISDIR(st.st_mode) ? "" : path + ": cannot write it: " + folder + " is not a folder";
}

void WriteFileAtomically(const std::string& path, const std::vector<uint8_t>& bytes) {
    WriteOps ops;
    WriteFileAtomically(path, bytes, ops);
}

void WriteFileAtomically(const std::string& path, const std::vector<uint8_t>& bytes,
                         WriteOps& ops) {
    // A rename would put a plain file in place of a device, a FIFO or a
    // socket (as root, even /dev/null): only a regular file is replaced.
    struct stat existing;
    if (::stat(path.c_str(), &existing) == 0 && !S_ISREG(existing.st_mode))
        throw VimbloError(path + ": cannot replace: not a regular file (" +
                          KindOf(existing.st_mode) + ")");
    std::string tmp = TemporaryPathFor(path);
    const mode_t mode = ModeFor(path);

    int fd = ops.OpenUnnamed(FolderOf(path), mode);
    // Where the file system has no unnamed files (EOPNOTSUPP; EISDIR from a
    // kernel that does not know the flag), the temporary name is written.
    const bool unnamed = fd >= 0;
    if (unnamed)
        tmp = WriterTemporaryPath(tmp);
    else if (errno == EOPNOTSUPP || errno == EISDIR || errno == EINVAL)
        fd = OpenLockedTemporary(tmp, mode);
    if (fd < 0) {
        // A folder that is not there, or is no folder, is named as such.
        const int saved = errno;
        const std::string problem = FolderProblem(path);
        if (!problem.empty())
            throw VimbloError(problem);
        errno = saved;
        throw VimbloError(SysError(path, "cannot create a temporary file beside it"));
    }
    // Whether `tmp` names this write's file, so that a failure removes it.
    bool named = !unnamed;

    auto fail = [&](const std::string& what) {
        std::string msg = SysError(path, what);
        if (named)
            ::unlink(tmp.c_str());
        ::close(fd);
        throw VimbloError(msg);
    };

    if (::fchmod(fd, mode) != 0)
        fail("cannot set permissions");
    size_t done = 0;
    while (done < bytes.size()) {
        long n = ops.Write(fd, bytes.data() + done, bytes.size() - done);
        if (n < 0) {
            if (errno == EINTR)
                continue;
            fail("cannot write");
        }
        if (n == 0) {
            errno = ENOSPC;
            fail("cannot write");
        }
        done += size_t(n);
    }
    if (::fsync(fd) != 0)
        fail("cannot flush to disk");
    if (unnamed) {
        if (!NameUnnamed(fd, tmp))
            fail("cannot name the temporary file beside it");
        named = true;
    }
    if (::rename(tmp.c_str(), path.c_str()) != 0)
        fail("cannot replace");
    // The data is on disk; closing now releases the lock of the fallback.
    ::close(fd);
}

}  // namespace vimblo
