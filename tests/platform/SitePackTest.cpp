// The site's asset pack: what is written reads back the same, and a damaged or
// hostile pack is refused with the file and the offset of the fault, before
// anything is allocated for what the file does not hold.
#include <gtest/gtest.h>

#include <cstring>
#include <functional>

#include "platform/SitePack.h"
#include "records/Error.h"
#include "tests/TestSupport.h"

using namespace vimblo;

namespace {

// Every damage case starts from this pack, so its name lengths, picture sizes and mesh counts fix
// both the offsets below and the literal offsets in the expected errors. Changing one here moves
// them all.
SitePack SmallPack() {
    SitePack pack;
    // Image takes width, height, then four bytes a pixel: 2 x 1 needs 8. The other bitmap is 1 x
    // 2, so swapping the two sides would show, and the alphas 128 and 0 show that alpha is kept.
    pack.bitmaps.push_back({"wall.bmp", Image{2, 1, {1, 2, 3, 255, 4, 5, 6, 128}}});
    pack.bitmaps.push_back({"tiger.bmp", Image{1, 2, {9, 8, 7, 255, 0, 0, 0, 0}}});
    MeshMaterial skin;
    skin.Mat.Diffuse = {1, 0.5f, 0.25f, 1};
    skin.Mat.Power = 3;
    skin.TextureName = "tiger.bmp";
    // One material needs exactly one subset: both the encoder and the decoder refuse counts that
    // differ.
    pack.mesh.Materials.push_back(skin);
    MeshSubset tri;
    tri.Vertices = {{0, 0, 0, 0, 0, 1, 0, 0}, {1, 0, 0, 0, 0, 1, 1, 0}, {1, 1, -2, 0, 0, 1, 1, 1}};
    tri.Indices = {0, 1, 2};
    pack.mesh.Subsets.push_back(tri);
    return pack;
}

// Overwrites four bytes in place, lowest byte first, so 256 becomes 00 01 00 00. The string keeps
// its length, and at + 3 must lie inside it.
void PutU32(std::string& s, size_t at, uint32_t v) {
    for (int i = 0; i < 4; ++i)
        s[at + i] = char(uint8_t(v >> (8 * i)));
}

// Offsets in SmallPack's bytes.
constexpr size_t kBitmapCount = 8;
// A name is a 4-byte length and then its characters, with no terminator: "wall.bmp" takes 4 + 8
// bytes, which puts the width at 24 and the pixels at 32.
constexpr size_t kFirstName = 12;
constexpr size_t kFirstWidth = kFirstName + 4 + 8;
constexpr size_t kFirstPixels = kFirstWidth + 8;
constexpr size_t kSecondName = kFirstPixels + 8;
// Past the second bitmap: 4 + 9 for its name, 8 for width and height, 8 for two pixels, so 40 + 29
// = 69.
constexpr size_t kMaterials = kSecondName + 4 + 9 + 8 + 8;
// Material count, 68 bytes of material values, then the texture name's length and its 9
// characters: 69 + 85 = 154.
constexpr size_t kSubsets = kMaterials + 4 + 68 + 4 + 9;
constexpr size_t kVertices = kSubsets + 4;
// Vertex count, then three vertices of eight 4-byte floats: 158 + 4 + 96 = 258. The index count
// stands here and the first index at 262.
constexpr size_t kIndices = kVertices + 4 + 3 * 32;

}  // namespace

TEST(SitePack, WhatIsWrittenReadsBackTheSame) {
    SitePack pack = SmallPack();
    std::string bytes = EncodeSitePack(pack);
    SitePack back = DecodeSitePack(bytes, "site.pack");
    ASSERT_EQ(back.bitmaps.size(), 2u);
    EXPECT_EQ(back.bitmaps[1].name, "tiger.bmp");
    EXPECT_EQ(back.bitmaps[1].image.Height, 2);
    EXPECT_EQ(back.bitmaps[0].image.Rgba, pack.bitmaps[0].image.Rgba);
    ASSERT_EQ(back.mesh.Materials.size(), 1u);
    EXPECT_EQ(back.mesh.Materials[0].TextureName, "tiger.bmp");
    EXPECT_EQ(back.mesh.Materials[0].Mat.Diffuse.g, 0.5f);
    EXPECT_EQ(back.mesh.Materials[0].Mat.Power, 3);
    ASSERT_EQ(back.mesh.Subsets.size(), 1u);
    EXPECT_EQ(back.mesh.Subsets[0].Vertices[2].Z, -2);
    EXPECT_EQ(back.mesh.Subsets[0].Indices, pack.mesh.Subsets[0].Indices);
    // Encoding the decoded pack again covers the fields not compared one by one, such as normals
    // and the remaining colours.
    EXPECT_EQ(EncodeSitePack(back), bytes);
    // The result points into the pack that was searched, so the address is compared and not just
    // the contents.
    EXPECT_EQ(FindSiteBitmap(back, "wall.bmp"), &back.bitmaps[0]);
    EXPECT_EQ(FindSiteBitmap(back, "floor.bmp"), nullptr);
    EXPECT_EQ(DecodeSitePack(EncodeSitePack(SitePack{}), "empty.pack").bitmaps.size(), 0u);
    // The offsets the damage cases below rely on.
    EXPECT_EQ(bytes.size(), kIndices + 4 + 12);
}

// A fault in a name is reported at the name's length field, not at the bad character: the slash is
// written at 16 but the error says 12.
TEST(SitePack, DamagedPacksAreRefusedAtTheFault) {
    const std::string good = EncodeSitePack(SmallPack());
    struct Case {
        const char* what;
        std::function<void(std::string&)> damage;
        const char* expect;  // "offset N: ..." as the error shows it
    } cases[] = {
        {"empty", [](std::string& s) { s.clear(); }, "offset 0: file ends early"},
        {"wrong magic", [](std::string& s) { s[0] = 'X'; }, "offset 0: not a site pack"},
        {"newer version", [](std::string& s) { PutU32(s, 4, 2); }, "offset 4: site pack version 2"},
        {"cut in a picture", [](std::string& s) { s.resize(kSecondName + 4 + 9 + 8 + 3); },
         "offset 61: file ends early in the pixels of \"tiger.bmp\""},
        {"cut in the mesh", [](std::string& s) { s.resize(s.size() - 2); },
         "3 indices do not fit in the 10 bytes left"},
        {"a byte after the mesh", [](std::string& s) { s.push_back(0); }, "bytes after the mesh"},
        {"four billion bitmaps", [](std::string& s) { PutU32(s, kBitmapCount, 0xFFFFFFFF); },
         "offset 8: 4294967295 bitmaps do not fit"},
        {"a name with a slash", [](std::string& s) { s[kFirstName + 4] = '/'; },
         "offset 12: bitmap name"},
        {"a name longer than a file name", [](std::string& s) { PutU32(s, kFirstName, 256); },
         "offset 12: bitmap name of 256 bytes is too long"},
        {"a picture of no width", [](std::string& s) { PutU32(s, kFirstWidth, 0); },
         "offset 24: bitmap \"wall.bmp\" of 0 x 1 pixels"},
        {"a picture wider than any texture", [](std::string& s) { PutU32(s, kFirstWidth, 16385); },
         "offset 24: bitmap \"wall.bmp\" of 16385 x 1"},
        {"a picture larger than the file",
         [](std::string& s) {
             // 16384 is the largest side let through, as 16385 is refused above. The size check
             // therefore passes, and 16384 x 16384 x 4 = 1073741824 bytes is what the file cannot
             // supply.
             PutU32(s, kFirstWidth, 16384);
             PutU32(s, kFirstWidth + 4, 16384);
         },
         "offset 32: file ends early in the pixels of \"wall.bmp\" (1073741824 bytes needed"},
        {"a NUL in a name",
         [](std::string& s) { std::memcpy(&s[kSecondName + 4], "wall.bmp\0", 9); },
         "offset 40: bitmap name: "},
        {"more subsets than materials", [](std::string& s) { PutU32(s, kSubsets, 0); },
         "0 subsets for 1 materials"},
        {"vertices past the end", [](std::string& s) { PutU32(s, kVertices, 1000); },
         "1000 vertices do not fit"},
        {"a part triangle", [](std::string& s) { PutU32(s, kIndices, 2); },
         "2 indices, not whole triangles"},
        {"an index past the vertices", [](std::string& s) { PutU32(s, kIndices + 8, 3); },
         "index 3 past the subset's 3 vertices"},
    };
    for (const Case& c : cases) {
        // A fresh copy for each case, so damage never adds up.
        std::string bytes = good;
        c.damage(bytes);
        std::string err = ErrorOf([&] { DecodeSitePack(bytes, "site/level.pack"); });
        // rfind from position 0 can match only at the start, so this checks that the error begins
        // with the file's name.
        EXPECT_EQ(err.rfind("site/level.pack: ", 0), 0u) << c.what << ": " << err;
        EXPECT_NE(err.find(c.expect), std::string::npos) << c.what << ": " << err;
    }
}

TEST(SitePack, DuplicateBitmapsAreRefusedOnBothSides) {
    SitePack pack = SmallPack();
    // Only the name is repeated; the pictures still differ, so the name alone makes a duplicate.
    pack.bitmaps[1].name = "wall.bmp";
    EXPECT_NE(ErrorOf([&] { EncodeSitePack(pack); }).find("\"wall.bmp\" twice"), std::string::npos);
    std::string bytes = EncodeSitePack(SmallPack());
    // The new name is one byte shorter, so X falls where the width starts. Read on from there, the
    // size would be 344 x 512, and the error would be about missing pixels instead.
    std::memcpy(&bytes[kSecondName], "\x08\0\0\0wall.bmpX", 13);  // name "wall.bmp" + 1 byte
    // Refused as a duplicate at the name, before the size after it is read.
    EXPECT_NE(
        ErrorOf([&] { DecodeSitePack(bytes, "p"); }).find("offset 40: bitmap \"wall.bmp\" twice"),
        std::string::npos);
}

// The encoder checks the pack in memory, so these errors are matched by their wording alone,
// without a file name or offset.
TEST(SitePack, PacksTheReaderWouldRefuseAreNotWritten) {
    struct Case {
        const char* what;
        std::function<void(SitePack&)> change;
        const char* expect;
    } cases[] = {
        {"pixels of another size", [](SitePack& p) { p.bitmaps[0].image.Rgba.pop_back(); },
         "2 x 1 pixels with 7 bytes"},
        {"a path for a name", [](SitePack& p) { p.bitmaps[0].name = "../wall.bmp"; }, "bitmap"},
        {"a material with no texture", [](SitePack& p) { p.mesh.Materials[0].TextureName = ""; },
         "empty name"},
        {"a subset without a material", [](SitePack& p) { p.mesh.Materials.clear(); },
         "1 subsets for 0 materials"},
        {"an index past the vertices", [](SitePack& p) { p.mesh.Subsets[0].Indices[1] = 7; },
         "index 7 past 3 vertices"},
    };
    for (const Case& c : cases) {
        SitePack pack = SmallPack();
        c.change(pack);
        std::string err = ErrorOf([&] { EncodeSitePack(pack); });
        EXPECT_NE(err.find(c.expect), std::string::npos) << c.what << ": " << err;
    }
}
