// The generated tiger drawn where the game draws an actor (its position, one
// unit lower, turned by its heading) stands on the actor's floor and faces the
// way the actor walks.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>

#include "engine/Matrix.h"
#include "engine/clsVimbloMesh.h"
#include "engine/modVimblo.h"
#include "engine/modVimblo3D.h"
#include "platform/MeshProcess.h"
#include "platform/NullDevice.h"

namespace vimblo {
namespace {

// Keeps the world transform in force when each subset is drawn.
class TransformAtDraw : public NullDevice {
  public:
    Matrix World;
    void DrawSubset(MeshHandle mesh, int subset) override {
        World = MatrixFromRows(Transforms[D3DTS_WORLD]);
        NullDevice::DrawSubset(mesh, subset);
    }
};

Vector3 RenderToWorld(const Vector3& r) {
    return Vector3{-r.X, -r.Z, -r.Y};
}

TEST(TigerPlacement, StandsOnTheFloorAndFacesItsHeading) {
    const char* bin = std::getenv("VIMBLO_BIN");
    ASSERT_NE(bin, nullptr);
    const MeshData tiger = LoadMeshFile(std::string(bin) + "/Data/tiger.x");
    const float floorZ = 2.0f;
    // An actor at rest stands 1.5 above its floor (world z grows downward).
    const float actorZ = floorZ - 1.5f;

    for (float yaw : {0.0f, 90.0f, 200.0f, 315.0f}) {
        SCOPED_TRACE(yaw);
        TransformAtDraw device;
        Vimblo3D engine;
        engine.device = &device;
        engine.ProgramFolder = bin;
        clsVimbloMesh mesh(engine);
        mesh.LoadMeshFromFile("Data/tiger.x");
        CameraRecord actor;
        actor.X = 3;
        actor.Y = -4;
        actor.Z = actorZ;
        actor.Yaw = yaw;
        DirectionFromAngles(actor);
        mesh.DrawMesh(actor.X, actor.Y, actor.Z + 1, actor.YawRad, actor.PitchRad, 0);

        // Lowest point (largest world z), and the head: the mesh's far -z end.
        float lowest = -1e9f, minMeshZ = 1e9f;
        for (const MeshSubset& s : tiger.Subsets) {
            for (const MeshVertex& v : s.Vertices)
                minMeshZ = std::min(minMeshZ, v.Z);
        }
        Vector3 head{0, 0, 0};
        int heads = 0;
        for (const MeshSubset& s : tiger.Subsets) {
            for (const MeshVertex& v : s.Vertices) {
                Vector3 w = RenderToWorld(Vec3TransformCoord(Vector3{v.X, v.Y, v.Z}, device.World));
                lowest = std::max(lowest, w.Z);
                if (v.Z < minMeshZ + 0.3f) {
                    head.X += w.X;
                    head.Y += w.Y;
                    ++heads;
                }
            }
        }
        EXPECT_NEAR(lowest, floorZ, 0.05f);
        ASSERT_GT(heads, 0);
        // The way the actor walks at this heading.
        Vector3 walk{0, 0, 0};
        MoveAlongHeading(walk, yaw, 1);
        Vector3 centre{actor.X, actor.Y, 0};
        float dx = head.X / heads - centre.X, dy = head.Y / heads - centre.Y;
        float along = dx * walk.X + dy * walk.Y, across = dx * walk.Y - dy * walk.X;
        EXPECT_GT(along, 0.6f);
        EXPECT_LT(std::abs(across), 0.2f);
    }
}

}  // namespace
}  // namespace vimblo
