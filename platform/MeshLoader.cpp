#include "platform/MeshData.h"
#include "records/Error.h"

namespace vimblo {

MeshData LoadMeshFile(const std::string& path) {
    throw VimbloError(path + ": mesh loading is not built yet");
}

}  // namespace vimblo
