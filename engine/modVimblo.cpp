/*
 * Keeps camera angles in range in degrees and derives radians and a view direction from them, a
 * step to repeat after either angle changes.
 */
#include "engine/modVimblo.h"

namespace vimblo {

float NormalizeAngle(float a) {
    float r = a;
    if (a > 359)
        r = a - 360;
    if (a < 0)
        r = a + 360;
    return r;
}

void DirectionFromAngles(CameraRecord& c) {
    c.YawRad = c.Yaw / kDegreesPerRadian;
    c.PitchRad = c.Pitch / kDegreesPerRadian;
    c.Dir.Z = float(-SinDegrees(c.Pitch));
    // The cosine of the pitch, as the horizontal length: near 0 at pitch 90, leaving only Z.
    float k = float(SinDegrees(90.0 - double(c.Pitch)));
    c.Dir.X = float(-(double(k) * SinDegrees(c.Yaw)));
    c.Dir.Y = float(-(double(k) * SinDegrees(90.0 - double(c.Yaw))));
}

// Corrects by one turn at most, so steps must stay within 360: 350 plus 20 gives 10.
void YawAddWrap(CameraRecord& c, float degrees) {
    c.Yaw = c.Yaw + degrees;
    if (c.Yaw >= 360)
        c.Yaw = c.Yaw - 360;
    if (c.Yaw < 0)
        c.Yaw = c.Yaw + 360;
}

void PitchAddClamp(CameraRecord& c, float degrees) {
    c.Pitch = c.Pitch + degrees;
    if (c.Pitch > 90)
        c.Pitch = 90;
    if (c.Pitch < -90)
        c.Pitch = -90;
}

ColorValue MakeColorValue(int32_t r, int32_t g, int32_t b) {
    return ColorValue{float(r / 255.0), float(g / 255.0), float(b / 255.0), 1.0f};
}

}  // namespace vimblo
