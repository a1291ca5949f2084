// Math helpers of the engine: angle rules, moving along a heading, the view
// direction, distances and colours. The constants are the engine's behaviour:
// pi is taken as 3.14159 in every sine argument, and radians are degrees over
// the float 57.295776.
#pragma once

#include <cmath>

#include "engine/RoundedMath.h"
#include "platform/api/D3DTypes.h"
#include "records/Records.h"

namespace vimblo {

constexpr double kPi = 3.14159;
constexpr float kDegreesPerRadian = 57.295776f;

// Sine of an angle in degrees, with the engine's pi, rounded to the nearest
// double on every build (engine/RoundedMath.h).
inline double SinDegrees(double degrees) {
    // The two angles a level mostly holds (a level pitch, a heading along an
    // axis) without the series: the same values it gives.
    if (degrees == 0)
        return degrees * kPi / 180.0;
    if (degrees == 90) {
        static const double right = RoundedSin(90 * kPi / 180.0);
        return right;
    }
    return RoundedSin(degrees * kPi / 180.0);
}

float NormalizeAngle(float a);

// P is anything with float X, Y, Z (a Vector3 or a CameraRecord).
template <typename Point>
void MoveAlongHeading(Point& p, float heading, float distance) {
    float n = NormalizeAngle(heading);
    p.X = float(double(p.X) - double(distance) * SinDegrees(n));
    n = NormalizeAngle(heading);
    p.Y = float(double(p.Y) - double(distance) * SinDegrees(90.0 - double(n)));
}

void DirectionFromAngles(CameraRecord& c);
void YawAddWrap(CameraRecord& c, float degrees);
void PitchAddClamp(CameraRecord& c, float degrees);

// Inline: the collision queries take it for every quad they measure.
inline float Distance2D(float x1, float y1, float x2, float y2) {
    float dx = x1 - x2;
    float dy = y1 - y2;
    // Along an axis the root is exact: the same value without it.
    if (dx == 0 && !std::isnan(dy))
        return std::fabs(dy);
    if (dy == 0 && !std::isnan(dx))
        return std::fabs(dx);
    return float(std::sqrt(double(dy) * double(dy) + double(dx) * double(dx)));
}

template <typename P, typename Q>
float Distance3D(const P& p, const Q& q) {
    float e = Distance2D(p.X, p.Y, q.X, q.Y);
    float dz = float(std::fabs(double(p.Z) - double(q.Z)));
    // Straight above or below, or level: the root of a square, exact.
    if (dz == 0)
        return e;
    if (e == 0)
        return dz;
    return float(std::sqrt(double(dz) * double(dz) + double(e) * double(e)));
}

ColorValue MakeColorValue(int32_t r, int32_t g, int32_t b);

}  // namespace vimblo
