/*
 * Keeps the present level whole and each step only as the byte ranges that differ, with their old
 * and new contents. Record adds a step, and Undo and Redo write one side of its ranges over the
 * present level while the step moves between the two lists. The steps' total size is held near a
 * limit by dropping the oldest.
 */
#include "editor/History.h"

#include <algorithm>

namespace vimblo {

namespace {

// Differing bytes closer than this are kept as one range.
constexpr size_t kJoinGap = 16;

}  // namespace

void History::Reset(std::vector<uint8_t> level) {
    present_ = std::move(level);
    done_.clear();
    undone_.clear();
    bytes_ = 0;
}

// Ranges come out in rising order without overlap, and a difference in length makes one last range
// at the common end.
std::vector<History::Change> History::Diff(const std::vector<uint8_t>& from,
                                           const std::vector<uint8_t>& to) {
    std::vector<Change> changes;
    const size_t common = std::min(from.size(), to.size());
    size_t i = 0;
    while (i < common) {
        if (from[i] == to[i]) {
            ++i;
            continue;
        }
        size_t end = i + 1, same = 0;
        // Looks ahead until 16 equal bytes in a row. Differences at 10 and 20 give one range from
        // 10 to 20; at 10 and 30 they give two.
        for (size_t j = end; j < common && same < kJoinGap; ++j) {
            if (from[j] == to[j]) {
                ++same;
            } else {
                end = j + 1;
                same = 0;
            }
        }
        Change c;
        c.Offset = i;
        c.Before.assign(from.begin() + long(i), from.begin() + long(end));
        c.After.assign(to.begin() + long(i), to.begin() + long(end));
        changes.push_back(std::move(c));
        i = end;
    }
    // A level of another length (not made by the editor) is kept whole.
    if (from.size() != to.size()) {
        Change c;
        c.Offset = common;
        c.Before.assign(from.begin() + long(common), from.end());
        c.After.assign(to.begin() + long(common), to.end());
        changes.push_back(std::move(c));
    }
    return changes;
}

bool History::Record(const std::string& label, std::vector<uint8_t> level) {
    // An unchanged level adds no step and leaves the undone ones ready for redo.
    if (level == present_)
        return false;
    Step step;
    step.Label = label;
    step.Changes = Diff(present_, level);
    for (const Change& c : step.Changes)
        step.Bytes += c.Before.size() + c.After.size() + sizeof(Change);
    // bytes_ counts both lists, so the undone steps' sizes must come off before they are cleared.
    for (const Step& s : undone_)
        bytes_ -= s.Bytes;
    undone_.clear();
    bytes_ += step.Bytes;
    done_.push_back(std::move(step));
    present_ = std::move(level);
    // The newest step stays even when it alone is over the limit, so the last change can be
    // undone.
    while (bytes_ > limit_ && done_.size() > 1)
        DropOldest();
    return true;
}

void History::DropOldest() {
    bytes_ -= done_.front().Bytes;
    done_.pop_front();
}

namespace {

// Writes one side of a change over the level, growing or shrinking it for a
// change at its end.
void Apply(std::vector<uint8_t>& level, size_t offset, const std::vector<uint8_t>& bytes,
           size_t replaced) {
    if (bytes.size() == replaced) {
        std::copy(bytes.begin(), bytes.end(), level.begin() + long(offset));
        return;
    }
    // Only a change at the level's end alters the length, so the offsets of the others stay right.
    level.erase(level.begin() + long(offset), level.begin() + long(offset + replaced));
    level.insert(level.begin() + long(offset), bytes.begin(), bytes.end());
}

}  // namespace

const std::vector<uint8_t>& History::Undo() {
    if (done_.empty())
        return present_;
    Step step = std::move(done_.back());
    done_.pop_back();
    // Goes backwards, so a change of length, stored last, is taken back first. bytes_ stays as it
    // is because the step is only moved.
    for (auto c = step.Changes.rbegin(); c != step.Changes.rend(); ++c)
        Apply(present_, c->Offset, c->Before, c->After.size());
    undone_.push_back(std::move(step));
    return present_;
}

const std::vector<uint8_t>& History::Redo() {
    if (undone_.empty())
        return present_;
    Step step = std::move(undone_.back());
    undone_.pop_back();
    for (const Change& c : step.Changes)
        Apply(present_, c.Offset, c.After, c.Before.size());
    done_.push_back(std::move(step));
    return present_;
}

}  // namespace vimblo
