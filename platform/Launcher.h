// Starting another program of the kit as a process of its own, which runs on
// when the caller goes on (the editor's play-test starts the game).
#pragma once

#include <sys/types.h>
#include <string>
#include <vector>

namespace vimblo {

class ProgramLauncher {
  public:
    virtual ~ProgramLauncher() = default;
    // Starts `program` (a full path) with `args` as its arguments, no shell
    // between. A program that cannot be started is a VimbloError saying why.
    virtual void Start(const std::string& program, const std::vector<std::string>& args) = 0;
};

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
