// vimblo export, run as a process: the glTF it writes, read back with assimp,
// holds every quad's vertices and texture coordinates after the documented
// conversion, the bitmaps, the materials and the entities; what the game
// refuses is refused with the game's message, and nothing is written then.
#include <gtest/gtest.h>
#include <sys/inotify.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cfloat>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "platform/GltfFile.h"
#include "platform/ImageFiles.h"
#include "records/MapFiles.h"
#include "records/Names.h"
#include "tests/MapShapes.h"
#include "tests/TestSupport.h"
#include "tests/tools/ToolRun.h"
#include "tools/vimblo/HeadlessGame.h"

namespace vimblo {
namespace {

using test::Quote;
using test::ReadText;
using test::RunVimblo;
using test::ToolOutcome;

std::string Bin() {
    const char* bin = std::getenv("VIMBLO_BIN");
    return bin ? bin : ".";
}

// [SECTION] A small level with what the conversion must keep

BufferVertex V(float x, float y, float z, float u, float v) {
    BufferVertex b;
    b.Pos = {x, y, z};
    b.Tu = u;
    b.Tv = v;
    return b;
}

CompiledBuffer Quad(int16_t texture, std::array<BufferVertex, 4> vertices) {
    CompiledBuffer c;
    c.TextureIndex = texture;
    for (int k = 0; k < 4; ++k)
        c.Vertex[k] = vertices[size_t(k)];
    return c;
}

EntityRecord Entity(uint8_t kind, float x, float y, float z, float yaw) {
    EntityRecord e = test::EntityAt(kind, x, y, z);
    e.Placement.Yaw = yaw;
    return e;
}

// Two textures used in turn (so quads of one texture are not neighbours),
// negative zeros, vertices a millionth apart, texture coordinates that are
// fractional, negative and beyond 1, a coloured ambient light, and entries of
// every kind: a free one (the player starts there), the enemy, a projectile.
CompiledMap SmallLevel() {
    CompiledMap m;
    m.Header.Ambient = 0x00C08040;
    m.Buffers.push_back(CompiledBuffer{});
    m.Buffers.push_back(Quad(
        0, {V(0, 0, -5, 0, 0), V(5, 0, -5, 1, 0), V(-0.0f, -0.0f, 0, 0, 1), V(5, 0, 0, 1, 1)}));
    m.Buffers.push_back(Quad(1, {V(5, 0, 0, 0.1f, 0.3f), V(5, 3, 0, 0.7f, -0.25f),
                                 V(5.000001f, 0, -5, 2.5f, 3.3f), V(5, 3, -5, -1.75f, 0.01f)}));
    m.Buffers.push_back(Quad(0, {V(1e-3f, 2, 3, 1.0f / 3, 2.0f / 3), V(4, 5, 6, 123.456f, -7.5f),
                                 V(7, 8, 9, 0.999f, 1e-7f), V(-1, -2, -3, 0.5f, 0.5f)}));
    // Within a millionth of a vertex of quad 2, with the same texture
    // coordinates: two vertices still.
    m.Buffers.push_back(Quad(1, {V(5.000001f, 0, 0, 0.1f, 0.3f), V(6, 3, 0, 0, 0),
                                 V(6, 0, -5, 1, 0), V(5.000001f, 3, -5, 1, 1)}));
    m.Entities.push_back(EntityRecord{});
    m.Entities.push_back(Entity(kKindFree, 1, 2, -3, 90));
    m.Entities.push_back(Entity(kKindActor, -4, 5, 0, 30));
    m.Entities.push_back(Entity(kKindProjectile, 0, 0, 0, 0));
    m.TextureNames = {"red stone.png", "check.png"};
    m.Header.BufferCount = int16_t(m.Buffers.size() - 1);
    m.Header.EntityCount = int16_t(m.Entities.size() - 1);
    m.Header.TextureCount = int16_t(m.TextureNames.size() - 1);
    return m;
}

Image Checker(int w, int h, uint8_t r) {
    Image img;
    img.Width = w;
    img.Height = h;
    for (int y = 0; y < h; ++y) {
        for (int x = 0; x < w; ++x) {
            uint8_t c = ((x + y) & 1) ? 255 : 0;
            img.Rgba.insert(img.Rgba.end(), {r, c, uint8_t(x * 16), 255});
        }
    }
    return img;
}

// The small level in `dir` with its bitmaps in dir/Data; returns the map.
std::string WriteSmallLevel(const TempDir& dir) {
    std::filesystem::create_directories(dir / "Data");
    WritePng(dir / "Data/red stone.png", 4, 2, Checker(4, 2, 200).Rgba);
    WritePng(dir / "Data/check.png", 8, 8, Checker(8, 8, 10).Rgba);
    WriteCompiledMap(dir / "level.vcm", SmallLevel());
    return dir / "level.vcm";
}

// [SECTION] The documented conversion, checked on the file read back

// Bit for bit, so a negative zero stays one.
bool SameBits(float a, float b) {
    return std::memcmp(&a, &b, sizeof a) == 0;
}

// The writer library stores v as 1 - (1 - v) and the reader turns it back
// the same way: each step rounds to the nearest float.
bool CloseTexCoord(float got, float want) {
    return std::fabs(got - want) <= 4 * FLT_EPSILON * std::fmax(1.0f, std::fabs(want));
}

float Linear(int channel) {
    double c = channel / 255.0;
    return float(c <= 0.04045 ? c / 12.92 : std::pow((c + 0.055) / 1.055, 2.4));
}

void ExpectSameLevel(const CompiledMap& map, const GltfScene& got, const std::string& dataDir) {
    // A material and an image for each texture, in texture order.
    ASSERT_GE(got.Materials.size(), map.TextureNames.size());
    for (size_t t = 0; t < map.TextureNames.size(); ++t) {
        const GltfMaterial& m = got.Materials[t];
        EXPECT_EQ(m.Name, map.TextureNames[t]);
        EXPECT_TRUE(m.DoubleSided);
        EXPECT_TRUE(m.Unlit);
        const uint32_t a = map.Header.Ambient;
        for (int k = 0; k < 3; ++k)
            EXPECT_NEAR(m.BaseColor[size_t(k)], Linear(int((a >> (16 - 8 * k)) & 0xFF)), 1e-6);
        ASSERT_LT(m.ImageIndex, got.Images.size());
        const Image want = LoadImageFile(dataDir + "/" + map.TextureNames[t]);
        const Image& image = got.Images[m.ImageIndex].Pixels;
        EXPECT_EQ(image.Width, want.Width);
        EXPECT_EQ(image.Height, want.Height);
        EXPECT_TRUE(image.Rgba == want.Rgba) << "pixels of " << map.TextureNames[t];
    }

    // One primitive per used texture, in texture order; in each, every quad
    // of that texture in index order as the triangles (0, 1, 2), (2, 1, 3).
    size_t primitive = 0;
    for (int16_t t = 0; t <= map.Header.TextureCount; ++t) {
        std::vector<const CompiledBuffer*> quads;
        for (size_t q = 1; q < map.Buffers.size(); ++q) {
            if (map.Buffers[q].TextureIndex == t)
                quads.push_back(&map.Buffers[q]);
        }
        if (quads.empty())
            continue;
        ASSERT_LT(primitive, got.Primitives.size());
        const GltfPrimitive& p = got.Primitives[primitive++];
        EXPECT_EQ(p.Material, size_t(t));
        ASSERT_EQ(p.Indices.size(), quads.size() * 6);
        ASSERT_EQ(p.TexCoords.size(), p.Positions.size());
        size_t mismatches = 0;
        for (size_t q = 0; q < quads.size(); ++q) {
            const int corners[6] = {0, 1, 2, 2, 1, 3};
            for (int c = 0; c < 6; ++c) {
                const BufferVertex& v = quads[q]->Vertex[corners[c]];
                uint32_t i = p.Indices[q * 6 + size_t(c)];
                ASSERT_LT(i, p.Positions.size());
                const auto& pos = p.Positions[i];
                const auto& uv = p.TexCoords[i];
                bool same = SameBits(pos[0], v.Pos.X) && SameBits(pos[1], v.Pos.Y) &&
                            SameBits(pos[2], -v.Pos.Z) && CloseTexCoord(uv[0], v.Tu) &&
                            CloseTexCoord(uv[1], v.Tv);
                if (!same && ++mismatches <= 5) {
                    ADD_FAILURE() << "texture " << t << " quad " << q << " corner " << c << ": ("
                                  << pos[0] << ", " << pos[1] << ", " << pos[2] << ") uv (" << uv[0]
                                  << ", " << uv[1] << "), want (" << v.Pos.X << ", " << v.Pos.Y
                                  << ", " << -v.Pos.Z << ") uv (" << v.Tu << ", " << v.Tv << ")";
                }
            }
        }
        EXPECT_EQ(mismatches, 0u);
    }
    EXPECT_EQ(primitive, got.Primitives.size());
}

// The files in `folder` other than the .gltf, in name order.
std::vector<std::string> SideFiles(const std::string& folder) {
    std::vector<std::string> names;
    for (const auto& e : std::filesystem::directory_iterator(folder)) {
        const std::string name = e.path().filename().string();
        if (e.path().extension() != ".gltf")
            names.push_back(name);
    }
    std::sort(names.begin(), names.end());
    return names;
}

class ExportRoundTrip : public ::testing::TestWithParam<const char*> {};

TEST_P(ExportRoundTrip, SmallLevelKeepsEveryVertexTextureAndEntity) {
    TempDir dir;
    std::string map = WriteSmallLevel(dir);
    std::string out = dir / (std::string("out/level") + GetParam());
    std::filesystem::create_directories(dir / "out");
    ToolOutcome o =
        RunVimblo("export " + Quote(map) + " " + Quote(out) + " --data " + Quote(dir / "Data"));
    ASSERT_EQ(o.exitCode, 0) << o.err;
    GltfScene got = ReadGltf(out);
    ExpectSameLevel(SmallLevel(), got, dir / "Data");

    // World (x, y, z) is glTF (-x, -z, y); the node's +Z is the heading.
    struct Want {
        const char* name;
        std::array<float, 3> at;
        float turn;
    };
    const Want want[] = {
        {"player start", {-1, 3, 2}, 90},  // the first free entry
        {"enemy 2", {4, -0.0f, 5}, 150},
        {"projectile 3", {-0.0f, -0.0f, 0}, 180},
    };
    ASSERT_EQ(got.Nodes.size(), std::size(want));
    for (size_t i = 0; i < std::size(want); ++i) {
        EXPECT_EQ(got.Nodes[i].Name, want[i].name);
        for (size_t k = 0; k < 3; ++k)
            EXPECT_EQ(got.Nodes[i].Translation[k], want[i].at[k]) << want[i].name;
        EXPECT_NEAR(std::remainder(got.Nodes[i].TurnDegrees - want[i].turn, 360.0), 0, 1e-4)
            << want[i].name;
    }
    // The stored bytes themselves, without the reader that shares the writer's
    // conventions: a vertex's glTF position (x, y, -z) and its (u, v), with v
    // not turned upside down.
    std::string stored = ReadText(
        std::string(GetParam()) == ".glb" ? out : dir / ("out/" + SideFiles(dir / "out")[0]));
    auto holds = [&stored](std::initializer_list<float> values) {
        std::string bytes;
        for (float f : values)
            bytes.append(reinterpret_cast<const char*>(&f), sizeof f);
        return stored.find(bytes) != std::string::npos;
    };
    EXPECT_TRUE(holds({5, 3, -0.0f})) << "position of quad 2, vertex 1";
    EXPECT_TRUE(holds({0.7f, -0.25f})) << "texture coordinates of quad 2, vertex 1";
    EXPECT_TRUE(holds({2.5f, 3.3f})) << "texture coordinates of quad 2, vertex 2";
    if (std::string(GetParam()) == ".gltf") {
        // The buffer and the images are beside the .gltf, named after it, the
        // set's hash and the textures.
        std::vector<std::string> side = SideFiles(dir / "out");
        ASSERT_EQ(side.size(), 3u);
        const std::string hash = side[0].substr(6, 16);
        EXPECT_EQ(side, (std::vector<std::string>{"level." + hash + ".bin",
                                                  "level." + hash + ".check.png",
                                                  "level." + hash + ".red_stone.png"}));
    }
}

// The generated demo level and a stress level of random quads.
TEST_P(ExportRoundTrip, GeneratedLevelsKeepEveryVertex) {
    TempDir dir;
    const std::string makeStress = Quote(Bin() + "/make-assets") + " --stress 3000 --out " +
                                   Quote(dir / "Stress.vcm") + " >/dev/null";
    ASSERT_EQ(std::system(makeStress.c_str()), 0);
    for (std::string map : {Bin() + "/Demo.vcm", dir / "Stress.vcm"}) {
        SCOPED_TRACE(map);
        std::string out = dir / (std::string("level") + GetParam());
        ToolOutcome o = RunVimblo("export " + Quote(map) + " " + Quote(out));
        ASSERT_EQ(o.exitCode, 0) << o.err;
        ExpectSameLevel(ReadCompiledMap(map), ReadGltf(out), Bin() + "/Data");
    }
}

INSTANTIATE_TEST_SUITE_P(Formats, ExportRoundTrip, ::testing::Values(".glb", ".gltf"));

// [SECTION] Refusals

// The message the game's LoadMap stops with for `map`, textures from dir/Data.
std::string GameRefusal(const std::string& map, const TempDir& dir) {
    HeadlessGame rig;
    rig.Engine.ProgramFolder = dir.Path();
    // LoadMap on its own loads the textures, as the game window's start-up does.
    return ErrorOf([&] { rig.Play.LoadMap(map); });
}

struct Refusal {
    const char* what;
    std::function<void(CompiledMap&)> spoil;
};

TEST(ExportRefuses, WhatTheGameRefusesWithTheGamesMessageAndWritesNothing) {
    const Refusal cases[] = {
        {"a texture index outside the table",
         [](CompiledMap& m) { m.Buffers[2].TextureIndex = 2; }},
        {"an entity the game cannot move",
         [](CompiledMap& m) { m.Entities[2].Motion.Velocity.X = NAN; }},
        {"a missing bitmap", [](CompiledMap& m) { m.TextureNames[1] = "gone.png"; }},
        {"an empty texture name", [](CompiledMap& m) { m.TextureNames[1] = ""; }},
        {"a name that leaves Data/", [](CompiledMap& m) { m.TextureNames[1] = "XX#level.vcm"; }},
    };
    for (const Refusal& c : cases) {
        SCOPED_TRACE(c.what);
        TempDir dir;
        WriteSmallLevel(dir);
        CompiledMap m = SmallLevel();
        c.spoil(m);
        // Written as bytes: the writer may itself refuse what the reader must.
        std::vector<uint8_t> bytes = SerializeCompiledMap(m);
        const std::string from = ScrambleName("XX#"), to = ScrambleName("../");
        for (size_t i = 0; i + 3 <= bytes.size(); ++i) {
            if (std::equal(from.begin(), from.end(), bytes.begin() + long(i)))
                std::copy(to.begin(), to.end(), bytes.begin() + long(i));
        }
        std::ofstream(dir / "bad.vcm", std::ios::binary)
            .write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
        std::string message = GameRefusal(dir / "bad.vcm", dir);
        ASSERT_FALSE(message.empty());
        dir.Write("out.glb", "kept");
        ToolOutcome o = RunVimblo("export " + Quote(dir / "bad.vcm") + " " +
                                  Quote(dir / "out.glb") + " --data " + Quote(dir / "Data"));
        EXPECT_EQ(o.exitCode, 1);
        EXPECT_EQ(o.err, "vimblo export: " + message + "\n");
        EXPECT_EQ(ReadText(dir / "out.glb"), "kept");
    }
}

TEST(ExportRefuses, BadArgumentsWithAUsageLine) {
    TempDir dir;
    std::string map = WriteSmallLevel(dir);
    const std::pair<std::string, std::string> cases[] = {
        {"", "usage: vimblo export"},
        {Quote(map), "usage: vimblo export"},
        {Quote(map) + " " + Quote(dir / "out.obj"),
         "out.obj: the output must end in .glb or .gltf"},
        {Quote(map) + " " + Quote(dir / "out.glb") + " --data", "--data needs a value: --data DIR"},
        {Quote(map) + " " + Quote(dir / "out.glb") + " --size 2",
         "unknown option \"--size\"; usage: vimblo export"},
        {Quote(dir / "none.vcm") + " " + Quote(dir / "out.glb"), "none.vcm"},
        {Quote(map) + " " + Quote(dir / "no/such/folder/out.glb") + " --data " +
             Quote(dir / "Data"),
         "no/such/folder/out.glb"},
    };
    for (const auto& [args, expected] : cases) {
        SCOPED_TRACE(args);
        ToolOutcome o = RunVimblo("export " + args);
        EXPECT_EQ(o.exitCode, 1);
        EXPECT_NE(o.err.find(expected), std::string::npos) << o.err;
        EXPECT_FALSE(std::filesystem::exists(dir / "out.glb"));
    }
    ToolOutcome help = RunVimblo("export --help");
    EXPECT_EQ(help.exitCode, 0);
    EXPECT_EQ(help.out.rfind("usage: vimblo export", 0), 0u) << help.out;
}

// [SECTION] One read of the map, whole sets, no file written over

// The export opens the map once: the game's start-up and the conversion work
// on one version of it, even when the file is swapped by a rename meanwhile.
TEST(ExportFiles, ReadsTheMapOnce) {
    TempDir dir;
    std::string map = WriteSmallLevel(dir);
    int watch = ::inotify_init1(IN_NONBLOCK | IN_CLOEXEC);
    ASSERT_GE(watch, 0);
    // Closes between the opens keep two opens from being folded into one event.
    ASSERT_GE(::inotify_add_watch(watch, map.c_str(), IN_OPEN | IN_CLOSE), 0);
    ToolOutcome o = RunVimblo("export " + Quote(map) + " " + Quote(dir / "out.glb") + " --data " +
                              Quote(dir / "Data"));
    EXPECT_EQ(o.exitCode, 0) << o.err;
    int opens = 0;
    alignas(inotify_event) char buf[4096];
    for (ssize_t n; (n = ::read(watch, buf, sizeof buf)) > 0;) {
        for (ssize_t at = 0; at < n;) {
            const auto* e = reinterpret_cast<const inotify_event*>(buf + at);
            opens += (e->mask & IN_OPEN) != 0;
            at += ssize_t(sizeof(inotify_event) + e->len);
        }
    }
    ::close(watch);
    EXPECT_EQ(opens, 1);
}

// The names every "uri" of a .gltf holds.
std::vector<std::string> Uris(const std::string& gltf) {
    std::vector<std::string> names;
    const std::string text = ReadText(gltf);
    for (size_t at = text.find("\"uri\""); at != std::string::npos;
         at = text.find("\"uri\"", at + 5)) {
        size_t open = text.find('"', text.find(':', at + 5));
        size_t close = text.find('"', open + 1);
        names.push_back(text.substr(open + 1, close - open - 1));
    }
    std::sort(names.begin(), names.end());
    return names;
}

// A re-export of another level to the same .gltf never writes over a file of
// the old set (the old .gltf names a whole set until the new one is in
// place); afterwards only the new set is left.
TEST(ExportFiles, ReExportedGltfReplacesItsWholeSet) {
    TempDir dir;
    std::string map = WriteSmallLevel(dir);
    CompiledMap other = SmallLevel();
    other.Buffers[1].Vertex[0].Pos.X = 42;
    WriteCompiledMap(dir / "other.vcm", other);
    std::filesystem::create_directories(dir / "out");
    const std::string out = dir / "out/level.gltf", data = " --data " + Quote(dir / "Data");
    ASSERT_EQ(RunVimblo("export " + Quote(map) + " " + Quote(out) + data).exitCode, 0);
    const std::vector<std::string> first = Uris(out);
    ASSERT_EQ(first.size(), 3u);
    EXPECT_EQ(SideFiles(dir / "out"), first);

    ToolOutcome o = RunVimblo("export " + Quote(dir / "other.vcm") + " " + Quote(out) + data);
    ASSERT_EQ(o.exitCode, 0) << o.err;
    const std::vector<std::string> second = Uris(out);
    EXPECT_EQ(SideFiles(dir / "out"), second);
    for (const std::string& name : second)
        EXPECT_EQ(std::count(first.begin(), first.end(), name), 0) << name;
    EXPECT_EQ(ReadGltf(out).Primitives[0].Positions[0][0], 42);

    // The same level again: the same names, nothing else left.
    ASSERT_EQ(RunVimblo("export " + Quote(dir / "other.vcm") + " " + Quote(out) + data).exitCode,
              0);
    EXPECT_EQ(Uris(out), second);
    EXPECT_EQ(SideFiles(dir / "out"), second);
}

// A failure at the last step (the .gltf cannot be put in place) leaves no new
// file, and the old set stays whole.
TEST(ExportFiles, FailedExportLeavesNoNewFile) {
    TempDir dir;
    std::string map = WriteSmallLevel(dir);
    const std::string data = " --data " + Quote(dir / "Data");
    // A folder where the .gltf goes.
    std::filesystem::create_directories(dir / "blocked/level.gltf");
    ToolOutcome o =
        RunVimblo("export " + Quote(map) + " " + Quote(dir / "blocked/level.gltf") + data);
    EXPECT_EQ(o.exitCode, 1);
    EXPECT_NE(o.err.find("blocked/level.gltf"), std::string::npos) << o.err;
    std::vector<std::string> left;
    for (const auto& e : std::filesystem::directory_iterator(dir / "blocked"))
        left.push_back(e.path().filename().string());
    EXPECT_EQ(left, std::vector<std::string>{"level.gltf"});
}

// Side files are named after the output, so an export into the texture folder
// keeps its bitmaps; an output that is the map (by any name) and a side
// file's name held by a file the export did not write are refused, and
// nothing is written.
TEST(ExportFiles, NeverWritesOverAnInputOrAFileItDidNotWrite) {
    TempDir dir;
    std::string map = WriteSmallLevel(dir);
    const std::string data = " --data " + Quote(dir / "Data");
    const std::string check = ReadText(dir / "Data/check.png");
    ToolOutcome into = RunVimblo("export " + Quote(map) + " " + Quote(dir / "Data/x.gltf") + data);
    ASSERT_EQ(into.exitCode, 0) << into.err;
    EXPECT_EQ(ReadText(dir / "Data/check.png"), check);
    std::vector<std::string> set = Uris(dir / "Data/x.gltf");
    for (const std::string& name : set)
        EXPECT_EQ(name.rfind("x.", 0), 0u) << name;

    // A map file named like a glTF, given as its own output.
    std::filesystem::copy_file(map, dir / "level.glb");
    std::filesystem::create_hard_link(map, dir / "linked.gltf");
    const std::string bytes = ReadText(map);
    for (const std::string& out :
         {dir / "level.glb", dir / "Data/../level.glb", dir / "linked.gltf"}) {
        SCOPED_TRACE(out);
        const std::string in = out == dir / "linked.gltf" ? map : dir / "level.glb";
        ToolOutcome o = RunVimblo("export " + Quote(in) + " " + Quote(out) + data);
        EXPECT_EQ(o.exitCode, 1);
        EXPECT_NE(o.err.find("a file the export reads"), std::string::npos) << o.err;
        EXPECT_EQ(ReadText(out), bytes);
    }

    // A file of another's making under a name of the set.
    std::filesystem::create_directories(dir / "other");
    dir.Write("other/" + set[0], "not ours");
    ToolOutcome o = RunVimblo("export " + Quote(map) + " " + Quote(dir / "other/x.gltf") + data);
    EXPECT_EQ(o.exitCode, 1);
    EXPECT_NE(o.err.find(set[0] + ": a file of that name is in the way"), std::string::npos)
        << o.err;
    EXPECT_EQ(ReadText(dir / "other/" + set[0]), "not ours");
    std::vector<std::string> left;
    for (const auto& e : std::filesystem::directory_iterator(dir / "other"))
        left.push_back(e.path().filename().string());
    EXPECT_EQ(left, std::vector<std::string>{set[0]});
}

// [SECTION] Numbers glTF cannot hold

std::string SourceDir() {
    return VIMBLO_SOURCE_DIR;
}

// The Khronos validator's verdict on `files` ("" when they pass).
std::string ValidatorFindings(const std::vector<std::string>& files) {
    const std::string validator = SourceDir() + "/build-node";
    if (!std::filesystem::exists(validator + "/node_modules/gltf-validator/package.json"))
        return "no glTF validator in " + validator + ": run scripts/install-deps";
    TempDir capture;
    std::string command =
        "node " + Quote(SourceDir() + "/scripts/validate-gltf.mjs") + " " + Quote(validator);
    for (const std::string& f : files)
        command += " " + Quote(f);
    command += " >" + Quote(capture / "out") + " 2>&1";
    return std::system(command.c_str()) == 0 ? "" : ReadText(capture / "out");
}

// A quad glTF cannot hold is refused, naming the map and the quad; an entry of
// a kind the game only carries along, whose numbers are not finite, is left
// out with a line naming it; what is written passes the validator.
TEST(ExportFiles, NumbersThatAreNotFiniteAreRefusedOrLeftOut) {
    struct Case {
        const char* what;
        std::function<void(CompiledMap&)> spoil;
        const char* message;  // after "MAP: "
        bool written;
    };
    const Case cases[] = {
        {"a render vertex that is not a number",
         [](CompiledMap& m) { m.Buffers[2].Vertex[1].Pos.Y = NAN; },
         "quad 2, render vertex 1: the position is not a finite number", false},
        {"infinite texture coordinates",
         [](CompiledMap& m) { m.Buffers[3].Vertex[3].Tv = -INFINITY; },
         "quad 3, render vertex 3: the texture coordinates are not finite numbers", false},
        {"an entry of an ignored kind heading nowhere",
         [](CompiledMap& m) { m.Entities.push_back(Entity(7, 1, 1, 1, NAN)); },
         "entity 4 (kind 7) has a position or heading that is not a finite number: left out", true},
        {"an entry of an ignored kind infinitely far",
         [](CompiledMap& m) { m.Entities.push_back(Entity(9, INFINITY, 1, 1, 0)); },
         "entity 4 (kind 9) has a position or heading that is not a finite number: left out", true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        TempDir dir;
        WriteSmallLevel(dir);
        CompiledMap m = SmallLevel();
        c.spoil(m);
        m.Header.EntityCount = int16_t(m.Entities.size() - 1);
        const std::string map = dir / "bad.vcm";
        WriteCompiledMap(map, m);
        std::filesystem::create_directories(dir / "out");
        std::vector<std::string> written;
        for (const char* out : {"out/bad.glb", "out/bad.gltf"}) {
            ToolOutcome o = RunVimblo("export " + Quote(map) + " " + Quote(dir / out) + " --data " +
                                      Quote(dir / "Data"));
            EXPECT_EQ(o.exitCode, c.written ? 0 : 1) << out;
            EXPECT_NE(o.err.find(map + ": " + c.message), std::string::npos) << o.err;
            EXPECT_EQ(std::filesystem::exists(dir / out), c.written) << out;
            if (c.written) {
                written.push_back(dir / out);
                EXPECT_EQ(ReadGltf(dir / out).Nodes.size(), 3u);
            }
        }
        if (c.written)
            EXPECT_EQ(ValidatorFindings(written), "");
        else
            EXPECT_TRUE(SideFiles(dir / "out").empty());
    }
}

}  // namespace
}  // namespace vimblo
