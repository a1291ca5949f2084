// A replay script as `vimblo replay` reads it. The lines it accepts are lines
// of the text, in order.
#include <cstdlib>
#include <string>

#include "game/ReplayScript.h"
#include "records/Error.h"

using namespace vimblo;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    std::string text(reinterpret_cast<const char*>(data), size);
    try {
        std::vector<ReplayLine> lines = ParseReplayScript(text, "fuzz.txt");
        size_t previous = 0;
        for (const ReplayLine& l : lines) {
            if (l.LineNumber <= previous || l.LineNumber > size + 1)
                std::abort();
            previous = l.LineNumber;
        }
    } catch (const VimbloError&) {
    }
    return 0;
}
