// An editor map as the Load command receives it. Accepted maps must write back
// to the same 171 014 bytes they were read from.
#include <cstdlib>
#include <cstring>

#include "records/Error.h"
#include "records/MapFiles.h"

using namespace vimblo;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    EditorMap map;
    try {
        map = ParseEditorMap(data, size, "fuzz.vem");
    } catch (const VimbloError&) {
        return 0;
    }
    std::vector<uint8_t> again = SerializeEditorMap(map);
    if (again.size() != kEditorMapSize || std::memcmp(again.data(), data, again.size()) != 0) {
        std::abort();
    }
    return 0;
}
