#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstring>
#include <vector>

#include "engine/RoundedMath.h"

using namespace vimblo;

namespace {

uint64_t Bits(double d) {
    uint64_t b = 0;
    std::memcpy(&b, &d, sizeof b);
    return b;
}

}  // namespace

// The nearest doubles, from a 3000-bit evaluation. The first five are angles
// of the replays where one C library or the other rounds the wrong way (the
// true value within 0.46 to 0.498 ulp of the rounded one); then values near
// multiples of pi/2 (where the reduction must keep its digits), the far
// arguments, the edges of the short paths.
TEST(RoundedMath, SinRoundsToNearest) {
    struct Case {
        double x, sin;
    } cases[] = {
        {0x1.9b0f41d43f581p-3, 0x1.984e20e54f80dp-3},
        {-0x1.4f1a59d6c455cp+1, -0x1.00004042426edp-1},
        {0x1.eff3cca4414bap+0, 0x1.ddfe549d55c70p-1},
        {0x1.c7bd6ff0e20e4p-1, 0x1.8de60370fb467p-1},
        {0x1.709cfc6c3e5e5p+2, -0x1.00008d5e8b0e4p-1},
        {0.5, 0x1.eaee8744b05f0p-2},
        {3.0, 0x1.210386db6d55bp-3},
        {0x1.921fb54442d18p+1, 0x1.1a62633145c07p-53},   // pi
        {0x1.921fb54442d18p+0, 1.0},                     // pi/2
        {0x1.921fb54442d18p+2, -0x1.1a62633145c07p-52},  // 2 pi
        {0x1.921fb54442d18p+3, -0x1.1a62633145c07p-51},  // 4 pi
        {355.0, -0x1.f9bd0307d1de3p-16},
        {-1e6, 0x1.6664b2568d867p-2},
        {1e22, -0x1.b453ab76bf397p-1},
        {0x1p+1000, -0x1.460b8ae1c886ep-3},
        {0x1.fffffffffffffp+1023, 0x1.452fc98b34e97p-8},
        {0x1p-26, 0x1p-26},
        {-0x1.fffffffffffffp-27, -0x1.fffffffffffffp-27},
        {0x1.91eb851eb851fp-1, 0x1.69e4fd79ac743p-1},  // 0.785, the last without reduction
        {0x1.921fb54442d18p-1, 0x1.6a09e667f3bccp-1},  // pi/4
        {1e-300, 1e-300},
        {0.0, 0.0},
        {-0.0, -0.0},
    };
    for (const Case& c : cases)
        EXPECT_EQ(Bits(RoundedSin(c.x)), Bits(c.sin)) << std::hexfloat << c.x;
    EXPECT_TRUE(std::isnan(RoundedSin(INFINITY)));
    EXPECT_TRUE(std::isnan(RoundedSin(-INFINITY)));
    EXPECT_TRUE(std::isnan(RoundedSin(NAN)));
}

// Sines asked again come from a small table of the last ones: over more
// angles than it holds, asked in another order, every value is the one the
// first call gave.
TEST(RoundedMath, SineAskedAgainIsTheSame) {
    std::vector<double> angles, first;
    for (int i = 0; i < 5000; ++i) {
        angles.push_back((i - 2500) * 0.0731 + i * 1e-9);
        first.push_back(RoundedSin(angles.back()));
    }
    for (int i = 4999; i >= 0; --i)
        EXPECT_EQ(Bits(RoundedSin(angles[size_t(i)])), Bits(first[size_t(i)])) << angles[size_t(i)];
}

TEST(RoundedMath, HypotRoundsToNearestWithoutOverflow) {
    struct Case {
        double x, y, hypot;
    } cases[] = {
        {3, 4, 5},
        {-3, -4, 5},
        {0, 0, 0},
        {1e308, 1e308, 0x1.92c80954c51f5p+1023},
        {0x1.fffffffffffffp+1023, 0x1.fffffffffffffp+1023, INFINITY},
        {1e200, 1.5e200, 0x1.2d769e7c17200p+665},
        {1e-310, 3e-310, 0x0.03a365ff2ea11p-1022},
        {0x0.0000000000001p-1022, 0x0.0000000000001p-1022, 0x0.0000000000001p-1022},
        {1, 1e-20, 1},
        {1e300, 1e-300, 1e300},
        {2.5, 1000.25, 0x1.f420665fce9ebp+9},
        {0.1, 0.2, 0x1.c9f25c5bfeddap-3},
        {123456.78125, 0x1p-9, 0x1.e240c80000001p+16},
        {INFINITY, NAN, INFINITY},
        {NAN, -INFINITY, INFINITY},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(Bits(RoundedHypot(c.x, c.y)), Bits(c.hypot)) << c.x << ", " << c.y;
        EXPECT_EQ(Bits(RoundedHypot(c.y, c.x)), Bits(c.hypot)) << c.y << ", " << c.x;
    }
    EXPECT_TRUE(std::isnan(RoundedHypot(NAN, 1)));
}
