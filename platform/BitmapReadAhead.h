// Bitmaps decoded on a thread of their own from the moment a program knows
// which it will need, so that its start-up goes on (the window opens) while
// the bitmap reader works. The device that later decodes exactly those files
// takes the results instead of decoding them again: the same images, or the
// same errors, as LoadImageFiles gives.
#pragma once

#include <functional>
#include <future>
#include <optional>
#include <string>
#include <vector>

#include "platform/ImageFiles.h"

namespace vimblo {

class BitmapReadAhead {
  public:
    // On the thread: the files `which` names (it may read a map or a
    // library to know them; an error there, or no files, reads nothing),
    // then LoadImageFiles of them.
    explicit BitmapReadAhead(std::function<std::vector<std::string>()> which);
    // Waits for the read when nothing took it.
    ~BitmapReadAhead();
    BitmapReadAhead(const BitmapReadAhead&) = delete;
    BitmapReadAhead& operator=(const BitmapReadAhead&) = delete;

    // For the files read ahead, in that order, the first time: their results
    // (waiting for the read to end). Other files, or a second time: nothing
    // (the caller decodes them itself).
    std::optional<std::vector<ImageResult>> Take(const std::vector<std::string>& paths);

  private:
    struct Read {
        std::vector<std::string> Paths;
        std::vector<ImageResult> Results;
    };
    std::future<Read> read_;
    std::optional<Read> done_;
};

}  // namespace vimblo
