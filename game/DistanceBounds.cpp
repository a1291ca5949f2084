#include "game/DistanceBounds.h"

#include <algorithm>
#include <limits>

namespace vimblo {

Heights ContactHeights(const QuadTest& t, const SearchBox& box, float reach) {
    // Where a point's computed distance is at most reach, its face value w
    // is at most about W = (reach + margin) / (|1 / N| (1 - tolerance)). In
    // real arithmetic w = Fz z + R with R = Fx x + Fy y + D, and R is
    // bounded over the box by its corners; so |w| <= W only on one interval
    // of heights. It is widened far beyond the roundings of w, R and the
    // division.
    const double all = std::numeric_limits<double>::infinity();
    double extent[3];
    for (int a = 0; a < 3; ++a)
        extent[a] = std::max(std::fabs(double(box.Lo[a])), std::fabs(double(box.Hi[a])));
    const double margin = kMarginPerUnit * (extent[0] + extent[1] + extent[2]) + 1e-30;
    const TestPlane& f = t.Face;
    const double x0 = f.X * double(box.Lo[0]), x1 = f.X * double(box.Hi[0]);
    const double y0 = f.Y * double(box.Lo[1]), y1 = f.Y * double(box.Hi[1]);
    const double lo = std::min(x0, x1) + std::min(y0, y1) + f.Offset;
    const double hi = std::max(x0, x1) + std::max(y0, y1) + f.Offset;
    const double error = 1e-12 * (std::fabs(f.X) * extent[0] + std::fabs(f.Y) * extent[1] +
                                  std::fabs(f.Z) * extent[2] + std::fabs(f.Offset));
    const double w =
        (double(reach) + margin) * (1 + 1e-9) / ((1 - kDistanceTolerance) * t.InverseLength) +
        2 * error;
    if (t.LengthSquared == 0 || !std::isfinite(w) || !std::isfinite(lo) || !std::isfinite(hi))
        return Heights{-all, all};
    if (f.Z == 0) {
        const double nearest = lo > 0 ? lo : hi < 0 ? -hi : 0;
        return nearest > w ? Heights{all, -all} : Heights{-all, all};
    }
    double a = (-w - hi) / f.Z, b = (w - lo) / f.Z;
    if (a > b)
        std::swap(a, b);
    const double slack = 1e-9 * std::max(std::fabs(a), std::fabs(b)) + 1e-30;
    if (!std::isfinite(a) || !std::isfinite(b))
        return Heights{-all, all};
    return Heights{a - slack, b + slack};
}

QuadClearance Clearance(const QuadTest& t, const SearchBox& box, const Vector3& p, float reach,
                        double most) {
    const double at[3] = {p.X, p.Y, p.Z};
    // Outside the search box the quad is not found at all.
    double outside = 0;
    for (int a = 0; a < 3; ++a) {
        const double d = std::max({double(box.Lo[a]) - at[a], at[a] - double(box.Hi[a]), 0.0});
        outside += d * d;
    }
    QuadClearance c{std::min(most, std::sqrt(outside) * (1 - 1e-9)), 0, {0, 0, 0}};
    // Never over any point, or never found (the foot is not a number).
    if (!(t.LengthSquared > 0 && std::isfinite(t.LengthSquared))) {
        c.Box = c.Face = most;
        return c;
    }
    // The face: g = |w| / |N| is exact to within `error`, and moves by at
    // most the sum of Normal[a] |q_a - p_a| from p to q; a point q within
    // `most` of p is found within reach only where g(q) <= (reach +
    // DistanceMargin(q)) / (1 - tolerance).
    const TestPlane& f = t.Face;
    const double g = std::fabs(f.Sum(QueryPoint(p))) * t.InverseLength;
    const double far = most + 1;
    const double error =
        1e-12 * t.InverseLength *
        (std::fabs(f.X) * (std::fabs(at[0]) + far) + std::fabs(f.Y) * (std::fabs(at[1]) + far) +
         std::fabs(f.Z) * (std::fabs(at[2]) + far) + std::fabs(f.Offset));
    const double margin =
        kMarginPerUnit * (std::fabs(at[0]) + std::fabs(at[1]) + std::fabs(at[2]) + 2 * far) + 1e-30;
    const double needed = (double(reach) + margin) * (1 + 1e-9) / (1 - kDistanceTolerance);
    const double face = (g - 2 * error - needed) * (1 - 1e-9);
    if (std::isfinite(face))
        c.Face = std::min(face, most);
    const double n[3] = {f.X, f.Y, f.Z};
    for (int a = 0; a < 3; ++a)
        c.Normal[a] = std::fabs(n[a]) * t.InverseLength * (1 + 1e-9);
    return c;
}

}  // namespace vimblo
