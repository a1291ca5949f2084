/*
 * Finds out whether the bitmaps and meshes a map depends on can be decoded, by having the device
 * decode them and turning its errors into text. One function judges a single bitmap, and the map
 * and mesh checks call it for each name they hold. Problems are returned as strings, and an empty
 * string or list means none were found.
 */
#include "engine/MapAssets.h"

#include "platform/api/Device.h"
#include "platform/api/MeshData.h"
#include "records/Error.h"
#include "records/MapRules.h"
#include "records/Quote.h"

namespace vimblo {

std::string TextureFileProblem(Device& device, const std::string& name,
                               const std::string& dataFolder) {
    // Tested first, because an empty name would make the path below point at the folder itself.
    // The wording is a phrase that callers put after a label, as in "texture 3 has an empty name".
    if (name.empty())
        return "has an empty name";
    try {
        // The decoder of the device's texture-from-file.
        device.DecodeImageFile(dataFolder + "/" + name);
    } catch (const VimbloError& e) {
        return Quote(name) + ": " + QuoteNameInPath(e.what(), dataFolder, name);
    }
    return "";
}

std::vector<std::string> CompiledMapProblems(Device& device, const CompiledMap& map,
                                             const std::string& file,
                                             const std::string& dataFolder) {
    // The byte rules but the names', then one line per texture: an empty
    // name or a bitmap that does not load.
    std::vector<std::string> problems = MapByteProblems(map, file);
    // Checking goes on after a failure, so one call lists all the bad textures. The number is the
    // map's own texture index, counted from 0, not a library slot.
    for (size_t i = 0; i < map.TextureNames.size(); ++i) {
        std::string problem = TextureFileProblem(device, map.TextureNames[i], dataFolder);
        if (!problem.empty())
            problems.push_back(file + ": texture " + std::to_string(i) + " " + problem);
    }
    return problems;
}

std::vector<std::string> ActorMeshProblems(Device& device, const std::string& meshPath,
                                           const std::string& dataFolder) {
    MeshData mesh;
    try {
        mesh = device.DecodeMeshFile(meshPath);
    } catch (const VimbloError& e) {
        // A mesh that doesn't decode has no materials to look at, so this single line is the whole
        // answer.
        return {std::string("actor mesh: ") + e.what()};
    }
    std::vector<std::string> problems;
    for (size_t i = 0; i < mesh.Materials.size(); ++i) {
        std::string problem = TextureFileProblem(device, mesh.Materials[i].TextureName, dataFolder);
        if (!problem.empty()) {
            problems.push_back(meshPath + ": material " + std::to_string(i) + " texture " +
                               problem);
        }
    }
    return problems;
}

}  // namespace vimblo
