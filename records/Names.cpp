#include "records/Names.h"

namespace vimblo {

std::string ScrambleName(const std::string& name) {
    std::string out;
    out.reserve(name.size());
    for (char c : name)
        out.push_back(char(uint8_t(c) ^ kScrambleConstant));
    return out;
}

std::string NameProblem(const std::string& name) {
    if (name.size() > kMaxNameLength) {
        return "texture name of " + std::to_string(name.size()) + " bytes is too long";
    }
    if (name.find('\0') != std::string::npos)
        return "texture name holds a NUL byte";
    if (name.find('/') != std::string::npos || name.find('\\') != std::string::npos) {
        return "texture name \"" + name + "\" holds a path separator";
    }
    if (name.find("..") != std::string::npos || name == ".") {
        return "texture name \"" + name + "\" is not a bare file name";
    }
    return "";
}

}  // namespace vimblo
