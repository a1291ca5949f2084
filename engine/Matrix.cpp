/*
 * Builds and combines 4x4 transforms for row vectors, returning each result by value and keeping
 * no state. Translation therefore sits in the fourth row, and a projection leaves its divisor in w
 * for Vec3TransformCoord to divide out. A new Matrix is all zeros, so the builders set just the
 * entries that differ.
 */
#include "engine/Matrix.h"

#include <cmath>
#include <cstring>

namespace vimblo {

Matrix MatrixIdentity() {
    Matrix r;
    for (int i = 0; i < 4; ++i)
        r.m[i][i] = 1;
    return r;
}

Matrix MatrixMultiply(const Matrix& a, const Matrix& b) {
    Matrix r;
    for (int i = 0; i < 4; ++i) {
        for (int j = 0; j < 4; ++j) {
            float s = 0;
            for (int k = 0; k < 4; ++k)
                s += a.m[i][k] * b.m[k][j];
            r.m[i][j] = s;
        }
    }
    return r;
}

TransformRows RowsOf(const Matrix& m) {
    TransformRows rows;
    // Copies 64 bytes, so TransformRows must hold sixteen contiguous floats.
    std::memcpy(rows.data(), &m.m[0][0], sizeof m.m);
    return rows;
}

Matrix MatrixFromRows(const TransformRows& rows) {
    Matrix m;
    std::memcpy(&m.m[0][0], rows.data(), sizeof m.m);
    return m;
}

Matrix MatrixTranslation(float x, float y, float z) {
    Matrix r = MatrixIdentity();
    r.m[3][0] = x;
    r.m[3][1] = y;
    r.m[3][2] = z;
    return r;
}

Matrix MatrixRotationX(float angle) {
    float c = std::cos(angle), s = std::sin(angle);
    Matrix r = MatrixIdentity();
    r.m[1][1] = c;
    r.m[1][2] = s;
    r.m[2][1] = -s;
    r.m[2][2] = c;
    return r;
}

Matrix MatrixRotationY(float angle) {
    float c = std::cos(angle), s = std::sin(angle);
    Matrix r = MatrixIdentity();
    r.m[0][0] = c;
    r.m[0][2] = -s;
    r.m[2][0] = s;
    r.m[2][2] = c;
    return r;
}

// (x, y, z) -> (x cos a - y sin a, x sin a + y cos a, z); a quarter turn takes +x to +y.
Matrix MatrixRotationZ(float angle) {
    float c = std::cos(angle), s = std::sin(angle);
    Matrix r = MatrixIdentity();
    r.m[0][0] = c;
    r.m[0][1] = s;
    r.m[1][0] = -s;
    r.m[1][1] = c;
    return r;
}

Matrix MatrixRotationYawPitchRoll(float yaw, float pitch, float roll) {
    return MatrixMultiply(MatrixMultiply(MatrixRotationZ(roll), MatrixRotationX(pitch)),
                          MatrixRotationY(yaw));
}

Matrix MatrixPerspectiveFovLH(float fovY, float aspect, float zNear, float zFar) {
    float h = 1.0f / std::tan(fovY / 2);
    Matrix r;
    r.m[0][0] = h / aspect;
    r.m[1][1] = h;
    // With zNear 1 and zFar 5 these entries are 1.25 and -1.25: z = 1 gives depth 0, z = 5 gives
    // (6.25 - 1.25) / 5 = 1.
    r.m[2][2] = zFar / (zFar - zNear);
    // Copies view z into w, which makes the later divide shrink distant points.
    r.m[2][3] = 1;
    r.m[3][2] = -zNear * zFar / (zFar - zNear);
    return r;
}

Vector3 Vec3Subtract(const Vector3& a, const Vector3& b) {
    return Vector3{a.X - b.X, a.Y - b.Y, a.Z - b.Z};
}

Vector3 Vec3Cross(const Vector3& a, const Vector3& b) {
    return Vector3{a.Y * b.Z - a.Z * b.Y, a.Z * b.X - a.X * b.Z, a.X * b.Y - a.Y * b.X};
}

Vector3 Vec3TransformCoord(const Vector3& p, const Matrix& m) {
    float v[4] = {p.X, p.Y, p.Z, 1};
    float o[4];
    for (int j = 0; j < 4; ++j) {
        o[j] = v[0] * m.m[0][j] + v[1] * m.m[1][j] + v[2] * m.m[2][j] + v[3] * m.m[3][j];
    }
    // Affine matrices give w = 1; under a perspective matrix, a point in the eye's plane has w = 0
    // and no finite result.
    return Vector3{o[0] / o[3], o[1] / o[3], o[2] / o[3]};
}

}  // namespace vimblo
