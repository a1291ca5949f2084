#include "platform/MeshReadAhead.h"

#include <utility>

namespace vimblo {

MeshReadAhead::MeshReadAhead(std::string path)
    : path_(std::move(path)),
      result_(std::async(std::launch::async, [path = path_] { return LoadMeshFile(path); })) {}

MeshReadAhead::~MeshReadAhead() {
    if (result_.valid())
        result_.wait();
}

std::optional<MeshData> MeshReadAhead::Take(const std::string& path) {
    if (path != path_ || !result_.valid())
        return std::nullopt;
    // get() leaves the future empty: the next Take of this path reads nothing.
    return result_.get();
}

}  // namespace vimblo
