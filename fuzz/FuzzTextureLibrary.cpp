// "Editor.cfg" as the editor's start-up reads it. Accepted libraries hold only
// safe bare names and write back to the bytes they were read from.
#include <cstdlib>
#include <cstring>

#include "records/Error.h"
#include "records/MapFiles.h"
#include "records/Names.h"

using namespace vimblo;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    TextureLibrary lib;
    try {
        lib = ParseTextureLibrary(data, size, "Editor.cfg");
    } catch (const VimbloError&) {
        return 0;
    }
    for (const std::string& n : lib.Names) {
        if (!NameProblem(n).empty())
            std::abort();
    }
    std::vector<uint8_t> again = SerializeTextureLibrary(lib);
    if (again.size() > size || std::memcmp(again.data(), data, again.size()) != 0)
        std::abort();
    return 0;
}
