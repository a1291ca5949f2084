/*
 * Serves bitmap and mesh requests from the pack in memory, throwing VimbloError when it lacks
 * them.
 */
#include "platform/web/WebDevice.h"

#include "records/Error.h"
#include "records/Quote.h"

namespace vimblo {

namespace {

// "Data/a.bmp" gives "a.bmp"; a path without '/' comes back whole.
std::string FileName(const std::string& path) {
    size_t slash = path.find_last_of('/');
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

}  // namespace

Image WebDevice::DecodeImageFile(const std::string& path) {
    const std::string name = FileName(path);
    if (const SiteBitmap* b = FindSiteBitmap(pack_, name))
        return b->image;
    throw VimbloError(path + ": the site's pack " + packName_ + " holds no bitmap " + Quote(name));
}

MeshData WebDevice::DecodeMeshFile(const std::string& path) {
    // No subsets means no mesh; `path` only words the error and never selects a mesh.
    if (pack_.mesh.Subsets.empty())
        throw VimbloError(path + ": the site's pack " + packName_ + " holds no mesh");
    return pack_.mesh;
}

}  // namespace vimblo
