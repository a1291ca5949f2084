// Small JSON text helpers for the vimblo tool's output.
#pragma once

#include <cmath>
#include <cstdio>
#include <string>

namespace vimblo {

// A string as JSON; bytes of 0x80 and above are taken as Latin-1 characters.
inline std::string JsonString(const std::string& s) {
    std::string out = "\"";
    for (unsigned char c : s) {
        if (c == '"' || c == '\\') {
            out += '\\';
            out += char(c);
        } else if (c < 0x20 || c >= 0x7F) {
            char buf[8];
            std::snprintf(buf, sizeof buf, "\\u%04x", c);
            out += buf;
        } else {
            out += char(c);
        }
    }
    return out + "\"";
}

// A float in 9 significant digits; NaN and infinities, which JSON lacks, as null.
inline std::string JsonFloat(double f) {
    if (!std::isfinite(f))
        return "null";
    char buf[32];
    std::snprintf(buf, sizeof buf, "%.9g", f);
    return buf;
}

}  // namespace vimblo
