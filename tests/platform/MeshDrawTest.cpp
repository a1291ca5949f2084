// A mesh drawn by the engine on the real device.
#include "engine/clsVimbloMesh.h"
#include "tests/platform/MeshFiles.h"
#include "tests/platform/RenderFixture.h"

namespace vimblo {
namespace {

TEST_F(RenderTest, MeshShowsItsTextureAndOnlyTheRedPartWhenTinted) {
    TempDir dir;
    // The three channels differ and none is zero, so a wrong one kept shows; the card's 0.3
    // diffuse, if applied, would turn 200 into 60.
    WriteProgramFolder(dir, Card("TextureFilename { \"skin.png\"; }"), {"skin.png"},
                       {200, 150, 100});
    engine.ProgramFolder = dir.Path();
    engine.AddMesh("Data/mesh.x");
    Load({}, {});
    struct Case {
        // Only kTrue tints: 1 is non-zero, yet expects the plain texture.
        int16_t red;
        Rgb want;
    } cases[] = {{kTrue, {200, 0, 0}}, {0, {200, 150, 100}}, {1, {200, 150, 100}}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.red);
        engine.DrawFrame(CameraAt(0, 0, 0, 0, 0));
        // Entry 0 is null. At yaw 0 the camera looks along -y, hence -10.
        engine.Meshes[1]->DrawMesh(0, -10, 0, 0, 0, c.red);
        pixels = device.ReadBackBuffer();
        EXPECT_TRUE(Near(At(0.5, 0.5), c.want));
        EXPECT_TRUE(Near(At(0.05, 0.05), {0, 0, 255}));
    }
}

}  // namespace
}  // namespace vimblo
