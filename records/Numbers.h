// Number conversions of the kit: 16-bit rounding, the floor, whole-number text.
#pragma once

#include <cmath>
#include <cstdint>
#include <cstdio>
#include <string>

#include "records/Error.h"

namespace vimblo {

// Rounds to the nearest integer, ties to even, into 16 bits. A value outside
// -32768..32767 is an overflow error, as the conversion of the original stops.
inline int16_t CInt(double value) {
    double r = std::nearbyint(value);  // default rounding mode: ties to even
    if (!(r >= -32768.0 && r <= 32767.0)) {
        throw VimbloError("overflow: " + std::to_string(value) + " does not fit in 16 bits");
    }
    return static_cast<int16_t>(r);
}

// Sum of two 16-bit values that must itself fit in 16 bits.
inline int16_t Add16(int16_t a, int16_t b) {
    int r = int(a) + int(b);
    if (r < -32768 || r > 32767) {
        throw VimbloError("overflow: " + std::to_string(r) + " does not fit in 16 bits");
    }
    return static_cast<int16_t>(r);
}

// The floor, as a double (the value stays a number, not an integer type).
inline double Int(double value) {
    return std::floor(value);
}

// Decimal text of a whole number held in a float: "-1", "0", "42".
inline std::string WholeText(double value) {
    if (value == 0)
        return "0";
    char buf[64];
    std::snprintf(buf, sizeof buf, "%.0f", value);
    return buf;
}

}  // namespace vimblo
