// Pure matrix and vector functions, on row vectors (in A * B, A acts first).
#pragma once

#include "platform/api/D3DTypes.h"
#include "records/Records.h"

namespace vimblo {

// 4x4 matrix applied to row vectors: p' = p * M; in A * B, A acts first.
struct Matrix {
    float m[4][4] = {};
};

Matrix MatrixIdentity();
// a * b on row vectors: a acts first.
Matrix MatrixMultiply(const Matrix& a, const Matrix& b);
// The numbers as the device takes them, row by row, and back.
TransformRows RowsOf(const Matrix& m);
Matrix MatrixFromRows(const TransformRows& rows);

Matrix MatrixTranslation(float x, float y, float z);
// (x, y, z) -> (x, y cos a - z sin a, y sin a + z cos a)
Matrix MatrixRotationX(float angle);
// (x, y, z) -> (x cos a + z sin a, y, -x sin a + z cos a)
Matrix MatrixRotationY(float angle);
Matrix MatrixRotationZ(float angle);
// Roll about z, then pitch about x, then yaw about y.
Matrix MatrixRotationYawPitchRoll(float yaw, float pitch, float roll);
// Left-handed, looking along +z, depth mapped to 0..1.
Matrix MatrixPerspectiveFovLH(float fovY, float aspect, float zNear, float zFar);

Vector3 Vec3Subtract(const Vector3& a, const Vector3& b);
Vector3 Vec3Cross(const Vector3& a, const Vector3& b);
// The row vector (p, 1) times m, divided by its w.
Vector3 Vec3TransformCoord(const Vector3& p, const Matrix& m);

}  // namespace vimblo
