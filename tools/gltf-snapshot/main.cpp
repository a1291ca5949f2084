// gltf-snapshot FILE.glb|FILE.gltf --camera X,Y,Z,YAW,PITCH --out FILE.png [--size WxH]
//
// A small glTF viewer for the README's picture of an exported level: reads the
// file back through assimp's glTF importer (platform/GltfFile) and draws every
// primitive as a textured triangle list with the kit's GL device, from a
// camera given as `vimblo render` takes it (world frame, degrees). glTF
// (x, y, z) is drawn at render (x, y, -z); a material's base colour is the
// ambient light it is drawn with, as the game draws with the map's ambient;
// the nodes are drawn as markers (a post and an arrow along the node's +Z).
// Needs a display, or SDL_VIDEODRIVER=offscreen.
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <exception>
#include <numbers>
#include <string>
#include <vector>

#include "engine/modVimblo.h"
#include "engine/modVimblo3D.h"
#include "platform/GlDevice.h"
#include "platform/GlWindow.h"
#include "platform/GltfFile.h"
#include "platform/ImageFiles.h"
#include "records/Error.h"
#include "tools/ToolMain.h"

namespace vimblo {
namespace {

const char kUsage[] =
    "usage: gltf-snapshot FILE.glb|FILE.gltf --camera X,Y,Z,YAW,PITCH --out FILE.png [--size WxH]";

std::vector<float> Numbers(const std::string& text, char sep, size_t count) {
    std::vector<float> out;
    size_t start = 0;
    while (true) {
        size_t end = text.find(sep, start);
        std::string part = text.substr(start, end == std::string::npos ? end : end - start);
        char* stop = nullptr;
        double v = std::strtod(part.c_str(), &stop);
        if (part.empty() || *stop != '\0' || !std::isfinite(v))
            throw VimbloError("bad number list \"" + text + "\"");
        out.push_back(float(v));
        if (end == std::string::npos)
            break;
        start = end + 1;
    }
    if (out.size() != count)
        throw VimbloError("bad number list \"" + text + "\"");
    return out;
}

// A linear factor as an 8-bit sRGB channel.
uint32_t Srgb(float linear) {
    double c = std::fmin(1.0, std::fmax(0.0, double(linear)));
    double s = c <= 0.0031308 ? c * 12.92 : 1.055 * std::pow(c, 1 / 2.4) - 0.055;
    return uint32_t(std::lround(s * 255));
}

struct SnapshotArgs {
    std::string in, out;
    CameraRecord camera;
    int width = 800, height = 600;
};

SnapshotArgs ParseArgs(int argc, char** argv) {
    SnapshotArgs r;
    bool haveCamera = false;
    for (int i = 1; i < argc; ++i) {
        std::string a = argv[i];
        bool value = i + 1 < argc;
        if (a == "--camera" && value) {
            std::vector<float> v = Numbers(argv[++i], ',', 5);
            r.camera.X = v[0];
            r.camera.Y = v[1];
            r.camera.Z = v[2];
            r.camera.Yaw = v[3];
            r.camera.Pitch = v[4];
            haveCamera = true;
        } else if (a == "--out" && value) {
            r.out = argv[++i];
        } else if (a == "--size" && value) {
            std::vector<float> v = Numbers(argv[++i], 'x', 2);
            r.width = int(v[0]);
            r.height = int(v[1]);
            if (r.width < 1 || r.height < 1 || r.width > 4096 || r.height > 4096)
                throw VimbloError("bad size");
        } else if (r.in.empty() && !a.empty() && a[0] != '-') {
            r.in = a;
        } else {
            throw VimbloError(kUsage);
        }
    }
    if (r.in.empty() || r.out.empty() || !haveCamera)
        throw VimbloError(kUsage);
    return r;
}

// A vertex buffer drawn with one texture and one ambient colour.
struct Batch {
    VertexBufferHandle buffer;
    uint32_t triangles;
    TextureHandle texture;
    uint32_t ambient;
};

// The scene's primitives, each with its material's texture and colour.
std::vector<Batch> PrimitiveBatches(const GltfScene& scene, GlDevice& device,
                                    const std::vector<TextureHandle>& textures) {
    std::vector<Batch> batches;
    for (const GltfPrimitive& p : scene.Primitives) {
        std::vector<BufferVertex> vertices;
        for (uint32_t i : p.Indices) {
            BufferVertex v;
            v.Pos = {p.Positions[i][0], p.Positions[i][1], -p.Positions[i][2]};
            v.Tu = p.TexCoords[i][0];
            v.Tv = p.TexCoords[i][1];
            vertices.push_back(v);
        }
        if (vertices.empty())
            continue;
        const uint32_t bytes = uint32_t(vertices.size() * sizeof(BufferVertex));
        VertexBufferHandle vb = device.CreateVertexBuffer(bytes, 0, kVertexFormat, 0);
        device.FillVertexBuffer(vb, 0, vertices.data(), bytes);
        Batch b{vb, uint32_t(vertices.size() / 3), 0, 0x00FFFFFF};
        if (p.Material < scene.Materials.size()) {
            const GltfMaterial& m = scene.Materials[p.Material];
            if (m.ImageIndex < textures.size())
                b.texture = textures[m.ImageIndex];
            b.ambient =
                Srgb(m.BaseColor[0]) << 16 | Srgb(m.BaseColor[1]) << 8 | Srgb(m.BaseColor[2]);
        }
        batches.push_back(b);
    }

    return batches;
}

// Each node as a marker: a post 2 m high and an arrow on the ground along
// its +Z, green for the player start, red for enemies, yellow otherwise.
void AddNodeMarkers(const GltfScene& scene, GlDevice& device, std::vector<Batch>& batches) {
    for (const GltfNode& n : scene.Nodes) {
        const double a = double(n.TurnDegrees) * std::numbers::pi / 180.0;
        const float fx = float(std::sin(a)), fz = float(std::cos(a));
        const float rx = fz, rz = -fx;
        const auto& t = n.Translation;
        auto at = [&](float forward, float right, float up) {
            BufferVertex v;
            v.Pos = {t[0] + forward * fx + right * rx, t[1] + up,
                     -(t[2] + forward * fz + right * rz)};
            return v;
        };
        std::vector<BufferVertex> vertices = {
            at(1.5f, 0, 0.05f), at(-0.5f, -0.6f, 0.05f), at(-0.5f, 0.6f, 0.05f),
            at(0, -0.08f, 0),   at(0, 0.08f, 0),         at(0, -0.08f, 2),
            at(0, -0.08f, 2),   at(0, 0.08f, 0),         at(0, 0.08f, 2),
        };
        const uint32_t bytes = uint32_t(vertices.size() * sizeof(BufferVertex));
        VertexBufferHandle vb = device.CreateVertexBuffer(bytes, 0, kVertexFormat, 0);
        device.FillVertexBuffer(vb, 0, vertices.data(), bytes);
        uint32_t colour = n.Name == "player start"        ? 0x0000FF00
                          : n.Name.rfind("enemy", 0) == 0 ? 0x00FF0000
                                                          : 0x00FFFF00;
        batches.push_back(Batch{vb, 3, 0, colour});
    }
}

int Run(int argc, char** argv) {
    const SnapshotArgs args = ParseArgs(argc, argv);
    const std::string& out = args.out;
    const int width = args.width, height = args.height;
    CameraRecord camera = args.camera;
    DirectionFromAngles(camera);
    const GltfScene scene = ReadGltf(args.in);

    GlWindow window("gltf-snapshot", width, height, true);
    GlDevice device;
    Vimblo3D engine;
    engine.device = &device;
    engine.ScreenWidth = int16_t(width);
    engine.ScreenHeight = int16_t(height);
    engine.InitDevice(&window, 1);

    std::vector<TextureHandle> textures;
    for (const GltfImage& image : scene.Images)
        textures.push_back(device.CreateTexture(image.Pixels));
    std::vector<Batch> batches = PrimitiveBatches(scene, device, textures);
    AddNodeMarkers(scene, device, batches);

    device.EndScene();
    device.Clear(D3DCLEAR_TARGET | D3DCLEAR_ZBUFFER, 0x000000FF, 1.0f, 0);
    device.BeginScene();
    engine.SetCamera(camera);
    engine.SetWhiteMaterial();
    device.SetVertexShader(kVertexFormat);
    for (const Batch& b : batches) {
        device.SetRenderState(D3DRS_AMBIENT, b.ambient);
        device.SetTexture(0, b.texture);
        device.SetStreamSource(0, b.buffer, sizeof(BufferVertex));
        device.DrawPrimitive(D3DPT_TRIANGLELIST, 0, b.triangles);
    }
    std::vector<uint8_t> pixels = device.ReadBackBuffer();
    WritePng(out, device.BackBufferWidth(), device.BackBufferHeight(), pixels);
    device.Release();
    std::printf("%s: %zu primitives, %zu nodes\n", out.c_str(), scene.Primitives.size(),
                scene.Nodes.size());
    return 0;
}

}  // namespace
}  // namespace vimblo

int main(int argc, char** argv) {
    return vimblo::RunTool("gltf-snapshot", vimblo::Run, argc, argv);
}
