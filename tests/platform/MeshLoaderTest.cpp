// Loading .x meshes, and the engine's mesh table on top of it.
#include <gtest/gtest.h>
#include <pthread.h>
#include <sys/resource.h>

#include <condition_variable>
#include <mutex>
#include <thread>

#include "engine/clsVimbloMesh.h"
#include "engine/modVimblo3D.h"
#include "fuzz/SeedMesh.h"
#include "platform/MeshProcess.h"
#include "platform/MeshReadAhead.h"
#include "platform/MeshReader.h"
#include "platform/NullDevice.h"
#include "platform/ReaderProcess.h"
#include "records/Error.h"
#include "tests/TestSupport.h"
#include "tests/platform/MeshFiles.h"

namespace vimblo {
namespace {

// One mesh in a frame moved 10 along x: a quad (material 2) and a triangle
// (material 0); material 1 is listed but no face uses it.
const char kThreeMaterials[] = R"(xof 0303txt 0032
Frame Root {
  FrameTransformMatrix {
    1.0,0.0,0.0,0.0, 0.0,1.0,0.0,0.0, 0.0,0.0,1.0,0.0, 10.0,0.0,0.0,1.0;;
  }
  Mesh Shape {
    4;
    0.0;0.0;1.0;, 1.0;0.0;2.0;, 1.0;1.0;3.0;, 0.0;1.0;4.0;;
    2;
    3;0,1,2;, 4;0,2,3,1;;
    MeshMaterialList {
      3; 2; 0, 2;;
      Material Red {
        1.0;0.0;0.0;1.0;; 7.0; 0.5;0.5;0.5;; 0.25;0.0;0.0;;
        TextureFilename { "red.png"; }
      }
      Material Green {
        0.0;1.0;0.0;0.5;; 3.0; 0.0;0.0;0.0;; 0.0;0.0;0.0;;
        TextureFilename { "green.png"; }
      }
      Material Blue {
        0.0;0.0;1.0;1.0;; 3.0; 0.0;0.0;0.0;; 0.0;0.0;0.0;;
        TextureFilename { "blue.png"; }
      }
    }
    MeshNormals { 1; 0.0;0.0;1.0;; 2; 3;0,0,0;, 4;0,0,0,0;; }
    MeshTextureCoords { 4; 0.0;0.0;, 1.0;0.0;, 1.0;0.25;, 0.0;1.0;; }
  }
}
)";

void ExpectColour(const ColorValue& c, float r, float g, float b, float a) {
    EXPECT_FLOAT_EQ(c.r, r);
    EXPECT_FLOAT_EQ(c.g, g);
    EXPECT_FLOAT_EQ(c.b, b);
    EXPECT_FLOAT_EQ(c.a, a);
}

TEST(MeshLoader, OneSubsetPerMaterialInFileOrderUnusedOnesIncluded) {
    TempDir dir;
    MeshData m = LoadMeshFile(dir.Write("shape.x", kThreeMaterials));
    ASSERT_EQ(m.Materials.size(), 3u);
    ASSERT_EQ(m.Subsets.size(), 3u);
    EXPECT_EQ(m.Materials[0].TextureName, "red.png");
    EXPECT_EQ(m.Materials[1].TextureName, "green.png");
    EXPECT_EQ(m.Materials[2].TextureName, "blue.png");
    const Material& red = m.Materials[0].Mat;
    ExpectColour(red.Diffuse, 1, 0, 0, 1);
    ExpectColour(red.Specular, 0.5f, 0.5f, 0.5f, 1);
    ExpectColour(red.Emissive, 0.25f, 0, 0, 1);
    EXPECT_FLOAT_EQ(red.Power, 7);
    EXPECT_FLOAT_EQ(m.Materials[1].Mat.Diffuse.a, 0.5f);
    EXPECT_EQ(m.Subsets[0].Indices.size(), 3u);
    EXPECT_TRUE(m.Subsets[1].Indices.empty());
    EXPECT_EQ(m.Subsets[2].Indices.size(), 6u);  // the quad, triangulated
}

// Fuzzing that starts from a file the reader refuses reaches little of it.
TEST(MeshLoader, TheFuzzSeedIsAWholeMesh) {
    TempDir dir;
    MeshData m = LoadMeshFile(dir.Write("quad.x", kSeedMesh));
    ASSERT_EQ(m.Materials.size(), 1u);
    EXPECT_EQ(m.Materials[0].TextureName, "tiger.bmp");
    ASSERT_EQ(m.Subsets.size(), 1u);
    EXPECT_EQ(m.Subsets[0].Indices.size(), 6u);
}

TEST(MeshLoader, KeepsTheFilesCoordinatesTextureCoordinatesAndWinding) {
    TempDir dir;
    MeshData m = LoadMeshFile(dir.Write("shape.x", kThreeMaterials));
    const MeshSubset& tri = m.Subsets[0];
    ASSERT_EQ(tri.Indices.size(), 3u);
    // File vertices 0, 1, 2 in that order, moved by the frame.
    struct Corner {
        float x, y, z, u, v;
    } want[3] = {{10, 0, 1, 0, 0}, {11, 0, 2, 1, 0}, {11, 1, 3, 1, 0.25f}};
    for (int k = 0; k < 3; ++k) {
        SCOPED_TRACE(k);
        const MeshVertex& v = tri.Vertices.at(tri.Indices[k]);
        EXPECT_FLOAT_EQ(v.X, want[k].x);
        EXPECT_FLOAT_EQ(v.Y, want[k].y);
        EXPECT_FLOAT_EQ(v.Z, want[k].z);
        EXPECT_FLOAT_EQ(v.Tu, want[k].u);
        EXPECT_FLOAT_EQ(v.Tv, want[k].v);
        EXPECT_FLOAT_EQ(v.Nz, 1);
    }
}

TEST(MeshLoader, RefusesMaterialsWithoutASafeTextureName) {
    const char* cases[] = {
        "",                                         // no texture at all
        "TextureFilename { \"\"; }",                // an empty name
        "TextureFilename { \"sub/skin.png\"; }",    // a folder
        "TextureFilename { \"/tmp/skin.png\"; }",   // absolute
        "TextureFilename { \"..\\\\skin.png\"; }",  // out of Data/
        "TextureFilename { \"C:skin.png\"; }",      // a drive
    };
    TempDir dir;
    for (const char* texture : cases) {
        SCOPED_TRACE(texture);
        std::string path = dir.Write("card.x", Card(texture));
        try {
            LoadMeshFile(path);
            ADD_FAILURE() << "loaded";
        } catch (const VimbloError& e) {
            EXPECT_NE(std::string(e.what()).find(path), std::string::npos) << e.what();
        }
    }
}

TEST(MeshLoader, FilesThatAreNoMeshAreErrorsNamingTheFile) {
    TempDir dir;
    std::string cases[] = {
        dir / "missing.x",
        dir.Write("text.x", "just some text, long enough to be read\n"),
        // A format the importer does not read (truncated files leak inside it).
        dir.Write("unknown.x", "xof 0303bzp 0032 and no more of it"),
        // Found by fuzzing: the importer crashes on it, the loader reports it.
        dir.Write("crashes-the-importer.x", kImporterCrashMesh),
    };
    for (const std::string& path : cases) {
        SCOPED_TRACE(path);
        try {
            LoadMeshFile(path);
            ADD_FAILURE() << "loaded";
        } catch (const VimbloError& e) {
            EXPECT_NE(std::string(e.what()).find(path), std::string::npos) << e.what();
        }
    }
}

// The game loads its mesh while driver threads run. A thread that holds a
// lock which a fork()ed copy of the process would need (here an at-fork
// handler that takes it, as libraries do to tidy their state) leaves such a
// copy waiting for ever; the reader, a program of its own, never meets it.
TEST(MeshLoader, TheReaderStartsCleanWhileAnotherThreadHoldsALock) {
    TempDir dir;
    const std::string path = dir.Write("shape.x", kThreeMaterials);
    std::optional<std::string> err = ErrorOfWithin(10, [&] {
        static std::mutex held;
        std::mutex m;
        std::condition_variable cv;
        bool locked = false, done = false;
        std::thread holder([&] {
            std::unique_lock<std::mutex> h(held);
            {
                std::lock_guard<std::mutex> g(m);
                locked = true;
            }
            cv.notify_all();
            std::unique_lock<std::mutex> l(m);
            cv.wait(l, [&] { return done; });
        });
        {
            std::unique_lock<std::mutex> l(m);
            cv.wait(l, [&] { return locked; });
        }
        pthread_atfork(nullptr, nullptr, [] { held.lock(); });
        MeshData mesh = LoadMeshFile(path);
        if (mesh.Materials.size() != 3)
            throw VimbloError("the mesh came back with other materials");
        {
            std::lock_guard<std::mutex> g(m);
            done = true;
        }
        cv.notify_all();
        holder.join();
    });
    ASSERT_TRUE(err.has_value()) << "the load never ended";
    EXPECT_EQ(*err, "");
}

// Found by a probe: 90 bytes that claim 10^8 vertices made the reader take
// 1.2 GB at every start. The reader has a memory limit for a file of the
// size; such a file is refused, naming it, with the reader under that limit.
TEST(MeshLoader, AFileClaimingMoreThanItCanHoldStaysUnderTheReadersMemoryLimit) {
    TempDir dir;
    std::string text = "xof 0303txt 0032\nMesh bomb {\n 100000000;\n 0.0; 0.0; 0.0;,\n}\n";
    text.resize(90, ' ');
    const std::string path = dir.Write("bomb.x", text);
    std::string err = ErrorOf([&] { LoadMeshFile(path); });
    EXPECT_EQ(err.substr(0, path.size() + 1), path + ":") << err;
#ifndef VIMBLO_READER_ASAN
    EXPECT_EQ(err, path +
                       ": cannot read the mesh: it needs more than the 256 MB the reader may "
                       "take for a file of its size");
    struct rusage usage;
    ASSERT_EQ(::getrusage(RUSAGE_CHILDREN, &usage), 0);
    EXPECT_LT(size_t(usage.ru_maxrss) * 1024, MeshReaderMemory(text.size()));
#endif
}

TEST(MeshLoader, AMissingReaderIsAnErrorNamingTheFileAndTheReader) {
    TempDir dir;
    const std::string path = dir.Write("shape.x", kThreeMaterials);
    const std::string reader = dir / kMeshReaderProgram;
    std::string err = ErrorOf([&] { LoadMeshFile(path, reader); });
    EXPECT_NE(err.find(path + ": cannot start the mesh reader " + reader), std::string::npos)
        << err;
}

// The programs read their actor mesh while their window opens: what the
// read ahead gives must be what loading the file then would have given, the
// same mesh or the same error, for that file and only once.
TEST(MeshReadAhead, GivesWhatLoadMeshFileGivesForItsFileOnce) {
    TempDir dir;
    const std::string good = dir.Write("shape.x", kThreeMaterials);
    const std::string cases[] = {
        good,
        dir / "missing.x",
        dir.Write("text.x", "just some text, long enough to be read\n"),
        dir.Write("crashes-the-importer.x", kImporterCrashMesh),
    };
    for (const std::string& path : cases) {
        SCOPED_TRACE(path);
        std::string direct, ahead;
        std::vector<uint8_t> directMesh, aheadMesh;
        try {
            MeshData m = LoadMeshFile(path);
            directMesh = PackMeshReply(&m, "");
        } catch (const VimbloError& e) {
            direct = e.what();
        }
        MeshReadAhead readAhead(path);
        EXPECT_FALSE(readAhead.Take(dir / "other.x").has_value());
        try {
            std::optional<MeshData> m = readAhead.Take(path);
            ASSERT_TRUE(m.has_value());
            aheadMesh = PackMeshReply(&*m, "");
        } catch (const VimbloError& e) {
            ahead = e.what();
        }
        EXPECT_EQ(ahead, direct);
        EXPECT_EQ(aheadMesh, directMesh);
        EXPECT_EQ(path == good, !aheadMesh.empty());
        // Taken: a later load of the file reads it again.
        EXPECT_FALSE(readAhead.Take(path).has_value());
    }
}

TEST(AddMesh, LoadsMaterialsAndTexturesFromDataWithOneSpareEntry) {
    TempDir dir;
    WriteProgramFolder(dir, kThreeMaterials, {"red.png", "green.png", "blue.png"}, {1, 2, 3});
    NullDevice device;
    Vimblo3D engine;
    engine.device = &device;
    engine.ProgramFolder = dir.Path();
    EXPECT_EQ(engine.AddMesh("Data/mesh.x"), 1);
    EXPECT_EQ(engine.Scene.MeshCount, 1);
    ASSERT_EQ(engine.Meshes.size(), 2u);
    EXPECT_EQ(engine.Meshes[0], nullptr);
    const clsVimbloMesh& mesh = *engine.Meshes[1];
    EXPECT_EQ(mesh.MaterialCount, 3);
    ASSERT_EQ(mesh.Materials.size(), 4u);
    ASSERT_EQ(mesh.MaterialTextures.size(), 4u);
    EXPECT_FLOAT_EQ(mesh.Materials[2].Diffuse.b, 1);
    ExpectColour(mesh.Materials[3].Diffuse, 0, 0, 0, 0);
    for (int i = 0; i < 3; ++i)
        EXPECT_NE(mesh.MaterialTextures[i], 0u);
    EXPECT_EQ(mesh.MaterialTextures[3], 0u);
    EXPECT_EQ(device.LiveTextures, 3);
}

TEST(AddMesh, MissingBitmapIsAnError) {
    TempDir dir;
    WriteProgramFolder(dir, kThreeMaterials, {"red.png", "blue.png"}, {1, 2, 3});
    NullDevice device;
    Vimblo3D engine;
    engine.device = &device;
    engine.ProgramFolder = dir.Path();
    EXPECT_THROW(engine.AddMesh("Data/mesh.x"), VimbloError);
    // Nothing counted, nothing kept, no bitmap held.
    EXPECT_EQ(engine.Scene.MeshCount, 0);
    EXPECT_TRUE(engine.Meshes.size() <= 1 && (engine.Meshes.empty() || !engine.Meshes[0]));
    EXPECT_EQ(device.LiveTextures, 0);
    // The next mesh that loads is entry 1.
    WriteProgramFolder(dir, kThreeMaterials, {"red.png", "green.png", "blue.png"}, {1, 2, 3});
    EXPECT_EQ(engine.AddMesh("Data/mesh.x"), 1);
    EXPECT_EQ(engine.Meshes.size(), 2u);
}

}  // namespace
}  // namespace vimblo
