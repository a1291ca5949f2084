#include <gtest/gtest.h>

#include "engine/Matrix.h"

using namespace vimblo;

namespace {
void ExpectNear(const Vector3& v, float x, float y, float z) {
    EXPECT_NEAR(v.X, x, 1e-5f);
    EXPECT_NEAR(v.Y, y, 1e-5f);
    EXPECT_NEAR(v.Z, z, 1e-5f);
}
constexpr float kHalfPi = 1.5707963f;
}  // namespace

TEST(Matrix, RowVectorsAndProductOrder) {
    // Translate, then rotate: in A * B, A acts first.
    Matrix m = MatrixMultiply(MatrixTranslation(1, 0, 0), MatrixRotationY(kHalfPi));
    ExpectNear(Vec3TransformCoord(Vector3{0, 0, 0}, m), 0, 0, -1);
    m = MatrixMultiply(MatrixRotationY(kHalfPi), MatrixTranslation(1, 0, 0));
    ExpectNear(Vec3TransformCoord(Vector3{0, 0, 0}, m), 1, 0, 0);
}

TEST(Matrix, Rotations) {
    // About x: (x, y cos a - z sin a, y sin a + z cos a).
    ExpectNear(Vec3TransformCoord(Vector3{0, 1, 0}, MatrixRotationX(kHalfPi)), 0, 0, 1);
    // About y: (x cos a + z sin a, y, -x sin a + z cos a).
    ExpectNear(Vec3TransformCoord(Vector3{1, 0, 0}, MatrixRotationY(kHalfPi)), 0, 0, -1);
    ExpectNear(Vec3TransformCoord(Vector3{0, 0, 1}, MatrixRotationY(kHalfPi)), 1, 0, 0);
    // Yaw-pitch-roll: roll, then pitch, then yaw.
    Matrix ypr = MatrixRotationYawPitchRoll(kHalfPi, kHalfPi, 0);
    Matrix byHand = MatrixMultiply(MatrixRotationX(kHalfPi), MatrixRotationY(kHalfPi));
    for (int i = 0; i < 4; ++i) {
        for (int j = 0; j < 4; ++j)
            EXPECT_NEAR(ypr.m[i][j], byHand.m[i][j], 1e-6f);
    }
}

TEST(Matrix, LeftHandedPerspectiveMapsDepthToZeroOne) {
    Matrix p = MatrixPerspectiveFovLH(3.1415927f / 4, 1, 1, 10000);
    EXPECT_NEAR(Vec3TransformCoord(Vector3{0, 0, 1}, p).Z, 0, 1e-6f);
    EXPECT_NEAR(Vec3TransformCoord(Vector3{0, 0, 10000}, p).Z, 1, 1e-6f);
    EXPECT_EQ(p.m[2][3], 1);
    EXPECT_NEAR(p.m[0][0], 2.4142136f, 1e-5f);
}

TEST(Matrix, VectorDifferenceAndCross) {
    ExpectNear(Vec3Subtract(Vector3{3, 2, 1}, Vector3{1, 1, 1}), 2, 1, 0);
    ExpectNear(Vec3Cross(Vector3{1, 0, 0}, Vector3{0, 1, 0}), 0, 0, 1);
}
