/*
 * Pins the packed form of the records, the conversions between the editor, world and render
 * frames, the rounding helpers and the rules for names. Sizes and offsets are literal numbers
 * because files depend on them. Vectors are compared by bit pattern, so the sign of a zero counts
 * as part of the result.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>

#include "records/Frames.h"
#include "records/Names.h"
#include "records/Numbers.h"
#include "records/Packing.h"

using namespace vimblo;

namespace {

// As floats, -0.0f == 0.0f is true; as bits they are 0x80000000 and 0. memcpy reads the bits
// without breaking the aliasing rules.
uint32_t Bits(float f) {
    uint32_t b;
    std::memcpy(&b, &f, 4);
    return b;
}

void ExpectVector(const Vector3& v, float x, float y, float z) {
    EXPECT_EQ(Bits(v.X), Bits(x));
    EXPECT_EQ(Bits(v.Y), Bits(y));
    EXPECT_EQ(Bits(v.Z), Bits(z));
}

BufferRecord DefaultBuffer() {
    BufferRecord b;
    b.Vertex = {Vector3{0, 0, 0}, Vector3{0, 5, 0}, Vector3{5, 5, 0}, Vector3{5, 0, 0}};
    b.InUse = kTrue;
    return b;
}

}  // namespace

TEST(Records, PackedSizes) {
    EXPECT_EQ(Pack(MapHeader{}).size(), 14u);
    EXPECT_EQ(Pack(BufferRecord{}).size(), 92u);
    EXPECT_EQ(Pack(BufferVertex{}).size(), 24u);
    // 146 = a 2-byte texture index + 4 vertices of 24 + 4 corners of 12, with no padding.
    EXPECT_EQ(Pack(CompiledBuffer{}).size(), 146u);
    EXPECT_EQ(Pack(EntityRecord{}).size(), 79u);
}

TEST(Records, EntityFieldOffsets) {
    EntityRecord e;
    e.Kind = 5;
    e.Placement.X = 1.5f;
    e.Placement.StandingOn = 0x1234;
    e.Shot.Speed = 2.0f;
    e.Motion.Reserved = 0xAABBCCDD;
    e.Motion.Hit = -1;
    std::vector<uint8_t> p = Pack(e);
    EXPECT_EQ(p[0], 5);
    // Fields follow each other unaligned, here from byte 1, so the float is copied out rather than
    // read through a pointer.
    float x;
    std::memcpy(&x, &p[1], 4);
    EXPECT_EQ(x, 1.5f);
    EXPECT_EQ(p[49], 0x34);
    EXPECT_EQ(p[50], 0x12);
    float speed;
    std::memcpy(&speed, &p[51], 4);
    EXPECT_EQ(speed, 2.0f);
    EXPECT_EQ(p[57], 0xDD);
    EXPECT_EQ(p[60], 0xAA);
    EXPECT_EQ(p[77], 0xFF);
    EXPECT_EQ(p[78], 0xFF);
}

TEST(Records, RoundTripIsByteForByte) {
    EntityRecord e;
    e.Kind = 7;
    // The numbers run from 1 to 20 across the three parts, so a reader that took neighbouring
    // fields in the wrong order would change the bytes.
    e.Placement = CameraRecord{1, 2, 3, 4, 5, 6, 7, {8, 9, 10}, 11, 12, 13};
    e.Shot = ShotRecord{14, 15};
    e.Motion = MotionRecord{16, 17, {18, 19, 20}, -1};
    std::vector<uint8_t> bytes = Pack(e);
    ByteReader r(bytes, "test");
    EXPECT_EQ(Pack(ReadEntityRecord(r)), bytes);

    CompiledBuffer c = CompileBuffer(DefaultBuffer(), 3);
    bytes = Pack(c);
    ByteReader r2(bytes, "test");
    EXPECT_EQ(Pack(ReadCompiledBuffer(r2)), bytes);
}

TEST(Frames, PointConversions) {
    Vector3 editor{1, 2, 3};
    // Editor (x, y, z) becomes render (x, -z, -y) and world (-x, y, z). Going through world must
    // give the same render point, as the third check shows.
    ExpectVector(EditorToRender(editor), 1, -3, -2);
    ExpectVector(EditorToWorld(editor), -1, 2, 3);
    ExpectVector(WorldToRender(Vector3{-1, 2, 3}), 1, -3, -2);
    ExpectVector(SwapYZ(1, 2, 3), 1, 3, 2);
}

TEST(Frames, DefaultBufferCompilesWithNegativeZeros) {
    CompiledBuffer c = CompileBuffer(DefaultBuffer(), 0);
    // Render vertices 0 to 3 come from editor vertices 1, 2, 0, 3: editor (0, 5, 0) gives (0, -0,
    // -5). Corners keep the editor order.
    ExpectVector(c.Vertex[0].Pos, 0, -0.0f, -5);
    ExpectVector(c.Vertex[1].Pos, 5, -0.0f, -5);
    ExpectVector(c.Vertex[2].Pos, 0, -0.0f, -0.0f);
    ExpectVector(c.Vertex[3].Pos, 5, -0.0f, -0.0f);
    ExpectVector(c.Corner[0], -0.0f, 0, 0);
    ExpectVector(c.Corner[1], -0.0f, 5, 0);
    ExpectVector(c.Corner[2], -5, 5, 0);
    ExpectVector(c.Corner[3], -5, 0, 0);
    // -0 survives packing as the bit pattern 0x80000000.
    std::vector<uint8_t> p = Pack(c);
    // Skips the 2-byte texture index and the 4 bytes of X; the fourth byte of Y holds its sign.
    EXPECT_EQ(p[2 + 4 + 3], 0x80);
}

TEST(Frames, TextureCoordinatesFollowRenderOrder) {
    BufferRecord b = DefaultBuffer();
    b.U = {0.1f, 0.2f, 0.3f, 0.4f};
    b.V = {0.5f, 0.6f, 0.7f, 0.8f};
    CompiledBuffer c = CompileBuffer(b, 0);
    for (int k = 0; k < 4; ++k) {
        // U and V are already in render order, so they are not permuted as the positions are.
        EXPECT_EQ(c.Vertex[k].Tu, b.U[k]);
        EXPECT_EQ(c.Vertex[k].Tv, b.V[k]);
        EXPECT_EQ(c.Vertex[k].Colour, 0u);
    }
}

TEST(Numbers, CIntRoundsHalfToEvenAndStopsOnOverflow) {
    struct Case {
        double in;
        int16_t out;
    } cases[] = {{0.5, 0},    {1.5, 2},    {2.5, 2},         {-0.5, 0},         {-1.5, -2},
                 {2.4999, 2}, {2.5001, 3}, {32767.4, 32767}, {-32768.4, -32768}};
    for (const Case& c : cases)
        EXPECT_EQ(CInt(c.in), c.out) << c.in;
    // The limit applies after rounding: 32767.4 fits, but 32767.5 goes to the even 32768 and
    // overflows.
    EXPECT_THROW(CInt(32767.5), VimbloError);
    EXPECT_THROW(CInt(-32768.6), VimbloError);
    EXPECT_THROW(CInt(NAN), VimbloError);
    // Int rounds down, not toward zero.
    EXPECT_EQ(Int(-0.5), -1);
    EXPECT_EQ(Int(2.9), 2);
}

TEST(Names, ScrambleIsSelfInverse) {
    for (std::string s : {"", "stone.bmp", "a b c.bmp", "\xe9t\xe9.bmp"}) {
        EXPECT_EQ(ScrambleName(ScrambleName(s)), s);
        EXPECT_EQ(ScrambleName(s).size(), s.size());
    }
    EXPECT_EQ(uint8_t(ScrambleName("A")[0]), uint8_t('A' ^ kScrambleConstant));
}

TEST(Names, OnlyBareFileNamesPass) {
    struct Case {
        std::string name;
        bool ok;
    } cases[] = {
        {"", true},
        {"stone.bmp", true},
        {"my texture.bmp", true},
        {"\xc3\xa9t\xc3\xa9.bmp", true},
        {"../x.bmp", false},
        {"..", false},
        {"a/b.bmp", false},
        {"/etc/passwd", false},
        {"a\\b.bmp", false},
        {std::string("a\0b", 3), false},
        {std::string(300, 'a'), false},
    };
    for (const Case& c : cases)
        EXPECT_EQ(NameProblem(c.name).empty(), c.ok) << c.name;
}
