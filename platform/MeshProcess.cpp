// Loading a mesh through the reader process: the loader checks the file,
// hands the reader its bytes and reads back its reply. A reader that
// crashes, fails, runs out of memory or takes too long is an error naming the
// file; it cannot take this program down.
#include <cstring>

#include "platform/MeshProcess.h"
#include "platform/MeshReader.h"
#include "platform/ReaderProcess.h"
#include "records/Error.h"
#include "records/FileIO.h"

namespace vimblo {

namespace {

constexpr int kReaderSeconds = 20;

}  // namespace

MeshData LoadMeshFile(const std::string& path) {
    return LoadMeshFile(path, ProgramFolder() + "/" + kMeshReaderProgram);
}

MeshData LoadMeshFile(const std::string& path, const std::string& reader) {
    std::vector<uint8_t> bytes = ReadWholeFile(path);
    if (bytes.size() < 16 || std::memcmp(bytes.data(), "xof ", 4) != 0) {
        throw FileError(path, 0, "not a DirectX .x file");
    }
    ReaderRun run = RunReader("mesh reader", reader, path, bytes, kReaderSeconds);
    if (run.How == ReaderRun::End::TimedOut)
        throw VimbloError(path + ": cannot read the mesh: the reader took too long");
    if (run.How == ReaderRun::End::Exited && run.Status == kReaderOutOfMemory) {
        throw VimbloError(path + ": cannot read the mesh: it needs more than the " +
                          std::to_string(MeshReaderMemory(bytes.size()) >> 20) +
                          " MB the reader may take for a file of its size");
    }
    if (!run.Succeeded())
        throw VimbloError(path + ": cannot read the mesh (malformed file?): " + run.Why());
    return UnpackMeshReply(run.Reply, path);
}

}  // namespace vimblo
