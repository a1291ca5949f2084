#include "editor/LevelSnapshot.h"

#include <algorithm>
#include <cstring>
#include <type_traits>

#include "editor/modEditor.h"
#include "records/Packing.h"

namespace vimblo {

namespace {

// Whether `record` packs to the bytes at `at` of the file.
template <class T>
bool PacksTo(const T& record, const std::vector<uint8_t>& file, size_t at) {
    const std::vector<uint8_t> packed = Pack(record);
    return at + packed.size() <= file.size() &&
           std::equal(packed.begin(), packed.end(), file.begin() + long(at));
}

// The slots of one table against the file from `at`: memory first, and the
// packed bytes of a record whose memory differs.
template <class T, size_t N>
bool SameTable(const std::array<T, N>& taken, const std::array<T, N>& now,
               const std::vector<uint8_t>& file, size_t& at) {
    static_assert(std::is_trivially_copyable_v<T>);
    const size_t size = Pack(T{}).size();
    for (size_t i = 1; i < N; ++i, at += size) {
        if (std::memcmp(&taken[i], &now[i], sizeof(T)) != 0 && !PacksTo(now[i], file, at))
            return false;
    }
    return true;
}

// The header Save writes: the level's counts in place of the header's own.
MapHeader SavedHeader(const Editor& editor) {
    MapHeader h = editor.Header;
    h.BufferCount = editor.NumBuffers;
    h.EntityCount = editor.NumEntities;
    return h;
}

}  // namespace

void LevelSnapshot::Take(const Editor& editor) {
    bytes_ = editor.LevelBytes();
    buffers_ = editor.Buffers;
    entities_ = editor.Entities;
}

bool LevelSnapshot::Matches(const Editor& editor) const {
    const MapHeader header = SavedHeader(editor);
    if (!PacksTo(header, bytes_, 0))
        return false;
    size_t at = Pack(header).size();
    return SameTable(buffers_, editor.Buffers, bytes_, at) &&
           SameTable(entities_, editor.Entities, bytes_, at);
}

}  // namespace vimblo
