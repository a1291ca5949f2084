// vimblo render: the tool run as a user runs it, from a program folder of its
// own (a copy of the binary and its bitmap reader beside a Data/ folder the
// test fills).
#include <gtest/gtest.h>
#include <sys/wait.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <sstream>

#include "platform/ImageFiles.h"
#include "records/MapFiles.h"
#include "tests/TestSupport.h"
#include "tests/platform/RenderFixture.h"

namespace vimblo {
namespace {

class RenderCommand : public ::testing::Test {
  protected:
    void SetUp() override {
        const char* bin = std::getenv("VIMBLO_BIN");
        ASSERT_NE(bin, nullptr) << "VIMBLO_BIN is not set";
        // The tool and the bitmap reader it starts from its folder.
        for (const char* program : {"vimblo", "vimblo-bitmap-reader"}) {
            std::filesystem::copy_file(std::string(bin) + "/" + program, dir / program);
            std::filesystem::permissions(dir / program, std::filesystem::perms::owner_all);
        }
        std::filesystem::create_directories(dir / "Data");
        WritePng(dir / "Data/red.png", 1, 1, {255, 0, 0, 255});
        map.Header.Ambient = 0xFFFFFF;
        map.Header.BufferCount = 1;
        map.Buffers = {CompiledBuffer{}, FacingQuad(10, 2, 0)};
        map.Entities.resize(1);
        map.TextureNames = {"red.png"};
    }

    // Runs the tool in the program folder; returns its exit code.
    int Run(const std::string& args, const std::string& env = "SDL_VIDEODRIVER=offscreen") {
        // The map is saved anew on every call, so changes made since the last run take effect.
        WriteCompiledMap(dir / "map.vcm", map);
        // After the cd, relative paths in args and err.txt itself lie in the test's folder. The
        // env string goes to the env command, so it can set variables or, with -u, remove them.
        std::string cmd = "cd '" + dir.Path() + "' && env " + env + " ./vimblo render " + args +
                          " >/dev/null 2>err.txt";
        int status = std::system(cmd.c_str());
        std::ifstream in(dir / "err.txt");
        std::stringstream ss;
        ss << in.rdbuf();
        err = ss.str();
        // Death by a signal becomes -1, so a crash does not count as the exit code 1 of a reported
        // problem.
        return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    }

    TempDir dir;
    CompiledMap map;
    // What the last Run printed on stderr; each call replaces it.
    std::string err;
};

TEST_F(RenderCommand, WritesTheFrameAsAPngOfTheRequestedSize) {
    struct Case {
        const char* size;
        int w, h;
    } cases[] = {{"", 800, 600}, {"--size 64x48", 64, 48}};
    // Without --size the picture must be 800 by 600. Both cases write the same out.png, and the
    // differing sizes show that the second run replaced it.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.size);
        ASSERT_EQ(Run(std::string("map.vcm --camera 0,0,0,0,0 --out out.png ") + c.size), 0) << err;
        Image img = LoadImageFile(dir / "out.png");
        ASSERT_EQ(img.Width, c.w);
        ASSERT_EQ(img.Height, c.h);
        // Positions are fractions of the picture, so the same two points serve both sizes: the
        // centre shows the red quad, a spot near the corner the blue background.
        EXPECT_TRUE(Near(PixelAt(img.Rgba, c.w, c.h, 0.5, 0.5), {255, 0, 0}));
        EXPECT_TRUE(Near(PixelAt(img.Rgba, c.w, c.h, 0.02, 0.02), {0, 0, 255}));
        EXPECT_EQ(img.Rgba[3], 255);
    }
}

TEST_F(RenderCommand, ProblemsAreOneLineOnStderrAndNoPicture) {
    const std::string good = "map.vcm --camera 0,0,0,0,0 --out out.png --size 64x48";
    // Each case spoils one thing, in the map, the arguments or the environment, and names a piece
    // of text the error must contain.
    struct Case {
        const char* name;
        std::function<void(CompiledMap&)> change;
        std::string args, env, message;
    } cases[] = {
        {"texture index outside the table", [](CompiledMap& m) { m.Buffers[1].TextureIndex = 5; },
         good, "SDL_VIDEODRIVER=offscreen", "TextureIndex 5"},
        {"empty texture name", [](CompiledMap& m) { m.TextureNames[0] = ""; }, good,
         "SDL_VIDEODRIVER=offscreen", "texture 0 has an empty name"},
        {"missing bitmap", [](CompiledMap& m) { m.TextureNames[0] = "blue.png"; }, good,
         "SDL_VIDEODRIVER=offscreen", "blue.png"},
        {"camera of three numbers", [](CompiledMap&) {}, "map.vcm --camera 0,0,0 --out out.png",
         "SDL_VIDEODRIVER=offscreen", "--camera X,Y,Z,YAW,PITCH: got \"0,0,0\""},
        {"size that is no size", [](CompiledMap&) {}, good + " --size 0x10",
         "SDL_VIDEODRIVER=offscreen", "--size WxH (whole pixels 1..16384): got \"0x10\""},
        {"output that is not a PNG", [](CompiledMap&) {},
         "map.vcm --camera 0,0,0,0,0 --out out.jpg", "SDL_VIDEODRIVER=offscreen",
         "--out FILE.png: got \"out.jpg\""},
        {"no output file", [](CompiledMap&) {}, "map.vcm --camera 0,0,0,0,0",
         "SDL_VIDEODRIVER=offscreen", "usage"},
        {"no display", [](CompiledMap&) {}, good,
         "-u DISPLAY -u WAYLAND_DISPLAY -u SDL_VIDEODRIVER", "no display"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The map is put back after each run, so one case's damage cannot cause the next one's
        // error.
        CompiledMap saved = map;
        c.change(map);
        EXPECT_EQ(Run(c.args, c.env), 1);
        map = saved;
        EXPECT_NE(err.find(c.message), std::string::npos) << err;
        // Exactly one newline means the message is a single finished line with nothing else around
        // it.
        EXPECT_EQ(std::count(err.begin(), err.end(), '\n'), 1) << err;
        // The folder is new for this test and no case is meant to succeed, so an out.png here
        // could only come from a run that should have failed.
        EXPECT_FALSE(std::filesystem::exists(dir / "out.png"));
    }
}

std::string Bytes(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream ss;
    ss << in.rdbuf();
    return ss.str();
}

// Without --camera the frame is the player's start view: 2 units above the
// entry the game gives the player (the first free one of the map, else a new
// one at the origin), at its yaw and pitch.
TEST_F(RenderCommand, WithoutACameraItDrawsThePlayersStartView) {
    EntityRecord free;
    free.Kind = kKindFree;
    free.Placement.X = 1;
    free.Placement.Y = 2;
    free.Placement.Z = -1;
    free.Placement.Yaw = 20;
    free.Placement.Pitch = 10;
    struct Case {
        const char* name;
        std::vector<EntityRecord> entities;
        const char* camera;
    } cases[] = {
        {"no entities: a new entry at the origin", {}, "0,0,-2,0,0"},
        {"a free entry the player takes", {free}, "1,2,-3,20,10"},
    };
    std::vector<std::string> pictures;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        map.Header.EntityCount = int16_t(c.entities.size());
        map.Entities.resize(1);
        map.Entities.insert(map.Entities.end(), c.entities.begin(), c.entities.end());
        ASSERT_EQ(Run("map.vcm --out start.png --size 160x120"), 0) << err;
        ASSERT_EQ(Run(std::string("map.vcm --out at.png --size 160x120 --camera ") + c.camera), 0)
            << err;
        pictures.push_back(Bytes(dir / "start.png"));
        EXPECT_EQ(pictures.back(), Bytes(dir / "at.png"));
    }
    EXPECT_NE(pictures[0], pictures[1]);
}

// --camera is in the world frame, where x is the negative of the editor's:
// yaw 90 looks along world -x, the editor's +x; a pitch of -90 looks down,
// towards +z.
TEST_F(RenderCommand, TheCameraTakesTheWorldFrame) {
    map.Header.BufferCount = 2;
    map.Buffers = {CompiledBuffer{},
                   // A wall at world x = -10 (the editor's x = 10), facing the origin.
                   WorldQuad({-10, 0, 0}, {0, 3, 0}, {0, 0, 3}, 0),
                   // A floor 5 units below the origin.
                   WorldQuad({0, 0, 5}, {-3, 0, 0}, {0, 3, 0}, 0)};
    struct Case {
        const char* camera;
        Rgb centre;
    } cases[] = {
        {"0,0,0,90,0", {255, 0, 0}}, {"0,0,0,270,0", {0, 0, 255}}, {"0,0,0,0,-90", {255, 0, 0}},
        {"0,0,0,0,90", {0, 0, 255}}, {"0,0,0,0,0", {0, 0, 255}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.camera);
        ASSERT_EQ(Run(std::string("map.vcm --size 64x48 --out out.png --camera ") + c.camera), 0)
            << err;
        Image img = LoadImageFile(dir / "out.png");
        EXPECT_TRUE(Near(PixelAt(img.Rgba, 64, 48, 0.5, 0.5), c.centre));
    }
}

}  // namespace
}  // namespace vimblo
