/*
 * Starts programs without waiting for them and remembers their process ids. Finished ones are
 * collected at the next start or at destruction, so they don't linger as zombies beyond that.
 */
#include "platform/SpawnLauncher.h"

#include <spawn.h>
#include <sys/wait.h>

#include <algorithm>
#include <cstring>

#include "records/Error.h"

extern char** environ;

namespace vimblo {

SpawnLauncher::~SpawnLauncher() {
    // Children still running go on by themselves; only finished ones are
    // collected here.
    Reap();
}

void SpawnLauncher::Reap() {
    children_.erase(std::remove_if(children_.begin(), children_.end(),
                                   [](pid_t pid) {
                                       int status = 0;
                                       // WNOHANG makes this return 0 only while the child still
                                       // runs; its pid (finished) or -1 (error) drops the entry.
                                       return waitpid(pid, &status, WNOHANG) != 0;
                                   }),
                    children_.end());
}

void SpawnLauncher::Start(const std::string& program, const std::vector<std::string>& args) {
    Reap();
    std::vector<std::string> owned;
    owned.push_back(program);
    owned.insert(owned.end(), args.begin(), args.end());
    std::vector<char*> argv;
    // Pointers are taken only once the list is complete, since growing it could move the strings.
    for (std::string& a : owned)
        argv.push_back(a.data());
    argv.push_back(nullptr);
    pid_t pid = 0;
    int rc = posix_spawn(&pid, program.c_str(), nullptr, nullptr, argv.data(), environ);
    // posix_spawn returns the error number itself, so errno isn't consulted.
    if (rc != 0)
        throw VimbloError("cannot start " + program + ": " + std::strerror(rc));
    children_.push_back(pid);
}

}  // namespace vimblo
