// The undo history of the level: each step keeps only the byte ranges of the
// level (as the editor map file holds it) that the step changed, before and
// after, so undo and redo restore the level byte for byte. The history is
// bounded by memory: when the kept steps hold more than the limit, the
// oldest are dropped (the newest step is always kept). Whether the level
// differs from its file is not the history's to say: LevelSnapshot compares
// the bytes a save would write.
#pragma once

#include <cstddef>
#include <cstdint>
#include <deque>
#include <string>
#include <vector>

namespace vimblo {

class History {
  public:
    // 16 MB of changed bytes (before and after) across all kept steps.
    static constexpr size_t kDefaultLimit = size_t(16) << 20;

    explicit History(size_t byteLimit = kDefaultLimit) : limit_(byteLimit) {}

    // A fresh history whose present state is `level`.
    void Reset(std::vector<uint8_t> level);
    // Records the change from the present state to `level` as one step named
    // `label`, and drops every undone step. False, and nothing recorded, when
    // `level` is the present state.
    bool Record(const std::string& label, std::vector<uint8_t> level);

    bool CanUndo() const { return !done_.empty(); }
    bool CanRedo() const { return !undone_.empty(); }
    // The names of the steps Undo and Redo would take back; empty when none.
    std::string UndoLabel() const { return CanUndo() ? done_.back().Label : std::string(); }
    std::string RedoLabel() const { return CanRedo() ? undone_.back().Label : std::string(); }
    // Take one step back or forward; the present state afterwards. Nothing
    // happens when there is no step.
    const std::vector<uint8_t>& Undo();
    const std::vector<uint8_t>& Redo();
    const std::vector<uint8_t>& Present() const { return present_; }

    size_t StepCount() const { return done_.size() + undone_.size(); }
    // Changed bytes held by all kept steps.
    size_t Bytes() const { return bytes_; }

  private:
    struct Change {
        size_t Offset = 0;
        std::vector<uint8_t> Before, After;
    };
    struct Step {
        std::string Label;
        std::vector<Change> Changes;
        size_t Bytes = 0;
    };
    static std::vector<Change> Diff(const std::vector<uint8_t>& from,
                                    const std::vector<uint8_t>& to);
    void DropOldest();

    size_t limit_;
    std::vector<uint8_t> present_;
    std::deque<Step> done_;
    std::vector<Step> undone_;
    size_t bytes_ = 0;
};

}  // namespace vimblo
