// A mesh file read on a thread of its own from the moment it is named, so a
// program's start-up goes on while the reader process works (about 10 ms for
// the actor mesh, longer than anything else the first frame waits for). The
// device that later loads that file takes the result instead of reading it
// again: the same mesh, or the same error, as LoadMeshFile gives.
#pragma once

#include <future>
#include <optional>
#include <string>

#include "platform/MeshData.h"

namespace vimblo {

class MeshReadAhead {
  public:
    // Starts reading `path` with LoadMeshFile.
    explicit MeshReadAhead(std::string path);
    // Waits for the read when nothing took it.
    ~MeshReadAhead();
    MeshReadAhead(const MeshReadAhead&) = delete;
    MeshReadAhead& operator=(const MeshReadAhead&) = delete;

    // For the file read ahead, the first time: its mesh once the read is
    // done, or the read's error thrown. Any other path, or a second time:
    // nothing (the caller reads the file itself).
    std::optional<MeshData> Take(const std::string& path);

  private:
    std::string path_;
    std::future<MeshData> result_;
};

}  // namespace vimblo
