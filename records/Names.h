// Texture names: the scrambling of compiled maps, and the rule that a name read
// from a file is a bare file name that stays inside the Data folder.
#pragma once

#include <cstdint>
#include <string>

namespace vimblo {

// Compiled maps store every byte of a texture name exclusive-or this value.
constexpr uint8_t kScrambleConstant = 0x5A;

// Self-inverse: ScrambleName(ScrambleName(s)) == s.
std::string ScrambleName(const std::string& name);

// Longest name accepted, in bytes (a file name on Linux).
constexpr size_t kMaxNameLength = 255;

// Empty when `name` is a safe bare file name (or empty, an empty slot);
// otherwise why it is not: a path separator, a NUL, the name "." or "..",
// too long. Names with dots elsewhere ("a..b.bmp") are bare file names.
std::string NameProblem(const std::string& name);

}  // namespace vimblo
