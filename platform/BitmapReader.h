// The bitmap reader process. The bitmap decoder has crashed, hung and read
// past its buffers on malformed files, so bitmaps are decoded by a program of
// their own, vimblo-bitmap-reader in the program folder: it reads every file
// of a request on its standard input and writes back, on its standard output,
// each file's pixels or the reason it has none, in order. LoadImageFiles
// (platform/api/Image.h) starts it; a crash, a hang or an allocation past its
// memory limit becomes an error naming the file being decoded.
//
// The decoder reads BMP, PNG and JPEG only: the other formats are compiled
// out of it, and other content is refused by name from its first bytes.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "platform/ImageFiles.h"

namespace vimblo {

// The reader's file name in the program folder.
inline constexpr char kBitmapReaderProgram[] = "vimblo-bitmap-reader";

// The largest bitmap file read (the decoder counts bytes in an int).
constexpr size_t kMaxBitmapFileBytes = 0x7FFFFFFF;

// Refuses, naming `name`, content that is not a BMP, PNG or JPEG file, by
// what it is when its first bytes tell: "stone.bmp: a Radiance HDR image,
// which the kit does not read".
void CheckBitmapFormat(const uint8_t* data, size_t size, const std::string& name);

// Decodes a bitmap in this process, as the reader does: the format check,
// then the decoder, with the checks of sizes against the file's. An error
// names `name`. Only the reader, the fuzz target and tests call it.
Image DecodeImage(const uint8_t* data, size_t size, const std::string& name);

// A request: for each file its name (for messages) and its bytes.
using BitmapRequestFile = std::pair<std::string, const std::vector<uint8_t>*>;
std::vector<uint8_t> PackBitmapRequest(const std::vector<BitmapRequestFile>& files);

// The reply of one file: 0, width, height (32 bits each, little-endian) and
// the RGBA pixels; or 1, the length and the text of the error.
std::vector<uint8_t> PackBitmapReplyHeader(const Image* image, const std::string& error);

// The address space the reader may take for a request of `requestBytes`
// whose largest file has `largestFile` bytes: what the decoder's size checks
// let such a file decode to, a few times over, and no more.
size_t BitmapReaderMemory(size_t requestBytes, size_t largestFile);

// The reader's whole work: reads a request from `in` to its end, sets its
// memory limit, and writes each file's reply to `out` as it is decoded.
// Returns the exit status: 0 once every reply is written.
int RunBitmapReader(int in, int out);

}  // namespace vimblo
