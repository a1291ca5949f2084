// Texture names come from files and are opened under Data/: a name that could
// reach outside that folder is refused on reading and on writing, with the
// file, the offset and the reason; ordinary names of any bytes round-trip.
#include <gtest/gtest.h>

#include "records/FileIO.h"
#include "records/MapFiles.h"
#include "records/Names.h"
#include "records/Packing.h"
#include "tests/TestSupport.h"
#include "tests/records/RecordsTestSupport.h"

using namespace vimblo;

namespace {

using test::RawCompiledMap;

// A library of two slots, the second holding `name`.
std::vector<uint8_t> RawLibrary(const std::string& name) {
    ByteWriter w;
    w.I16(1);
    w.U16(5);
    w.Bytes("a.bmp");
    w.U16(uint16_t(name.size()));
    w.Bytes(name);
    return w.Data();
}

CompiledMap MapNaming(const std::string& name) {
    CompiledMap m;
    m.Buffers.resize(1);
    m.Entities.resize(1);
    m.TextureNames = {name};
    return m;
}

constexpr size_t kCompiledNameOffset = kMapHeaderSize + kCompiledBufferSize + kEntityRecordSize;

}  // namespace

TEST(TextureNames, NamesThatLeaveTheDataFolderAreRefused) {
    using namespace std::string_literals;
    struct Case {
        const char* what;
        std::string name;
        const char* reason;
    } cases[] = {
        {"slash", "sub/stone.bmp", "path separator"},
        {"backslash", "sub\\stone.bmp", "path separator"},
        {"parent folder", "..", "not a bare file name"},
        {"parent folder prefix", "../stone.bmp", "path separator"},
        {"this folder", ".", "not a bare file name"},
        {"NUL", "stone\0.bmp"s, "NUL"},
        {"absolute path", "/etc/passwd", "path separator"},
        {"drive path", "C:\\Windows\\stone.bmp", "path separator"},
        {"300 characters", std::string(296, 'a') + ".bmp", "too long"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        std::vector<uint8_t> map = RawCompiledMap(c.name);
        std::string err = ErrorOf([&] { ParseCompiledMap(map.data(), map.size(), "m.vcm"); });
        EXPECT_NE(err.find("m.vcm: offset " + std::to_string(kCompiledNameOffset)),
                  std::string::npos)
            << err;
        EXPECT_NE(err.find(c.reason), std::string::npos) << err;

        std::vector<uint8_t> lib = RawLibrary(c.name);
        err = ErrorOf([&] { ParseTextureLibrary(lib.data(), lib.size(), "Editor.cfg"); });
        EXPECT_NE(err.find("Editor.cfg: offset 9"), std::string::npos) << err;
        EXPECT_NE(err.find(c.reason), std::string::npos) << err;

        // The writers refuse to store such a name, and write nothing.
        TempDir dir;
        EXPECT_NE(
            ErrorOf([&] { WriteCompiledMap(dir / "m.vcm", MapNaming(c.name)); }).find(c.reason),
            std::string::npos);
        err = ErrorOf([&] {
            WriteTextureLibrary(dir / "Editor.cfg", TextureLibrary{{"a.bmp", c.name}});
        });
        EXPECT_EQ(err.rfind(dir / "Editor.cfg: ", 0), 0u) << err;
        EXPECT_NE(err.find(c.reason), std::string::npos) << err;
        EXPECT_TRUE(dir.Entries().empty());
    }
}

TEST(TextureNames, OrdinaryNamesRoundTripThroughBothFiles) {
    const std::string names[] = {
        "stone wall 2.bmp",   // spaces
        "pl\xC3\xA1tno.bmp",  // UTF-8 bytes
        "\xE9t\xE9.bmp",      // an ANSI code page's accented letters
        "\xFF\x80\x01.bmp",   // any other byte but NUL, / and backslash
        "a.b.c.bmp",
        "a..b.bmp",  // dots are refused only as the whole name "." or ".."
        "..hidden",
        "...",
        "end..",
        ".hidden.bmp",
        " lead",
        "x",
        std::string(kMaxNameLength, 'n'),  // the longest accepted
        "",                                // an empty slot
    };
    TempDir dir;
    for (const std::string& name : names) {
        SCOPED_TRACE(name);
        WriteCompiledMap(dir / "m.vcm", MapNaming(name));
        EXPECT_EQ(ReadCompiledMap(dir / "m.vcm").TextureNames, std::vector<std::string>{name});
        // On disk the compiled map holds the scrambled bytes, never the plain ones.
        std::vector<uint8_t> bytes = ReadWholeFile(dir / "m.vcm");
        std::string stored(bytes.begin() + long(kCompiledNameOffset) + 2, bytes.end());
        EXPECT_EQ(stored, ScrambleName(name));

        TextureLibrary lib{{name, "b.bmp", name}};
        WriteTextureLibrary(dir / "Editor.cfg", lib);
        EXPECT_EQ(ReadTextureLibrary(dir / "Editor.cfg").Names, lib.Names);
    }
}
