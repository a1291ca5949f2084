// Neighbourhoods kept from query to query: an actor moves little from one
// pass to the next, so the index's quads for a small box around it are
// gathered once and the next requests that the box covers pick their
// candidates from them.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "game/DistanceBounds.h"
#include "game/QuadIndex.h"
#include "game/SearchBox.h"

namespace vimblo {

// The quads a point of Box can be over within the search radius, ascending,
// each with its search box, and beside each (Reach) the heights within its
// search box outside which its face is surely farther than the contact
// distance from every point of the box.
// Invariant: for every p in Box, the quads whose search box holds p are
// exactly those QuadIndex::ForCandidates(p) gives, in the same order.
struct Neighbourhood {
    SearchBox Box{};
    std::vector<QuadIndex::NearQuad> Quads;
    std::vector<Heights> Reach;
};

class Neighbourhoods {
  public:
    // The kept neighbourhood that covers `box`, gathered (a little larger
    // than asked) when none does; nullptr when the index refuses the box
    // (too large, or not finite). Reach is for `contact`.
    const Neighbourhood* Covering(const SearchBox& box, const QuadIndex& index, float contact);
    // The last one Covering gave, if any.
    const Neighbourhood* Current() const { return current_; }
    // Forgets them all (the index changed).
    void Clear();

  private:
    struct Kept {
        bool Valid = false;
        Neighbourhood Near;
        uint64_t LastUse = 0;
    };
    // Room for the probes' and the chase's neighbourhoods of a few actors.
    static constexpr size_t kKept = 8;
    Kept kept_[kKept];
    const Neighbourhood* current_ = nullptr;
    Kept* currentKept_ = nullptr;
    uint64_t requests_ = 0;
};

}  // namespace vimblo
