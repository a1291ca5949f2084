// The site's asset pack as the web game reads it. A pack that reads holds only
// safe bare names, whole pictures and a mesh that indexes its own vertices,
// and writes back to the same bytes.
#include <cstdlib>
#include <string>

#include "platform/SitePack.h"
#include "records/Error.h"
#include "records/Names.h"

using namespace vimblo;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    std::string bytes(reinterpret_cast<const char*>(data), size);
    SitePack pack;
    try {
        pack = DecodeSitePack(bytes, "site.pack");
    } catch (const VimbloError&) {
        return 0;
    }
    for (const SiteBitmap& b : pack.bitmaps) {
        if (b.name.empty() || !NameProblem(b.name).empty())
            std::abort();
        if (b.image.Rgba.size() != size_t(b.image.Width) * size_t(b.image.Height) * 4)
            std::abort();
    }
    if (pack.mesh.Subsets.size() != pack.mesh.Materials.size())
        std::abort();
    for (const MeshSubset& s : pack.mesh.Subsets) {
        for (uint32_t i : s.Indices) {
            if (i >= s.Vertices.size())
                std::abort();
        }
    }
    if (EncodeSitePack(pack) != bytes)
        std::abort();
    return 0;
}
