// The files a compiled map needs beside it, loaded as the game loads them:
// every texture bitmap decoded, and the actor mesh with its bitmaps. Shared by
// `vimblo validate` and the compilers' warnings, with the rules of the map's
// own bytes (records/MapRules.h).
#pragma once

#include <string>
#include <vector>

#include "records/MapFiles.h"

namespace vimblo {

class Device;

// Files are decoded by `device`'s decoders, the ones its texture and mesh
// loading use.

// Empty when the bitmap `name` in `dataFolder` decodes as the game's texture
// loader decodes it; otherwise why not (an empty name, a missing file, a file
// that does not decode).
std::string TextureFileProblem(Device& device, const std::string& name,
                               const std::string& dataFolder);

// Every problem that stops the game starting on the map: the rules of its
// bytes, then each texture bitmap from `dataFolder`, one line each naming
// `file`, in file order. Empty when the game starts on the map and runs it
// (given the actor mesh).
std::vector<std::string> CompiledMapProblems(Device& device, const CompiledMap& map,
                                             const std::string& file,
                                             const std::string& dataFolder);

// Every problem of the actor mesh at `meshPath`: the file as the mesh loader
// reads it, then each material's bitmap from `dataFolder`.
std::vector<std::string> ActorMeshProblems(Device& device, const std::string& meshPath,
                                           const std::string& dataFolder);

}  // namespace vimblo
