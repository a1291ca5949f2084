// vimblo validate MAP.vcm [--data DIR]: every problem that would stop the game
// loading the map, one a line on stdout; exit 0 only when there is none.
#include <unistd.h>

#include <climits>
#include <cstdio>
#include <string>
#include <vector>

#include "game/modGame.h"
#include "platform/Image.h"
#include "records/Error.h"
#include "records/FileIO.h"
#include "records/MapFiles.h"
#include "tools/vimblo/Commands.h"

namespace vimblo {

namespace {

// The folder that holds the running program.

// The start-up takes two entries (player, enemy), free ones first; the table
// must not grow past the 16-bit count.
std::string EntityTableProblem(const CompiledMap& map, const std::string& file) {
    int free = 0;
    for (size_t i = 1; i < map.Entities.size(); ++i) {
        if (map.Entities[i].Kind == kKindFree)
            ++free;
    }
    int grown = map.Header.EntityCount + (free >= 2 ? 0 : 2 - free);
    if (grown <= 32767)
        return "";
    return file + ": " + std::to_string(map.Header.EntityCount) +
           " entities leave no room for the player and the enemy (at most 32767 entries)";
}

}  // namespace

int ValidateCommand(const Args& args) {
    std::string mapPath, dataDir;
    for (size_t i = 0; i < args.size(); ++i) {
        if (args[i] == "--data" && i + 1 < args.size()) {
            dataDir = args[++i];
        } else if (mapPath.empty() && !args[i].empty() && args[i].rfind("--", 0) != 0) {
            mapPath = args[i];
        } else {
            throw VimbloError("usage: vimblo validate MAP.vcm [--data DIR]");
        }
    }
    if (mapPath.empty())
        throw VimbloError("usage: vimblo validate MAP.vcm [--data DIR]");
    if (dataDir.empty())
        dataDir = ProgramFolder() + "/Data";

    CompiledMap map;
    try {
        map = ReadCompiledMap(mapPath);
    } catch (const VimbloError& e) {
        // A map that does not read has no further checks worth making.
        std::printf("%s\n", e.what());
        return 1;
    }
    std::vector<std::string> problems = TextureIndexProblems(map, mapPath);
    std::vector<std::string> entityValues = EntityProblems(map, mapPath);
    problems.insert(problems.end(), entityValues.begin(), entityValues.end());
    std::string entities = EntityTableProblem(map, mapPath);
    if (!entities.empty())
        problems.push_back(entities);
    for (size_t i = 0; i < map.TextureNames.size(); ++i) {
        const std::string& name = map.TextureNames[i];
        std::string what = mapPath + ": texture " + std::to_string(i);
        if (name.empty()) {
            problems.push_back(what + " has an empty name");
            continue;
        }
        try {
            LoadImageFile(dataDir + "/" + name);
        } catch (const VimbloError& e) {
            problems.push_back(what + " \"" + name + "\": " + e.what());
        }
    }
    for (const std::string& p : problems)
        std::printf("%s\n", p.c_str());
    if (problems.empty())
        std::printf("%s: ok\n", mapPath.c_str());
    std::fflush(stdout);
    return problems.empty() ? 0 : 1;
}

}  // namespace vimblo
