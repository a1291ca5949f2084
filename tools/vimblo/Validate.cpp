// vimblo validate MAP.vcm [--data DIR]: every problem that would stop the game
// starting on the map or running it, one a line on stdout; exit 0 only when
// there is none. Warnings (lines beginning "warning:") name what makes a map
// that loads unplayable, and bytes the game ignores; they leave the exit code.
#include <cctype>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include "engine/MapAssets.h"
#include "engine/modVimblo3D.h"
#include "game/Collision.h"
#include "game/PassBudget.h"
#include "game/QuadIndex.h"
#include "game/modGame.h"
#include "platform/NullDevice.h"
#include "records/Error.h"
#include "records/FileIO.h"
#include "records/MapFiles.h"
#include "records/MapRules.h"
#include "records/Quote.h"
#include "tools/vimblo/Commands.h"

namespace vimblo {

namespace fs = std::filesystem;

namespace {

std::string Point(const CameraRecord& p) {
    char buf[96];
    std::snprintf(buf, sizeof buf, "(%g, %g, %g)", double(p.X), double(p.Y), double(p.Z));
    return buf;
}

std::string Number(float v) {
    char buf[32];
    std::snprintf(buf, sizeof buf, "%g", double(v));
    return buf;
}

// The player's start, where the game's start-up puts it: a free stored entry
// with what it holds, else a new entry at the origin.
CameraRecord PlayerStart(const CompiledMap& map) {
    StartEntries s = FindStartEntries(map);
    if (s.Player >= 1 && size_t(s.Player) < map.Entities.size())
        return map.Entities[size_t(s.Player)].Placement;
    return CameraRecord{};
}

// The game's loader's notice of the projectiles' budget, on the index it builds.
std::string ProjectileBudgetWarning(const CompiledMap& map, const std::string& file) {
    Vimblo3D engine;
    engine.Scene = map.Header;
    engine.CompiledBuffers = map.Buffers;
    Collision collide(engine);
    collide.BuildIndex();
    const std::string notice = ProjectileBudgetNotice(map.Entities, map.Header.EntityCount,
                                                      collide.MostCandidates(), file);
    return notice.empty() ? notice : "warning: " + notice;
}

// What makes a map that loads unplayable, from the player's start: standing
// inside a floor (the ground probe refuses every step) or with nothing below
// that a fall could land on.
std::vector<std::string> PlayerStartWarnings(const CompiledMap& map, const std::string& file) {
    Vimblo3D engine;
    engine.Scene = map.Header;
    engine.CompiledBuffers = map.Buffers;
    Collision collide(engine);
    const CameraRecord start = PlayerStart(map);
    if (!std::isfinite(start.X) || !std::isfinite(start.Y) || !std::isfinite(start.Z))
        return {};
    std::vector<std::string> warnings;

    // Every step probes first at this point; a quad met there refuses it.
    Vector3 head{start.X, start.Y, start.Z - Collision::kProbeHeight + Collision::kProbeStep};
    const NearestQuad inside = collide.NearestBuffer(head);
    if (inside.Quad != 0 && inside.Distance <= Collision::kContactDistance) {
        warnings.push_back("warning: " + file + ": the player starts at " + Point(start) +
                           " inside quad " + std::to_string(inside.Quad) + " (it lies within " +
                           Number(Collision::kContactDistance) +
                           " of the first probe point): it cannot move");
        return warnings;
    }

    // A fall lands on a quad whose plane the vertical line below the start
    // meets at a point over the quad.
    bool ground = false;
    for (size_t i = 1; i < map.Buffers.size() && !ground; ++i) {
        QuadTest t = PrepareQuad(map.Buffers[i]);
        if (t.Face.Z == 0 || t.LengthSquared == 0)
            continue;
        double z =
            -(t.Face.X * double(start.X) + t.Face.Y * double(start.Y) + t.Face.Offset) / t.Face.Z;
        if (!(z >= double(head.Z)) || !std::isfinite(z))
            continue;
        ground = Collision::PointOverQuad(Vector3{start.X, start.Y, float(z)}, t).has_value();
    }
    if (!ground) {
        warnings.push_back("warning: " + file + ": the player starts at " + Point(start) +
                           " with no quad below it that the ground probe could meet: it falls for "
                           "ever");
    }
    return warnings;
}

// A file that reads as a texture library with no byte left over.
bool IsTextureLibrary(const std::vector<uint8_t>& bytes, const std::string& path) {
    if (bytes.empty())
        return false;
    try {
        TextureLibrary lib = ParseTextureLibrary(bytes.data(), bytes.size(), path);
        return SerializeTextureLibrary(lib).size() == bytes.size();
    } catch (const VimbloError&) {
        return false;
    }
}

}  // namespace

int ValidateCommand(const Args& args) {
    std::string mapPath, dataDir;
    for (size_t i = 0; i < args.size(); ++i) {
        if (args[i] == "--data") {
            dataDir = OptionValue(args, i, "DIR");
        } else if (mapPath.empty() && !args[i].empty() && args[i][0] != '-') {
            mapPath = args[i];
        } else {
            throw VimbloError(UnexpectedArgument(args[i], kValidateUsage));
        }
    }
    if (mapPath.empty())
        throw VimbloError(UsageError(kValidateUsage));
    if (dataDir.empty())
        dataDir = ProgramFolder() + "/Data";

    // Paths are printed as they are when plain, else quoted, and every line
    // is one line whatever the folder names hold.
    const std::string shown = QuotedIfNotPlain(mapPath);
    const std::string editorMap = EditorMapMessage(shown);
    if (HasEditorMapExtension(mapPath)) {
        std::printf("%s\n", editorMap.c_str());
        return 1;
    }
    CompiledMap map;
    std::vector<uint8_t> bytes;
    try {
        bytes = ReadWholeFile(mapPath);
        map = ParseCompiledMap(bytes.data(), bytes.size(), shown);
    } catch (const VimbloError& e) {
        // An editor map or a texture library where a compiled map belongs:
        // say so rather than list nonsense.
        std::string said = e.what();
        if (said.compare(0, mapPath.size(), mapPath) == 0)
            said = shown + said.substr(mapPath.size());
        if (bytes.size() == kEditorMapSize) {
            said = editorMap;
        } else if (IsTextureLibrary(bytes, mapPath)) {
            said = shown + ": this is a texture library (Editor.cfg), not a compiled map";
        }
        // A map that does not read has no further checks worth making.
        std::printf("%s\n", OneLine(said).c_str());
        return 1;
    }
    NullDevice decoder;
    std::vector<std::string> problems = CompiledMapProblems(decoder, map, shown, dataDir);
    if (!problems.empty() && bytes.size() == kEditorMapSize) {
        std::printf("%s\n", editorMap.c_str());
        return 1;
    }
    // The game's "Data/tiger.x", in the data folder given.
    const std::string mesh = dataDir + "/" + fs::path(kEnemyMeshFile).filename().string();
    for (const std::string& p : ActorMeshProblems(decoder, mesh, dataDir))
        problems.push_back(p);

    std::vector<std::string> warnings;
    size_t used = CompiledMapSize(map);
    if (bytes.size() > used) {
        warnings.push_back("warning: " + shown + ": offset " + std::to_string(used) + ": " +
                           std::to_string(bytes.size() - used) +
                           " bytes after the last texture name are not part of the map (the "
                           "game ignores them)");
    }
    if (problems.empty()) {
        for (const std::string& w : PlayerStartWarnings(map, shown))
            warnings.push_back(w);
        const std::string budget = ProjectileBudgetWarning(map, shown);
        if (!budget.empty())
            warnings.push_back(budget);
    }

    for (const std::string& p : problems)
        std::printf("%s\n", OneLine(p).c_str());
    for (const std::string& w : warnings)
        std::printf("%s\n", OneLine(w).c_str());
    if (problems.empty())
        std::printf("%s: ok\n", shown.c_str());
    std::fflush(stdout);
    return problems.empty() ? 0 : 1;
}

}  // namespace vimblo
