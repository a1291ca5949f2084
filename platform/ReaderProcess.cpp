// Starting a reader with posix_spawn (a new program, so it starts clean
// however many threads this process runs), handing it the request over a
// socket and reading back its reply, with a time limit on its silence.
#include "platform/ReaderProcess.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "records/Error.h"

extern char** environ;

namespace vimblo {

namespace {

std::string StartError(const char* kind, const std::string& name, const std::string& reader,
                       int err) {
    // The error code is a parameter because posix_spawn returns its error, while socketpair leaves
    // it in errno.
    return name + ": cannot start the " + kind + " " + reader + ": " + std::strerror(err);
}

int64_t NowMs() {
    timespec t;
    ::clock_gettime(CLOCK_MONOTONIC, &t);
    // The monotonic clock keeps a change of the system time from moving a deadline.
    return int64_t(t.tv_sec) * 1000 + t.tv_nsec / 1000000;
}

// Starts `reader` with `fd` as its standard input and output, its signals at
// their defaults and unblocked, and no other descriptor of ours. Returns the
// process, or throws.
pid_t SpawnReader(const char* kind, const std::string& reader, const std::string& name, int fd) {
    // The copies dup2 makes on 0 and 1 stay open across the exec, while the socket itself is
    // close-on-exec. Descriptor 2 is left alone, so the reader's messages reach our standard
    // error.
    posix_spawn_file_actions_t actions;
    posix_spawnattr_t attr;
    ::posix_spawn_file_actions_init(&actions);
    ::posix_spawnattr_init(&attr);
    ::posix_spawn_file_actions_adddup2(&actions, fd, 0);
    ::posix_spawn_file_actions_adddup2(&actions, fd, 1);
#if defined(__GLIBC__) && (__GLIBC__ > 2 || __GLIBC_MINOR__ >= 34)
    ::posix_spawn_file_actions_addclosefrom_np(&actions, 3);
#endif
    // Ignored signals and the blocked mask survive an exec, so without this reset the reader would
    // inherit ours.
    sigset_t all, none;
    sigfillset(&all);
    sigemptyset(&none);
    ::posix_spawnattr_setsigdefault(&attr, &all);
    ::posix_spawnattr_setsigmask(&attr, &none);
    ::posix_spawnattr_setflags(&attr, POSIX_SPAWN_SETSIGDEF | POSIX_SPAWN_SETSIGMASK);

    // argv needs writable strings, hence the copies.
    std::string program = reader, argument = name;
    char* argv[] = {program.data(), argument.data(), nullptr};
    pid_t child = -1;
    int rc = ::posix_spawn(&child, reader.c_str(), &actions, &attr, argv, environ);
    ::posix_spawn_file_actions_destroy(&actions);
    ::posix_spawnattr_destroy(&attr);
    if (rc != 0)
        throw VimbloError(StartError(kind, name, reader, rc));
    return child;
}

// Sends `bytes` on the non-blocking socket `fd` while reading the reply to
// its end. False when the reader sent nothing for `idleMs`.
bool Exchange(int fd, const std::vector<uint8_t>& bytes, std::vector<uint8_t>& reply,
              int64_t idleMs) {
    // Only reply bytes renew this deadline; progress in sending does not. It therefore limits
    // silence, not the total running time.
    int64_t deadline = NowMs() + idleMs;
    size_t sent = 0;
    bool sending = true;
    // Closing the sending side at once lets the reader see the end of an empty request.
    if (bytes.empty()) {
        ::shutdown(fd, SHUT_WR);
        sending = false;
    }
    uint8_t buf[65536];
    for (;;) {
        int64_t left = deadline - NowMs();
        if (left <= 0)
            return false;
        // POLLOUT is asked for only while bytes remain, since a writable socket would otherwise
        // wake poll at once and spin the loop. Sending and reading share the loop so that neither
        // side blocks for good on a full socket buffer.
        struct pollfd p = {fd, short(POLLIN | (sending ? POLLOUT : 0)), 0};
        int ready = ::poll(&p, 1, int(left));
        if (ready < 0 && errno == EINTR)
            continue;
        if (ready < 0)
            return true;  // the reader's exit status tells the rest
        if (ready == 0)
            return false;
        if (sending && (p.revents & (POLLOUT | POLLERR | POLLHUP))) {
            // MSG_NOSIGNAL turns a closed peer into an EPIPE error instead of a SIGPIPE that could
            // end this process. A send may take only part of the bytes, so sent marks where the
            // next one resumes.
            ssize_t n = ::send(fd, bytes.data() + sent, bytes.size() - sent, MSG_NOSIGNAL);
            if (n > 0)
                sent += size_t(n);
            // A reader that stopped reading has ended: its status says why.
            if (n < 0 && errno != EAGAIN && errno != EINTR)
                sending = false;
            // Shutting down only the write side gives the reader its end of input and leaves the
            // reply's direction open.
            if (sent == bytes.size()) {
                ::shutdown(fd, SHUT_WR);
                sending = false;
            }
        }
        if (p.revents & (POLLIN | POLLERR | POLLHUP)) {
            ssize_t n = ::read(fd, buf, sizeof buf);
            if (n > 0) {
                reply.insert(reply.end(), buf, buf + n);
                deadline = NowMs() + idleMs;
            } else if (n == 0 || (errno != EAGAIN && errno != EINTR)) {
                return true;
            }
        }
    }
}

}  // namespace

// Appends to what `request` already holds. The end comes when the sender shuts down its write
// side; after false, the bytes read so far remain.
bool ReadRequest(int in, std::vector<uint8_t>& request) {
    uint8_t buf[65536];
    for (;;) {
        ssize_t n = ::read(in, buf, sizeof buf);
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0)
            return false;
        if (n == 0)
            return true;
        request.insert(request.end(), buf, buf + n);
    }
}

void LimitReaderMemory(size_t bytes) {
#ifndef VIMBLO_READER_ASAN
    struct rlimit limit;
    // Lowering the hard limit too keeps an unprivileged reader from raising it again.
    limit.rlim_cur = limit.rlim_max = rlim_t(bytes);
    ::setrlimit(RLIMIT_AS, &limit);
#else
    (void)bytes;
#endif
}

std::string ReaderRun::Why() const {
    switch (How) {
        case End::TimedOut:
            return "the reader took too long";
        case End::Signalled:
            return "the reader stopped on signal " + std::to_string(Status);
        case End::Exited:
            break;
    }
    // Among exits, status 3 means out of memory, 0 blames the reply, and other values report a
    // plain failure.
    if (Status == kReaderOutOfMemory)
        return "the reader ran out of the memory it may take";
    return Status == 0 ? "the reader's reply is cut short" : "the reader failed";
}

ReaderRun RunReader(const char* kind, const std::string& reader, const std::string& name,
                    const std::vector<uint8_t>& request, int idleSeconds) {
    int fds[2];
    // Setting close-on-exec at creation leaves no gap in which another thread's spawn could
    // inherit an end and hold the connection open.
    if (::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, fds) != 0)
        throw VimbloError(StartError(kind, name, reader, errno));
    pid_t child;
    try {
        child = SpawnReader(kind, reader, name, fds[1]);
    } catch (...) {
        ::close(fds[0]);
        ::close(fds[1]);
        throw;
    }
    ::close(fds[1]);
    // Only our end becomes non-blocking; the reader's end is a separate socket and keeps blocking
    // reads. Our copy of that end is closed by now, so the reply can end when the reader closes
    // its own.
    int flags = ::fcntl(fds[0], F_GETFL);
    ::fcntl(fds[0], F_SETFL, flags | O_NONBLOCK);

    ReaderRun run;
    const bool inTime = Exchange(fds[0], request, run.Reply, int64_t(idleSeconds) * 1000);
    ::close(fds[0]);
    // The kill must precede waitpid, which would otherwise wait on a reader that may never end.
    if (!inTime)
        ::kill(child, SIGKILL);
    int status = 0;
    while (::waitpid(child, &status, 0) < 0 && errno == EINTR) {
    }
    // The timeout is tested first, because a reader killed above would otherwise be reported as
    // stopped by signal 9.
    if (!inTime) {
        run.How = ReaderRun::End::TimedOut;
    } else if (WIFSIGNALED(status)) {
        run.How = ReaderRun::End::Signalled;
        run.Status = WTERMSIG(status);
    } else {
        run.Status = WIFEXITED(status) ? WEXITSTATUS(status) : 1;
    }
    return run;
}

}  // namespace vimblo
