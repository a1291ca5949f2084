// vimblo export MAP.vcm OUT.glb|OUT.gltf [--data DIR]: a compiled map as glTF
// 2.0 for other tools. The conversion (README, "Export to glTF"):
//   glTF (x, y, z) = render (x, y, -z) = world (-x, -z, y), one unit a metre;
//   texture coordinates as the game's (glTF's origin is also the top-left);
//   one primitive per texture in texture order, a quad's render vertices
//   0 1 2 3 as the triangles (0, 1, 2) and (2, 1, 3): the strip's own order;
//   double-sided unlit materials (the game draws both sides, without lights),
//   the base colour the map's ambient light;
//   an entity as a node at its position, turned about +Y by 180 - Yaw degrees
//   so that the node's +Z is the heading.
#include <cctype>
#include <cmath>
#include <cstdio>
#include <set>
#include <string>
#include <vector>

#include "platform/GltfFile.h"
#include "platform/ImageFiles.h"
#include "records/Error.h"
#include "records/FileIO.h"
#include "records/Quote.h"
#include "tools/vimblo/Commands.h"
#include "tools/vimblo/HeadlessGame.h"

namespace vimblo {

namespace {

// A texture's PNG beside a .gltf: its name's stem in plain characters, made
// unique among the level's images.
std::string PngName(const std::string& textureName, std::set<std::string>& taken) {
    std::string stem;
    for (char c : StemOf(textureName)) {
        bool plain = (std::isalnum(static_cast<unsigned char>(c)) && (unsigned char)c < 128) ||
                     c == '-' || c == '_' || c == '.';
        stem += plain ? c : '_';
    }
    std::string name = stem + ".png";
    for (int n = 2; taken.count(name); ++n)
        name = stem + "-" + std::to_string(n) + ".png";
    taken.insert(name);
    return name;
}

// An 8-bit sRGB channel as glTF's linear factor.
float Linear(uint32_t channel) {
    double c = double(channel & 0xFF) / 255.0;
    return float(c <= 0.04045 ? c / 12.92 : std::pow((c + 0.055) / 1.055, 2.4));
}

std::array<float, 3> WorldToGltf(float x, float y, float z) {
    return {-x, -z, y};
}

// What the game makes of an entry once its start-up has placed the player
// (the first free entry, or a new one) and made entry 2 the enemy.
std::string NodeName(const Game& game, size_t index) {
    const EntityRecord& e = game.Entity.Entities[index];
    std::string n = std::to_string(index);
    if (index == size_t(game.PlayerIndex))
        return "player start";
    if (e.Kind == kKindActor)
        return "enemy " + n;
    if (e.Kind == kKindProjectile)
        return "projectile " + n;
    return "entity " + n + " (kind " + std::to_string(e.Kind) + ")";
}

struct ExportArgs {
    std::string map, out, data;
};

ExportArgs ParseArgs(const Args& args) {
    ExportArgs r;
    for (size_t i = 0; i < args.size(); ++i) {
        const bool plain = !args[i].empty() && args[i][0] != '-';
        if (args[i] == "--data") {
            r.data = OptionValue(args, i, "DIR");
        } else if (plain && r.map.empty()) {
            r.map = args[i];
        } else if (plain && r.out.empty()) {
            r.out = args[i];
        } else {
            throw VimbloError(UnexpectedArgument(args[i], kExportUsage));
        }
    }
    if (r.map.empty() || r.out.empty())
        throw VimbloError(UsageError(kExportUsage));
    if (!HasExtension(r.out, ".glb") && !HasExtension(r.out, ".gltf"))
        throw VimbloError(r.out + ": the output must end in .glb or .gltf");
    // Named before a .gltf's side files would be.
    if (const std::string problem = FolderProblem(r.out); !problem.empty())
        throw VimbloError(problem);
    if (r.data.empty())
        r.data = ProgramFolder() + "/Data";
    return r;
}

// The images and materials: one of each per texture of the map, read from
// the data folder (each bitmap becomes one of the export's inputs).
void AddMaterials(const CompiledMap& map, const ExportArgs& r, GltfScene& scene,
                  std::vector<std::string>& inputs) {
    std::set<std::string> taken;
    const uint32_t ambient = map.Header.Ambient;
    const std::array<float, 4> colour{Linear(ambient >> 16), Linear(ambient >> 8), Linear(ambient),
                                      1};
    for (size_t i = 0; i < map.TextureNames.size(); ++i) {
        const std::string& name = map.TextureNames[i];
        std::string what = r.map + ": texture " + std::to_string(i);
        if (name.empty())
            throw VimbloError(what + " has an empty name");
        GltfImage image;
        inputs.push_back(r.data + "/" + name);
        try {
            image.Pixels = LoadImageFile(r.data + "/" + name);
        } catch (const VimbloError& e) {
            throw VimbloError(what + " " + Quote(name) + ": " +
                              QuoteNameInPath(e.what(), r.data, name));
        }
        image.FileName = PngName(name, taken);
        scene.Images.push_back(std::move(image));
        GltfMaterial m;
        m.Name = name;
        m.ImageIndex = i;
        m.BaseColor = colour;
        scene.Materials.push_back(m);
    }
}

// The quads, one primitive per texture in the order of the quads.
void AddPrimitives(const CompiledMap& map, const ExportArgs& r, GltfScene& scene) {
    // glTF holds finite numbers only: a quad that the file cannot hold as it is
    // refuses the export (leaving it out would export another level).
    std::vector<GltfPrimitive> byTexture(map.TextureNames.size());
    for (size_t q = 1; q < map.Buffers.size(); ++q) {
        const CompiledBuffer& b = map.Buffers[q];
        for (size_t k = 0; k < b.Vertex.size(); ++k) {
            const BufferVertex& v = b.Vertex[k];
            const std::string what = r.map + ": quad " + std::to_string(q) + ", render vertex " +
                                     std::to_string(k) + ": ";
            if (!std::isfinite(v.Pos.X) || !std::isfinite(v.Pos.Y) || !std::isfinite(v.Pos.Z))
                throw VimbloError(what + "the position is not a finite number");
            if (!std::isfinite(v.Tu) || !std::isfinite(v.Tv))
                throw VimbloError(what + "the texture coordinates are not finite numbers");
        }
        GltfPrimitive& p = byTexture.at(size_t(b.TextureIndex));
        uint32_t first = uint32_t(p.Positions.size());
        for (const BufferVertex& v : b.Vertex) {
            p.Positions.push_back({v.Pos.X, v.Pos.Y, -v.Pos.Z});
            p.TexCoords.push_back({v.Tu, v.Tv});
        }
        for (uint32_t k : {0u, 1u, 2u, 2u, 1u, 3u})
            p.Indices.push_back(first + k);
    }
    for (size_t t = 0; t < byTexture.size(); ++t) {
        if (byTexture[t].Positions.empty())
            continue;
        byTexture[t].Material = t;
        scene.Primitives.push_back(std::move(byTexture[t]));
    }
}

// The entries the game plays, as nodes.
void AddNodes(const HeadlessGame& game, const ExportArgs& r, GltfScene& scene) {
    const std::vector<EntityRecord>& entities = game.Play.Entity.Entities;
    for (size_t i = 1; i <= size_t(game.Engine.Scene.EntityCount); ++i) {
        const EntityRecord& e = entities[i];
        // A free entry is nothing in the game unless the player starts there.
        if (e.Kind == kKindFree && i != size_t(game.Play.PlayerIndex))
            continue;
        GltfNode node;
        node.Name = NodeName(game.Play, i);
        node.Translation = WorldToGltf(e.Placement.X, e.Placement.Y, e.Placement.Z);
        double turn = std::remainder(180.0 - double(e.Placement.Yaw), 360.0);
        node.TurnDegrees = float(turn);
        // The game refuses such values where it reads them; an entry of a kind
        // it only carries along is left out of the file, and said so.
        bool finite = std::isfinite(turn);
        for (float c : node.Translation)
            finite = finite && std::isfinite(c);
        if (!finite) {
            std::fflush(stdout);
            std::fprintf(stderr,
                         "vimblo export: %s: %s has a position or heading that is not a finite "
                         "number: left out of the glTF\n",
                         r.map.c_str(), node.Name.c_str());
            continue;
        }
        scene.Nodes.push_back(node);
    }
}

}  // namespace

int ExportCommand(const Args& args) {
    ExportArgs r = ParseArgs(args);

    // The map is read once: the game's start-up and the export work on the same
    // bytes, whatever happens to the file meanwhile.
    if (HasEditorMapExtension(r.map))
        throw VimbloError(EditorMapMessage(r.map));
    const std::vector<uint8_t> bytes = ReadWholeFile(r.map);
    RefuseEditorMap(r.map, bytes);
    const CompiledMap map = ParseCompiledMap(bytes.data(), bytes.size(), r.map);
    // The game's own start-up refuses what the game refuses, with its message,
    // and places the player and the enemy.
    HeadlessGame game;
    game.Start(r.map, map);
    // Nothing the export reads is written over.
    std::vector<std::string> inputs = {r.map};

    GltfScene scene;
    scene.Name = StemOf(BaseOf(r.map));
    AddMaterials(map, r, scene, inputs);
    AddPrimitives(map, r, scene);
    AddNodes(game, r, scene);

    WriteGltf(r.out, scene, inputs);
    std::printf("%s: %zu quads, %zu textures, %zu nodes\n", r.out.c_str(), map.Buffers.size() - 1,
                scene.Materials.size(), scene.Nodes.size());
    return 0;
}

}  // namespace vimblo
