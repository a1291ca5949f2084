/*
 * Reduces a quad's corners to four side planes and a face plane, offsets rounded to float, for
 * queries to evaluate.
 */
#include "game/QuadTest.h"

#include <cmath>

#include "engine/Matrix.h"

namespace vimblo {

namespace {

TestPlane PlaneThrough(const Vector3& n, const Vector3& a) {
    return TestPlane{n.X, n.Y, n.Z, PlaneOffsetOf(n, a)};
}

}  // namespace

QuadTest PrepareQuad(const CompiledBuffer& q) {
    const Vector3& c0 = q.Corner[0];
    const Vector3& c2 = q.Corner[2];
    const Vector3 e01 = Vec3Subtract(c0, q.Corner[1]), e03 = Vec3Subtract(c0, q.Corner[3]);
    const Vector3 n = Vec3Cross(e01, e03);
    QuadTest t;
    // With C0 at x=4 and C1 at the origin, e01 is (4,0,0), offset -16: x=5 gives 4, positive, so
    // outside.
    t.Prism = {PlaneThrough(e01, c0), PlaneThrough(e03, c0),
               PlaneThrough(Vec3Subtract(c2, q.Corner[1]), c2),
               PlaneThrough(Vec3Subtract(c2, q.Corner[3]), c2)};
    t.Face = PlaneThrough(n, c0);
    t.LengthSquared = LengthSquaredOf(n);
    // Corners on one line give zero; InverseLength then stays 0.
    if (t.LengthSquared > 0)
        t.InverseLength = 1 / std::sqrt(t.LengthSquared);
    return t;
}

}  // namespace vimblo
