// Building levels as the editor holds them, and compiling them for the game.
// Quads are described in the world frame (z grows downward) and stored in the
// editor frame (x negated), with the centre and the automatic texture
// coordinates the editor would give them.
#pragma once

#include <cstdint>
#include <span>
#include <vector>

#include "editor/modEditor.h"
#include "records/MapFiles.h"
#include "records/Records.h"

namespace vimblo {

// A new in-use buffer from four world-frame corners in order around the quad
// (corner 0 and 2 opposite), with its centre and automatic mapping.
BufferRecord QuadFromWorld(const std::array<Vector3, 4>& world, int16_t slot);

// A horizontal quad over x0..x1, y0..y1 at world height z.
BufferRecord FloorQuad(float x0, float x1, float y0, float y1, float z, int16_t slot);

// A vertical quad from (ax, ay) to (bx, by), between the world heights top and
// bottom (top < bottom, since z grows downward). The texture's v runs down.
BufferRecord WallQuad(float ax, float ay, float bx, float by, float top, float bottom,
                      int16_t slot);

// An actor stored in a map: Kind 5 at a world position, facing `yaw` degrees.
EntityRecord StoredActor(float x, float y, float z, float yaw);

// The compiler's conversion: every buffer to a compiled quad with all eight of
// its texture coordinates, the used library slots renumbered 0.. in slot
// order, only entities whose Kind is not 0, and the header's three counts
// replaced. A level with no buffers, a buffer whose slot is outside the
// library, or more quads than 16 bits count is an error.
CompiledMap CompileLevel(const MapHeader& header, std::span<const BufferRecord> buffers,
                         std::span<const EntityRecord> entities, const TextureLibrary& library);

// CompileLevel over an editor map's slots 1..BufferCount and 1..EntityCount.
CompiledMap CompileEditorMap(const EditorMap& map, const TextureLibrary& library);

// An editor map holding the given buffers and entities in slots 1.., with the
// editor's white ambient light.
EditorMap MakeEditorMap(std::span<const BufferRecord> buffers,
                        std::span<const EntityRecord> entities);

}  // namespace vimblo
