// The mesh reader process. The mesh library has crashed and hung on malformed
// files, so a .x file is parsed by a program of its own, vimblo-mesh-reader in
// the program folder: it reads the file's bytes on its standard input and
// writes back, on its standard output, the mesh or the reason it has none. A
// crash or a hang there becomes an error of LoadMeshFile.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "platform/MeshProcess.h"

namespace vimblo {

// The reader's file name in the program folder.
inline constexpr char kMeshReaderProgram[] = "vimblo-mesh-reader";

// The address space the reader may take for a file of `fileBytes` (set
// before it parses): enough for any mesh such a file can hold, far less than
// what a header alone can claim.
constexpr size_t MeshReaderMemory(size_t fileBytes) {
    return (size_t(256) << 20) + 64 * fileBytes;
}

// The reader's whole work: reads `in` to its end, parses the bytes as the .x
// file `path` (a name for messages; nothing is opened), and writes the reply
// to `out`. Returns the exit status: 0 once a reply is written. It is in
// vimblo_platform_assimp, which the programs that start the reader need not link.
int RunMeshReader(int in, int out, const std::string& path);

// The reply for `mesh`, or, without one, for the error `error`.
std::vector<uint8_t> PackMeshReply(const MeshData* mesh, const std::string& error);

// The mesh of a reply; a reply that carries an error throws it.
MeshData UnpackMeshReply(const std::vector<uint8_t>& reply, const std::string& path);

}  // namespace vimblo
