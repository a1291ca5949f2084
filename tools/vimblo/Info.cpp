// vimblo info FILE: what a .vcm, .vem or Editor.cfg holds, as JSON.
#include <cstdio>
#include <string>

#include "records/Error.h"
#include "records/FileIO.h"
#include "records/MapFiles.h"
#include "tools/vimblo/Commands.h"
#include "tools/vimblo/Json.h"

namespace vimblo {

namespace {

// The header's fields as stored. TextureCount holds the highest index of the
// texture table (one less than the number of names), and is named so.
std::string HeaderJson(const MapHeader& h) {
    char buf[256];
    // With every number at its widest (11 characters for a negative int) the text is 162
    // characters, so 256 bytes hold it whole; a field added here must keep within that, as
    // snprintf cuts off the rest silently.
    std::snprintf(buf, sizeof buf,
                  "{\"ambient\":\"0x%08X\",\"buffer_count\":%d,\"highest_texture_index\":%d,"
                  "\"entity_count\":%d,\"mesh_count\":%d,\"reserved\":%d}",
                  h.Ambient, h.BufferCount, h.TextureCount, h.EntityCount, h.MeshCount, h.Reserved);
    return buf;
}

// Goes through JsonString, so quotes and backslashes in a name stay valid JSON; no names give [],
// and a and b give ["a","b"].
std::string NamesJson(const std::vector<std::string>& names) {
    std::string out = "[";
    for (size_t i = 0; i < names.size(); ++i) {
        if (i)
            out += ",";
        out += JsonString(names[i]);
    }
    return out + "]";
}

}  // namespace

int InfoCommand(const Args& args) {
    // Past the empty case there are at least two arguments, so args[1] exists and is the first one
    // too many.
    if (args.size() != 1)
        throw VimbloError(args.empty() ? UsageError(kInfoUsage)
                                       : UnexpectedArgument(args[1], kInfoUsage));
    const std::string& path = args[0];
    // Built whole and printed only at the end, so a reader that throws leaves no partial JSON on
    // stdout.
    std::string json;
    if (HasExtension(path, ".vcm")) {
        CompiledMap m = ReadCompiledMap(path);
        int actors = 0, projectiles = 0, other = 0;
        // Entry 0 is not counted. Free entries fall in none of the three counts: four entries of
        // kinds actor, free, projectile, actor give entities 4, actors 2, projectiles 1,
        // other_entities 0.
        for (size_t i = 1; i < m.Entities.size(); ++i) {
            uint8_t k = m.Entities[i].Kind;
            if (k == kKindActor)
                ++actors;
            else if (k == kKindProjectile)
                ++projectiles;
            else if (k != kKindFree)
                ++other;
        }
        // Quads and entities leave out entry 0 of their tables, which must therefore exist: the
        // sizes are unsigned and 0 - 1 would wrap. Texture names count from 0, so nothing is
        // subtracted.
        json = "{\"type\":\"compiled map\",\"header\":" + HeaderJson(m.Header) +
               ",\"quads\":" + std::to_string(m.Buffers.size() - 1) +
               ",\"entities\":" + std::to_string(m.Entities.size() - 1) +
               ",\"actors\":" + std::to_string(actors) +
               ",\"projectiles\":" + std::to_string(projectiles) +
               ",\"other_entities\":" + std::to_string(other) +
               ",\"texture_count\":" + std::to_string(m.TextureNames.size()) +
               ",\"textures\":" + NamesJson(m.TextureNames) + "}";
    } else if (HasExtension(path, ".vem")) {
        EditorMap m = ReadEditorMap(path);
        int inUse = 0;
        // Slots here count from 0, unlike the compiled tables. The second bound stops the scan at
        // kEditorSlots whatever count the header gives, while "buffers" below prints that count as
        // stored.
        for (int i = 0; i < m.Header.BufferCount && i < kEditorSlots; ++i) {
            if (m.Buffers[size_t(i)].InUse != 0)
                ++inUse;
        }
        json = "{\"type\":\"editor map\",\"header\":" + HeaderJson(m.Header) +
               ",\"buffers\":" + std::to_string(m.Header.BufferCount) +
               ",\"buffers_in_use\":" + std::to_string(inUse) +
               ",\"entities\":" + std::to_string(m.Header.EntityCount) + "}";
    } else if (HasExtension(path, ".cfg")) {
        TextureLibrary lib = ReadTextureLibrary(path);
        json = "{\"type\":\"texture library\",\"library_top\":" + std::to_string(lib.LibraryTop()) +
               ",\"names\":" + NamesJson(lib.Names) + "}";
    } else {
        // The extension alone picks the reader, so a file with another one is refused without
        // being opened.
        throw VimbloError(path + ": unknown kind of file (expected .vcm, .vem or .cfg)");
    }
    std::printf("%s\n", json.c_str());
    return 0;
}

}  // namespace vimblo
