// Writes small valid files of every kind the fuzz targets read, one folder per
// target: maps and libraries through the records writers, bitmaps and a mesh
// by hand. Usage: fuzz_make_seeds OUT_DIR
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "fuzz/SeedMesh.h"
#include "platform/SitePack.h"
#include "records/Error.h"
#include "records/Frames.h"
#include "records/MapFiles.h"

using namespace vimblo;
namespace fs = std::filesystem;

namespace {

// A failed open leaves the stream bad, so the one test after the write reports that too. Binary
// mode keeps newline bytes untranslated.
void Save(const fs::path& path, const std::vector<uint8_t>& bytes) {
    std::ofstream out(path, std::ios::binary);
    out.write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
    if (!out)
        throw VimbloError(path.string() + ": cannot write seed");
}

// A 5 by 5 quad at constant z. The corners go round its edge: x = 5, y = 0 gives (5,0), (5,5),
// (10,5), (10,0), so corners 0 and 2 are opposite.
BufferRecord Square(float x, float y, float z, int16_t slot) {
    BufferRecord b;
    b.Vertex = {Vector3{x, y, z}, Vector3{x, y + 5, z}, Vector3{x + 5, y + 5, z},
                Vector3{x + 5, y, z}};
    b.InUse = -1;
    b.TextureIndex = slot;
    b.U = {0, 1, 0, 1};
    b.V = {0, 0, 1, 1};
    return b;
}

EntityRecord Actor(float x, float y) {
    EntityRecord e;
    e.Kind = 5;
    e.Placement.X = x;
    e.Placement.Y = y;
    e.Placement.Yaw = 90;
    return e;
}

// The names must not be empty: TextureCount is the last index, not the number of names. The buffer
// and entity counts leave out the placeholder at entry 0, so 3 quads, 3 names and 2 entities give
// counts 3, 2 and 2 with 4 buffers and 3 entities stored.
CompiledMap Compiled(int quads, const std::vector<std::string>& names, int entities) {
    CompiledMap m;
    m.Header.Ambient = 0x00FFFFFF;
    m.Header.BufferCount = int16_t(quads);
    m.Header.TextureCount = int16_t(names.size() - 1);
    m.Header.EntityCount = int16_t(entities);
    m.Buffers.push_back(CompiledBuffer{});
    // The quads stand edge to edge at x = 0, 5, 10 and take the texture slots in turn, starting
    // again at 0 after the last name.
    for (int i = 0; i < quads; ++i) {
        m.Buffers.push_back(CompileBuffer(Square(5.0f * i, 0, 0, 0), int16_t(i % names.size())));
    }
    m.Entities.push_back(EntityRecord{});
    for (int i = 0; i < entities; ++i)
        m.Entities.push_back(Actor(-2.5f - i, 2.5f));
    m.TextureNames = names;
    return m;
}

// An uncompressed Windows bitmap of 8, 24 or 32 bits per pixel; a negative
// height stores the rows top first.
std::vector<uint8_t> Bitmap(int width, int height, int bits) {
    int rows = height < 0 ? -height : height;
    // Bitmap rows are padded to whole 4-byte units: 3 pixels of 24 bits are 72 bits, so (72 + 31)
    // / 32 = 3 units, or 12 bytes, of which 9 hold pixels.
    int stride = ((width * bits + 31) / 32) * 4;
    int paletteBytes = bits == 8 ? 256 * 4 : 0;
    // The pixels follow the 14-byte file header, the 40-byte info header and any palette: byte 54,
    // or 1078 with 8 bits per pixel.
    uint32_t offset = 14 + 40 + uint32_t(paletteBytes);
    uint32_t total = offset + uint32_t(stride * rows);
    std::vector<uint8_t> b;
    // Bytes are pushed low first, as the format requires, whatever the host's byte order.
    auto u16 = [&](uint32_t v) {
        b.push_back(uint8_t(v));
        b.push_back(uint8_t(v >> 8));
    };
    auto u32 = [&](uint32_t v) {
        u16(v & 0xFFFF);
        u16(v >> 16);
    };
    b.push_back('B');
    b.push_back('M');
    u32(total);
    u32(0);
    u32(offset);
    u32(40);
    u32(uint32_t(width));
    // The cast keeps the sign bits: -2 is stored as 0xFFFFFFFE, which reads back as a signed -2.
    u32(uint32_t(height));
    u16(1);
    u16(uint32_t(bits));
    u32(0);  // no compression
    u32(uint32_t(stride * rows));
    u32(2835);
    u32(2835);
    u32(bits == 8 ? 256 : 0);
    u32(0);
    // Entry 1 is stored as the bytes 3, 2, 1, 0. Larger entries carry between bytes, but all 256
    // colours stay distinct.
    for (int i = 0; i < paletteBytes / 4; ++i)
        u32(uint32_t(i * 0x010203));
    // The pattern runs over the whole stride, so padding bytes are filled too; each value wraps at
    // 256.
    for (int y = 0; y < rows; ++y) {
        for (int x = 0; x < stride; ++x)
            b.push_back(uint8_t(x * 37 + y * 11));
    }
    return b;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: fuzz_make_seeds OUT_DIR\n");
        return 2;
    }
    try {
        fs::path out = argv[1];
        // The folders must exist before Save, as ofstream creates none. Existing ones are
        // accepted, so a second run overwrites the seeds.
        for (const char* t : {"fuzz_compiled_map", "fuzz_editor_map", "fuzz_texture_library",
                              "fuzz_bitmap", "fuzz_mesh", "fuzz_replay_script", "fuzz_site_pack"}) {
            fs::create_directories(out / t);
        }

        Save(out / "fuzz_compiled_map/one-quad.vcm",
             SerializeCompiledMap(Compiled(1, {"stone.bmp"}, 0)));
        // The unnamed slot in the middle is used: the second quad takes texture 1.
        Save(out / "fuzz_compiled_map/three-quads.vcm",
             SerializeCompiledMap(Compiled(3, {"stone.bmp", "", "wall 2.bmp"}, 2)));
        // One unnamed slot rather than no names, since an empty list would make TextureCount -1.
        Save(out / "fuzz_compiled_map/empty.vcm", SerializeCompiledMap(Compiled(0, {""}, 0)));

        EditorMap level;
        level.Header.Ambient = 0x00FFFFFF;
        Save(out / "fuzz_editor_map/empty.vem", SerializeEditorMap(level));
        // The same map is reused with its first records filled. Editor tables start at entry 0,
        // unlike the compiled ones.
        level.Header.BufferCount = 2;
        level.Header.EntityCount = 2;
        level.Buffers[0] = Square(0, 0, 0, 0);
        level.Buffers[1] = Square(5, 0, -5, 2);
        level.Entities[0] = Actor(-2.5f, 2.5f);
        level.Entities[1] = Actor(-7.5f, 2.5f);
        Save(out / "fuzz_editor_map/two-quads.vem", SerializeEditorMap(level));

        Save(out / "fuzz_texture_library/three-slots.cfg",
             SerializeTextureLibrary(TextureLibrary{{"a.bmp", "", "b.bmp"}}));
        Save(out / "fuzz_texture_library/one-slot.cfg",
             SerializeTextureLibrary(TextureLibrary{{"stone.bmp"}}));
        std::vector<uint8_t> tail = SerializeTextureLibrary(TextureLibrary{{"x.bmp"}});
        // Five bytes follow the library's own end. The fuzz target compares only as many bytes as
        // the writer gives back, so a tail is no mismatch.
        tail.insert(tail.end(), {5, 0, 'o', 'l', 'd'});
        Save(out / "fuzz_texture_library/with-tail.cfg", tail);

        // Each bitmap covers a different case: padded rows, a palette, and a negative height with
        // four bytes per pixel.
        Save(out / "fuzz_bitmap/rgb-3x2.bmp", Bitmap(3, 2, 24));
        Save(out / "fuzz_bitmap/palette-4x4.bmp", Bitmap(4, 4, 8));
        Save(out / "fuzz_bitmap/rgba-top-first.bmp", Bitmap(2, -2, 32));

        // Building the string from the array stops at the terminating zero, which therefore stays
        // out of the file.
        std::string mesh = kSeedMesh;
        Save(out / "fuzz_mesh/quad.x", std::vector<uint8_t>(mesh.begin(), mesh.end()));

        SitePack pack;
        // A picture needs Width x Height x 4 bytes: 2 x 1 takes the eight given here.
        pack.bitmaps.push_back({"wall.bmp", Image{2, 1, {1, 2, 3, 255, 4, 5, 6, 255}}});
        pack.bitmaps.push_back({"tiger.bmp", Image{1, 1, {9, 8, 7, 255}}});
        MeshMaterial skin;
        skin.Mat.Diffuse = {1, 1, 1, 1};
        skin.TextureName = "tiger.bmp";
        // The fuzz target requires as many materials as subsets, so the one quad gets one
        // material.
        pack.mesh.Materials.push_back(skin);
        MeshSubset quad;
        quad.Vertices = {{0, 0, 0, 0, 0, 1, 0, 0},
                         {1, 0, 0, 0, 0, 1, 1, 0},
                         {1, 1, 0, 0, 0, 1, 1, 1},
                         {0, 1, 0, 0, 0, 1, 0, 1}};
        // Two triangles share the diagonal 0-2, and every index is below the four vertices.
        quad.Indices = {0, 1, 2, 0, 2, 3};
        pack.mesh.Subsets.push_back(quad);
        std::string packBytes = EncodeSitePack(pack);
        Save(out / "fuzz_site_pack/two-bitmaps-quad.pack",
             std::vector<uint8_t>(packBytes.begin(), packBytes.end()));
        packBytes = EncodeSitePack(SitePack{});
        Save(out / "fuzz_site_pack/empty.pack",
             std::vector<uint8_t>(packBytes.begin(), packBytes.end()));

        std::string script =
            "# walk, jump and fire\n16 W 0 0\n33 W,Space 5 -2\n\n50 Shift,A,D -3 4\n"
            "4294967295 - 0 0\n66 Escape,Tab,S 0 0\n";
        Save(out / "fuzz_replay_script/walk.txt",
             std::vector<uint8_t>(script.begin(), script.end()));
    } catch (const std::exception& e) {
        std::fprintf(stderr, "fuzz_make_seeds: %s\n", e.what());
        return 1;
    }
    return 0;
}
