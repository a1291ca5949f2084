/*
 * Applies the byte-wise scrambling of names and tests plain names, reporting the first rule broken
 * as text.
 */
#include "records/Names.h"

#include "records/Quote.h"

namespace vimblo {

std::string ScrambleName(const std::string& name) {
    std::string out;
    out.reserve(name.size());
    // The length is unchanged, but a 'Z' (0x5A) becomes a zero byte, so scrambled names must be
    // handled by length.
    for (char c : name)
        out.push_back(char(uint8_t(c) ^ kScrambleConstant));
    return out;
}

std::string NameProblem(const std::string& name) {
    if (name.size() > kMaxNameLength) {
        return "texture name " + Quote(name) + " is too long (at most " +
               std::to_string(kMaxNameLength) + " bytes)";
    }
    // A C string call would end the name at the NUL.
    if (name.find('\0') != std::string::npos)
        return "texture name " + Quote(name) + " holds a NUL byte";
    if (name.find('/') != std::string::npos || name.find('\\') != std::string::npos)
        return "texture name " + Quote(name) + " holds a path separator";
    // Dots are ordinary characters of a name; only these two name folders.
    if (name == "." || name == "..")
        return "texture name " + Quote(name) + " is not a bare file name";
    return "";
}

}  // namespace vimblo
