// The bitmap reader's decoding: the decoder of StbImage.cpp behind the
// checks that keep it to what the file holds, and the reader's loop over the
// files of a request.
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <climits>
#include <new>

#include "platform/BitmapReader.h"
#include "platform/ReaderProcess.h"
#include "platform/StbImage.h"
#include "records/Error.h"
#include "records/Packing.h"

namespace vimblo {

namespace {

// Larger than any texture a device takes.
constexpr int kMaxImageSide = 16384;
// Decoded bytes allowed whatever the file's size, and beyond that per byte of
// file: far above what real compression reaches, far below what a header alone
// could claim.
constexpr size_t kFreeImageBytes = size_t(16) << 20;
constexpr size_t kMaxExpansion = 1100;

uint32_t Le(const uint8_t* p, int bytes) {
    uint32_t v = 0;
    for (int i = bytes - 1; i >= 0; --i)
        v = (v << 8) | p[i];
    return v;
}

// An uncompressed Windows bitmap must hold every row its header claims: the
// decoder would read zeros past the end and return a picture the file lacks.
void CheckBitmapRows(const uint8_t* data, size_t size, int w, int h, const std::string& name) {
    if (size < 30 || data[0] != 'B' || data[1] != 'M')
        return;
    uint32_t headerSize = Le(data + 14, 4);
    uint32_t bits = headerSize == 12 ? Le(data + 24, 2) : Le(data + 28, 2);
    uint64_t offset = Le(data + 10, 4);
    uint64_t stride = (uint64_t(w) * bits + 31) / 32 * 4;
    uint64_t lastRow = (uint64_t(w) * bits + 7) / 8;
    uint64_t needed = offset + uint64_t(h - 1) * stride + lastRow;
    if (bits != 0 && needed > size) {
        throw VimbloError(name + ": bitmap of " + std::to_string(w) + " x " + std::to_string(h) +
                          " pixels needs " + std::to_string(needed) + " bytes, the file has " +
                          std::to_string(size));
    }
}

// The JPEG decoder of this stb_image trusts a Huffman table's symbol counts:
// more than 256 symbols write past its tables (found by fuzzing). Every DHT
// marker segment the decoder could meet, wherever the bytes FF C4 stand, is
// read as the decoder reads it (bytes past the end read as 0); true when one
// holds such a table, or when the tables are too many to look at.
bool JpegHuffmanTablesOverflow(const uint8_t* data, size_t size) {
    size_t start = 0;
    while (start < size && data[start] == 0xFF)
        ++start;
    if (start == 0 || start >= size || data[start] != 0xD8)
        return false;
    auto at = [&](size_t p) -> unsigned { return p < size ? data[p] : 0u; };
    long budget = long(1) << 20;
    for (size_t m = start; m + 1 < size; ++m) {
        if (data[m] != 0xFF || data[m + 1] != 0xC4)
            continue;
        size_t p = m + 2;
        long left = long(at(p) << 8 | at(p + 1)) - 2;
        p += 2;
        // Past the end every table is empty: nothing more to find.
        while (left > 0 && p < size) {
            if (--budget < 0)
                return true;
            unsigned q = at(p++);
            if ((q >> 4) > 1 || (q & 15) > 3)
                break;
            long n = 0;
            for (int k = 0; k < 16; ++k)
                n += at(p++);
            if (n > 256)
                return true;
            p += size_t(n);
            left -= 17 + n;
        }
    }
    return false;
}

void CheckJpegHuffmanTables(const uint8_t* data, size_t size, const std::string& name) {
    if (JpegHuffmanTablesOverflow(data, size))
        throw VimbloError(name + ": cannot decode bitmap: a JPEG Huffman table is corrupt");
}

// The decoder reads zeros past the end of its data, so a truncated file of
// most formats decodes to a picture the file lacks. Decoded once more with
// other bytes after the end, a whole file gives the same picture (every
// decoder stops at the end of its image); a picture that changes, or no
// longer decodes, was read past the end.
void CheckWholeFileDecoded(const uint8_t* data, size_t size, const Image& img,
                           const std::string& name) {
    constexpr size_t kPadding = 4096;
    if (size > size_t(INT_MAX) - kPadding)
        return;
    std::vector<uint8_t> padded(data, data + size);
    padded.resize(size + kPadding, 0xA5);
    // The padding may complete a table the decoder read as empty.
    CheckJpegHuffmanTables(padded.data(), padded.size(), name);
    int w = 0, h = 0, channels = 0;
    uint8_t* again = stb::LoadRgba(padded.data(), int(padded.size()), &w, &h, &channels);
    bool same = again && w == img.Width && h == img.Height &&
                std::equal(img.Rgba.begin(), img.Rgba.end(), again);
    stb::Free(again);
    if (!same) {
        throw VimbloError(name + ": bitmap of " + std::to_string(img.Width) + " x " +
                          std::to_string(img.Height) +
                          " pixels is cut short: the file ends before its pixels do");
    }
}

}  // namespace

Image DecodeImage(const uint8_t* data, size_t size, const std::string& name) {
    CheckBitmapFormat(data, size, name);
    if (size > size_t(INT_MAX))
        throw VimbloError(name + ": too large a file for a bitmap");
    CheckJpegHuffmanTables(data, size, name);
    int w = 0, h = 0, channels = 0;
    // The size is checked against the file before the decoder allocates for it.
    if (!stb::Info(data, int(size), &w, &h, &channels)) {
        throw VimbloError(name + ": cannot decode bitmap: " + stb::FailureReason());
    }
    // The decoder's info gives a top-row-first bitmap's height as negative.
    if (h < 0 && h != INT_MIN)
        h = -h;
    size_t bytes = size_t(w) * size_t(h) * 4;
    if (w <= 0 || h <= 0 || w > kMaxImageSide || h > kMaxImageSide ||
        (bytes > kFreeImageBytes && bytes / kMaxExpansion > size)) {
        throw VimbloError(name + ": bitmap of " + std::to_string(w) + " x " + std::to_string(h) +
                          " pixels is too large for a file of " + std::to_string(size) + " bytes");
    }
    CheckBitmapRows(data, size, w, h, name);
    uint8_t* pixels = stb::LoadRgba(data, int(size), &w, &h, &channels);
    if (!pixels) {
        throw VimbloError(name + ": cannot decode bitmap: " + stb::FailureReason());
    }
    Image img;
    img.Width = w;
    img.Height = h;
    img.Rgba.assign(pixels, pixels + size_t(w) * size_t(h) * 4);
    stb::Free(pixels);
    CheckWholeFileDecoded(data, size, img, name);
    return img;
}

std::vector<uint8_t> PackBitmapReplyHeader(const Image* image, const std::string& error) {
    ByteWriter w;
    if (!image) {
        w.U8(1);
        w.U32(uint32_t(error.size()));
        w.Bytes(error);
    } else {
        w.U8(0);
        w.U32(uint32_t(image->Width));
        w.U32(uint32_t(image->Height));
    }
    return std::move(w.Data());
}

size_t BitmapReaderMemory(size_t requestBytes, size_t largestFile) {
    // The decoder's checks let a file decode to at most this many bytes;
    // a decode holds the picture, a second decode of it and the decoder's
    // own buffers.
    const size_t sideBytes = size_t(kMaxImageSide) * kMaxImageSide * 4;
    const size_t decoded =
        std::min(sideBytes, std::max(kFreeImageBytes, largestFile * kMaxExpansion));
    return (size_t(256) << 20) + 2 * requestBytes + 4 * decoded;
}

namespace {

bool WriteAll(int fd, const uint8_t* data, size_t n) {
    while (n > 0) {
        ssize_t k = ::write(fd, data, n);
        if (k < 0 && errno == EINTR)
            continue;
        if (k <= 0)
            return false;
        data += k;
        n -= size_t(k);
    }
    return true;
}

}  // namespace

int RunBitmapReader(int in, int out) {
    std::vector<uint8_t> request;
    if (!ReadRequest(in, request))
        return 1;
    struct File {
        std::string Name;
        size_t Offset, Size;
    };
    std::vector<File> files;
    size_t largest = 0, pos = 0;
    const auto u32 = [&](uint32_t& v) {
        if (request.size() - pos < 4)
            return false;
        v = 0;
        for (int i = 3; i >= 0; --i)
            v = (v << 8) | request[pos + size_t(i)];
        pos += 4;
        return true;
    };
    while (pos < request.size()) {
        uint32_t nameBytes = 0, size = 0;
        if (!u32(nameBytes) || request.size() - pos < nameBytes)
            return 1;
        std::string name(reinterpret_cast<const char*>(request.data() + pos), nameBytes);
        pos += nameBytes;
        if (!u32(size) || request.size() - pos < size)
            return 1;
        files.push_back({std::move(name), pos, size});
        largest = std::max(largest, size_t(size));
        pos += size;
    }
    LimitReaderMemory(BitmapReaderMemory(request.size(), largest));
    for (const File& f : files) {
        std::vector<uint8_t> header;
        Image image;
        try {
            image = DecodeImage(request.data() + f.Offset, f.Size, f.Name);
            header = PackBitmapReplyHeader(&image, "");
        } catch (const std::bad_alloc&) {
            return kReaderOutOfMemory;
        } catch (const std::exception& e) {
            header = PackBitmapReplyHeader(nullptr, e.what());
            image.Rgba.clear();
        }
        if (!WriteAll(out, header.data(), header.size()) ||
            !WriteAll(out, image.Rgba.data(), image.Rgba.size()))
            return 1;
    }
    return 0;
}

}  // namespace vimblo
