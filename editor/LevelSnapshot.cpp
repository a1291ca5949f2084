#include "editor/LevelSnapshot.h"

#include <cstring>
#include <type_traits>

#include "editor/modEditor.h"

namespace vimblo {

namespace {

// The tables are compared as memory: records that were copied whole carry
// their padding along, and fields written one by one never touch it, so a
// difference can only be a real change or a record assigned anew.
template <class T, size_t N>
bool SameBytes(const std::array<T, N>& a, const std::array<T, N>& b) {
    static_assert(std::is_trivially_copyable_v<T>);
    return std::memcmp(a.data(), b.data(), sizeof(T) * N) == 0;
}

// The header's two counts are not the level's: a save writes NumBuffers and
// NumEntities in their place.
bool SameHeader(const MapHeader& a, const MapHeader& b) {
    return a.Ambient == b.Ambient && a.TextureCount == b.TextureCount &&
           a.MeshCount == b.MeshCount && a.Reserved == b.Reserved;
}

}  // namespace

void LevelSnapshot::Take(const Editor& editor) {
    header_ = editor.Header;
    numBuffers_ = editor.NumBuffers;
    numEntities_ = editor.NumEntities;
    buffers_ = editor.Buffers;
    entities_ = editor.Entities;
}

bool LevelSnapshot::Matches(const Editor& editor) const {
    return numBuffers_ == editor.NumBuffers && numEntities_ == editor.NumEntities &&
           SameHeader(header_, editor.Header) && SameBytes(buffers_, editor.Buffers) &&
           SameBytes(entities_, editor.Entities);
}

}  // namespace vimblo
