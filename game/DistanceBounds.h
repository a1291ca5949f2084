// Bounds on the distance the over-the-quad test computes, from the face
// value alone: they tell where a quad is surely beyond a reach without the
// foot and the square root.
//
// Invariant (relied on by everything below and by the index's regions): for
// a point p over quad q, with w = q.Face.Sum(p) and g = |w| / |N|, the
// distance FaceDistance computes lies within
//     [g (1 - kDistanceTolerance) - DistanceMargin(p),
//      g (1 + kDistanceTolerance) + DistanceMargin(p)]:
// the float roundings of T, of the foot's coordinates and of the two square
// roots, with room to spare. The tests that compare the index with the
// linear scan bit for bit hold it to account.
#pragma once

#include <cmath>
#include <limits>

#include "game/QuadTest.h"
#include "game/SearchBox.h"

namespace vimblo {

constexpr double kDistanceTolerance = 4e-6;
// DistanceMargin grows by this much per unit of |x| + |y| + |z|.
constexpr double kMarginPerUnit = 1e-6;

inline double DistanceMargin(const Vector3& p) {
    return kMarginPerUnit *
               (std::fabs(double(p.X)) + std::fabs(double(p.Y)) + std::fabs(double(p.Z))) +
           1e-30;
}

// Bounds on the computed distance of a quad p is over, from its face value
// w and DistanceMargin(p); both minus infinity when they cannot be trusted
// (then the exact distance decides).
struct DistanceRange {
    double Lo, Hi;
};
inline DistanceRange BoundsOf(const QuadTest& q, double w, double margin) {
    const double g = std::fabs(w) * q.InverseLength;
    DistanceRange b{g * (1 - kDistanceTolerance) - margin, g * (1 + kDistanceTolerance) + margin};
    // Lo lies between -margin and Hi: when Hi is finite, so is Lo.
    if (!std::isfinite(b.Hi))
        b.Lo = b.Hi = -std::numeric_limits<double>::infinity();
    return b;
}

// Heights lo..hi, as doubles.
struct Heights {
    double Lo, Hi;
};

// The heights, in box, outside which the quad's face is surely farther than
// `reach` from every point of the box: the quad's computed distance there
// is above reach. Every height when nothing can be said (values that are not
// finite); an empty interval when no height of the box comes near.
Heights ContactHeights(const QuadTest& t, const SearchBox& box, float reach);

// How far from p quad t (search box `box`) is surely not found at a
// computed distance of `reach` or less, for points q within `most` of p:
// none nearer than Box to p is in the search box, and none is found where
// sum over the axes a of Normal[a] |q_a - p_a| < Face (Normal: the unit
// normal's sizes, so that this sum is at most |q - p|). All at most `most`;
// 0 or less when nothing can be said.
struct QuadClearance {
    double Box, Face;
    double Normal[3];
};
QuadClearance Clearance(const QuadTest& t, const SearchBox& box, const Vector3& p, float reach,
                        double most);

}  // namespace vimblo
