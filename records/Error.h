// The one error type of the kit: a file that cannot be read or written, a value
// out of range, a platform call that failed. Its message says what and where.
#pragma once

#include <cstdint>
#include <stdexcept>
#include <string>

namespace vimblo {

class VimbloError : public std::runtime_error {
  public:
    explicit VimbloError(const std::string& message) : std::runtime_error(message) {}
};

// "FILE: offset N: WHAT", the form every reader reports a malformed file in.
inline VimbloError FileError(const std::string& file, uint64_t offset, const std::string& what) {
    return VimbloError(file + ": offset " + std::to_string(offset) + ": " + what);
}

}  // namespace vimblo
