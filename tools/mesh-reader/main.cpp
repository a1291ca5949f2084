// vimblo-mesh-reader: the mesh reader process of the programs. It reads one
// .x file's bytes on standard input and writes the mesh, or the reason there
// is none, on standard output (platform/MeshReader.h). The argument is the
// file's name for messages only. The programs start it; it is not run by hand.
#include <cstdlib>

#include "platform/MeshReader.h"
#include "platform/ReaderProcess.h"

VIMBLO_READER_SANITIZER_LIMIT

int main(int argc, char** argv) {
    int status = vimblo::RunMeshReader(0, 1, argc > 1 ? argv[1] : "mesh");
    // Straight out: the mesh library's own state needs no tidying at exit.
    std::_Exit(status);
}
