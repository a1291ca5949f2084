// vimblo render MAP.vcm --camera X,Y,Z,YAW,PITCH --out FILE.png [--size WxH]:
// one frame of a map as the game's DrawFrame draws it, written as a PNG.
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cmath>
#include <cstdlib>
#include <string>

#include "engine/modVimblo.h"
#include "engine/modVimblo3D.h"
#include "platform/GlDevice.h"
#include "platform/GlWindow.h"
#include "platform/Image.h"
#include "records/Error.h"
#include "records/FileIO.h"
#include "records/MapFiles.h"
#include "records/Names.h"
#include "tools/vimblo/Commands.h"

namespace vimblo {

namespace {

const char kUsage[] =
    "usage: vimblo render MAP.vcm --camera X,Y,Z,YAW,PITCH --out FILE.png [--size WxH]";

// Splits "a<sep>b<sep>..." into exactly `count` finite numbers.
std::vector<double> ParseNumbers(const std::string& text, char sep, size_t count,
                                 const char* what) {
    std::vector<double> out;
    size_t start = 0;
    while (true) {
        size_t end = text.find(sep, start);
        std::string part = text.substr(start, end == std::string::npos ? end : end - start);
        char* stop = nullptr;
        errno = 0;
        double v = std::strtod(part.c_str(), &stop);
        if (part.empty() || *stop != '\0' || errno == ERANGE || !std::isfinite(v)) {
            throw VimbloError(std::string("bad ") + what + " \"" + text + "\"");
        }
        out.push_back(v);
        if (end == std::string::npos)
            break;
        start = end + 1;
    }
    if (out.size() != count)
        throw VimbloError(std::string("bad ") + what + " \"" + text + "\"");
    return out;
}

struct RenderArgs {
    std::string map, out;
    CameraRecord camera;
    int width = 800, height = 600;
};

RenderArgs ParseArgs(const Args& args) {
    RenderArgs r;
    bool haveCamera = false;
    for (size_t i = 0; i < args.size(); ++i) {
        const std::string& a = args[i];
        bool hasValue = i + 1 < args.size();
        if (a == "--camera" && hasValue) {
            std::vector<double> v = ParseNumbers(args[++i], ',', 5, "camera");
            r.camera.X = float(v[0]);
            r.camera.Y = float(v[1]);
            r.camera.Z = float(v[2]);
            r.camera.Yaw = float(v[3]);
            r.camera.Pitch = float(v[4]);
            haveCamera = true;
        } else if (a == "--out" && hasValue) {
            r.out = args[++i];
        } else if (a == "--size" && hasValue) {
            std::vector<double> v = ParseNumbers(args[++i], 'x', 2, "size");
            // The back-buffer size is a 16-bit field of the engine.
            if (v[0] < 1 || v[0] > 16384 || v[1] < 1 || v[1] > 16384 || v[0] != std::floor(v[0]) ||
                v[1] != std::floor(v[1])) {
                throw VimbloError("bad size \"" + args[i] + "\": whole pixels 1..16384");
            }
            r.width = int(v[0]);
            r.height = int(v[1]);
        } else if (r.map.empty() && !a.empty() && a[0] != '-') {
            r.map = a;
        } else {
            throw VimbloError(kUsage);
        }
    }
    if (r.map.empty() || r.out.empty() || !haveCamera)
        throw VimbloError(kUsage);
    DirectionFromAngles(r.camera);
    return r;
}

}  // namespace

int RenderCommand(const Args& args) {
    RenderArgs r = ParseArgs(args);
    CompiledMap map = ReadCompiledMap(r.map);
    // Everything the map names is checked before a window opens.
    for (size_t i = 1; i < map.Buffers.size(); ++i) {
        int16_t t = map.Buffers[i].TextureIndex;
        if (t < 0 || size_t(t) >= map.TextureNames.size()) {
            throw VimbloError(r.map + ": quad " + std::to_string(i) + ": texture index " +
                              std::to_string(t) + " is outside the texture table (0.." +
                              std::to_string(int(map.TextureNames.size()) - 1) + ")");
        }
    }
    for (size_t i = 0; i < map.TextureNames.size(); ++i) {
        const std::string& name = map.TextureNames[i];
        std::string problem = name.empty() ? "texture name is empty" : NameProblem(name);
        if (!problem.empty()) {
            throw VimbloError(r.map + ": texture " + std::to_string(i) + ": " + problem);
        }
    }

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
