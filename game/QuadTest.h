// The over-the-quad test of the nearest-quad query (game/Collision.h) in a
// prepared form: the values that depend on the quad alone, computed once,
// so that a query repeats none of the quad's own arithmetic. A prepared
// test answers exactly as the test on the quad's corners does.
#pragma once

#include <array>
#include <cstdint>

#include "engine/modVimblo.h"
#include "records/Records.h"

namespace vimblo {

// The nearest-quad query counts a quad only when it is strictly nearer.
constexpr float kSearchRadius = 10.0f;

// The exact plane value N . (P - A) of the over-the-quad test, split in the
// plane's part (rounded once to a float) and the point's part.
inline float PlaneOffsetOf(const Vector3& n, const Vector3& a) {
    return float(-(double(n.X) * double(a.X)) - double(n.Y) * double(a.Y) -
                 double(n.Z) * double(a.Z));
}
inline float PlaneValue(const Vector3& n, float s, const Vector3& p) {
    return float(double(n.Y) * double(p.Y) + double(n.X) * double(p.X) + double(n.Z) * double(p.Z) +
                 double(s));
}
inline double LengthSquaredOf(const Vector3& n) {
    return double(n.Y) * double(n.Y) + double(n.X) * double(n.X) + double(n.Z) * double(n.Z);
}

// A query point in doubles, converted once for all the quads it is tested on.
struct QueryPoint {
    double X, Y, Z;
    explicit QueryPoint(const Vector3& p) : X(p.X), Y(p.Y), Z(p.Z) {}
};

// One plane of the over-the-quad test, a . P + s, in doubles: exact copies
// of the floats the test reads, so that the loop converts nothing.
struct TestPlane {
    double X = 0, Y = 0, Z = 0, Offset = 0;
    // a . P + s in the order of PlaneValue, unrounded; ValueAt rounds it.
    double Sum(const QueryPoint& p) const { return Y * p.Y + X * p.X + Z * p.Z + Offset; }
    float ValueAt(const QueryPoint& p) const { return float(Sum(p)); }
};

struct QuadTest {
    // E01, E03 (through C0), E21, E23 (through C2): the prism's planes.
    std::array<TestPlane, 4> Prism{};
    TestPlane Face;            // N = E01 x E03 and -(N . C0)
    double LengthSquared = 0;  // |N|^2; 0 when the corners span no plane
    double InverseLength = 0;  // 1 / |N| (0 with no plane), for bounds only
    // Bit k set: prism plane k is not one the index's search box decides,
    // and a point in the box must still be tested on it.
    uint8_t OpenPlanes = 0xF;
};

// The quad's part of the over-the-quad test.
QuadTest PrepareQuad(const CompiledBuffer& q);

// The four prism tests on a prepared quad.
inline bool OverPrism(const QueryPoint& p, const QuadTest& q) {
    // All four, then one branch: each is cheap, and which one fails varies.
    const int out = int(q.Prism[0].ValueAt(p) > 0) | int(q.Prism[1].ValueAt(p) > 0) |
                    int(q.Prism[2].ValueAt(p) > 0) | int(q.Prism[3].ValueAt(p) > 0);
    return out == 0;
}

// The prism tests that the index's search box left open.
inline bool OverOpenPlanes(const QueryPoint& p, const QuadTest& q) {
    for (int k = 0; k < 4; ++k) {
        if ((q.OpenPlanes >> k & 1) && q.Prism[size_t(k)].ValueAt(p) > 0)
            return false;
    }
    return true;
}

// The foot of p on the face, of face value w (face.Sum(p)), and the distance
// to it, rounded as the over-the-quad test computes them.
inline float FaceDistance(const Vector3& p, const TestPlane& face, double w, double lengthSquared,
                          Vector3& foot) {
    const float t = float(-(w / lengthSquared));
    foot = Vector3{float(face.X * double(t) + double(p.X)), float(face.Y * double(t) + double(p.Y)),
                   float(face.Z * double(t) + double(p.Z))};
    return Distance3D(p, foot);
}

}  // namespace vimblo
