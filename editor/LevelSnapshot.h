// The level as Save would write it (header with the counts, all slots of both
// tables), to tell whether a command changed it: the editor's one measure of
// "modified".
#pragma once

#include <array>
#include <cstdint>
#include <vector>

#include "records/MapFiles.h"
#include "records/Records.h"

namespace vimblo {

class Editor;

class LevelSnapshot {
  public:
    explicit LevelSnapshot(const Editor& editor) { Take(editor); }
    void Take(const Editor& editor);
    // True when Save would write, byte for byte, the file it would have
    // written for the level taken. Bytes of the records that no file holds
    // (the padding between their fields) do not count.
    bool Matches(const Editor& editor) const;

  private:
    // The file's bytes.
    std::vector<uint8_t> bytes_;
    // The tables' memory as taken: a record whose memory is unchanged writes
    // unchanged bytes, so only the others are packed and compared.
    std::array<BufferRecord, kEditorSlots + 1> buffers_{};
    std::array<EntityRecord, kEditorSlots + 1> entities_{};
};

}  // namespace vimblo
