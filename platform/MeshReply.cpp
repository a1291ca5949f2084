// The reply of the mesh reader process: a status byte, then the error's text
// or the mesh, packed little-endian. Written by the reader, read by the loader;
// no mesh library is needed for either.
#include "platform/MeshReader.h"
#include "records/Error.h"
#include "records/Packing.h"

namespace vimblo {

namespace {

// A count read from the reading process, checked against the bytes left.
uint32_t Count(ByteReader& r, size_t bytesEach) {
    uint32_t n = r.U32();
    if (uint64_t(n) * bytesEach > r.Remaining())
        r.Fail("count past the end");
    return n;
}

}  // namespace

std::vector<uint8_t> PackMeshReply(const MeshData* mesh, const std::string& error) {
    ByteWriter w;
    if (!mesh) {
        w.U8(1);
        w.U32(uint32_t(error.size()));
        w.Bytes(error);
        return std::move(w.Data());
    }
    w.U8(0);
    w.U32(uint32_t(mesh->Materials.size()));
    for (const MeshMaterial& m : mesh->Materials) {
        for (const ColorValue* c :
             {&m.Mat.Diffuse, &m.Mat.Ambient, &m.Mat.Specular, &m.Mat.Emissive}) {
            w.F32(c->r);
            w.F32(c->g);
            w.F32(c->b);
            w.F32(c->a);
        }
        w.F32(m.Mat.Power);
        w.U32(uint32_t(m.TextureName.size()));
        w.Bytes(m.TextureName);
    }
    w.U32(uint32_t(mesh->Subsets.size()));
    for (const MeshSubset& s : mesh->Subsets) {
        w.U32(uint32_t(s.Vertices.size()));
        for (const MeshVertex& v : s.Vertices) {
            for (float f : {v.X, v.Y, v.Z, v.Nx, v.Ny, v.Nz, v.Tu, v.Tv})
                w.F32(f);
        }
        w.U32(uint32_t(s.Indices.size()));
        for (uint32_t i : s.Indices)
            w.U32(i);
    }
    return std::move(w.Data());
}

MeshData UnpackMeshReply(const std::vector<uint8_t>& bytes, const std::string& path) {
    ByteReader r(bytes, path + " (mesh reader)");
    if (r.U8() != 0)
        throw VimbloError(r.Bytes(Count(r, 1)));
    MeshData mesh;
    mesh.Materials.resize(Count(r, 72));
    for (MeshMaterial& m : mesh.Materials) {
        for (ColorValue* c : {&m.Mat.Diffuse, &m.Mat.Ambient, &m.Mat.Specular, &m.Mat.Emissive}) {
            c->r = r.F32();
            c->g = r.F32();
            c->b = r.F32();
            c->a = r.F32();
        }
        m.Mat.Power = r.F32();
        m.TextureName = r.Bytes(Count(r, 1));
    }
    mesh.Subsets.resize(Count(r, 8));
    for (MeshSubset& s : mesh.Subsets) {
        s.Vertices.resize(Count(r, 32));
        for (MeshVertex& v : s.Vertices) {
            for (float* f : {&v.X, &v.Y, &v.Z, &v.Nx, &v.Ny, &v.Nz, &v.Tu, &v.Tv})
                *f = r.F32();
        }
        s.Indices.resize(Count(r, 4));
        for (uint32_t& i : s.Indices)
            i = r.U32();
    }
    return mesh;
}

}  // namespace vimblo
