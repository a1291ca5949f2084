// The level-building rules of make-assets: the editor's centre and automatic
// mapping, the compiler's conversion, and the bitmap encoding.
#include <gtest/gtest.h>

#include "platform/BitmapReader.h"
#include "records/Error.h"
#include "tools/make-assets/Bitmaps.h"
#include "tools/make-assets/LevelBuild.h"

using namespace vimblo;

namespace {

// The editor's default new buffer: the 5 x 5 square in the plane z = 0.
BufferRecord DefaultSquare() {
    // The corners go round the square, so neighbours in the array share an edge. Tests change
    // single fields of the copy they get.
    BufferRecord b;
    b.Vertex = {Vector3{0, 0, 0}, {0, 5, 0}, {5, 5, 0}, {5, 0, 0}};
    b.InUse = kTrue;
    return b;
}

// The sum is rounded after each addition and once more after the division by 4, with halves going
// to the even neighbour. Rounding only at the end gives other centres.
TEST(UpdateBufferCentre, RoundsEveryRunningSumAndTheQuotientToEven) {
    struct Case {
        float x[4];
        int16_t centre;
    };
    // The fourth row tells the methods apart: the plain sum 2.1 / 4 = 0.525 would round to 1, but
    // the rounded sums end at 1, and 1 / 4 = 0.25 gives 0.
    const Case cases[] = {
        {{1, 1, 1, 3}, 2},              // 6 / 4 = 1.5 -> 2
        {{1, 2, 3, 4}, 2},              // 2.5 -> 2
        {{3, 3, 3, 4}, 3},              // 3.25 -> 3
        {{0.3f, 0.3f, 0.3f, 1.2f}, 0},  // running sums 0, 0, 0, 1
        {{-2.5f, 0, 0, 0}, 0},          // -2.5 rounds to -2, then -0.5 to 0
    };
    for (const Case& c : cases) {
        BufferRecord b;
        // Each corner gets the same value on all three axes, so one row checks X, Y and Z alike.
        for (int k = 0; k < 4; ++k)
            b.Vertex[k] = {c.x[k], c.x[k], c.x[k]};
        RoundBufferCentre(b);
        EXPECT_EQ(b.CentreX, c.centre) << c.x[0] << " " << c.x[1] << " " << c.x[2] << " " << c.x[3];
        EXPECT_EQ(b.CentreY, c.centre);
        EXPECT_EQ(b.CentreZ, c.centre);
    }
    BufferRecord square = DefaultSquare();
    // X adds up to 0, 0, 5, 10, and 10 / 4 = 2.5 goes to the even 2, not 3.
    RoundBufferCentre(square);
    EXPECT_EQ(square.CentreX, 2);
    EXPECT_EQ(square.CentreY, 2);
    EXPECT_EQ(square.CentreZ, 0);
}

TEST(ApplyAutomaticMapping, OneRepeatPerFourUnitsOnTheFourUsedCoordinates) {
    BufferRecord square = DefaultSquare();
    AutomaticMapping(square);
    // 5 / 4 = 1.25. The pairs are (0, 0), (0, 1.25), (1.25, 0), (1.25, 1.25), so they do not go
    // round the square as the vertices do.
    EXPECT_EQ(square.U, (std::array<float, 4>{0, 0, 1.25f, 1.25f}));
    EXPECT_EQ(square.V, (std::array<float, 4>{0, 1.25f, 0, 1.25f}));

    // A wall 12 long and 6 high from the world-frame helper: u along the
    // wall, v down it.
    BufferRecord wall = WallQuad(0, 0, 12, 0, -4, 2, 1);
    // 12 / 4 = 3 repeats along the wall, and from z = -4 to 2 is 6, so 6 / 4 = 1.5 down it.
    EXPECT_FLOAT_EQ(wall.U[2], 3.0f);
    EXPECT_FLOAT_EQ(wall.V[1], 1.5f);
    EXPECT_EQ(wall.InUse, kTrue);
    EXPECT_EQ(wall.FixedMapping, 0);
    EXPECT_EQ(wall.TextureIndex, 1);
}

TEST(WorldQuads, AreStoredInTheEditorFrame) {
    // World x is the editor's -x; y and z are shared.
    BufferRecord floor = FloorQuad(1, 3, -2, 4, 2, 0);
    // Vertices 0 and 2 are opposite corners, so these four checks fix the whole rectangle: world x
    // 1 to 3 becomes -1 to -3, while y keeps -2 to 4.
    EXPECT_EQ(floor.Vertex[0].X, -1.0f);
    EXPECT_EQ(floor.Vertex[0].Y, -2.0f);
    EXPECT_EQ(floor.Vertex[2].X, -3.0f);
    EXPECT_EQ(floor.Vertex[2].Y, 4.0f);
    for (const Vector3& v : floor.Vertex)
        EXPECT_EQ(v.Z, 2.0f);
}

// The argument is the last slot, not the count: Library(2) holds t0.bmp, t1.bmp and t2.bmp.
TextureLibrary Library(int top) {
    TextureLibrary lib;
    for (int s = 0; s <= top; ++s)
        lib.Names.push_back("t" + std::to_string(s) + ".bmp");
    return lib;
}

// Slots 3, 1, 3 are used, so the table holds t1.bmp and t3.bmp, and the buffers' indices become 1,
// 0, 1. The numbering follows the library's order, not the order of first use.
TEST(CompileLevel, RenumbersUsedSlotsInSlotOrderAndKeepsExistingEntities) {
    BufferRecord a = DefaultSquare(), b = DefaultSquare(), c = DefaultSquare();
    a.TextureIndex = 3;
    b.TextureIndex = 1;
    c.TextureIndex = 3;
    EntityRecord e1, e2, e3;
    e1.Kind = kKindActor;
    e1.Placement.X = 7;
    e2.Kind = kKindFree;
    e3.Kind = kKindProjectile;
    e3.Placement.X = 9;
    MapHeader header;
    header.Ambient = 0x123456;
    header.MeshCount = 4;

    const BufferRecord buffers[] = {a, b, c};
    const EntityRecord entities[] = {e1, e2, e3};
    CompiledMap map = CompileLevel(header, buffers, entities, Library(5));

    EXPECT_EQ(map.Header.Ambient, 0x123456u);
    EXPECT_EQ(map.Header.MeshCount, 4);
    EXPECT_EQ(map.Header.BufferCount, 3);
    // The header stores the highest texture index, not the number of names: two names give 1.
    EXPECT_EQ(map.Header.TextureCount, 1);
    EXPECT_EQ(map.TextureNames, (std::vector<std::string>{"t1.bmp", "t3.bmp"}));
    // Entry 0 is a placeholder, so three buffers take up four entries and the first real one is at
    // 1.
    ASSERT_EQ(map.Buffers.size(), 4u);
    EXPECT_EQ(map.Buffers[1].TextureIndex, 1);
    EXPECT_EQ(map.Buffers[2].TextureIndex, 0);
    EXPECT_EQ(map.Buffers[3].TextureIndex, 1);
    // Render vertex 0 comes from editor vertex 1: (0, 5, 0) -> (0, -0, -5).
    EXPECT_EQ(map.Buffers[1].Vertex[0].Pos.Z, -5.0f);
    // The free entity e2 is dropped and e3 moves up to entry 2; entry 0 is again a placeholder.
    EXPECT_EQ(map.Header.EntityCount, 2);
    ASSERT_EQ(map.Entities.size(), 3u);
    EXPECT_EQ(map.Entities[0].Kind, kKindFree);
    EXPECT_EQ(map.Entities[1].Placement.X, 7.0f);
    EXPECT_EQ(map.Entities[2].Placement.X, 9.0f);
    // The map it makes is one the writer accepts.
    EXPECT_NO_THROW(SerializeCompiledMap(map));
}

// The cases are a level without buffers, a slot one past the library's last (3 where 2 is the
// top), and a negative slot.
TEST(CompileLevel, RefusesLevelsTheFileCannotHold) {
    MapHeader header;
    EXPECT_THROW(CompileLevel(header, {}, {}, Library(2)), VimbloError);
    BufferRecord outside = DefaultSquare();
    outside.TextureIndex = 3;
    const BufferRecord one[] = {outside};
    EXPECT_THROW(CompileLevel(header, one, {}, Library(2)), VimbloError);
    outside.TextureIndex = -1;
    const BufferRecord negative[] = {outside};
    EXPECT_THROW(CompileLevel(header, negative, {}, Library(2)), VimbloError);
}

TEST(EncodeBmp, WritesBottomUpPaddedRowsThatDecodeToThePicture) {
    // Width 3: 9 bytes of pixels per row, padded to 12.
    RgbImage img(3, 2);
    for (int y = 0; y < 2; ++y)
        for (int x = 0; x < 3; ++x)
            img.At(x, y) = {uint8_t(10 * x), uint8_t(100 + y), 200};
    // Red depends only on x, green only on y, and blue is constant, so swapped channels or flipped
    // rows would show in the checks below.
    std::vector<uint8_t> bmp = EncodeBmp(img);
    ASSERT_EQ(bmp.size(), 54u + 2 * 12);
    EXPECT_EQ(bmp[0], 'B');
    EXPECT_EQ(bmp[1], 'M');
    // The file size is stored low byte first: 54 + 24 = 78.
    EXPECT_EQ(bmp[2] | bmp[3] << 8, 78);
    EXPECT_EQ(bmp[10], 54);
    EXPECT_EQ(bmp[28], 24);  // bits per pixel
    // The first stored row is the bottom one (y = 1), blue first.
    EXPECT_EQ(bmp[54], 200);
    EXPECT_EQ(bmp[55], 101);
    EXPECT_EQ(bmp[56], 0);

    Image decoded = DecodeImage(bmp.data(), bmp.size(), "test.bmp");
    // These stop the test on a wrong size, because the loop below indexes the pixels by it.
    ASSERT_EQ(decoded.Width, 3);
    ASSERT_EQ(decoded.Height, 2);
    for (int y = 0; y < 2; ++y) {
        for (int x = 0; x < 3; ++x) {
            // Decoded rows run from the top without padding, four bytes a pixel: x = 2, y = 1
            // starts at byte (3 + 2) * 4 = 20.
            const uint8_t* p = &decoded.Rgba[size_t(y * 3 + x) * 4];
            EXPECT_EQ(p[0], 10 * x);
            EXPECT_EQ(p[1], 100 + y);
            EXPECT_EQ(p[2], 200);
        }
    }
}

}  // namespace
