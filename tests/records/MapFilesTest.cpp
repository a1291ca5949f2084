/*
 * Checks the byte layout of compiled maps, editor maps and texture libraries, and the file
 * operations beneath them: bounded reading, atomic replacement and locks. The format tests build a
 * value or a byte vector in memory, compare the serialised form with worked-out sizes and offsets,
 * and read it back. The refusal tests damage one thing at a time and look in the error for the
 * reason, since a parser can refuse the right file for the wrong cause. Tests that write to disk
 * do so in a TempDir of their own, so they share no state and can run in any order.
 */
#include <gtest/gtest.h>

#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <thread>

#include "records/FileIO.h"
#include "records/Frames.h"
#include "records/MapFiles.h"
#include "records/Names.h"
#include "records/Packing.h"
#include "tests/TestSupport.h"
#include "tests/records/RecordsTestSupport.h"

using namespace vimblo;
namespace fs = std::filesystem;

namespace {

// Builds the smallest map with one real quad, the base that other tests patch. Slot 0 of the quad
// and entity tables is a zero entry and the header counts hold the last index, so BufferCount 1
// goes with two buffers, EntityCount 0 with one entity and TextureCount 0 with one name.
CompiledMap OneQuadMap(const std::string& name) {
    CompiledMap m;
    m.Header.Ambient = 0x00FFFFFF;
    m.Header.BufferCount = 1;
    m.Header.TextureCount = 0;
    m.Header.EntityCount = 0;
    BufferRecord b;
    b.Vertex = {Vector3{0, 0, 0}, Vector3{0, 5, 0}, Vector3{5, 5, 0}, Vector3{5, 0, 0}};
    m.Buffers = {CompiledBuffer{}, CompileBuffer(b, 0)};
    m.Entities = {EntityRecord{}};
    m.TextureNames = {name};
    return m;
}

// Stores a 16-bit value low byte first, as the files do: 5000 is 0x1388 and becomes 88 13. Both
// `at` and `at + 1` must lie inside `bytes`, as nothing is checked here.
void Put16(std::vector<uint8_t>& bytes, size_t at, uint16_t v) {
    bytes[at] = uint8_t(v);
    bytes[at + 1] = uint8_t(v >> 8);
}

}  // namespace

TEST(CompiledMapFile, OneQuadMapLayout) {
    std::vector<uint8_t> bytes = SerializeCompiledMap(OneQuadMap("stone.bmp"));
    // Header, two quads, one entity, then the name as a two-byte length and nine characters: 396
    // bytes in all. It is an ASSERT because the lines below index up to byte 387.
    ASSERT_EQ(bytes.size(), size_t(14 + 2 * 146 + 79 + 2 + 9));
    // The quad section holds the zero entry, the entity section starts at 306.
    for (size_t i = 14; i < 14 + 146; ++i)
        ASSERT_EQ(bytes[i], 0) << i;
    // 306 is 14 + 2 * 146, just past the real quad.
    for (size_t i = 306; i < 306 + 79; ++i)
        ASSERT_EQ(bytes[i], 0) << i;
    // The name's length follows the entity section at 306 + 79 = 385, low byte first and not
    // scrambled; only the characters after it are XORed.
    EXPECT_EQ(bytes[385], 9);
    EXPECT_EQ(bytes[386], 0);
    EXPECT_EQ(bytes[387], uint8_t('s' ^ kScrambleConstant));
}

TEST(CompiledMapFile, RoundTripByteForByte) {
    TempDir dir;
    CompiledMap m = OneQuadMap("stone.bmp");
    // Reserved and MeshCount describe no table in this map, so nonzero values show that the reader
    // and the writer carry them through instead of resetting them.
    m.Header.Reserved = 7;
    m.Header.MeshCount = 3;
    m.Entities.push_back(EntityRecord{});
    m.Entities[1].Kind = 5;
    m.Entities[1].Placement.Y = -3;
    m.Header.EntityCount = 1;
    m.TextureNames.push_back("");
    m.Header.TextureCount = 1;
    WriteCompiledMap(dir / "m.vcm", m);
    CompiledMap back = ReadCompiledMap(dir / "m.vcm");
    EXPECT_EQ(back.TextureNames, m.TextureNames);
    // Comparing the serialised forms covers every stored field, including ones added later, with
    // no field list to maintain here.
    EXPECT_EQ(SerializeCompiledMap(back), SerializeCompiledMap(m));
    // An empty name is the two bytes 00 00 at the very end.
    std::vector<uint8_t> bytes = ReadWholeFile(dir / "m.vcm");
    EXPECT_EQ(bytes[bytes.size() - 1], 0);
    EXPECT_EQ(bytes[bytes.size() - 2], 0);
}

TEST(CompiledMapFile, MalformedFilesAreRefused) {
    std::vector<uint8_t> good = SerializeCompiledMap(OneQuadMap("stone.bmp"));
    // Hands each case its own changed copy, so `good` stays intact for the next one. The header
    // offsets patched below are 4 for BufferCount, 6 for TextureCount and 8 for EntityCount, and
    // the name's length is at 385.
    auto with = [&](auto change) {
        std::vector<uint8_t> b = good;
        change(b);
        return b;
    };
    struct Case {
        const char* what;
        std::vector<uint8_t> bytes;
        const char* expect;
    } cases[] = {
        {"empty", {}, "offset 0"},
        {"short header", {1, 2, 3}, "header"},
        {"negative buffer count", with([](auto& b) { Put16(b, 4, uint16_t(-1)); }),
         "negative BufferCount"},
        {"negative texture count", with([](auto& b) { Put16(b, 6, uint16_t(-2)); }),
         "negative TextureCount"},
        {"negative entity count", with([](auto& b) { Put16(b, 8, uint16_t(-1)); }),
         "negative EntityCount"},
        {"32767 quads in 14 bytes", test::PackedHeader(32767, 0, 0), "need at least"},
        {"truncated names", std::vector<uint8_t>(good.begin(), good.end() - 3), "runs past"},
        {"name length past the end", with([](auto& b) { Put16(b, 385, 5000); }), "runs past"},
        {"name with a slash", SerializeCompiledMap(OneQuadMap("x")) /* patched below */,
         "path separator"},
        {"name with dot dot", {}, "bare file name"},
    };
    // Names that the writer refuses have to be made by hand.
    auto rawName = [&](const std::string& plain) {
        // Keeps the header, both quads and the entity, 385 bytes, and puts a new name behind them.
        // The name is scrambled because the reader undoes that before it checks; a plain slash
        // would reach the check as another byte. The length's high byte is fixed at 0, so names
        // must stay under 256 bytes.
        std::vector<uint8_t> b(good.begin(), good.begin() + 385);
        std::string s = ScrambleName(plain);
        b.push_back(uint8_t(s.size()));
        b.push_back(0);
        b.insert(b.end(), s.begin(), s.end());
        return b;
    };
    // These indices follow the order of the table above: a case inserted before the last two must
    // move them as well.
    cases[8].bytes = rawName("a/b.bmp");
    cases[9].bytes = rawName("..");
    for (const Case& c : cases) {
        // ErrorOf gives an empty string when nothing is thrown, so a malformed file that is
        // accepted fails both searches below.
        std::string err =
            ErrorOf([&] { ParseCompiledMap(c.bytes.data(), c.bytes.size(), "bad.vcm"); });
        EXPECT_NE(err.find("bad.vcm"), std::string::npos) << c.what << ": " << err;
        EXPECT_NE(err.find(c.expect), std::string::npos) << c.what << ": " << err;
    }
}

TEST(CompiledMapFile, WriterRefusesUnsafeNamesAndBadTables) {
    CompiledMap m = OneQuadMap("../evil.bmp");
    EXPECT_THROW(SerializeCompiledMap(m), VimbloError);
    m = OneQuadMap("ok.bmp");
    // A count of 2 calls for three table entries, the zero entry included, but the map has two.
    // The name is valid this time, so the table is the only reason left to refuse.
    m.Header.BufferCount = 2;
    EXPECT_THROW(SerializeCompiledMap(m), VimbloError);
}

TEST(EditorMapFile, EmptyLevelIsFullSizeAndRoundTrips) {
    TempDir dir;
    EditorMap m;
    m.Header.Ambient = 0x00FFFFFF;
    // The size does not depend on the counts: 14 bytes of header, 92000 of quads and 79000 of
    // entities, the last being 1000 records of 79 bytes.
    EXPECT_EQ(SerializeEditorMap(m).size(), size_t(171014));

    // Unlike a compiled map, an editor map has no zero entry: its first quad is in slot 0.
    m.Header.BufferCount = 1;
    m.Buffers[0].Vertex[1].Y = 5;
    m.Buffers[999].CentreX = 42;  // a slot past the count is kept too
    m.Entities[0].Kind = 5;
    m.Entities[0].Placement.X = -2.5f;
    WriteEditorMap(dir / "a.vem", m);
    std::vector<uint8_t> bytes = ReadWholeFile(dir / "a.vem");
    ASSERT_EQ(bytes.size(), size_t(171014));
    EXPECT_EQ(bytes[92014], 5);  // first entity's kind
    EXPECT_EQ(SerializeEditorMap(ReadEditorMap(dir / "a.vem")), bytes);
}

TEST(EditorMapFile, ShortFileIsRefusedLongerIsRead) {
    EditorMap m;
    std::vector<uint8_t> bytes = SerializeEditorMap(m);
    std::vector<uint8_t> shorter(bytes.begin(), bytes.end() - 1);
    std::string err = ErrorOf([&] { ParseEditorMap(shorter.data(), shorter.size(), "s.vem"); });
    EXPECT_NE(err.find("s.vem"), std::string::npos) << err;
    EXPECT_NE(err.find("171014"), std::string::npos) << err;
    // One byte too many is accepted where one too few was refused: the full size is a minimum.
    bytes.push_back(1);
    EXPECT_NO_THROW(ParseEditorMap(bytes.data(), bytes.size(), "l.vem"));
}

TEST(TextureLibraryFile, EighteenByteLibrary) {
    TextureLibrary lib{{"a.bmp", "", "b.bmp"}};
    std::vector<uint8_t> bytes = SerializeTextureLibrary(lib);
    // The leading 2 is the index of the last slot, not the number of slots. The names are stored
    // plain, and the empty one is just its length 0: 2 + 7 + 2 + 7 = 18 bytes.
    std::vector<uint8_t> expect = {2, 0, 5, 0, 'a', '.', 'b', 'm', 'p',
                                   0, 0, 5, 0, 'b', '.', 'b', 'm', 'p'};
    EXPECT_EQ(bytes, expect);
    // A tail after the last name is ignored.
    bytes.push_back(9);
    EXPECT_EQ(ParseTextureLibrary(bytes.data(), bytes.size(), "Editor.cfg").Names, lib.Names);
}

// What an editor writes when another wrote the file since it read it: its own
// changes, and the file's slots elsewhere.
TEST(TextureLibraryFile, MergeKeepsTheSlotsTheOtherWriterChanged) {
    using Names = std::vector<std::string>;
    // A slot takes our text where ours differs from base, and theirs otherwise. In "both changed
    // other slots", slot 1 is empty in base and ours, so their "y" stands, while slot 2 has our
    // "x". A slot missing from a shorter list compares as empty, the result is as long as the
    // longer of ours and theirs, and it has at least one slot, as a stored top of 0 already means
    // one.
    struct Case {
        const char* what;
        Names base, ours, theirs, merged;
    } cases[] = {
        {"nothing changed", {"a", "", "c"}, {"a", "", "c"}, {"a", "", "c"}, {"a", "", "c"}},
        {"both changed other slots",
         {"a", "", ""},
         {"a", "", "x"},
         {"a", "y", ""},
         {"a", "y", "x"}},
        {"the same slot: ours wins", {"a", ""}, {"a", "x"}, {"a", "y"}, {"a", "x"}},
        {"they grew the library", {"a", ""}, {"b", ""}, {"a", "", "t", ""}, {"b", "", "t", ""}},
        {"we grew it", {"a", ""}, {"a", "x", ""}, {"z", ""}, {"z", "x", ""}},
        {"we cleared a slot", {"a", "b"}, {"a", ""}, {"a", "b", "t"}, {"a", "", "t"}},
        {"we grew it with empty slots", {"a"}, {"a", "", ""}, {"a"}, {"a", "", ""}},
        {"they filled slots we only grew", {}, {"", "", ""}, {"t", "u"}, {"t", "u", ""}},
        {"nothing at all", {}, {}, {}, {""}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(MergeTextureLibraries({c.base}, {c.ours}, {c.theirs}).Names, c.merged);
    }
}

TEST(TextureLibraryFile, MalformedFilesAreRefused) {
    // The top is the last index, so 0x10 claims 17 slots, whose lengths alone take 34 bytes where
    // two follow. FF FF reads as -1.
    struct Case {
        const char* what;
        std::vector<uint8_t> bytes;
        const char* expect;
    } cases[] = {
        {"empty", {}, "offset 0"},
        {"negative top", {0xFF, 0xFF}, "negative LibraryTop"},
        {"top past the end", {0x10, 0x00, 0, 0}, "needs at least"},
        {"name past the end", {0, 0, 9, 0, 'a'}, "runs past"},
        {"name with a backslash", {0, 0, 3, 0, 'a', '\\', 'b'}, "path separator"},
        {"name with a NUL", {0, 0, 3, 0, 'a', 0, 'b'}, "NUL"},
    };
    for (const Case& c : cases) {
        std::string err =
            ErrorOf([&] { ParseTextureLibrary(c.bytes.data(), c.bytes.size(), "Editor.cfg"); });
        EXPECT_NE(err.find("Editor.cfg"), std::string::npos) << c.what << ": " << err;
        EXPECT_NE(err.find(c.expect), std::string::npos) << c.what << ": " << err;
    }
}

TEST(AtomicWrite, FailedWriteKeepsTheOldFileWhole) {
    TempDir dir;
    // The two versions differ in length and in content, so a truncated file or a mix of both would
    // not compare equal to `old`.
    std::vector<uint8_t> old(1000, 7), fresh(5000, 9);
    WriteFileAtomically(dir / "f", old);
    // The first write is cut to 100 of the 5000 bytes and the next call fails with ENOSPC, so the
    // failure comes after data has already been written.
    test::FailAfter ops(100);
    std::string err = ErrorOf([&] { WriteFileAtomically(dir / "f", fresh, ops); });
    EXPECT_NE(err.find(dir / "f"), std::string::npos) << err;
    EXPECT_EQ(ReadWholeFile(dir / "f"), old);
    // No temporary file is left behind.
    int files = 0;
    for (auto& e : fs::directory_iterator(dir.Path())) {
        (void)e;
        ++files;
    }
    EXPECT_EQ(files, 1);
}

// A FIFO would make the open wait for a writer for ever; a device never ends.
TEST(ReadWholeFile, ReadersRefuseWhatIsNotARegularFileWithoutWaiting) {
    TempDir dir;
    ASSERT_EQ(::mkfifo((dir / "fifo.vcm").c_str(), 0600), 0);
    fs::create_directory(dir / "folder.vcm");
    const std::string special[] = {dir / "fifo.vcm", dir / "folder.vcm", "/dev/zero"};
    const std::function<void(const std::string&)> readers[] = {
        [](const std::string& p) { ReadWholeFile(p); },
        [](const std::string& p) { ReadCompiledMap(p); },
        [](const std::string& p) { ReadEditorMap(p); },
        [](const std::string& p) { ReadTextureLibrary(p); },
    };
    for (const std::string& path : special) {
        for (size_t r = 0; r < std::size(readers); ++r) {
            std::optional<std::string> err = ErrorOfWithin(10, [&] { readers[r](path); });
            // An ASSERT, because `*err` is read next and holds no value when the reader did not
            // return in time.
            ASSERT_TRUE(err.has_value()) << path << ", reader " << r << ": blocked";
            EXPECT_NE(err->find(path + ": not a regular file"), std::string::npos)
                << path << ", reader " << r << ": " << *err;
        }
    }
}

// A limit is kept whatever the file's size says: a file under /proc says 0.
TEST(ReadWholeFile, AFileOverItsLimitIsRefusedWithoutBeingReadWhole) {
    TempDir dir;
    WriteFileAtomically(dir / "ten", std::vector<uint8_t>(10, 'x'));
    // The limit is inclusive: ten bytes pass a limit of 10 and fail a limit of 9.
    EXPECT_EQ(ReadWholeFile(dir / "ten", 10).size(), 10u);
    EXPECT_EQ(ErrorOf([&] { ReadWholeFile(dir / "ten", 9); }),
              dir / "ten" + ": too large (more than 9 bytes)");
    // With a reported size of 0, only counting the bytes actually read can enforce the limit here.
    EXPECT_EQ(ErrorOf([&] { ReadWholeFile("/proc/self/maps", 16); }),
              "/proc/self/maps: too large (more than 16 bytes)");
}

// `vimblo compile IN /dev/null` as root would otherwise rename a plain file
// over the device node.
TEST(AtomicWrite, WhatIsNotARegularFileIsRefusedAndLeftAsItIs) {
    TempDir dir;
    ASSERT_EQ(::mkfifo((dir / "fifo.vcm").c_str(), 0600), 0);
    fs::create_directory(dir / "folder.vcm");
    fs::create_symlink("/dev/null", dir / "null.vcm");
    const struct {
        std::string name;
        fs::file_type type;
    } cases[] = {
        {"fifo.vcm", fs::file_type::fifo},
        {"folder.vcm", fs::file_type::directory},
        {"null.vcm", fs::file_type::symlink},
    };
    for (const auto& c : cases) {
        const std::string path = dir / c.name;
        std::string err = ErrorOf([&] { WriteFileAtomically(path, {1, 2, 3}); });
        EXPECT_NE(err.find(path + ": cannot replace: not a regular file"), std::string::npos)
            << err;
        // symlink_status looks at the link itself. A status that followed it would report the
        // character device and could not tell whether the link had been replaced.
        EXPECT_EQ(fs::symlink_status(path).type(), c.type) << c.name;
    }
    EXPECT_TRUE(fs::is_character_file("/dev/null"));
}

TEST(AtomicWrite, MissingFolderIsAnError) {
    EXPECT_THROW(WriteFileAtomically("/nonexistent-folder/x.vcm", {1, 2}), VimbloError);
    EXPECT_THROW(ReadWholeFile("/nonexistent-folder/x.vcm"), VimbloError);
}

// The lock that keeps two editors' writes of one file apart, and tells a
// running editor's autosave from a gone one's: held until its holder goes,
// however it goes; a caller waits no longer than it said.
TEST(FileLock, HeldUntilItsHolderGoesAndWaitedForNoLongerThanAsked) {
    TempDir dir;
    const std::string path = dir / "x.lock";
    std::unique_ptr<FileLock> held = FileLock::Take(path);
    ASSERT_TRUE(held);
    // The holder's own process is refused too, so the lock also keeps apart two users within one
    // program.
    EXPECT_FALSE(FileLock::Take(path)) << "taken twice";
    // The steady clock is not moved by changes of the system time, which could otherwise falsify
    // the measured wait.
    const auto start = std::chrono::steady_clock::now();
    EXPECT_FALSE(FileLock::Take(path, 50));
    EXPECT_GE(std::chrono::steady_clock::now() - start, std::chrono::milliseconds(50));

    // Another process holds it until it is killed.
    held.reset();
    const pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        std::unique_ptr<FileLock> mine = FileLock::Take(path);
        // The stream is a temporary, closed at the end of this statement. The parent waits for the
        // file to exist and does not read the answer; a child without the lock shows up when the
        // parent's own take succeeds.
        std::ofstream(path + ".taken") << (mine ? "yes" : "no");
        pause();
        // _exit keeps the child from running the test program's exit handlers and the tests after
        // this one.
        _exit(0);
    }
    while (!fs::exists(path + ".taken"))
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    EXPECT_FALSE(FileLock::Take(path));
    kill(child, SIGKILL);
    // kill() returns before the child is necessarily gone. Waiting for its end makes sure its
    // descriptors are closed, and the lock with them, before the next take.
    waitpid(child, nullptr, 0);
    EXPECT_TRUE(FileLock::Take(path)) << "a killed holder kept it";

    // A lock that cannot be created throws, whereas an empty pointer means that someone else holds
    // it.
    EXPECT_THROW(FileLock::Take(dir / "no-folder/x.lock"), VimbloError);

    // A folder's lock leaves nothing in it.
    std::unique_ptr<FileLock> folder = FileLock::TakeFolder(dir.Path());
    ASSERT_TRUE(folder);
    EXPECT_FALSE(FileLock::TakeFolder(dir.Path()));
    // Without this release the last take would be refused like the one before it.
    folder.reset();
    EXPECT_TRUE(FileLock::TakeFolder(dir.Path()));
}
