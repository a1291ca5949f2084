/*
 * Turns world-frame quads and actors into editor records, and editor records into the map the game
 * loads. Quads pass through one builder that converts the corners and fills in the mapping, so
 * floors and walls differ only in the corners they hand over. Compiling runs in two passes over
 * the buffers: the first checks and marks the texture slots in use, the second converts each
 * buffer with its renumbered slot. Editor maps are packed from index 0, while compiled maps keep
 * entry 0 unused and start at 1.
 */
#include "tools/make-assets/LevelBuild.h"

#include <string>

#include "engine/modVimblo.h"
#include "records/Error.h"
#include "records/Frames.h"
#include "records/Numbers.h"

namespace vimblo {

BufferRecord QuadFromWorld(const std::array<Vector3, 4>& world, int16_t slot) {
    BufferRecord b;
    // World to editor is the same negation of x as editor to world.
    for (int k = 0; k < 4; ++k)
        b.Vertex[k] = EditorToWorld(world[k]);
    b.InUse = kTrue;
    b.FixedMapping = 0;
    b.TextureIndex = slot;
    // The centre and the automatic coordinates the editor gives a buffer.
    RoundBufferCentre(b);
    AutomaticMapping(b);
    return b;
}

// The corners go round the rectangle, so 0 and 2 are opposite as QuadFromWorld expects; all four
// share z.
BufferRecord FloorQuad(float x0, float x1, float y0, float y1, float z, int16_t slot) {
    return QuadFromWorld({Vector3{x0, y0, z}, {x0, y1, z}, {x1, y1, z}, {x1, y0, z}}, slot);
}

BufferRecord WallQuad(float ax, float ay, float bx, float by, float top, float bottom,
                      int16_t slot) {
    // Vertices 1 and 0 along the top edge, 2 and 3 below them: v grows from
    // the top edge down, u along the wall.
    return QuadFromWorld({Vector3{ax, ay, top}, {bx, by, top}, {bx, by, bottom}, {ax, ay, bottom}},
                         slot);
}

// Unlike a quad's corners, the position is stored as given, with x not negated.
EntityRecord StoredActor(float x, float y, float z, float yaw) {
    EntityRecord e;
    e.Kind = kKindActor;
    e.Placement.X = x;
    e.Placement.Y = y;
    e.Placement.Z = z;
    e.Placement.Yaw = yaw;
    return e;
}

CompiledMap CompileLevel(const MapHeader& header, std::span<const BufferRecord> buffers,
                         std::span<const EntityRecord> entities, const TextureLibrary& library) {
    if (buffers.empty())
        throw VimbloError("cannot compile a level with no buffers");
    if (buffers.size() > 32767) {
        throw VimbloError("cannot compile " + std::to_string(buffers.size()) +
                          " buffers: a map holds at most 32767");
    }
    // In slotMap, -1 means unused and 0 means used but not yet numbered; the numbering loop below
    // replaces each 0 with the final texture index.
    const int top = library.LibraryTop();
    std::vector<int16_t> slotMap(size_t(top) + 1, -1);
    for (size_t i = 0; i < buffers.size(); ++i) {
        int16_t slot = buffers[i].TextureIndex;
        if (slot < 0 || slot > top) {
            throw VimbloError("buffer " + std::to_string(i + 1) + " uses texture slot " +
                              std::to_string(slot) + ", outside the library's 0.." +
                              std::to_string(top));
        }
        slotMap[size_t(slot)] = 0;
    }

    CompiledMap map;
    map.Header = header;
    // Used slots become textures 0.. in slot order, whatever the buffer order.
    for (int s = 0; s <= top; ++s) {
        // With slots 1, 3 and 5 in use, they become textures 0, 1 and 2, and slots 0, 2 and 4
        // leave no name behind.
        if (slotMap[size_t(s)] < 0)
            continue;
        slotMap[size_t(s)] = int16_t(map.TextureNames.size());
        map.TextureNames.push_back(library.Names[size_t(s)]);
    }
    map.Buffers.resize(1);  // entry 0 is unused and zero
    for (const BufferRecord& b : buffers) {
        map.Buffers.push_back(CompileBuffer(b, slotMap[size_t(b.TextureIndex)]));
    }
    map.Entities.resize(1);
    for (const EntityRecord& e : entities) {
        // Dropping free entries closes the gaps: kinds 5, 0, 5 end up as entities 1 and 2, so an
        // entity's number can differ from its editor slot.
        if (e.Kind != kKindFree)
            map.Entities.push_back(e);
    }
    map.Header.BufferCount = int16_t(buffers.size());
    // This holds the highest texture index, not the number of textures: three names give 2. The
    // entity count below subtracts 1 for the unused entry 0 instead.
    map.Header.TextureCount = int16_t(map.TextureNames.size() - 1);
    map.Header.EntityCount = int16_t(map.Entities.size() - 1);
    return map;
}

CompiledMap CompileEditorMap(const EditorMap& map, const TextureLibrary& library) {
    const int16_t numBuffers = map.Header.BufferCount, numEntities = map.Header.EntityCount;
    // Must come before the spans are made: a negative count cast to size_t would become a huge
    // length.
    if (numBuffers < 0 || numBuffers > kEditorSlots || numEntities < 0 ||
        numEntities > kEditorSlots) {
        throw VimbloError("editor map counts out of range: " + std::to_string(numBuffers) +
                          " buffers, " + std::to_string(numEntities) + " entities");
    }
    return CompileLevel(
        map.Header, std::span<const BufferRecord>(map.Buffers.data(), size_t(numBuffers)),
        std::span<const EntityRecord>(map.Entities.data(), size_t(numEntities)), library);
}

EditorMap MakeEditorMap(std::span<const BufferRecord> buffers,
                        std::span<const EntityRecord> entities) {
    if (buffers.size() > size_t(kEditorSlots) || entities.size() > size_t(kEditorSlots)) {
        throw VimbloError("an editor map holds at most 1000 buffers and 1000 entities");
    }
    EditorMap map;
    map.Header.Ambient = 0x00FFFFFF;
    map.Header.BufferCount = int16_t(buffers.size());
    map.Header.EntityCount = int16_t(entities.size());
    for (size_t i = 0; i < buffers.size(); ++i)
        map.Buffers[i] = buffers[i];
    for (size_t i = 0; i < entities.size(); ++i)
        map.Entities[i] = entities[i];
    return map;
}

}  // namespace vimblo
