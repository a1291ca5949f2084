/*
 * Starts programs and lets a caller wait, up to a limit, until a started program has opened the
 * file it was given. Start leaves a record in children_ with the process id and an inotify
 * descriptor, and AwaitOpened looks that record up by the file's name and polls the descriptor.
 * Both call Reap first, which drops the records of ended children and closes their descriptors.
 * Nothing runs in the background: a finished child is collected only during one of these calls or
 * in the destructor.
 */
#include "platform/SpawnLauncher.h"

#include <poll.h>
#include <spawn.h>
#include <sys/inotify.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstring>

#include "records/Error.h"

extern char** environ;

namespace vimblo {

SpawnLauncher::~SpawnLauncher() {
    // Children still running go on by themselves; only finished ones are
    // collected here.
    Reap();
    for (Child& c : children_) {
        if (c.watch >= 0)
            ::close(c.watch);
    }
}

void SpawnLauncher::Reap() {
    for (Child& c : children_) {
        int status = 0;
        // With WNOHANG, 0 means still running. An error (-1) counts as ended too, so a child that
        // cannot be waited for does not keep its record.
        if (!c.ended && waitpid(c.pid, &status, WNOHANG) != 0)
            c.ended = true;
    }
    children_.erase(std::remove_if(children_.begin(), children_.end(),
                                   [](const Child& c) {
                                       if (c.ended && c.watch >= 0)
                                           ::close(c.watch);
                                       return c.ended;
                                   }),
                    children_.end());
}

bool SpawnLauncher::SeenOpen(Child& child) {
    // A child without a watch counts as having opened its file, since no event could ever end a
    // wait for it.
    if (child.opened || child.watch < 0)
        return true;
    alignas(inotify_event) char buf[4096];
    for (ssize_t n; (n = ::read(child.watch, buf, sizeof buf)) > 0;) {
        for (ssize_t at = 0; at < n;) {
            const auto* e = reinterpret_cast<const inotify_event*>(buf + at);
            // The watch is on the folder, so opens of its other files arrive here too; an event on
            // the folder itself has no name (len 0).
            if ((e->mask & IN_OPEN) && e->len > 0 && child.name == e->name)
                child.opened = true;
            // Events vary in length: the name follows the header and len includes its padding.
            at += ssize_t(sizeof(inotify_event) + e->len);
        }
    }
    return child.opened;
}

void SpawnLauncher::Start(const std::string& program, const std::vector<std::string>& args) {
    Reap();
    std::vector<std::string> owned;
    owned.push_back(program);
    owned.insert(owned.end(), args.begin(), args.end());
    // These pointers reach into the strings of `owned`, which must be complete before they are
    // taken and outlive the spawn.
    std::vector<char*> argv;
    for (std::string& a : owned)
        argv.push_back(a.data());
    argv.push_back(nullptr);

    // The watch begins before the child does, so that no open is missed.
    Child child;
    // Only the first argument that is a regular file is watched.
    for (const std::string& a : args) {
        struct stat st;
        if (::stat(a.c_str(), &st) != 0 || !S_ISREG(st.st_mode))
            continue;
        const size_t slash = a.find_last_of('/');
        // "maps/a.txt" gives folder "maps", "/a.txt" gives "/" and "a.txt" gives ".".
        const std::string folder =
            slash == std::string::npos ? "." : (slash == 0 ? "/" : a.substr(0, slash));
        child.file = a;
        child.name = slash == std::string::npos ? a : a.substr(slash + 1);
        // Non-blocking, so that SeenOpen's read loop ends once the events are used up;
        // close-on-exec, so that the child does not inherit it.
        child.watch = ::inotify_init1(IN_NONBLOCK | IN_CLOEXEC);
        if (child.watch >= 0 && ::inotify_add_watch(child.watch, folder.c_str(), IN_OPEN) < 0) {
            ::close(child.watch);
            child.watch = -1;
        }
        break;
    }
    // posix_spawn returns its error number directly, and does not search PATH for the program.
    int rc = posix_spawn(&child.pid, program.c_str(), nullptr, nullptr, argv.data(), environ);
    if (rc != 0) {
        if (child.watch >= 0)
            ::close(child.watch);
        throw VimbloError("cannot start " + program + ": " + std::strerror(rc));
    }
    children_.push_back(std::move(child));
}

void SpawnLauncher::AwaitOpened(const std::string& file, unsigned limitMs) {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(limitMs);
    for (;;) {
        // Repeated each round: a child that ends without opening the file loses its record, which
        // ends the wait.
        Reap();
        Child* waiting = nullptr;
        for (Child& c : children_) {
            if (c.file == file && !SeenOpen(c)) {
                waiting = &c;
                break;
            }
        }
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
            deadline - std::chrono::steady_clock::now());
        // The caller is not told whether the file was opened, the child ended or time ran out.
        if (!waiting || left.count() <= 0)
            return;
        // Woken by the open, or after a short while to see whether it ended.
        pollfd p{waiting->watch, POLLIN, 0};
        ::poll(&p, 1, int(std::min<long long>(left.count(), 50)));
    }
}

}  // namespace vimblo
