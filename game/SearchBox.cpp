#include "game/SearchBox.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <limits>

namespace vimblo {

namespace {

// Floats in order as integers: a step of one is the next float.
int64_t FloatOrder(float f) {
    uint32_t bits;
    std::memcpy(&bits, &f, sizeof bits);
    return bits & 0x80000000u ? -int64_t(bits & 0x7FFFFFFFu) : int64_t(bits);
}
float FloatAtOrder(int64_t order) {
    uint32_t bits = order < 0 ? 0x80000000u | uint32_t(-order) : uint32_t(order);
    float f;
    std::memcpy(&f, &bits, sizeof f);
    return f;
}

// The floats x at which a plane with the single coefficient c on its axis
// passes: float(c x + s) <= 0, a half-line since the rounded value is
// monotone in x. As [lo, hi]; lo > hi when none passes.
void PassingInterval(double c, double s, float& lo, float& hi) {
    const float inf = std::numeric_limits<float>::infinity();
    const float top = std::numeric_limits<float>::max();
    auto passes = [&](float x) { return float(c * double(x) + s) <= 0; };
    // With c > 0 the low end passes, with c < 0 the high end.
    const bool rising = c > 0;
    const float from = rising ? -top : top, to = rising ? top : -top;
    if (!passes(from)) {
        lo = inf;
        hi = -inf;
        return;
    }
    if (passes(to)) {
        lo = -inf;
        hi = inf;
        return;
    }
    // The last float from `from` towards `to` that passes: near the real
    // root -s / c, a few steps of one float away; else found by halving.
    float x = float(-s / c);
    if (std::isfinite(x)) {
        const bool start = passes(x);
        for (int step = 0; step < 16; ++step) {
            const float next = std::nextafter(x, start ? to : from);
            if (start && !passes(next)) {
                lo = rising ? -inf : x;
                hi = rising ? x : inf;
                return;
            }
            x = next;
            if (!start && passes(x)) {
                lo = rising ? -inf : x;
                hi = rising ? x : inf;
                return;
            }
        }
    }
    int64_t good = FloatOrder(from), bad = FloatOrder(to);
    while (good - bad > 1 || bad - good > 1) {
        int64_t mid = good + (bad - good) / 2;
        (passes(FloatAtOrder(mid)) ? good : bad) = mid;
    }
    lo = rising ? -inf : FloatAtOrder(good);
    hi = rising ? FloatAtOrder(good) : inf;
}

}  // namespace

float RoundedOutward(double v, bool down) {
    float f = float(v);
    if (down ? double(f) > v : double(f) < v)
        f = std::nextafter(f, down ? -std::numeric_limits<float>::infinity()
                                   : std::numeric_limits<float>::infinity());
    return f;
}

SearchBox PrismThresholds(QuadTest& t) {
    SearchBox box;
    for (int a = 0; a < 3; ++a) {
        box.Lo[a] = -std::numeric_limits<float>::infinity();
        box.Hi[a] = std::numeric_limits<float>::infinity();
    }
    t.OpenPlanes = 0;
    for (int k = 0; k < 4; ++k) {
        const TestPlane& plane = t.Prism[size_t(k)];
        const double c[3] = {plane.X, plane.Y, plane.Z};
        const int nonZero = (c[0] != 0) + (c[1] != 0) + (c[2] != 0);
        if (nonZero != 1) {
            t.OpenPlanes = uint8_t(t.OpenPlanes | 1 << k);
            continue;
        }
        // The other terms add zeros: the value is float(c x + s) exactly.
        const int a = c[0] != 0 ? 0 : c[1] != 0 ? 1 : 2;
        float lo, hi;
        PassingInterval(c[a], plane.Offset, lo, hi);
        box.Lo[a] = std::max(box.Lo[a], lo);
        box.Hi[a] = std::min(box.Hi[a], hi);
    }
    return box;
}

}  // namespace vimblo
