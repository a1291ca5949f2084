// A mesh's material count is a 32-bit value: drawing a mesh of more materials
// than a 16-bit counter reaches draws each subset once and ends.
#include <gtest/gtest.h>

#include "engine/clsVimbloMesh.h"
#include "engine/modVimblo3D.h"
#include "platform/NullDevice.h"

namespace vimblo {
namespace {

class SubsetCountingDevice : public NullDevice {
  public:
    int Subsets = 0, Highest = -1;
    void DrawSubset(MeshHandle mesh, int subset) override {
        NullDevice::DrawSubset(mesh, subset);
        ++Subsets;
        Highest = std::max(Highest, subset);
    }
};

TEST(MeshMaterialCount, AMeshOfMoreThan32767MaterialsDrawsEverySubsetOnce) {
    SubsetCountingDevice device;
    Vimblo3D engine;
    engine.device = &device;
    clsVimbloMesh mesh(engine);
    for (int32_t count : {32767, 32768, 40000}) {
        SCOPED_TRACE(count);
        mesh.MaterialCount = count;
        mesh.Materials.assign(size_t(count) + 1, Material{});
        mesh.MaterialTextures.assign(size_t(count) + 1, 0);
        device.Subsets = 0;
        device.Highest = -1;
        mesh.DrawMesh(0, 0, 0, 0, 0, kTrue);
        EXPECT_EQ(device.Subsets, count);
        EXPECT_EQ(device.Highest, count - 1);
    }
}

}  // namespace
}  // namespace vimblo
