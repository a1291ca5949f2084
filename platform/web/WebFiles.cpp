// The web build decodes no bitmap and no mesh: the site carries what the
// native readers returned (platform/SitePack.h). What would read those
// files says so instead.
#include <string>
#include <utility>
#include <vector>

#include "platform/ImageFiles.h"
#include "platform/MeshProcess.h"
#include "records/Error.h"

namespace vimblo {

Image LoadImageFile(const std::string& path) {
    throw VimbloError(path + ": bitmaps are not decoded in the web build; they come with the site");
}

std::vector<ImageResult> LoadImageFiles(const std::vector<std::string>& paths) {
    std::vector<ImageResult> results(paths.size());
    for (size_t i = 0; i < paths.size(); ++i) {
        try {
            LoadImageFile(paths[i]);
        } catch (const VimbloError& e) {
            results[i].Error = e.what();
        }
    }
    return results;
}

MeshData LoadMeshFile(const std::string& path) {
    throw VimbloError(path + ": meshes are not read in the web build; they come with the site");
}

MeshData LoadMeshFile(const std::string& path, const std::string&) {
    return LoadMeshFile(path);
}

}  // namespace vimblo
