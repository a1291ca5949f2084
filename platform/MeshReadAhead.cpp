/*
 * Runs the mesh load, then the optional bitmap load, on one async thread and hands each result
 * over once. Both Take calls go through Wait, which moves the outcome into done_ or error_. A
 * failed mesh read leaves done_ empty, so TakeBitmaps then gives nothing.
 */
#include "platform/MeshReadAhead.h"
#include "platform/ImageFiles.h"
#include "platform/MeshProcess.h"

#include <utility>

namespace vimblo {

MeshReadAhead::MeshReadAhead(std::string path, BitmapPaths bitmaps)
    : path_(std::move(path)),
      result_(std::async(std::launch::async, [path = path_, bitmaps = std::move(bitmaps)] {
          Read r;
          r.Mesh = LoadMeshFile(path);
          if (bitmaps) {
              r.BitmapPaths = bitmaps(r.Mesh);
              if (!r.BitmapPaths.empty())
                  r.Bitmaps = LoadImageFiles(r.BitmapPaths);
          }
          return r;
      })) {}

MeshReadAhead::~MeshReadAhead() {
    if (result_.valid())
        result_.wait();
}

void MeshReadAhead::Wait() {
    // get() leaves the future invalid, so later calls return here and keep the stored outcome.
    if (!result_.valid())
        return;
    try {
        done_ = result_.get();
    } catch (...) {
        error_ = std::current_exception();
    }
}

std::optional<MeshData> MeshReadAhead::Take(const std::string& path) {
    if (path != path_ || meshTaken_)
        return std::nullopt;
    Wait();
    // Set before the rethrow, so an error too is delivered only once.
    meshTaken_ = true;
    if (error_)
        std::rethrow_exception(error_);
    return std::move(done_->Mesh);
}

std::optional<std::vector<ImageResult>> MeshReadAhead::TakeBitmaps(
    const std::vector<std::string>& paths) {
    if (paths.empty())
        return std::nullopt;
    Wait();
    if (!done_ || done_->BitmapPaths != paths)
        return std::nullopt;
    std::vector<ImageResult> results = std::move(done_->Bitmaps);
    // An empty list matches no later request, since empty `paths` returned above.
    done_->BitmapPaths.clear();
    return results;
}

}  // namespace vimblo
