// Starting another program of the kit as a process of its own, which runs on
// when the caller goes on (the editor's play-test starts the game).
#pragma once

#include <string>
#include <vector>

namespace vimblo {

class ProgramLauncher {
  public:
    virtual ~ProgramLauncher() = default;
    // Starts `program` (a full path) with `args` as its arguments, no shell
    // between. A program that cannot be started is a VimbloError saying why.
    virtual void Start(const std::string& program, const std::vector<std::string>& args) = 0;
    // Waits until every program started with `file` as an argument that is
    // still running has opened it (a program that ends stops the wait), for at
    // most `limitMs`: the caller may then remove the file.
    virtual void AwaitOpened(const std::string& file, unsigned limitMs) = 0;
};

}  // namespace vimblo
