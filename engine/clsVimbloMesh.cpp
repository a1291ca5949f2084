/*
 * Loads a mesh with its materials and textures through the engine's device, then draws it subset
 * by subset. Loading fills parallel arrays indexed by subset number, which drawing walks in the
 * same order, so a load has to come first.
 */
#include "engine/clsVimbloMesh.h"

#include "engine/Matrix.h"
#include "engine/modVimblo.h"
#include "engine/modVimblo3D.h"
#include "platform/api/MeshData.h"

namespace vimblo {

std::vector<std::string> MaterialBitmapPaths(const Vimblo3D& engine, const MeshData& mesh) {
    std::vector<std::string> files;
    for (const MeshMaterial& m : mesh.Materials)
        files.push_back(engine.DataPath(m.TextureName));
    return files;
}

void clsVimbloMesh::LoadMeshFromFile(const std::string& file) {
    std::string path = engine_.MeshPath(file);
    MeshData data = engine_.device->DecodeMeshFile(path);
    Mesh = engine_.device->CreateMesh(data);
    MaterialCount = int32_t(data.Materials.size());
    // One entry more than there are materials; the loops stop before it, so it stays zero.
    Materials.assign(size_t(MaterialCount) + 1, Material{});
    MaterialTextures.assign(size_t(MaterialCount) + 1, 0);
    std::vector<ImageResult> images =
        engine_.device->DecodeImageFiles(MaterialBitmapPaths(engine_, data));
    for (int32_t i = 0; i < MaterialCount; ++i) {
        Materials[size_t(i)] = data.Materials[size_t(i)].Mat;
        try {
            MaterialTextures[size_t(i)] =
                engine_.device->CreateTexture(TakeImage(std::move(images[size_t(i)])));
        } catch (...) {
            // The bitmaps already made would be held by a mesh nobody keeps.
            for (TextureHandle& t : MaterialTextures) {
                // Runs over all slots, including those still 0 because the failure came before
                // them.
                engine_.device->ReleaseTexture(t);
                t = 0;
            }
            throw;
        }
    }
}

void clsVimbloMesh::DrawMesh(float x, float y, float z, float lookX, float lookY, int16_t red) {
    Device& d = *engine_.device;
    Matrix r = MatrixRotationYawPitchRoll(lookX + 3.1415927f, lookY, 0);
    // World height z becomes the negated second render axis: (10, 20, 5) moves the mesh to (-10,
    // -5, -20).
    Matrix t = MatrixTranslation(-x, -z, -y);
    d.SetTransform(D3DTS_WORLD, RowsOf(MatrixMultiply(r, t)));
    for (int32_t c = 0; c < MaterialCount; ++c) {
        Material& m = Materials[size_t(c)];
        // Overwrites the stored ambient at each draw, so the file's own value is not kept.
        m.Ambient = red == kTrue ? MakeColorValue(255, 0, 0) : MakeColorValue(255, 255, 255);
        d.SetMaterial(m);
        d.SetTexture(0, MaterialTextures[size_t(c)]);
        d.DrawSubset(Mesh, c);
    }
    // The world transform is device state; without this reset later draws would inherit the mesh's
    // placement.
    d.SetTransform(D3DTS_WORLD, RowsOf(MatrixIdentity()));
}

}  // namespace vimblo
