// The three files of the kit: the compiled map (.vcm), the editor map (.vem)
// and the texture library ("Editor.cfg"). Readers check every count against
// the bytes the file holds before they allocate anything for it.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "records/Records.h"

namespace vimblo {

// Every writer also takes the write calls of its atomic write (records/FileIO.h).
class WriteOps;

// A compiled map: header, quads 0..B, entities 0..E, texture names 0..T.
// Entry 0 of the quads and of the entities is unused and zero. Names are
// plain (unscrambled) in memory.
struct CompiledMap {
    MapHeader Header;
    std::vector<CompiledBuffer> Buffers;
    std::vector<EntityRecord> Entities;
    std::vector<std::string> TextureNames;
};

size_t CompiledMapSize(const CompiledMap& map);

// `file` names the source in error messages.
CompiledMap ParseCompiledMap(const uint8_t* data, size_t size, const std::string& file);
CompiledMap ReadCompiledMap(const std::string& path);
std::vector<uint8_t> SerializeCompiledMap(const CompiledMap& map);
void WriteCompiledMap(const std::string& path, const CompiledMap& map);
void WriteCompiledMap(const std::string& path, const CompiledMap& map, WriteOps& ops);

// An editor map: the header and all 1000 slots of both tables, 171 014 bytes.
constexpr int kEditorSlots = 1000;
constexpr size_t kEditorMapSize =
    kMapHeaderSize + size_t(kEditorSlots) * (kBufferRecordSize + kEntityRecordSize);
constexpr size_t kEditorEntitiesOffset = kMapHeaderSize + size_t(kEditorSlots) * kBufferRecordSize;

struct EditorMap {
    MapHeader Header;
    std::array<BufferRecord, kEditorSlots> Buffers{};   // slots 1..1000
    std::array<EntityRecord, kEditorSlots> Entities{};  // slots 1..1000
};

EditorMap ParseEditorMap(const uint8_t* data, size_t size, const std::string& file);
EditorMap ReadEditorMap(const std::string& path);
std::vector<uint8_t> SerializeEditorMap(const EditorMap& map);
void WriteEditorMap(const std::string& path, const EditorMap& map);
void WriteEditorMap(const std::string& path, const EditorMap& map, WriteOps& ops);

// The texture library: names of slots 0..LibraryTop (bare file names, plain).
struct TextureLibrary {
    std::vector<std::string> Names;
    int16_t LibraryTop() const { return int16_t(Names.size()) - 1; }
};

TextureLibrary ParseTextureLibrary(const uint8_t* data, size_t size, const std::string& file);
TextureLibrary ReadTextureLibrary(const std::string& path);
std::vector<uint8_t> SerializeTextureLibrary(const TextureLibrary& library);
void WriteTextureLibrary(const std::string& path, const TextureLibrary& library);
void WriteTextureLibrary(const std::string& path, const TextureLibrary& library, WriteOps& ops);

// The library to write when `ours` was made from `base` and the file holds
// `theirs` now (another program wrote it meanwhile): every slot we changed
// (a slot past a list's end reads as an empty one), and every other slot as
// the file has it; as many slots as the longer of ours and theirs, at least
// one.
TextureLibrary MergeTextureLibraries(const TextureLibrary& base, const TextureLibrary& ours,
                                     const TextureLibrary& theirs);

}  // namespace vimblo
