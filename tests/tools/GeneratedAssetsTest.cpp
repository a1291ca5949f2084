// The files make-assets writes into the program folder, read back the way
// the game and the editor read them.
#include <gtest/gtest.h>

#include <assimp/postprocess.h>
#include <assimp/scene.h>
#include <sys/wait.h>
#include <unistd.h>

#include <assimp/Importer.hpp>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <set>
#include <sstream>

#include "platform/ImageFiles.h"
#include "records/FileIO.h"
#include "records/MapFiles.h"
#include "records/Names.h"
#include "tests/TestSupport.h"
#include "tools/make-assets/LevelBuild.h"

using namespace vimblo;
namespace fs = std::filesystem;

namespace {

// VIMBLO_BIN names the folder that holds both the programs and the generated files; without it the
// fallback is relative to the working directory, so the tests must then be started from a folder
// beside bin.
fs::path Bin() {
    const char* bin = std::getenv("VIMBLO_BIN");
    return bin ? fs::path(bin) : fs::path("../bin");
}

// Runs make-assets with the arguments; returns its exit code.
int RunMakeAssets(const std::string& args) {
    // The shell splits the arguments at spaces, which lets one string carry several options; a
    // path inside it must therefore hold no space. Messages on stderr are dropped, so the refusals
    // tested below stay quiet.
    std::string command = (Bin() / "make-assets").string() + " " + args + " 2>/dev/null";
    int status = std::system(command.c_str());
    // A run ended by a signal gives -1, which equals neither the 0 nor the 1 the tests expect, so
    // a crash cannot pass for a refusal.
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

// Every bitmap the maps, the library and the mesh use must be a safe bare
// name of a file that is there.
void ExpectInData(const std::string& name) {
    EXPECT_EQ(NameProblem(name), "") << name;
    EXPECT_FALSE(name.empty());
    EXPECT_TRUE(fs::is_regular_file(Bin() / "Data" / name)) << name << " is not in Data/";
}

TEST(GeneratedBitmaps, DecodeAtTheirSizes) {
    struct Case {
        const char* name;
        int size;
    };
    // Every side is a multiple of four, so a row of 384 or 192 bytes needs no padding and the size
    // formula below has no term for it: side 128 gives 54 + 3 * 16384 = 49206 bytes.
    const Case cases[] = {{"stone.bmp", 128}, {"brick.bmp", 128},   {"wood.bmp", 128},
                          {"metal.bmp", 128}, {"grass.bmp", 128},   {"pit.bmp", 64},
                          {"tiger.bmp", 128}, {"tigerfur.bmp", 64}, {"tigereye.bmp", 64}};
    for (const Case& c : cases) {
        Image img = LoadImageFile((Bin() / "Data" / c.name).string());
        EXPECT_EQ(img.Width, c.size) << c.name;
        EXPECT_EQ(img.Height, c.size) << c.name;
        // 24-bit uncompressed: header, then rows of 3 bytes per pixel.
        EXPECT_EQ(fs::file_size(Bin() / "Data" / c.name), 54u + 3u * c.size * c.size) << c.name;
    }
    // The tiger's fur is orange with black stripes: both show in the picture.
    Image tiger = LoadImageFile((Bin() / "Data" / "tiger.bmp").string());
    int orange = 0, black = 0;
    // Four bytes a pixel, red first; alpha is not looked at. The two colour ranges cannot overlap
    // (red above 180 against red below 50), and shades between them count for neither.
    for (size_t i = 0; i < tiger.Rgba.size(); i += 4) {
        const uint8_t* p = &tiger.Rgba[i];
        if (p[0] > 180 && p[1] > 80 && p[1] < 170 && p[2] < 70)
            ++orange;
        if (p[0] < 50 && p[1] < 50 && p[2] < 50)
            ++black;
    }
    // Of 16384 pixels, more than 5461 must be orange and more than 2048 black.
    EXPECT_GT(orange, 128 * 128 / 3);
    EXPECT_GT(black, 128 * 128 / 8);
}

TEST(GeneratedLibrary, ListsTheLevelTexturesThatExist) {
    TextureLibrary lib = ReadTextureLibrary((Bin() / "Editor.cfg").string());
    ASSERT_GE(lib.LibraryTop(), 4);
    // The last slot is empty, as filling the last slot always leaves; the
    // others are filled.
    EXPECT_EQ(lib.Names.back(), "");
    // Written as s + 1 < size because size() - 1 would wrap round to a huge number for an empty
    // list.
    for (size_t s = 0; s + 1 < lib.Names.size(); ++s)
        ExpectInData(lib.Names[s]);
    // Only presence matters here, not the slot: the level's buffers refer to textures by index,
    // and the agreement test below checks those.
    for (const char* wanted : {"stone.bmp", "brick.bmp", "wood.bmp", "metal.bmp", "grass.bmp"}) {
        EXPECT_NE(std::find(lib.Names.begin(), lib.Names.end(), wanted), lib.Names.end()) << wanted;
    }
}

// Compares exactly, without a tolerance: the heights asked for are small whole numbers, which a
// float holds exactly. Z grows downwards, so z = 2 is a surface 2 below the origin.
bool Horizontal(const CompiledBuffer& b, float z) {
    for (const Vector3& c : b.Corner)
        if (c.Z != z)
            return false;
    return true;
}

// Whether the world point (x, y) lies inside the horizontal quad's corners.
bool Covers(const CompiledBuffer& b, float x, float y) {
    // Takes the bounding box of the corners, which is the quad itself when its sides run along the
    // axes. Height is ignored, so callers test Horizontal first; a point on an edge counts as
    // inside.
    float x0 = b.Corner[0].X, x1 = x0, y0 = b.Corner[0].Y, y1 = y0;
    for (const Vector3& c : b.Corner) {
        x0 = std::min(x0, c.X), x1 = std::max(x1, c.X);
        y0 = std::min(y0, c.Y), y1 = std::max(y1, c.Y);
    }
    return x >= x0 && x <= x1 && y >= y0 && y <= y1;
}

// Ties the three files together: each editor buffer must point into the library, hold the centre
// and mapping that a recomputation gives, and compile to exactly the map that lies beside it.
TEST(DemoLevel, EditorAndCompiledMapsAgree) {
    EditorMap vem = ReadEditorMap((Bin() / "Demo.vem").string());
    TextureLibrary lib = ReadTextureLibrary((Bin() / "Editor.cfg").string());
    CompiledMap vcm = ReadCompiledMap((Bin() / "Demo.vcm").string());

    const int n = vem.Header.BufferCount;
    // These stop the test instead of only reporting, since n drives the indexing below.
    ASSERT_GT(n, 20);
    ASSERT_LT(n, 200);
    EXPECT_EQ(vem.Header.Ambient, 0x00FFFFFFu);
    EXPECT_EQ(vem.Header.EntityCount, 2);
    for (int i = 0; i < n; ++i) {
        // The editor map counts its buffers from 0, while the compiled map's loops below start at
        // 1; the failure message prints the slot counted from 1.
        const BufferRecord& b = vem.Buffers[size_t(i)];
        EXPECT_EQ(b.InUse, kTrue) << "slot " << i + 1;
        EXPECT_EQ(b.FixedMapping, 0);
        ASSERT_GE(b.TextureIndex, 0);
        ASSERT_LE(b.TextureIndex, lib.LibraryTop());
        // What a preview build would write back is already there.
        BufferRecord rebuilt = b;
        // Done on a copy so that the stored values stay available for comparison. The floats must
        // match exactly, so rounding and mapping have to leave an already processed buffer
        // unchanged.
        RoundBufferCentre(rebuilt);
        AutomaticMapping(rebuilt);
        EXPECT_EQ(rebuilt.CentreX, b.CentreX);
        EXPECT_EQ(rebuilt.CentreY, b.CentreY);
        EXPECT_EQ(rebuilt.CentreZ, b.CentreZ);
        EXPECT_EQ(rebuilt.U, b.U);
        EXPECT_EQ(rebuilt.V, b.V);
    }
    // Comparing the serialised bytes covers everything the file stores, header and names included,
    // without listing fields here.
    EXPECT_EQ(SerializeCompiledMap(vcm), SerializeCompiledMap(CompileEditorMap(vem, lib)));
    EXPECT_EQ(vcm.Header.BufferCount, n);
    for (const std::string& name : vcm.TextureNames)
        ExpectInData(name);
    EXPECT_GE(vcm.TextureNames.size(), 4u);
}

TEST(DemoLevel, HasItsFeatures) {
    CompiledMap map = ReadCompiledMap((Bin() / "Demo.vcm").string());
    // Two stored actors: the game appends the player as entry 3, entry 2 is
    // the enemy that shots mark.
    ASSERT_EQ(map.Header.EntityCount, 2);
    for (int e = 1; e <= 2; ++e) {
        EXPECT_EQ(map.Entities[size_t(e)].Kind, kKindActor);
        // Each stands over the floor, 1.5 to 2 above it.
        const CameraRecord& p = map.Entities[size_t(e)].Placement;
        // One floor quad under the actor is enough; the floor may be made of several.
        bool overFloor = false;
        for (size_t i = 1; i < map.Buffers.size(); ++i) {
            const CompiledBuffer& b = map.Buffers[i];
            if (Horizontal(b, 2.0f) && Covers(b, p.X, p.Y))
                overFloor = true;
        }
        EXPECT_TRUE(overFloor) << "entity " << e;
        // As z grows downwards, the height over the floor at z = 2 is 2 - Z. The two limits
        // together allow Z from 0 up to, but not including, 0.5.
        EXPECT_GT(2.0f - p.Z, 1.5f);
        EXPECT_LE(2.0f - p.Z, 2.0f);
    }
    EXPECT_NE(map.Entities[1].Placement.X, map.Entities[2].Placement.X);

    // The player starts at the origin: a floor 2 below it; a step 1 up, a
    // platform 2 up and a pit floor below the floor; walls 6 high.
    int underOrigin = 0, steps = 0, platforms = 0, pits = 0, tallWalls = 0;
    std::set<int16_t> textures;
    for (size_t i = 1; i < map.Buffers.size(); ++i) {
        const CompiledBuffer& b = map.Buffers[i];
        textures.insert(b.TextureIndex);
        if (Horizontal(b, 2.0f) && Covers(b, 0, 0))
            ++underOrigin;
        if (Horizontal(b, 1.0f))
            ++steps;
        if (Horizontal(b, 0.0f))
            ++platforms;
        if (Horizontal(b, 6.0f))
            ++pits;
        // The top is the smallest z and the bottom the largest, so a wall from z = -4 down to z =
        // 2 is 6 high.
        float top = b.Corner[0].Z, bottom = top;
        for (const Vector3& c : b.Corner)
            top = std::min(top, c.Z), bottom = std::max(bottom, c.Z);
        if (bottom - top >= 6.0f)
            ++tallWalls;
    }
    EXPECT_GE(underOrigin, 1);
    EXPECT_GE(steps, 1);
    EXPECT_GE(platforms, 1);
    EXPECT_GE(pits, 1);
    EXPECT_GE(tallWalls, 4);
    // Counts distinct texture numbers over all buffers, so repeated use of one texture adds
    // nothing.
    EXPECT_GE(textures.size(), 5u);
}

// Starts inside out, so the first point added sets both corners. A box that was never given a
// point keeps min at 1e9 and max at -1e9.
struct Bounds {
    aiVector3D min{1e9f, 1e9f, 1e9f}, max{-1e9f, -1e9f, -1e9f};
    void Add(const aiVector3D& v) {
        min.x = std::min(min.x, v.x), min.y = std::min(min.y, v.y), min.z = std::min(min.z, v.z);
        max.x = std::max(max.x, v.x), max.y = std::max(max.y, v.y), max.z = std::max(max.z, v.z);
    }
};

TEST(TigerMesh, LoadsWithItsMaterialsAndStandsOnItsFeet) {
    const std::string path = (Bin() / "Data" / "tiger.x").string();
    std::ifstream in(path);
    std::string first;
    std::getline(in, first);
    EXPECT_EQ(first, "xof 0303txt 0032");

    Assimp::Importer importer;
    // The importer owns the scene, so it must outlive every use below. Triangulate splits larger
    // polygons, and the left-handed conversion also flips the winding and the v coordinate, which
    // the clockwise check further down relies on.
    const aiScene* scene =
        importer.ReadFile(path, aiProcess_Triangulate | aiProcess_ConvertToLeftHanded);
    ASSERT_NE(scene, nullptr) << importer.GetErrorString();
    ASSERT_EQ(scene->mNumMaterials, 3u);
    // The order counts: material 2, the eyes, is picked out by its number when the bounds are
    // gathered.
    const char* textures[] = {"tiger.bmp", "tigerfur.bmp", "tigereye.bmp"};
    for (unsigned m = 0; m < scene->mNumMaterials; ++m) {
        aiString name;
        ASSERT_EQ(scene->mMaterials[m]->GetTexture(aiTextureType_DIFFUSE, 0, &name), AI_SUCCESS);
        EXPECT_EQ(std::string(name.C_Str()), textures[m]) << "material " << m;
        ExpectInData(name.C_Str());
    }

    Bounds all, eyes;
    unsigned triangles = 0, inward = 0;
    std::set<unsigned> used;
    for (unsigned i = 0; i < scene->mNumMeshes; ++i) {
        const aiMesh* mesh = scene->mMeshes[i];
        used.insert(mesh->mMaterialIndex);
        ASSERT_TRUE(mesh->HasNormals());
        ASSERT_TRUE(mesh->HasTextureCoords(0));
        for (unsigned v = 0; v < mesh->mNumVertices; ++v) {
            all.Add(mesh->mVertices[v]);
            if (mesh->mMaterialIndex == 2)
                eyes.Add(mesh->mVertices[v]);
        }
        for (unsigned f = 0; f < mesh->mNumFaces; ++f) {
            const aiFace& face = mesh->mFaces[f];
            ASSERT_EQ(face.mNumIndices, 3u);
            ++triangles;
            // Clockwise seen from outside (Direct3D's front face): the cross
            // product of the first two edges points along the normal.
            aiVector3D a = mesh->mVertices[face.mIndices[0]], b = mesh->mVertices[face.mIndices[1]],
                       c = mesh->mVertices[face.mIndices[2]];
            // In Assimp ^ is the cross product and * between vectors the dot product. For corners
            // (0,0,0), (0,1,0), (1,0,0) the cross product is (0,0,-1); with a normal of (0,0,-1)
            // the result is 1 and the face passes. Zero counts as inward, so a triangle without
            // area fails too.
            if (((b - a) ^ (c - a)) * mesh->mNormals[face.mIndices[0]] <= 0)
                ++inward;
        }
    }
    // Also shows that the eyes were found: an empty eyes box would pass both of its checks below.
    EXPECT_EQ(used.size(), 3u);
    EXPECT_GE(triangles, 300u);
    EXPECT_EQ(inward, 0u);
    // About 2 long along z, paws 0.5 below the origin, head (the eyes) at -z.
    EXPECT_NEAR(all.max.z - all.min.z, 2.0f, 0.1f);
    // Much tighter than the length check, because the lowest point decides whether the tiger
    // touches the floor or floats.
    EXPECT_NEAR(all.min.y, -0.5f, 1e-4f);
    EXPECT_LT(all.max.x - all.min.x, 1.0f);
    // Uses the largest z of the eyes, so every eye vertex has to lie near the -z end.
    EXPECT_LT(eyes.max.z, -0.9f);
    EXPECT_GT(eyes.min.y, 0.0f);
}

std::vector<uint8_t> Bytes(const fs::path& p) {
    return ReadWholeFile(p.string());
}

// Any dependence on time, random state or folder name would show as a difference. The walk follows
// the first output folder, so programs and other files in the bin folder are not compared.
TEST(MakeAssets, WritesTheSameBytesEveryRun) {
    TempDir a, b;
    ASSERT_EQ(RunMakeAssets("--out-dir " + a.Path()), 0);
    ASSERT_EQ(RunMakeAssets("--out-dir " + b.Path()), 0);
    int files = 0;
    for (const auto& entry : fs::recursive_directory_iterator(a.Path())) {
        if (!entry.is_regular_file())
            continue;
        fs::path rel = fs::relative(entry.path(), a.Path());
        EXPECT_EQ(Bytes(entry.path()), Bytes(fs::path(b.Path()) / rel)) << rel;
        EXPECT_EQ(Bytes(entry.path()), Bytes(Bin() / rel)) << rel << " differs from the build's";
        ++files;
    }
    // Keeps an empty output folder from passing. Thirteen is the nine bitmaps, the mesh, the
    // library and the two demo maps read by the tests above.
    EXPECT_GE(files, 13);
}

// The script is not named on the command line: it is expected beside the map, under the same name
// with the extension .script.
TEST(MakeAssets, StressMapHasTheQuadsAskedForAndAScript) {
    TempDir dir;
    const fs::path out = dir / "Stress-300.vcm";
    ASSERT_EQ(RunMakeAssets("--stress 300 --out " + out.string() + " --lines 1000"), 0);
    CompiledMap map = ReadCompiledMap(out.string());
    EXPECT_EQ(map.Header.BufferCount, 300);
    EXPECT_EQ(map.Header.EntityCount, 2);
    EXPECT_GE(map.TextureNames.size(), 2u);
    for (const std::string& name : map.TextureNames)
        ExpectInData(name);
    // Whatever is not level at z = 2 or z = 1 counts as a wall, so the three counts add up to the
    // 300 buffers.
    int floors = 0, raised = 0, walls = 0;
    for (size_t i = 1; i < map.Buffers.size(); ++i) {
        const CompiledBuffer& b = map.Buffers[i];
        if (Horizontal(b, 2.0f)) {
            ++floors;
        } else if (Horizontal(b, 1.0f)) {
            ++raised;
        } else {
            ++walls;
        }
    }
    EXPECT_GT(floors, 150);
    EXPECT_GT(raised, 5);
    EXPECT_GT(walls, 30);

    std::ifstream script(dir / "Stress-300.script");
    const std::set<std::string> keys = {"Escape", "W", "S", "A", "D", "Tab", "Space", "Shift"};
    std::string line;
    int lines = 0;
    // Lets the first line have tick 0; the gap limit applies from the second line on. After tick
    // 40 the next must lie in 41 to 60.
    long lastTick = -1;
    std::set<std::string> seen;
    while (std::getline(script, line)) {
        ++lines;
        std::istringstream fields(line);
        long tick, dx, dy;
        std::string list, rest;
        ASSERT_TRUE(fields >> tick >> list >> dx >> dy) << "line " << lines << ": " << line;
        // Reading a fifth field must fail, so a line holds exactly four.
        EXPECT_FALSE(fields >> rest);
        EXPECT_GT(tick, lastTick);
        if (lastTick >= 0) {
            EXPECT_LE(tick - lastTick, 20);
        }
        lastTick = tick;
        // A lone dash means no key is held. The tick is stored before this point, so such lines
        // still take part in the order check.
        if (list == "-")
            continue;
        std::istringstream names(list);
        // Splits at commas: "W,Space" gives two keys. An empty name between two commas is not in
        // the set and fails.
        for (std::string key; std::getline(names, key, ',');) {
            EXPECT_TRUE(keys.count(key)) << key;
            seen.insert(key);
        }
    }
    EXPECT_EQ(lines, 1000);
    EXPECT_EQ(seen.count("Escape"), 0u);  // the run must not end itself
    EXPECT_TRUE(seen.count("W") && seen.count("Space") && seen.count("Shift"));
}

TEST(MakeAssets, RefusesBadArgumentsAndWritesNothing) {
    TempDir dir;
    const fs::path out = dir / "Stress.vcm";
    // In turn: no quads, more than a signed 16-bit count can hold (32767), a word for a number, an
    // option without its value, and an unknown option.
    for (const std::string& args : std::vector<std::string>{
             "--stress 0 --out " + out.string(), "--stress 40000 --out " + out.string(),
             "--stress many --out " + out.string(), "--stress", "--colour blue"}) {
        EXPECT_EQ(RunMakeAssets(args), 1) << args;
    }
    // Checked once after the loop, as the cases that name an output share this path.
    EXPECT_FALSE(fs::exists(out));
}

}  // namespace
