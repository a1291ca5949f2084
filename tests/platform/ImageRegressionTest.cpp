// Bitmap decoding of outside files: a header alone must not make the decoder
// allocate for pixels the file does not hold, nor return a picture of zeros
// for rows the file lacks; real bitmaps of every size still decode.
#include <gtest/gtest.h>
#include <stb/stb_image_write.h>
#include <sys/stat.h>

#include <cstdlib>
#include <filesystem>
#include <functional>

#include "platform/BitmapReadAhead.h"
#include "platform/BitmapReader.h"
#include "platform/ImageFiles.h"
#include "records/Error.h"
#include "records/FileIO.h"
#include "tests/HostileBitmaps.h"
#include "tests/TestSupport.h"

using namespace vimblo;

namespace {

// An uncompressed bitmap of 24 bits per pixel, rows bottom first; every pixel
// blue 1, green 2, red 3. The last `drop` bytes are left off.
std::vector<uint8_t> Bitmap24(int32_t width, int32_t height, size_t drop = 0) {
    uint32_t stride = (uint32_t(width) * 24 + 31) / 32 * 4;
    uint32_t rows = uint32_t(height < 0 ? -height : height);
    uint32_t pixels = stride * rows;
    std::vector<uint8_t> b;
    auto put = [&](uint64_t v, int bytes) {
        for (int i = 0; i < bytes; ++i)
            b.push_back(uint8_t(v >> (8 * i)));
    };
    b.push_back('B');
    b.push_back('M');
    put(54 + pixels, 4);
    put(0, 4);
    put(54, 4);
    put(40, 4);
    put(uint32_t(width), 4);
    put(uint32_t(height), 4);
    put(1, 2);
    put(24, 2);
    put(0, 4);
    put(pixels, 4);
    for (int i = 0; i < 4; ++i)
        put(0, 4);  // resolution and palette counts
    size_t keep = 54 + size_t(pixels) - drop;
    for (size_t i = 0; b.size() < keep; ++i) {
        uint32_t x = uint32_t(i % stride);
        b.push_back(x < uint32_t(width) * 3 ? uint8_t(1 + x % 3) : 0);
    }
    return b;
}

}  // namespace

TEST(BitmapDecoding, HeadersClaimingMoreThanTheFileHoldsAreRefused) {
    struct Case {
        const char* what;
        std::vector<uint8_t> bytes;
        const char* expect;
    } cases[] = {
        // Found by fuzzing: 54 bytes made the decoder allocate a gigabyte.
        {"16000 x 16000 in a 54-byte header", Bitmap24(16000, 16000, size_t(16000) * 48000),
         "too large"},
        {"wider than any texture", Bitmap24(20000, 1, 0), "too large"},
        {"missing its last row", Bitmap24(4, 4, 12), "needs 102 bytes"},
        {"missing one pixel", Bitmap24(3, 2, 4), "needs 75 bytes"},
    };
    for (const Case& c : cases) {
        std::string err = ErrorOf([&] { DecodeImage(c.bytes.data(), c.bytes.size(), "bad.bmp"); });
        EXPECT_NE(err.find("bad.bmp"), std::string::npos) << c.what << ": " << err;
        EXPECT_NE(err.find(c.expect), std::string::npos) << c.what << ": " << err;
    }
}

TEST(BitmapDecoding, WholeBitmapsDecode) {
    struct Case {
        const char* what;
        std::vector<uint8_t> bytes;
        int width, height;
    } cases[] = {
        {"rows padded to four bytes", Bitmap24(3, 2), 3, 2},
        {"last row's padding left off", Bitmap24(3, 2, 3), 3, 2},
        {"top row first", Bitmap24(2, -2), 2, 2},
    };
    for (const Case& c : cases) {
        Image img = DecodeImage(c.bytes.data(), c.bytes.size(), "ok.bmp");
        EXPECT_EQ(img.Width, c.width) << c.what;
        EXPECT_EQ(img.Height, c.height) << c.what;
        ASSERT_EQ(img.Rgba.size(), size_t(c.width * c.height * 4)) << c.what;
        // Stored blue, green, red 1, 2, 3 reads as red 3, green 2, blue 1.
        EXPECT_EQ(img.Rgba[0], 3) << c.what;
        EXPECT_EQ(img.Rgba[1], 2) << c.what;
        EXPECT_EQ(img.Rgba[2], 1) << c.what;
        EXPECT_EQ(img.Rgba[3], 255) << c.what;
    }
}

TEST(BitmapDecoding, LargeWellCompressedPictureDecodes) {
    // A flat 2048 x 4096 picture compresses far better than any bitmap does;
    // its 32 MiB of pixels come from a small file and must still be read.
    TempDir dir;
    const std::string path = dir / "flat.png";
    std::vector<uint8_t> rgba(size_t(2048) * 4096 * 4, 200);
    WritePng(path, 2048, 4096, rgba);
    Image img = LoadImageFile(path);
    EXPECT_EQ(img.Width, 2048);
    EXPECT_EQ(img.Height, 4096);
    EXPECT_EQ(img.Rgba, rgba);
}

TEST(BitmapDecoding, AFifoIsRefusedWithoutWaitingForAWriter) {
    vimblo::TempDir dir;
    const std::string fifo = dir / "wall.bmp";
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
    std::optional<std::string> err = vimblo::ErrorOfWithin(10, [&] { LoadImageFile(fifo); });
    ASSERT_TRUE(err.has_value()) << "blocked";
    EXPECT_NE(err->find(fifo + ": not a regular file"), std::string::npos) << *err;
}

// The decoder reads BMP, PNG and JPEG only; other content is refused by name
// from its first bytes, whatever the file is called, both in this process and
// through the reader. Found by a probe: a well-formed 16-bit PPM named
// stone.bmp made the decoder read past its buffer, and a Radiance file whose
// first run-length scanline is cut short made it loop for ever.
TEST(BitmapDecoding, OtherFormatsAreRefusedByName) {
    auto bytes = [](std::initializer_list<int> head, size_t zeros) {
        std::vector<uint8_t> b;
        for (int v : head)
            b.push_back(uint8_t(v));
        b.resize(b.size() + zeros, 7);
        return b;
    };
    auto text = [](const std::string& head, size_t pixels) {
        std::vector<uint8_t> b(head.begin(), head.end());
        b.resize(b.size() + pixels, 9);
        return b;
    };
    // TGA: uncompressed true colour, 4 x 4 at 24 bits: 18 + 48 bytes.
    const std::initializer_list<int> tga = {0, 0, 2, 0, 0, 0, 0, 0, 0, 0, 0, 0, 4, 0, 4, 0, 24, 0};
    // PSD: 3 channels of 4 x 4 at 8 bits, no mode data, resources or layers, raw.
    const std::initializer_list<int> psd = {'8', 'B', 'P', 'S', 0, 1, 0, 0, 0, 0, 0, 0, 0, 3,
                                            0,   0,   0,   4,   0, 0, 0, 4, 0, 8, 0, 3, 0, 0,
                                            0,   0,   0,   0,   0, 0, 0, 0, 0, 0, 0, 0};
    const std::string ppm = test::Ppm16(), hdr = test::CutShortHdr();
    struct Case {
        const char* what;
        std::vector<uint8_t> bytes;
        std::string refusal;
    } cases[] = {
        {"16-bit PPM",
         {ppm.begin(), ppm.end()},
         "stone.bmp: a PNM (PBM, PGM or PPM) image, which the kit does not read"},
        {"PGM", text("P5 4 4 255\n", 16), "stone.bmp: a PNM (PBM, PGM or PPM) image"},
        {"Radiance, first scanline cut short",
         {hdr.begin(), hdr.end()},
         "stone.bmp: a Radiance HDR image, which the kit does not read"},
        {"PSD", bytes(psd, 48), "stone.bmp: a Photoshop (PSD) image, which the kit does not read"},
        {"GIF", text("GIF89a", 20), "stone.bmp: a GIF image, which the kit does not read"},
        {"PIC", bytes({0x53, 0x80, 0xF6, 0x34}, 100), "stone.bmp: a Softimage PIC image"},
        {"TGA (it has no signature)", bytes(tga, 48),
         "stone.bmp: not a bitmap the kit reads (BMP, PNG or JPEG)"},
        {"text", text("hello", 100), "stone.bmp: not a bitmap the kit reads (BMP, PNG or JPEG)"},
        {"empty", {}, "stone.bmp: not a bitmap (empty)"},
    };
    TempDir dir;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        std::string err =
            ErrorOf([&] { DecodeImage(c.bytes.data(), c.bytes.size(), "stone.bmp"); });
        EXPECT_EQ(err.substr(0, c.refusal.size()), c.refusal);
        const std::string path = dir / "stone.bmp";
        WriteFileAtomically(path, c.bytes);
        err = ErrorOf([&] { LoadImageFile(path); });
        EXPECT_EQ(err.substr(0, dir.Path().size() + 1 + c.refusal.size()),
                  dir.Path() + "/" + c.refusal);
    }
    // Taken for a bitmap by its first bytes, the cut-short files of the formats
    // the kit reads are still refused by the decoder's checks.
    std::vector<uint8_t> png;
    const std::vector<uint8_t> rgba(4 * 4 * 4, 99);
    png = EncodePng(4, 4, rgba, "t.png");
    png.resize(png.size() - 20);
    EXPECT_NE(ErrorOf([&] { DecodeImage(png.data(), png.size(), "t.png"); }), "");
}

// What the decoder does on a file cannot reach the program: a reader that
// crashes, spins or allocates without bound on a file is an error naming that
// file, and the files before and after it still decode (a new run of the
// reader takes the rest).
TEST(BitmapReader, AFaultInTheReaderIsAnErrorNamingItsFileAndTheOthersStillDecode) {
    TempDir dir;
    const std::vector<uint8_t> good = Bitmap24(3, 2);
    std::vector<std::string> paths;
    for (const char* name : {"a.bmp", "crash.bmp", "b.bmp", "hang.bmp", "alloc.bmp", "c.bmp"}) {
        paths.push_back(dir / name);
        WriteFileAtomically(paths.back(), good);
    }
    const std::vector<ImageResult> results =
        LoadImageFiles(paths, ProgramFolder() + "/faulty-bitmap-reader", 1);
    ASSERT_EQ(results.size(), paths.size());
    const std::string expect[] = {
        "",
        paths[1] + ": cannot decode bitmap (malformed file?): the reader stopped on signal 11",
        "",
        paths[3] + ": cannot decode bitmap (malformed file?): the reader took too long",
        paths[4] + ": cannot decode bitmap: it needs more memory than the reader may take",
        "",
    };
    for (size_t i = 0; i < paths.size(); ++i) {
        SCOPED_TRACE(paths[i]);
        EXPECT_EQ(results[i].Error, expect[i]);
        if (expect[i].empty()) {
            EXPECT_EQ(results[i].Picture.Width, 3);
            EXPECT_EQ(results[i].Picture.Rgba, DecodeImage(good.data(), good.size(), "x").Rgba);
        }
    }
}

TEST(BitmapReader, AMissingReaderIsAnErrorNamingEachFile) {
    TempDir dir;
    const std::vector<std::string> paths = {dir / "a.bmp", dir / "b.bmp"};
    for (const std::string& p : paths)
        WriteFileAtomically(p, Bitmap24(3, 2));
    const std::vector<ImageResult> results = LoadImageFiles(paths, dir / "no-reader", 1);
    for (size_t i = 0; i < paths.size(); ++i) {
        const std::string expect = paths[i] + ": cannot start the bitmap reader";
        EXPECT_EQ(results[i].Error.substr(0, expect.size()), expect);
    }
}

// The programs decode their level's bitmaps while their window opens: the
// read ahead gives what LoadImageFiles gives, images and errors alike, for
// exactly its files (in that order) and once; when working out the files
// fails, it reads nothing and the program decodes them itself.
TEST(BitmapReadAhead, GivesWhatLoadImageFilesGivesForItsFilesOnce) {
    TempDir dir;
    const std::vector<uint8_t> good = Bitmap24(3, 2);
    const std::vector<std::string> paths = {
        dir.Write("a.bmp", std::string(good.begin(), good.end())),
        dir.Write("stone.bmp", test::Ppm16()),
        dir / "missing.bmp",
    };
    const std::vector<ImageResult> direct = LoadImageFiles(paths);
    BitmapReadAhead ahead([&] { return paths; });
    EXPECT_FALSE(ahead.Take({paths[1], paths[0], paths[2]}).has_value());
    std::optional<std::vector<ImageResult>> read = ahead.Take(paths);
    ASSERT_TRUE(read.has_value());
    ASSERT_EQ(read->size(), direct.size());
    for (size_t i = 0; i < paths.size(); ++i) {
        SCOPED_TRACE(paths[i]);
        EXPECT_EQ((*read)[i].Error, direct[i].Error);
        EXPECT_EQ((*read)[i].Picture.Rgba, direct[i].Picture.Rgba);
    }
    EXPECT_EQ((*read)[0].Error, "");
    EXPECT_NE((*read)[1].Error, "");
    EXPECT_FALSE(ahead.Take(paths).has_value());

    BitmapReadAhead failing([]() -> std::vector<std::string> { throw VimbloError("no map"); });
    EXPECT_FALSE(failing.Take({}).has_value());
    EXPECT_FALSE(failing.Take(paths).has_value());
}

// Found by fuzzing: a JPEG Huffman table that claims more than 256 symbols
// made the decoder write past its tables. Whole JPEG files still decode.
TEST(BitmapDecoding, JpegHuffmanTablesOfMoreThan256SymbolsAreRefused) {
    std::vector<uint8_t> jpeg;
    std::vector<uint8_t> rgb(8 * 8 * 3, 128);
    auto append = [](void* context, void* data, int size) {
        auto* out = static_cast<std::vector<uint8_t>*>(context);
        out->insert(out->end(), static_cast<uint8_t*>(data), static_cast<uint8_t*>(data) + size);
    };
    ASSERT_NE(stbi_write_jpg_to_func(append, &jpeg, 8, 8, 3, rgb.data(), 90), 0);
    // The same file with its first table's count of 16-bit codes set to 255.
    std::vector<uint8_t> tooMany = jpeg;
    for (size_t i = 0; i + 5 < tooMany.size(); ++i) {
        if (tooMany[i] == 0xFF && tooMany[i + 1] == 0xC4) {
            tooMany[i + 5 + 15] = 255;
            break;
        }
    }
    ASSERT_NE(tooMany, jpeg);
    const std::vector<uint8_t> fuzzed = {0xff, 0xd8, 0xff, 0xff, 0xff, 0xff, 0xff, 0xff,
                                         0xff, 0xff, 0xff, 0xff, 0xff, 0xff, 0xc4, 0xd7,
                                         0x3b, 0x02, 0xff, 0xff, 0x01, 0x00, 0x00, 0xff};
    struct Case {
        const char* what;
        std::vector<uint8_t> bytes;
        bool decodes;
    } cases[] = {
        {"a whole JPEG", jpeg, true},
        {"a table of 255 more codes", tooMany, false},
        {"the fuzzer's input", fuzzed, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        std::string err = ErrorOf([&] { DecodeImage(c.bytes.data(), c.bytes.size(), "t.jpg"); });
        if (c.decodes)
            EXPECT_EQ(err, "");
        else
            EXPECT_NE(err.find("t.jpg: cannot decode bitmap: a JPEG Huffman table is corrupt"),
                      std::string::npos)
                << err;
    }
}
