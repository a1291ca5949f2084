#include "records/FileIO.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "records/Error.h"

namespace vimblo {

namespace {

std::string SysError(const std::string& path, const std::string& what) {
    return path + ": " + what + ": " + std::strerror(errno);
}

std::string FolderOf(const std::string& path) {
    size_t slash = path.find_last_of('/');
    if (slash == std::string::npos)
        return ".";
    if (slash == 0)
        return "/";
    return path.substr(0, slash);
}

}  // namespace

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
    int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        throw VimbloError(SysError(path, "cannot open"));
    struct stat st;
    if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
        ::close(fd);
        throw VimbloError(path + ": not a regular file");
    }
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
        bytes.insert(bytes.end(), buf, buf + n);
    }
    ::close(fd);
    return bytes;
}

long WriteOps::Write(int fd, const uint8_t* data, size_t n) {
    return long(::write(fd, data, n));
}

void WriteFileAtomically(const std::string& path, const std::vector<uint8_t>& bytes) {
    WriteOps ops;
    WriteFileAtomically(path, bytes, ops);
}

void WriteFileAtomically(const std::string& path, const std::vector<uint8_t>& bytes,
                         WriteOps& ops) {
    std::string tmpl = FolderOf(path) + "/.vimblo-tmp-XXXXXX";
    std::vector<char> name(tmpl.begin(), tmpl.end());
    name.push_back('\0');
    int fd = ::mkstemp(name.data());
    if (fd < 0)
        throw VimbloError(SysError(path, "cannot create a temporary file beside it"));
    std::string tmp(name.data());

    auto fail = [&](const std::string& what) {
        std::string msg = SysError(path, what);
        ::close(fd);
        ::unlink(tmp.c_str());
        throw VimbloError(msg);
    };

    // Keep the permissions an existing file had, else the usual 0644 less umask.
    struct stat st;
    mode_t mode = 0644;
    if (::stat(path.c_str(), &st) == 0) {
        mode = st.st_mode & 07777;
    } else {
        mode_t mask = ::umask(0);
        ::umask(mask);
        mode &= ~mask;
    }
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
    if (::close(fd) != 0) {
        std::string msg = SysError(path, "cannot write");
        ::unlink(tmp.c_str());
        throw VimbloError(msg);
    }
    if (::rename(tmp.c_str(), path.c_str()) != 0) {
        std::string msg = SysError(path, "cannot replace");
        ::unlink(tmp.c_str());
        throw VimbloError(msg);
    }
}

}  // namespace vimblo
