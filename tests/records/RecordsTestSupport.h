// Helpers shared by the records tests: a map header with given counts, a
// compiled map of one given name, and writes that fail part way.
#pragma once

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <string>
#include <vector>

#include "records/FileIO.h"
#include "records/Names.h"
#include "records/Packing.h"

namespace vimblo::test {

// The packed header of a map claiming these counts (and nothing after it).
inline std::vector<uint8_t> PackedHeader(int16_t quads, int16_t names, int16_t entities) {
    MapHeader h;
    h.BufferCount = quads;
    h.TextureCount = names;
    h.EntityCount = entities;
    return Pack(h);
}

// A compiled map of no quads and no entities whose one name is `name`, bytes
// made by hand so that the writer's own checks are not in the way.
inline std::vector<uint8_t> RawCompiledMap(const std::string& name) {
    ByteWriter w;
    Write(w, MapHeader{});
    Write(w, CompiledBuffer{});
    Write(w, EntityRecord{});
    w.U16(uint16_t(name.size()));
    w.Bytes(ScrambleName(name));
    return w.Data();
}

// Fails with ENOSPC once `limit` bytes are written, like a disk filling up.
class FailAfter : public WriteOps {
  public:
    explicit FailAfter(size_t limit) : limit_(limit) {}
    long Write(int fd, const uint8_t* data, size_t n) override {
        if (written_ >= limit_) {
            errno = ENOSPC;
            return -1;
        }
        long r = WriteOps::Write(fd, data, std::min(n, limit_ - written_));
        if (r > 0)
            written_ += size_t(r);
        return r;
    }

  private:
    size_t limit_, written_ = 0;
};

}  // namespace vimblo::test
