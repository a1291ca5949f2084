// The demo level, its texture library and its compiled form.
#pragma once

#include "records/MapFiles.h"

namespace vimblo {

// Slots 0.. of Editor.cfg: the level textures in slot order, then one empty
// slot.
TextureLibrary DemoLibrary();

// The demo level as the editor would save it (slots 1..BufferCount, the two
// enemies in entity slots 1 and 2).
EditorMap DemoEditorMap();

// Heights of the demo level (world frame, z grows downward).
constexpr float kDemoFloorZ = 2.0f;
constexpr float kDemoStepZ = 1.0f;      // 1.0 up: climbed by walking
constexpr float kDemoPlatformZ = 0.0f;  // 2.0 up from the floor: walking is refused
constexpr float kDemoPitZ = 6.0f;       // 4.0 down

}  // namespace vimblo
