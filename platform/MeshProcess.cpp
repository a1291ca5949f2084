// Loading a mesh through the reader process: the loader checks the file, starts
// the reader with posix_spawn (a new program, so it starts clean however many
// threads this process runs), hands it the file's bytes over a socket and reads
// back its reply. A reader that crashes, fails or takes too long is an error
// naming the file; it cannot take this program down.
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "platform/MeshReader.h"
#include "records/Error.h"
#include "records/FileIO.h"

extern char** environ;

namespace vimblo {

namespace {

constexpr int kReaderSeconds = 20;

std::string StartError(const std::string& path, const std::string& reader, int err) {
    return path + ": cannot start the mesh reader " + reader + ": " + std::strerror(err);
}

int64_t NowMs() {
    timespec t;
    ::clock_gettime(CLOCK_MONOTONIC, &t);
    return int64_t(t.tv_sec) * 1000 + t.tv_nsec / 1000000;
}

// Starts `reader` with `fd` as its standard input and output, its signals at
// their defaults and unblocked, and no other descriptor of ours. Returns the
// process, or throws.
pid_t SpawnReader(const std::string& reader, const std::string& path, int fd) {
    posix_spawn_file_actions_t actions;
    posix_spawnattr_t attr;
    ::posix_spawn_file_actions_init(&actions);
    ::posix_spawnattr_init(&attr);
    ::posix_spawn_file_actions_adddup2(&actions, fd, 0);
    ::posix_spawn_file_actions_adddup2(&actions, fd, 1);
#if defined(__GLIBC__) && (__GLIBC__ > 2 || __GLIBC_MINOR__ >= 34)
    ::posix_spawn_file_actions_addclosefrom_np(&actions, 3);
#endif
    sigset_t all, none;
    sigfillset(&all);
    sigemptyset(&none);
    ::posix_spawnattr_setsigdefault(&attr, &all);
    ::posix_spawnattr_setsigmask(&attr, &none);
    ::posix_spawnattr_setflags(&attr, POSIX_SPAWN_SETSIGDEF | POSIX_SPAWN_SETSIGMASK);

    std::string program = reader, name = path;
    char* argv[] = {program.data(), name.data(), nullptr};
    pid_t child = -1;
    int rc = ::posix_spawn(&child, reader.c_str(), &actions, &attr, argv, environ);
    ::posix_spawn_file_actions_destroy(&actions);
    ::posix_spawnattr_destroy(&attr);
    if (rc != 0)
        throw VimbloError(StartError(path, reader, rc));
    return child;
}

// Sends `bytes` on the non-blocking socket `fd`, then reads the reply to its
// end, both within the deadline. False when the deadline passed.
bool Exchange(int fd, const std::vector<uint8_t>& bytes, std::vector<uint8_t>& reply) {
    const int64_t deadline = NowMs() + kReaderSeconds * 1000;
    size_t sent = 0;
    bool sending = true;
    uint8_t buf[65536];
    for (;;) {
        int64_t left = deadline - NowMs();
        if (left <= 0)
            return false;
        struct pollfd p = {fd, short(POLLIN | (sending ? POLLOUT : 0)), 0};
        int ready = ::poll(&p, 1, int(left));
        if (ready < 0 && errno == EINTR)
            continue;
        if (ready < 0)
            return true;  // the reader's exit status tells the rest
        if (ready == 0)
            return false;
        if (sending && (p.revents & (POLLOUT | POLLERR | POLLHUP))) {
            ssize_t n = ::send(fd, bytes.data() + sent, bytes.size() - sent, MSG_NOSIGNAL);
            if (n > 0)
                sent += size_t(n);
            // A reader that stopped reading has ended: its status says why.
            if (n < 0 && errno != EAGAIN && errno != EINTR)
                sending = false;
            if (sent == bytes.size()) {
                ::shutdown(fd, SHUT_WR);
                sending = false;
            }
        }
        if (p.revents & (POLLIN | POLLERR | POLLHUP)) {
            ssize_t n = ::read(fd, buf, sizeof buf);
            if (n > 0) {
                reply.insert(reply.end(), buf, buf + n);
            } else if (n == 0 || (errno != EAGAIN && errno != EINTR)) {
                return true;
            }
        }
    }
}

}  // namespace

MeshData LoadMeshFile(const std::string& path) {
    return LoadMeshFile(path, ProgramFolder() + "/" + kMeshReaderProgram);
}

MeshData LoadMeshFile(const std::string& path, const std::string& reader) {
    std::vector<uint8_t> bytes = ReadWholeFile(path);
    if (bytes.size() < 16 || std::memcmp(bytes.data(), "xof ", 4) != 0) {
        throw FileError(path, 0, "not a DirectX .x file");
    }
    int fds[2];
    if (::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, fds) != 0) {
        throw VimbloError(StartError(path, reader, errno));
    }
    pid_t child;
    try {
        child = SpawnReader(reader, path, fds[1]);
    } catch (...) {
        ::close(fds[0]);
        ::close(fds[1]);
        throw;
    }
    ::close(fds[1]);
    int flags = ::fcntl(fds[0], F_GETFL);
    ::fcntl(fds[0], F_SETFL, flags | O_NONBLOCK);

    std::vector<uint8_t> reply;
    const bool inTime = Exchange(fds[0], bytes, reply);
    ::close(fds[0]);
    if (!inTime)
        ::kill(child, SIGKILL);
    int status = 0;
    while (::waitpid(child, &status, 0) < 0 && errno == EINTR) {
    }
    if (!inTime)
        throw VimbloError(path + ": cannot read the mesh: the reader took too long");
    if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) {
        std::string why = WIFSIGNALED(status)
                              ? "the reader stopped on signal " + std::to_string(WTERMSIG(status))
                              : "the reader failed";
        throw VimbloError(path + ": cannot read the mesh (malformed file?): " + why);
    }
    return UnpackMeshReply(reply, path);
}

}  // namespace vimblo
