#include "platform/BitmapReadAhead.h"
#include "platform/ImageFiles.h"

#include <utility>

namespace vimblo {

BitmapReadAhead::BitmapReadAhead(std::function<std::vector<std::string>()> which)
    : read_(std::async(std::launch::async, [which = std::move(which)] {
          Read r;
          try {
              r.Paths = which();
          } catch (const std::exception&) {
              return r;  // the program's own load meets the error and tells it
          }
          if (!r.Paths.empty())
              r.Results = LoadImageFiles(r.Paths);
          return r;
      })) {}

BitmapReadAhead::~BitmapReadAhead() {
    if (read_.valid())
        read_.wait();
}

std::optional<std::vector<ImageResult>> BitmapReadAhead::Take(
    const std::vector<std::string>& paths) {
    // The first call waits for the read; its result is kept for the files'
    // own call, whichever call comes first.
    if (read_.valid())
        done_ = read_.get();
    if (!done_ || done_->Paths.empty() || done_->Paths != paths)
        return std::nullopt;
    std::vector<ImageResult> results = std::move(done_->Results);
    done_.reset();
    return results;
}

}  // namespace vimblo
