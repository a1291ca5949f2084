// A bitmap from Data/ as the bitmap reader process decodes it for the texture
// loader and the library pane: the format check, then the decoder built with
// the formats the kit reads. A decoded image holds exactly Width x Height RGBA
// pixels.
#include <cstdlib>

#include "platform/BitmapReader.h"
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
