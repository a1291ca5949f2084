// The float thresholds of the over-the-quad test: a prism plane square to an
// axis passes exactly the floats on one side of a threshold on that axis, so
// such tests are decided by a box of floats before any arithmetic. The index
// narrows each quad's box further to the region it can be found from.
#pragma once

#include "game/QuadTest.h"
#include "records/Records.h"

namespace vimblo {

// A box of floats, checked before a quad's own tests.
struct SearchBox {
    float Lo[3], Hi[3];
    bool HoldsXY(const Vector3& p) const {
        return (p.X >= Lo[0]) & (p.X <= Hi[0]) & (p.Y >= Lo[1]) & (p.Y <= Hi[1]);
    }
    bool Holds(const Vector3& p) const {
        return (p.X >= Lo[0]) & (p.X <= Hi[0]) & (p.Y >= Lo[1]) & (p.Y <= Hi[1]) & (p.Z >= Lo[2]) &
               (p.Z <= Hi[2]);
    }
    bool Meets(const SearchBox& b) const {
        return (Lo[0] <= b.Hi[0]) & (Hi[0] >= b.Lo[0]) & (Lo[1] <= b.Hi[1]) & (Hi[1] >= b.Lo[1]) &
               (Lo[2] <= b.Hi[2]) & (Hi[2] >= b.Lo[2]);
    }
    bool Covers(const SearchBox& inner) const {
        bool covers = true;
        for (int a = 0; a < 3; ++a)
            covers &= (Lo[a] <= inner.Lo[a]) & (inner.Hi[a] <= Hi[a]);
        return covers;
    }
};

// Invariant: a point passes the prism tests on the planes square to an axis
// exactly when the returned box holds it (to the float: the thresholds are
// found by the test's own rounded arithmetic). Sets t.OpenPlanes to the
// other planes, which a point in the box must still be tested on.
SearchBox PrismThresholds(QuadTest& t);

// The float at or below v (down), or at or above it.
float RoundedOutward(double v, bool down);

}  // namespace vimblo
