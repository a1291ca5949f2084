// Starting programs with posix_spawn, for the programs' windows.
#pragma once

#include <sys/types.h>

#include <string>
#include <vector>

#include "platform/Launcher.h"

namespace vimblo {

// posix_spawn; finished children are reaped at the next start and at the end.
class SpawnLauncher : public ProgramLauncher {
  public:
    SpawnLauncher() = default;
    ~SpawnLauncher() override;
    SpawnLauncher(const SpawnLauncher&) = delete;
    SpawnLauncher& operator=(const SpawnLauncher&) = delete;
    void Start(const std::string& program, const std::vector<std::string>& args) override;

  private:
    void Reap();
    std::vector<pid_t> children_;
};

}  // namespace vimblo
