// A bitmap from Data/ as the texture loader and the library pane decode it.
// A decoded image holds exactly Width x Height RGBA pixels.
#include <cstdlib>

#include "platform/Image.h"
#include "records/Error.h"

using namespace vimblo;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    try {
        Image img = DecodeImage(data, size, "fuzz.bmp");
        if (img.Width <= 0 || img.Height <= 0 ||
            img.Rgba.size() != size_t(img.Width) * size_t(img.Height) * 4) {
            std::abort();
        }
    } catch (const VimbloError&) {
    }
    return 0;
}
