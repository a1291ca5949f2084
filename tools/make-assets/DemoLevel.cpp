// The demo level. World frame throughout (x = -editor x, z grows downward);
// sizes in units. The player starts at the origin facing -y (heading 0), walks
// 7 units/s and sees from 2 above its position; an actor rests about 1.5 above
// the quad under it, so a floor at z = 2 takes the player, who starts 2 above
// it, after a short drop.
//
//   Seen from above with +x to the left, as the player sees it at the start
//   (heading 0 looks along -y, up this drawing; D strafes towards -x).
//
//   y = -20 +-------------------------------------------------+  walls 6 high
//           | PLATFORM z=0 |        |       |  PIT (4 deep)  |  (z 2 .. -4)
//   y = -16 | slab x 8..16 |        |       +----------------+
//           |              |        |       |  floor z = 6   |
//   y = -12 +--------------+        E2      |                |
//           | STEP z = 1   |                | tread z = 5    |  y = -10
//   y =  -8 +--------------+                | tread z = 4    |  y = -8
//           |                               | tread z = 3    |  y = -6
//           |                               +----------------+  y = -4
//           |        stone floor z = 2   P (origin)          |
//   y =   4 |. . . . . . . . . . . . . . . . . . . . . . . . |
//           |        grass    ====== brick wall y = 8 =====  |
//   y =  14 |      E1                 (arm at x = -6)  ||     |
//   y =  20 +-------------------------------------------------+
//          x = 20                      x = 0                 x = -20
//
// Features and why they are built so:
// - Walls are 6 high: a vertical quad blocks only when the first ground probe
//   (about 3 above the floor) lies on it, so lower faces act as ledges.
// - STEP: a 1.0 block in front of the platform, x 8..16, y -12..-8, climbed by
//   walking; a second 1.0 rise takes the player onto the platform.
// - PLATFORM: a metal slab at z = 0, x 8..16, y -20..-12. From the floor its
//   sides are 2.0 high and refuse a walking actor (an actor settles slightly
//   more than 1.5 above its floor, so a rise of exactly 1.5 would still be
//   taken). Its supporting faces stand 2 units inside the slab's edge, out of
//   reach of the probe, so they cannot serve as a ledge.
// - PIT: x -16..-8, y -16..-4, floor at z = 6; three treads of 1.0 climb back
//   out towards the start.
// - Two enemies (entities 1 and 2, entry 2 is the one shots mark); the game
//   appends the player after them at the origin.
#include "tools/make-assets/DemoLevel.h"

#include <vector>

#include "tools/make-assets/Bitmaps.h"
#include "tools/make-assets/LevelBuild.h"

namespace vimblo {

namespace {

constexpr float kRoom = 20.0f;
constexpr float kWallTop = kDemoFloorZ - 6.0f;

// The pit and its treads, rising towards +y.
constexpr float kPitX0 = -16, kPitX1 = -8, kPitY0 = -16, kPitY1 = -4;
constexpr float kTreadY[4] = {-10, -8, -6, -4};  // front edge of each rise
constexpr float kTreadZ[3] = {5, 4, 3};

// The step and the platform.
constexpr float kRaisedX0 = 8, kRaisedX1 = 16;
constexpr float kPlatformY0 = -20, kPlatformY1 = -12, kStepY1 = -8;
constexpr float kBaseInset = 2;

void AddFloor(std::vector<BufferRecord>& q) {
    const float xs[] = {-20, -16, -8, 0, 8, 16, 20};
    const float ys[] = {-20, -16, -4, 4, 12, 20};
    for (int j = 0; j + 1 < 6; ++j) {
        for (int i = 0; i + 1 < 7; ++i) {
            if (xs[i] == kPitX0 && ys[j] == kPitY0)
                continue;  // the pit's opening
            int16_t slot = ys[j] >= 4 ? kSlotGrass : kSlotStone;
            q.push_back(FloorQuad(xs[i], xs[i + 1], ys[j], ys[j + 1], kDemoFloorZ, slot));
        }
    }
}

void AddRoomWalls(std::vector<BufferRecord>& q) {
    const float c[5][2] = {
        {-kRoom, -kRoom}, {kRoom, -kRoom}, {kRoom, kRoom}, {-kRoom, kRoom}, {-kRoom, -kRoom}};
    for (int i = 0; i < 4; ++i) {
        q.push_back(WallQuad(c[i][0], c[i][1], c[i + 1][0], c[i + 1][1], kWallTop, kDemoFloorZ,
                             kSlotBrick));
    }
    // A free-standing wall behind the start with a short arm, to walk around.
    q.push_back(WallQuad(6, 8, -6, 8, kWallTop, kDemoFloorZ, kSlotBrick));
    q.push_back(WallQuad(-6, 8, -6, 14, kWallTop, kDemoFloorZ, kSlotBrick));
}

void AddPit(std::vector<BufferRecord>& q) {
    q.push_back(FloorQuad(kPitX0, kPitX1, kPitY0, kTreadY[0], kDemoPitZ, kSlotPit));
    float below = kDemoPitZ;
    for (int t = 0; t < 3; ++t) {
        // The rise onto tread t, then the tread itself.
        q.push_back(WallQuad(kPitX0, kTreadY[t], kPitX1, kTreadY[t], kTreadZ[t], below, kSlotWood));
        q.push_back(FloorQuad(kPitX0, kPitX1, kTreadY[t], kTreadY[t + 1], kTreadZ[t], kSlotWood));
        below = kTreadZ[t];
    }
    q.push_back(WallQuad(kPitX0, kPitY1, kPitX1, kPitY1, kDemoFloorZ, below, kSlotWood));
    // Pit walls: the far side and the two flanks, floor level down to the bottom.
    q.push_back(WallQuad(kPitX1, kPitY0, kPitX0, kPitY0, kDemoFloorZ, kDemoPitZ, kSlotPit));
    q.push_back(WallQuad(kPitX0, kPitY0, kPitX0, kPitY1, kDemoFloorZ, kDemoPitZ, kSlotPit));
    q.push_back(WallQuad(kPitX1, kPitY1, kPitX1, kPitY0, kDemoFloorZ, kDemoPitZ, kSlotPit));
}

void AddStepAndPlatform(std::vector<BufferRecord>& q) {
    // Step: its top and its three open sides, then the rise onto the platform.
    q.push_back(FloorQuad(kRaisedX0, kRaisedX1, kPlatformY1, kStepY1, kDemoStepZ, kSlotWood));
    q.push_back(
        WallQuad(kRaisedX1, kStepY1, kRaisedX0, kStepY1, kDemoStepZ, kDemoFloorZ, kSlotWood));
    q.push_back(
        WallQuad(kRaisedX0, kStepY1, kRaisedX0, kPlatformY1, kDemoStepZ, kDemoFloorZ, kSlotWood));
    q.push_back(
        WallQuad(kRaisedX1, kPlatformY1, kRaisedX1, kStepY1, kDemoStepZ, kDemoFloorZ, kSlotWood));
    q.push_back(WallQuad(kRaisedX0, kPlatformY1, kRaisedX1, kPlatformY1, kDemoPlatformZ, kDemoStepZ,
                         kSlotWood));
    // Platform: the slab and its inset supports.
    q.push_back(
        FloorQuad(kRaisedX0, kRaisedX1, kPlatformY0, kPlatformY1, kDemoPlatformZ, kSlotMetal));
    const float inner0 = kRaisedX0 + kBaseInset, inner1 = kRaisedX1 - kBaseInset;
    q.push_back(WallQuad(inner0, kPlatformY1, inner0, kPlatformY0, kDemoPlatformZ, kDemoFloorZ,
                         kSlotMetal));
    q.push_back(WallQuad(inner1, kPlatformY0, inner1, kPlatformY1, kDemoPlatformZ, kDemoFloorZ,
                         kSlotMetal));
    // The step's back face, seen under the slab's overhang beside the supports.
    q.push_back(
        WallQuad(kRaisedX0, kPlatformY1, inner0, kPlatformY1, kDemoStepZ, kDemoFloorZ, kSlotWood));
    q.push_back(
        WallQuad(inner1, kPlatformY1, kRaisedX1, kPlatformY1, kDemoStepZ, kDemoFloorZ, kSlotWood));
}

}  // namespace

TextureLibrary DemoLibrary() {
    TextureLibrary lib;
    for (const char* name : kLevelTextureNames)
        lib.Names.push_back(name);
    // One empty slot at the end, as filling the last slot always leaves: Add
    // Texture and Change Texture have a place for a new bitmap.
    lib.Names.emplace_back();
    return lib;
}

EditorMap DemoEditorMap() {
    std::vector<BufferRecord> quads;
    AddFloor(quads);
    AddRoomWalls(quads);
    AddPit(quads);
    AddStepAndPlatform(quads);
    // Both enemies stand just above their rest height, 1.5 over the floor,
    // and face the start; entry 2 is straight ahead of the player.
    const float restZ = kDemoFloorZ - 1.6f;
    const std::vector<EntityRecord> enemies = {StoredActor(12, 14, restZ, 0),
                                               StoredActor(0, -12, restZ, 180)};
    return MakeEditorMap(quads, enemies);
}

}  // namespace vimblo
