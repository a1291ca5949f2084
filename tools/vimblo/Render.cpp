// vimblo render MAP.vcm [--camera X,Y,Z,YAW,PITCH] --out FILE.png [--size WxH]:
// one frame of a map as the game's DrawFrame draws it, written as a PNG. The
// camera is in the world frame; without one, the player's start view.
#include <unistd.h>

#include <cctype>
#include <cerrno>
#include <climits>
#include <cmath>
#include <cstdlib>
#include <limits>
#include <string>

#include "engine/modVimblo.h"
#include "engine/modVimblo3D.h"
#include "platform/GlDevice.h"
#include "platform/GlWindow.h"
#include "platform/ImageFiles.h"
#include "records/Error.h"
#include "records/FileIO.h"
#include "records/MapFiles.h"
#include "records/MapRules.h"
#include "records/Quote.h"
#include "tools/vimblo/Commands.h"
#include "tools/vimblo/HeadlessGame.h"

namespace vimblo {

namespace {

// Splits "a<sep>b<sep>..." into exactly `count` finite numbers; otherwise an
// error saying what `option` expects and what it got.
std::vector<double> ParseNumbers(const std::string& text, char sep, size_t count,
                                 const std::string& option) {
    // The lambda holds its references only while this call runs. Both failures below, a bad number
    // and a wrong count, give the same message, with the whole text quoted instead of the failing
    // part.
    auto bad = [&]() { return VimbloError(option + ": got " + Quote(text)); };
    std::vector<double> out;
    size_t start = 0;
    while (true) {
        size_t end = text.find(sep, start);
        // With no further separator the length is npos, which takes the rest of the text. For
        // "1,,2" the second part is empty, and for "1," the last one is; both are refused below.
        std::string part = text.substr(start, end == std::string::npos ? end : end - start);
        char* stop = nullptr;
        // strtod sets errno on a range error but does not clear it on success, so a leftover
        // ERANGE would refuse a good number.
        errno = 0;
        double v = std::strtod(part.c_str(), &stop);
        // The camera's fields are floats: a larger value would be infinite.
        if (part.empty() || *stop != '\0' || errno == ERANGE || !std::isfinite(v) ||
            std::fabs(v) > double(std::numeric_limits<float>::max()))
            throw bad();
        out.push_back(v);
        if (end == std::string::npos)
            break;
        start = end + 1;
    }
    // Callers index the result up to count - 1 without looking at its size, so "800" or "1x2x3"
    // given for a size must stop here.
    if (out.size() != count)
        throw bad();
    return out;
}

struct RenderArgs {
    std::string map, out;
    CameraRecord camera;
    bool haveCamera = false;
    int width = 800, height = 600;
};

RenderArgs ParseArgs(const Args& args) {
    RenderArgs r;
    for (size_t i = 0; i < args.size(); ++i) {
        const std::string& a = args[i];
        if (a == "--camera") {
            std::vector<double> v = ParseNumbers(OptionValue(args, i, "X,Y,Z,YAW,PITCH"), ',', 5,
                                                 "--camera X,Y,Z,YAW,PITCH");
            r.camera.X = float(v[0]);
            r.camera.Y = float(v[1]);
            r.camera.Z = float(v[2]);
            r.camera.Yaw = float(v[3]);
            r.camera.Pitch = float(v[4]);
            r.haveCamera = true;
        } else if (a == "--out") {
            r.out = OptionValue(args, i, "FILE.png");
            if (!HasExtension(r.out, ".png")) {
                throw VimbloError("--out FILE.png: got " + Quote(r.out) +
                                  " (render writes PNG files only)");
            }
        } else if (a == "--size") {
            const char* expected = "--size WxH (whole pixels 1..16384)";
            std::string text = OptionValue(args, i, "WxH");
            std::vector<double> v = ParseNumbers(text, 'x', 2, expected);
            // The back-buffer size is a 16-bit field of the engine.
            if (v[0] < 1 || v[0] > 16384 || v[1] < 1 || v[1] > 16384 || v[0] != std::floor(v[0]) ||
                v[1] != std::floor(v[1])) {
                throw VimbloError(std::string(expected) + ": got " + Quote(text));
            }
            r.width = int(v[0]);
            r.height = int(v[1]);
        } else if (r.map.empty() && !a.empty() && a[0] != '-') {
            r.map = a;
        } else {
            throw VimbloError(UnexpectedArgument(a, kRenderUsage));
        }
    }
    if (r.map.empty() || r.out.empty())
        throw VimbloError(UsageError(kRenderUsage));
    DirectionFromAngles(r.camera);
    return r;
}

// The view the player starts with: the game's start-up run on the map, then
// the player's place 2 units up, facing its yaw and pitch (as --camera would
// take them).
CameraRecord StartView(const std::string& path, const CompiledMap& map) {
    HeadlessGame headless;
    headless.Start(path, map);
    const Game& game = headless.Play;
    CameraRecord c = game.Entity.Entities[size_t(game.PlayerIndex)].Placement;
    c.Z = c.Z - Game::kEyeHeight;
    DirectionFromAngles(c);
    return c;
}

}  // namespace

int RenderCommand(const Args& args) {
    RenderArgs r = ParseArgs(args);
    RefuseEditorMap(r.map);
    CompiledMap map = ReadCompiledMap(r.map);
    // Everything the map names is checked before a window opens.
    std::vector<std::string> problems = TextureIndexProblems(map, r.map);
    for (const std::string& p : TextureNameProblems(map, r.map))
        problems.push_back(p);
    if (!problems.empty())
        throw VimbloError(problems.front());
    if (!r.haveCamera)
        r.camera = StartView(r.map, map);

    GlWindow window("vimblo render", r.width, r.height, true);
    GlDevice device;
    Vimblo3D engine;
    engine.device = &device;
    engine.ProgramFolder = ProgramFolder();
    engine.ScreenWidth = int16_t(r.width);
    engine.ScreenHeight = int16_t(r.height);
    engine.InitDevice(&window, 1);

    engine.Scene = map.Header;
    engine.CompiledBuffers = map.Buffers;
    engine.Textures.assign(map.TextureNames.size(), 0);
    for (size_t i = 0; i < map.TextureNames.size(); ++i) {
        engine.Textures[i] = device.CreateTextureFromFile(engine.DataPath(map.TextureNames[i]));
    }
    device.SetRenderState(D3DRS_AMBIENT, engine.Scene.Ambient);
    engine.BuildVertexBuffers();

    engine.DrawFrame(r.camera);
    std::vector<uint8_t> pixels = device.ReadBackBuffer();
    WritePng(r.out, device.BackBufferWidth(), device.BackBufferHeight(), pixels);
    device.Release();
    return 0;
}

}  // namespace vimblo
