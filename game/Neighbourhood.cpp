/*
 * Answers a box request from the kept slots, the current one first, and gathers from the index
 * only when none covers it. A gather overwrites the least recently used slot, so a returned
 * pointer is good only until a later request reuses that slot.
 */
#include "game/Neighbourhood.h"

#include <algorithm>

namespace vimblo {

namespace {

// How much larger than asked a neighbourhood is gathered, on every side.
constexpr double kNeighbourhoodMargin = 0.75;

}  // namespace

void Neighbourhoods::Clear() {
    for (Kept& k : kept_)
        k.Valid = false;
    // Covering tries currentKept_ without looking at Valid, so clearing the flags alone would
    // leave a stale hit.
    current_ = nullptr;
    currentKept_ = nullptr;
}

const Neighbourhood* Neighbourhoods::Covering(const SearchBox& box, const QuadIndex& index,
                                              float contact) {
    ++requests_;
    if (currentKept_ && currentKept_->Near.Box.Covers(box)) {
        currentKept_->LastUse = requests_;
        return current_;
    }
    Kept* oldest = &kept_[0];
    for (Kept& k : kept_) {
        if (k.Valid && k.Near.Box.Covers(box)) {
            k.LastUse = requests_;
            currentKept_ = &k;
            current_ = &k.Near;
            return current_;
        }
        if (k.LastUse < oldest->LastUse)
            oldest = &k;
    }
    SearchBox grown;
    for (int a = 0; a < 3; ++a) {
        // A side of 1..2 is gathered as 0.25..2.75: a later 1.5..2.5 is covered, 2..3 is not.
        grown.Lo[a] = float(double(box.Lo[a]) - kNeighbourhoodMargin);
        grown.Hi[a] = float(double(box.Hi[a]) + kNeighbourhoodMargin);
    }
    Neighbourhood& near = oldest->Near;
    oldest->Valid = grown.Covers(box) && index.Neighbourhood(grown, near.Quads);
    near.Box = grown;
    near.Reach.clear();
    if (oldest->Valid) {
        for (const QuadIndex::NearQuad& q : near.Quads) {
            // Measured over the grown box, so the heights hold for later boxes inside it too.
            Heights h = ContactHeights(index.Test(q.Quad), grown, contact);
            // Outside its search box the quad is not a candidate at all.
            h.Lo = std::max(h.Lo, double(q.Box.Lo[2]));
            h.Hi = std::min(h.Hi, double(q.Box.Hi[2]));
            near.Reach.push_back(h);
        }
    }
    oldest->LastUse = requests_;
    currentKept_ = oldest->Valid ? oldest : nullptr;
    current_ = oldest->Valid ? &near : nullptr;
    return current_;
}

}  // namespace vimblo
