/*
 * Pins the numeric results of the engine's angle, movement, camera, distance and colour helpers.
 * Tables of inputs are run through each helper. Exact comparison is used where the float result
 * itself is the contract, and a tolerance where rounding residue is accepted. The last test
 * rebuilds the distance formulas locally and compares bit patterns, so a faster path may not
 * change even the sign of a zero.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstring>

#include "engine/RoundedMath.h"
#include "engine/modVimblo.h"

using namespace vimblo;

TEST(Math, NormalizeAngleTakesOneTurnAtMost) {
    // The upper wrap starts above 359, not at 360: 359 stays, while 359.5 becomes -0.5. Only one
    // turn is taken, so -400 gives -40, still negative.
    struct Case {
        float in, out;
    } cases[] = {{360, 0}, {359, 359}, {359.5f, -0.5f}, {-90, 270}, {450, 90}, {-400, -40}};
    for (const Case& c : cases)
        EXPECT_EQ(NormalizeAngle(c.in), c.out) << c.in;
}

TEST(Math, MoveAlongHeadingBySeven) {
    struct Case {
        float heading, x, y;
        // Zero demands an exact match. At 180 the x residue of about -1.86e-5 is itself pinned by
        // the 1e-9 tolerance, so a more accurate sine would fail that row.
        float tolerance;
    } cases[] = {
        {0, 0, -7, 0},
        {90, -7, 0, 1e-4f},
        {180, -0.0000185751f, 7, 1e-9f},
        {-90, 7, 0.0000185751f, 1e-9f},
    };
    for (const Case& c : cases) {
        Vector3 p;
        MoveAlongHeading(p, c.heading, 7);
        EXPECT_NEAR(p.X, c.x, c.tolerance) << c.heading;
        EXPECT_NEAR(p.Y, c.y, c.tolerance) << c.heading;
        EXPECT_EQ(p.Z, 0);
    }
    // Heading 0: exactly -7 along y and no x motion at all.
    Vector3 p;
    MoveAlongHeading(p, 0, 7);
    EXPECT_EQ(p.X, 0);
    EXPECT_EQ(p.Y, -7);
}

TEST(Math, YawWrapsOnceAndPitchClamps) {
    struct Case {
        // One turn is removed at most: 0 + 720 stays at 360, while 0 + 360 gives 0.
        float start, add, out;
    } yaws[] = {{350, 20, 10}, {10, -20, 350}, {0, 360, 0}, {0, 720, 360}, {359.5f, 1, 0.5f}};
    for (const Case& c : yaws) {
        CameraRecord cam;
        cam.Yaw = c.start;
        YawAddWrap(cam, c.add);
        EXPECT_EQ(cam.Yaw, c.out) << c.start << "+" << c.add;
    }
    // Pitch saturates instead of wrapping: 80 + 20 stops at 90.
    Case pitches[] = {{80, 20, 90}, {-85, -10, -90}, {90, 0, 90}, {10, 5, 15}};
    for (const Case& c : pitches) {
        CameraRecord cam;
        cam.Pitch = c.start;
        PitchAddClamp(cam, c.add);
        EXPECT_EQ(cam.Pitch, c.out) << c.start << "+" << c.add;
    }
}

TEST(Math, DirectionFromAngles) {
    struct Case {
        float yaw, pitch, x, y, z;
    } cases[] = {{0, 0, -0.0f, -1, -0.0f}, {90, 0, -1, -0.0f, -0.0f}, {0, 90, -0.0f, -0.0f, -1}};
    for (const Case& c : cases) {
        CameraRecord cam;
        cam.Yaw = c.yaw;
        cam.Pitch = c.pitch;
        DirectionFromAngles(cam);
        EXPECT_NEAR(cam.Dir.X, c.x, 1e-5f);
        EXPECT_NEAR(cam.Dir.Y, c.y, 1e-5f);
        EXPECT_NEAR(cam.Dir.Z, c.z, 1e-5f);
        // Compared exactly, so the conversion must round as a float division by this constant
        // does.
        EXPECT_EQ(cam.YawRad, c.yaw / 57.2957763671875f);
        EXPECT_EQ(cam.PitchRad, c.pitch / 57.2957763671875f);
    }
    CameraRecord cam;
    DirectionFromAngles(cam);
    // -0.0f equals 0 in ordinary comparisons, so the tolerance checks above cannot see a lost
    // minus sign.
    EXPECT_TRUE(std::signbit(cam.Dir.X));
    EXPECT_EQ(cam.Dir.Y, -1);
}

TEST(Math, DistancesAndColours) {
    EXPECT_EQ(Distance2D(0, 0, 3, 4), 5);
    EXPECT_EQ(Distance3D(Vector3{0, 0, 0}, Vector3{1, 2, 2}), 3);
    CameraRecord c;
    c.Z = 2;
    EXPECT_EQ(Distance3D(c, Vector3{0, 0, 0}), 2);
    ColorValue red = MakeColorValue(255, 0, 0);
    EXPECT_EQ(red.r, 1);
    EXPECT_EQ(red.g, 0);
    EXPECT_EQ(red.b, 0);
    EXPECT_EQ(red.a, 1);
    EXPECT_EQ(MakeColorValue(510, 0, 0).r, 2);  // not clamped
}

// The distances and the sine skip their roots and the series where the
// result is exact; every value must stay the bits of the full formula.
TEST(Math, ShortcutsGiveTheFullFormulasBits) {
    // Comparing bits tells -0.0f from 0 and lets equal NaNs match, neither of which a float
    // comparison does.
    auto bits = [](double v) {
        float f = float(v);
        uint32_t u;
        std::memcpy(&u, &f, sizeof u);
        return u;
    };
    // Differences round to float before being squared in double: 7e30 squared still fits, but
    // 3.4e38 minus -2e38 already overflows to infinity.
    auto distance2D = [](float x1, float y1, float x2, float y2) {
        float dx = x1 - x2, dy = y1 - y2;
        return float(std::sqrt(double(dy) * double(dy) + double(dx) * double(dx)));
    };
    // The planar distance is rounded to float before z joins in; one combined root could differ in
    // the last bit.
    auto distance3D = [&](const Vector3& p, const Vector3& q) {
        float e = distance2D(p.X, p.Y, q.X, q.Y);
        float dz = float(std::fabs(double(p.Z) - double(q.Z)));
        return float(std::sqrt(double(dz) * double(dz) + double(e) * double(e)));
    };
    const float nan = std::nanf(""), inf = INFINITY;
    const float values[] = {0,      -0.0f,   1,   -2.5f, 1e-45f, -3e-39f, 7e30f,
                            -2e38f, 3.4e38f, inf, -inf,  nan,    -nan};
    for (float a : values)
        for (float b : values)
            for (float c : {0.0f, -0.0f, 1.5f, nan}) {
                // Sharing c on one axis makes that difference zero, or NaN when c is NaN.
                EXPECT_EQ(bits(Distance2D(a, c, b, c)), bits(distance2D(a, c, b, c)))
                    << a << " " << b;
                EXPECT_EQ(bits(Distance2D(c, a, c, b)), bits(distance2D(c, a, c, b)))
                    << a << " " << b;
                const Vector3 p{c, a, b}, q{c, c, 0};
                EXPECT_EQ(bits(Distance3D(p, q)), bits(distance3D(p, q))) << a << " " << b;
                const Vector3 r{a, c, c}, s{b, c, c};
                EXPECT_EQ(bits(Distance3D(r, s)), bits(distance3D(r, s))) << a << " " << b;
            }
    // The sign is checked apart because the equality below accepts either zero.
    for (double d : {0.0, -0.0, 90.0, 45.0, -90.0})
        EXPECT_EQ(std::signbit(SinDegrees(d)), std::signbit(RoundedSin(d * kPi / 180.0))) << d;
    for (double d : {0.0, -0.0, 90.0, 45.0, -90.0})
        EXPECT_EQ(SinDegrees(d), RoundedSin(d * kPi / 180.0)) << d;
}
