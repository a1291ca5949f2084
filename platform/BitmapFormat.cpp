// The programs' side of the bitmap reader, without the decoder: what a bitmap
// file is, from its first bytes (the three formats the decoder reads, and the
// names of the others it once read and no longer does), and the request.
#include <cstring>

#include "platform/BitmapReader.h"
#include "records/Error.h"
#include "records/Packing.h"

namespace vimblo {

namespace {

bool StartsWith(const uint8_t* data, size_t size, const char* magic, size_t n) {
    return size >= n && std::memcmp(data, magic, n) == 0;
}

bool IsSpace(uint8_t c) {
    return c == ' ' || c == '\t' || c == '\n' || c == '\r';
}

// The name of a format the kit does not read, when the bytes tell it; null.
const char* OtherFormat(const uint8_t* d, size_t n) {
    if (StartsWith(d, n, "#?RADIANCE", 10) || StartsWith(d, n, "#?RGBE", 6))
        return "a Radiance HDR image";
    if (StartsWith(d, n, "8BPS", 4))
        return "a Photoshop (PSD) image";
    if (StartsWith(d, n, "GIF87a", 6) || StartsWith(d, n, "GIF89a", 6))
        return "a GIF image";
    if (StartsWith(d, n, "\x53\x80\xF6\x34", 4))
        return "a Softimage PIC image";
    if (n >= 3 && d[0] == 'P' && d[1] >= '1' && d[1] <= '7' && IsSpace(d[2]))
        return "a PNM (PBM, PGM or PPM) image";
    if (n >= 3 && d[0] == 'P' && (d[1] == 'f' || d[1] == 'F') && IsSpace(d[2]))
        return "a PFM image";
    if (StartsWith(d, n, "II*\0", 4) || StartsWith(d, n, "MM\0*", 4))
        return "a TIFF image";
    if (n >= 12 && StartsWith(d, n, "RIFF", 4) && std::memcmp(d + 8, "WEBP", 4) == 0)
        return "a WebP image";
    if (StartsWith(d, n, "DDS ", 4))
        return "a DirectDraw Surface (DDS) texture";
    if (StartsWith(d, n, "qoif", 4))
        return "a QOI image";
    if (StartsWith(d, n, "\0\0\1\0", 4))
        return "a Windows icon";
    return nullptr;
}

}  // namespace

void CheckBitmapFormat(const uint8_t* data, size_t size, const std::string& name) {
    if (size == 0)
        throw VimbloError(name + ": not a bitmap (empty)");
    if (StartsWith(data, size, "BM", 2) || StartsWith(data, size, "\x89PNG\r\n\x1a\n", 8) ||
        StartsWith(data, size, "\xFF\xD8\xFF", 3))
        return;
    if (const char* other = OtherFormat(data, size))
        throw VimbloError(name + ": " + other + ", which the kit does not read");
    throw VimbloError(name + ": not a bitmap the kit reads (BMP, PNG or JPEG)");
}

std::vector<uint8_t> PackBitmapRequest(const std::vector<BitmapRequestFile>& files) {
    ByteWriter w;
    for (const auto& [name, bytes] : files) {
        w.U32(uint32_t(name.size()));
        w.Bytes(name);
        w.U32(uint32_t(bytes->size()));
        w.Data().insert(w.Data().end(), bytes->begin(), bytes->end());
    }
    return std::move(w.Data());
}

}  // namespace vimblo
