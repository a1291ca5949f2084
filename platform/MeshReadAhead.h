// A mesh file read on a thread of its own from the moment it is named, so a
// program's start-up goes on while the reader process works (about 10 ms for
// the actor mesh, longer than anything else the first frame waits for). The
// device that later loads that file takes the result instead of reading it
// again: the same mesh, or the same error, as LoadMeshFile gives. The bitmaps
// of its materials may be decoded on the same thread once the mesh is read.
#pragma once

#include <functional>
#include <future>
#include <optional>
#include <string>
#include <vector>

#include "platform/ImageFiles.h"
#include "platform/MeshProcess.h"

namespace vimblo {

class MeshReadAhead {
  public:
    // The files of a mesh's materials' bitmaps, as the device will be asked
    // for them.
    using BitmapPaths = std::function<std::vector<std::string>(const MeshData&)>;

    // Starts reading `path` with LoadMeshFile, then, with `bitmaps`, the
    // bitmaps it names with LoadImageFiles.
    explicit MeshReadAhead(std::string path, BitmapPaths bitmaps = nullptr);
    // Waits for the read when nothing took it.
    ~MeshReadAhead();
    MeshReadAhead(const MeshReadAhead&) = delete;
    MeshReadAhead& operator=(const MeshReadAhead&) = delete;

    // For the file read ahead, the first time: its mesh once the read is
    // done, or the read's error thrown. Any other path, or a second time:
    // nothing (the caller reads the file itself).
    std::optional<MeshData> Take(const std::string& path);
    // For exactly the bitmaps read after the mesh, the first time: their
    // results. Otherwise nothing.
    std::optional<std::vector<ImageResult>> TakeBitmaps(const std::vector<std::string>& paths);

  private:
    struct Read {
        MeshData Mesh;
        std::vector<std::string> BitmapPaths;
        std::vector<ImageResult> Bitmaps;
    };
    void Wait();

    std::string path_;
    std::future<Read> result_;
    std::optional<Read> done_;
    std::exception_ptr error_;
    bool meshTaken_ = false;
};

}  // namespace vimblo
