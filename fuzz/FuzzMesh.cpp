// A .x mesh file as the engine's mesh loader reads it. The loader takes a path,
// so each input is written to one file in a private folder first. A loaded
// mesh names only safe bare texture files and indexes only its own vertices.
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <string>

#include "fuzz/FuzzInputFile.h"
#include "platform/MeshProcess.h"
#include "records/Error.h"
#include "records/Names.h"

using namespace vimblo;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static FuzzInputFile file("tiger.x");
    MeshData mesh;
    try {
        mesh = LoadMeshFile(file.Write(data, size));
    } catch (const VimbloError&) {
        return 0;
    }
    if (mesh.Subsets.size() != mesh.Materials.size())
        std::abort();
    for (const MeshMaterial& m : mesh.Materials) {
        if (!NameProblem(m.TextureName).empty())
            std::abort();
    }
    for (const MeshSubset& s : mesh.Subsets) {
        if (s.Indices.size() % 3 != 0)
            std::abort();
        for (uint32_t i : s.Indices) {
            if (i >= s.Vertices.size())
                std::abort();
        }
    }
    return 0;
}
