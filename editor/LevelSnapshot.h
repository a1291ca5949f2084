// A copy of the level as an editor map holds it (header, counts, all slots of
// both tables), to tell whether a command changed it.
#pragma once

#include <array>
#include <cstdint>

#include "records/MapFiles.h"
#include "records/Records.h"

namespace vimblo {

class Editor;

class LevelSnapshot {
  public:
    explicit LevelSnapshot(const Editor& editor) { Take(editor); }
    void Take(const Editor& editor);
    // True when the editor's level is, byte for byte, the one taken.
    bool Matches(const Editor& editor) const;

  private:
    MapHeader header_;
    int16_t numBuffers_ = 0, numEntities_ = 0;
    std::array<BufferRecord, kEditorSlots + 1> buffers_{};
    std::array<EntityRecord, kEditorSlots + 1> entities_{};
};

}  // namespace vimblo
