/*
 * Turns the compiled map, the editor map and the texture library into bytes and back. Each reader
 * loads the whole file and hands it to its parser, which walks one cursor forward, so the order of
 * the calls is the file layout and must match the order in the serializer. Each writer builds the
 * complete byte vector first and then replaces the target atomically, so data the serializer
 * refuses throws before the target is touched. Names pass the same bare-name check in both
 * directions.
 */
#include "records/MapFiles.h"

#include <algorithm>

#include "records/Error.h"
#include "records/FileIO.h"
#include "records/Names.h"
#include "records/Packing.h"

namespace vimblo {

namespace {

// Reads one length-prefixed name and checks it is a bare file name.
std::string ReadName(ByteReader& r, bool scrambled) {
    // Taken before the length is read, so both errors below point at the start of the entry.
    size_t at = r.Offset();
    r.Need(2, "a texture name's length");
    uint16_t n = r.U16();
    if (n > r.Remaining()) {
        throw FileError(r.File(), at,
                        "texture name of " + std::to_string(n) + " bytes runs past the end");
    }
    std::string name = r.Bytes(n);
    if (scrambled)
        name = ScrambleName(name);
    // Must follow the unscrambling: a stored '/' (0x2F) is 0x75, the letter 'u', in the file, so a
    // check of the raw bytes would let it through. An empty name passes as an empty slot.
    std::string problem = NameProblem(name);
    if (!problem.empty())
        throw FileError(r.File(), at, problem);
    return name;
}

// Takes the plain name and checks it before scrambling. The check also limits the length to 255,
// so the 16-bit prefix cannot be cut short.
void WriteName(ByteWriter& w, const std::string& name, bool scrambled, const std::string& file) {
    std::string problem = NameProblem(name);
    if (!problem.empty())
        throw VimbloError(file + ": " + problem);
    w.U16(uint16_t(name.size()));
    w.Bytes(scrambled ? ScrambleName(name) : name);
}

// Zero is accepted, since entry 0 is stored even then. `at` is the field's own offset in the
// header, because the reader has already moved past it.
void CheckCount(const ByteReader& r, size_t at, int16_t count, const char* field) {
    if (count < 0) {
        throw FileError(r.File(), at,
                        std::string("negative ") + field + " " + std::to_string(count));
    }
}

}  // namespace

// Goes by the tables, not the header's counts. A name costs its bytes plus a 2-byte length:
// "a.bmp" adds 7.
size_t CompiledMapSize(const CompiledMap& map) {
    size_t size = kMapHeaderSize + map.Buffers.size() * kCompiledBufferSize +
                  map.Entities.size() * kEntityRecordSize;
    for (const std::string& n : map.TextureNames)
        size += 2 + n.size();
    return size;
}

CompiledMap ParseCompiledMap(const uint8_t* data, size_t size, const std::string& file) {
    ByteReader r(data, size, file);
    CompiledMap map;
    map.Header = ReadMapHeader(r);
    const MapHeader& h = map.Header;
    CheckCount(r, 4, h.BufferCount, "BufferCount");
    CheckCount(r, 6, h.TextureCount, "TextureCount");
    CheckCount(r, 8, h.EntityCount, "EntityCount");

    // The sections must fit in the file before any table is sized for them.
    size_t needed = size_t(h.BufferCount + 1) * kCompiledBufferSize +
                    size_t(h.EntityCount + 1) * kEntityRecordSize + size_t(h.TextureCount + 1) * 2;
    // Each name counts only as its 2-byte length here, the least it can take; ReadName checks the
    // actual lengths later.
    if (needed > r.Remaining()) {
        throw FileError(file, r.Offset(),
                        "header counts (" + std::to_string(h.BufferCount) + " quads, " +
                            std::to_string(h.EntityCount) + " entities, " +
                            std::to_string(h.TextureCount + 1) + " names) need at least " +
                            std::to_string(needed + kMapHeaderSize) + " bytes, the file has " +
                            std::to_string(size));
    }
    // The sections follow as quads, entities, names, although the header holds TextureCount before
    // EntityCount. Bytes after the last name are ignored.
    map.Buffers.resize(size_t(h.BufferCount) + 1);
    for (CompiledBuffer& b : map.Buffers)
        b = ReadCompiledBuffer(r);
    map.Entities.resize(size_t(h.EntityCount) + 1);
    for (EntityRecord& e : map.Entities)
        e = ReadEntityRecord(r);
    map.TextureNames.resize(size_t(h.TextureCount) + 1);
    for (std::string& n : map.TextureNames)
        n = ReadName(r, true);
    return map;
}

CompiledMap ReadCompiledMap(const std::string& path) {
    std::vector<uint8_t> bytes = ReadWholeFile(path);
    return ParseCompiledMap(bytes.data(), bytes.size(), path);
}

std::vector<uint8_t> SerializeCompiledMap(const CompiledMap& map) {
    const MapHeader& h = map.Header;
    // The header is written as it stands, so a wrong count would make a reader split the sections
    // in the wrong places. The sign tests are needed too: for a count of -1, size_t(-1) + 1 wraps
    // to 0 and would match an empty table.
    if (h.BufferCount < 0 || h.EntityCount < 0 || h.TextureCount < 0 ||
        map.Buffers.size() != size_t(h.BufferCount) + 1 ||
        map.Entities.size() != size_t(h.EntityCount) + 1 ||
        map.TextureNames.size() != size_t(h.TextureCount) + 1) {
        throw VimbloError("compiled map: the header's counts do not match its tables");
    }
    ByteWriter w;
    w.Data().reserve(CompiledMapSize(map));
    Write(w, h);
    for (const CompiledBuffer& b : map.Buffers)
        Write(w, b);
    for (const EntityRecord& e : map.Entities)
        Write(w, e);
    for (const std::string& n : map.TextureNames)
        WriteName(w, n, true, "compiled map");
    // Data() is the writer's own buffer; moving it out avoids copying the whole map.
    return std::move(w.Data());
}

void WriteCompiledMap(const std::string& path, const CompiledMap& map) {
    WriteFileAtomically(path, SerializeCompiledMap(map));
}

void WriteCompiledMap(const std::string& path, const CompiledMap& map, WriteOps& ops) {
    WriteFileAtomically(path, SerializeCompiledMap(map), ops);
}

// Reads all 1000 slots of both tables whatever the header's counts say, and does not check those
// counts. A longer file is accepted and its extra bytes are ignored. Index 0 of each array is slot
// 1.
EditorMap ParseEditorMap(const uint8_t* data, size_t size, const std::string& file) {
    if (size < kEditorMapSize) {
        throw FileError(file, size,
                        "an editor map is " + std::to_string(kEditorMapSize) +
                            " bytes, this file has only " + std::to_string(size));
    }
    ByteReader r(data, size, file);
    EditorMap map;
    map.Header = ReadMapHeader(r);
    for (BufferRecord& b : map.Buffers)
        b = ReadBufferRecord(r);
    for (EntityRecord& e : map.Entities)
        e = ReadEntityRecord(r);
    return map;
}

EditorMap ReadEditorMap(const std::string& path) {
    std::vector<uint8_t> bytes = ReadWholeFile(path);
    return ParseEditorMap(bytes.data(), bytes.size(), path);
}

std::vector<uint8_t> SerializeEditorMap(const EditorMap& map) {
    ByteWriter w;
    w.Data().reserve(kEditorMapSize);
    Write(w, map.Header);
    for (const BufferRecord& b : map.Buffers)
        Write(w, b);
    for (const EntityRecord& e : map.Entities)
        Write(w, e);
    return std::move(w.Data());
}

void WriteEditorMap(const std::string& path, const EditorMap& map) {
    WriteFileAtomically(path, SerializeEditorMap(map));
}

void WriteEditorMap(const std::string& path, const EditorMap& map, WriteOps& ops) {
    WriteFileAtomically(path, SerializeEditorMap(map), ops);
}

TextureLibrary ParseTextureLibrary(const uint8_t* data, size_t size, const std::string& file) {
    ByteReader r(data, size, file);
    r.Need(2, "the library's slot count");
    int16_t top = r.I16();
    if (top < 0)
        throw FileError(file, 0, "negative LibraryTop " + std::to_string(top));
    // The sum is done in int, so a top of 32767 gives 32768 names without overflow. The slot
    // count's own 2 bytes are already read, hence the 2 added back in the message: a top of 0
    // needs at least 4 bytes.
    if (size_t(top + 1) * 2 > r.Remaining()) {
        throw FileError(file, 2,
                        "LibraryTop " + std::to_string(top) + " needs at least " +
                            std::to_string(2 + size_t(top + 1) * 2) + " bytes, the file has " +
                            std::to_string(size));
    }
    TextureLibrary lib;
    lib.Names.resize(size_t(top) + 1);
    for (std::string& n : lib.Names)
        n = ReadName(r, false);
    return lib;
}

TextureLibrary ReadTextureLibrary(const std::string& path) {
    std::vector<uint8_t> bytes = ReadWholeFile(path);
    return ParseTextureLibrary(bytes.data(), bytes.size(), path);
}

namespace {

// The library's bytes; a refusal begins with `file`.
std::vector<uint8_t> SerializeTextureLibrary(const TextureLibrary& library,
                                             const std::string& file) {
    // An empty list would be stored as -1, which the parser refuses.
    if (library.Names.empty() || library.Names.size() > 32768) {
        throw VimbloError(file + ": slot count " + std::to_string(library.Names.size()) +
                          " out of range (1..32768)");
    }
    ByteWriter w;
    // At the limit of 32768 names, int16_t(size) is -32768, and taking one off wraps to the
    // correct 32767.
    w.I16(library.LibraryTop());
    for (const std::string& n : library.Names)
        WriteName(w, n, false, file);
    return std::move(w.Data());
}

}  // namespace

std::vector<uint8_t> SerializeTextureLibrary(const TextureLibrary& library) {
    return SerializeTextureLibrary(library, "texture library");
}

// Passes the path as the label, so a refused name or slot count is reported against the target
// file.
void WriteTextureLibrary(const std::string& path, const TextureLibrary& library) {
    WriteFileAtomically(path, SerializeTextureLibrary(library, path));
}

void WriteTextureLibrary(const std::string& path, const TextureLibrary& library, WriteOps& ops) {
    WriteFileAtomically(path, SerializeTextureLibrary(library, path), ops);
}

// A three-way merge by slot number; names never move to another slot. With base [a, b], ours [a,
// c] and theirs [d, b, e] the result is [d, c, e]. Where both sides changed a slot, ours wins.
TextureLibrary MergeTextureLibraries(const TextureLibrary& base, const TextureLibrary& ours,
                                     const TextureLibrary& theirs) {
    // A slot past a list's end reads as an empty one.
    auto at = [](const TextureLibrary& lib, size_t i) {
        return i < lib.Names.size() ? lib.Names[i] : std::string();
    };
    TextureLibrary out;
    // At least one slot, because the serializer refuses an empty library.
    out.Names.resize(std::max<size_t>({ours.Names.size(), theirs.Names.size(), 1}));
    for (size_t i = 0; i < out.Names.size(); ++i) {
        // A slot dropped from the end of ours differs from its name in base, so it counts as
        // changed and comes out empty if theirs still reaches it.
        const bool changed = at(ours, i) != at(base, i);
        // The size test also guards the index into theirs: an unchanged slot past its end keeps
        // our name.
        out.Names[i] = changed || i >= theirs.Names.size() ? at(ours, i) : theirs.Names[i];
    }
    return out;
}

}  // namespace vimblo
