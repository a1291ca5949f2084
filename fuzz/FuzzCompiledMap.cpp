// A compiled map as the game receives it: any bytes at all. Whatever the reader
// accepts must survive the writer unchanged, since the editor and the game
// exchange maps only through these two; and the game must load it headless
// and play a few passes over it without a fault.
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "engine/modVimblo3D.h"
#include "fuzz/FuzzInputFile.h"
#include "game/ReplayScript.h"
#include "game/modGame.h"
#include "platform/NullDevice.h"
#include "records/Error.h"
#include "records/MapFiles.h"
#include "tools/vimblo/HeadlessGame.h"

using namespace vimblo;

namespace {

// The reader takes exactly the bytes its header describes; writing the map
// again gives those bytes back, and reading that gives the same map.
void CheckRoundTrip(const CompiledMap& map, const uint8_t* data, size_t size) {
    std::vector<uint8_t> again = SerializeCompiledMap(map);
    if (again.size() > size || std::memcmp(again.data(), data, again.size()) != 0)
        std::abort();
    CompiledMap reread = ParseCompiledMap(again.data(), again.size(), "rewritten.vcm");
    if (SerializeCompiledMap(reread) != again)
        std::abort();
}

// The game's start-up without window, textures or mesh, then passes that walk,
// jump, fire and turn, as `vimblo replay` runs them.
void PlayMap(const std::string& path) {
    HeadlessGame headless;
    // The game refuses a map, or stops on a value outside its range, with an
    // error naming it; anything else (a crash, a sanitizer report) is a fault.
    try {
        headless.Start(path);
        const ReplayLine passes[] = {
            {1, 16, 0b00000010, 5, 0},   // W
            {2, 33, 0b11000010, 0, 7},   // W, Space, Shift
            {3, 50, 0b10001000, -9, 3},  // A, Shift
            {4, 66, 0b00010100, 0, 0},   // S, D
        };
        for (const ReplayLine& line : passes) {
            if (headless.Pass(line) == PassResult::Exit)
                break;
        }
    } catch (const VimbloError&) {
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static FuzzInputFile file("fuzz.vcm");
    CompiledMap map;
    try {
        map = ParseCompiledMap(data, size, "fuzz.vcm");
    } catch (const VimbloError&) {
        return 0;  // a refused file is the expected outcome for most inputs
    }
    CheckRoundTrip(map, data, size);
    PlayMap(file.Write(data, size));
    return 0;
}
