// Starting programs with posix_spawn, for the programs' windows.
#pragma once

#include <sys/types.h>

#include <string>
#include <vector>

#include "platform/api/Launcher.h"

namespace vimblo {

// posix_spawn; finished children are reaped at the next start and at the end.
// A regular file given as an argument is watched (inotify on its folder, set
// up before the child starts) until the child opens it.
class SpawnLauncher : public ProgramLauncher {
  public:
    SpawnLauncher() = default;
    ~SpawnLauncher() override;
    SpawnLauncher(const SpawnLauncher&) = delete;
    SpawnLauncher& operator=(const SpawnLauncher&) = delete;
    void Start(const std::string& program, const std::vector<std::string>& args) override;
    void AwaitOpened(const std::string& file, unsigned limitMs) override;

  private:
    struct Child {
        pid_t pid = 0;
        bool ended = false;
        // The file argument it was given, and the watch of its folder (-1: none).
        std::string file, name;
        int watch = -1;
        bool opened = false;
    };
    void Reap();
    // Takes the watch's pending events; true once `child` has opened its file.
    static bool SeenOpen(Child& child);
    std::vector<Child> children_;
};

}  // namespace vimblo
