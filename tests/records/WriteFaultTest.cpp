// Every file writer of the kit, under a write that fails part way, a process
// killed mid-write and a full file system: the file at the path is always the
// old one whole or the new one whole, never a mix or a stub.
#include <gtest/gtest.h>

#include <sched.h>
#include <signal.h>
#include <sys/mount.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <functional>

#include "records/FileIO.h"
#include "records/Frames.h"
#include "records/MapFiles.h"
#include "tests/TestSupport.h"
#include "tests/records/RecordsTestSupport.h"

using namespace vimblo;
using vimblo::test::FailAfter;

namespace {

CompiledMap CompiledOfSize(int quads, const std::string& name) {
    CompiledMap m;
    m.Header.Ambient = 0x00FFFFFF;
    m.Header.BufferCount = int16_t(quads);
    m.Header.EntityCount = 1;
    m.Buffers.resize(size_t(quads) + 1);
    for (int i = 1; i <= quads; ++i) {
        BufferRecord b;
        b.Vertex = {Vector3{float(i), 0, 0}, Vector3{float(i), 5, 0}, Vector3{float(i) + 5, 5, 0},
                    Vector3{float(i) + 5, 0, 0}};
        m.Buffers[size_t(i)] = CompileBuffer(b, 0);
    }
    m.Entities.resize(2);
    m.Entities[1].Kind = 5;
    m.TextureNames = {name};
    return m;
}

EditorMap EditorLevel(float x) {
    EditorMap m;
    m.Header.Ambient = 0x00FFFFFF;
    m.Header.BufferCount = 1000;
    for (BufferRecord& b : m.Buffers)
        b.Vertex[2].X = x;
    return m;
}

TextureLibrary LibraryOf(int names, size_t length) {
    TextureLibrary lib;
    for (int i = 0; i < names; ++i)
        lib.Names.push_back(std::to_string(i) + std::string(length, 'n'));
    return lib;
}

// One writer of the kit: the bytes of an old and of a new version of its file,
// and the writer itself.
struct Writer {
    const char* file;
    std::function<void(const std::string&)> writeOld;
    std::function<void(const std::string&, WriteOps&)> writeNew;
    std::vector<uint8_t> newBytes;
};

std::vector<Writer> Writers() {
    return {
        {"level.vcm",
         [](const std::string& p) { WriteCompiledMap(p, CompiledOfSize(1, "old.bmp")); },
         [](const std::string& p, WriteOps& ops) {
             WriteCompiledMap(p, CompiledOfSize(3000, "new.bmp"), ops);
         },
         SerializeCompiledMap(CompiledOfSize(3000, "new.bmp"))},
        {"level.vem", [](const std::string& p) { WriteEditorMap(p, EditorLevel(1)); },
         [](const std::string& p, WriteOps& ops) { WriteEditorMap(p, EditorLevel(2), ops); },
         SerializeEditorMap(EditorLevel(2))},
        {"Editor.cfg", [](const std::string& p) { WriteTextureLibrary(p, LibraryOf(3, 4)); },
         [](const std::string& p, WriteOps& ops) {
             WriteTextureLibrary(p, LibraryOf(1500, 200), ops);
         },
         SerializeTextureLibrary(LibraryOf(1500, 200))},
    };
}

// Short writes of a few bytes, each second call interrupted by a signal.
class Dribble : public WriteOps {
  public:
    long Write(int fd, const uint8_t* data, size_t n) override {
        if (++calls_ % 2 == 0) {
            errno = EINTR;
            return -1;
        }
        return WriteOps::Write(fd, data, std::min(n, size_t(calls_ % 7 + 1) * 997));
    }

  private:
    long calls_ = 0;
};

// Writes in small pieces with a pause after each; tells `ready` once the
// first piece is on disk.
class SlowWrites : public WriteOps {
  public:
    explicit SlowWrites(int ready) : ready_(ready) {}
    long Write(int fd, const uint8_t* data, size_t n) override {
        long r = WriteOps::Write(fd, data, std::min(n, size_t(512)));
        if (ready_ >= 0) {
            char c = 1;
            if (::write(ready_, &c, 1) != 1)
                _exit(3);
            ::close(ready_);
            ready_ = -1;
        }
        ::usleep(2000);
        return r;
    }

  private:
    int ready_;
};

// The calls of `inner`, on a file system without unnamed files: the write
// goes to the target's temporary name.
class NoUnnamedFiles : public WriteOps {
  public:
    explicit NoUnnamedFiles(WriteOps& inner) : inner_(inner) {}
    long Write(int fd, const uint8_t* data, size_t n) override { return inner_.Write(fd, data, n); }
    int OpenUnnamed(const std::string&, unsigned) override {
        errno = EOPNOTSUPP;
        return -1;
    }

  private:
    WriteOps& inner_;
};

// Both ways a temporary file is made: unnamed, or under the target's one name.
struct TemporaryKind {
    const char* what;
    bool unnamed;
};
const TemporaryKind kTemporaryKinds[] = {{"unnamed temporary", true}, {"named temporary", false}};

// Runs `write` with `ops` as the given kind of temporary file asks.
void WriteAs(const TemporaryKind& kind, WriteOps& ops,
             const std::function<void(WriteOps&)>& write) {
    if (kind.unnamed) {
        write(ops);
    } else {
        NoUnnamedFiles fallback(ops);
        write(fallback);
    }
}

}  // namespace

TEST(WriteFaults, WriteFailingPartWayKeepsTheOldFileWhole) {
    for (const TemporaryKind& kind : kTemporaryKinds) {
        SCOPED_TRACE(kind.what);
        for (const Writer& w : Writers()) {
            for (size_t cut :
                 {size_t(0), size_t(1), size_t(14), size_t(4096), w.newBytes.size() - 1}) {
                TempDir dir;
                std::string path = dir / w.file;
                w.writeOld(path);
                std::vector<uint8_t> old = ReadWholeFile(path);
                FailAfter ops(cut);
                std::string err =
                    ErrorOf([&] { WriteAs(kind, ops, [&](WriteOps& o) { w.writeNew(path, o); }); });
                EXPECT_NE(err.find(path), std::string::npos)
                    << w.file << " cut " << cut << ": " << err;
                EXPECT_NE(err.find(std::strerror(ENOSPC)), std::string::npos) << err;
                EXPECT_EQ(ReadWholeFile(path), old) << w.file << " cut " << cut;
                EXPECT_EQ(dir.Entries(), std::vector<std::string>{w.file})
                    << w.file << " cut " << cut;
            }
        }
    }
}

TEST(WriteFaults, WriteFailingWithNoOldFileLeavesNothing) {
    for (const TemporaryKind& kind : kTemporaryKinds) {
        for (const Writer& w : Writers()) {
            TempDir dir;
            FailAfter ops(100);
            EXPECT_THROW(WriteAs(kind, ops, [&](WriteOps& o) { w.writeNew(dir / w.file, o); }),
                         VimbloError)
                << w.file;
            EXPECT_TRUE(dir.Entries().empty()) << w.file << ", " << kind.what;
        }
    }
}

TEST(WriteFaults, ShortAndInterruptedWritesStillWriteTheWholeFile) {
    for (const Writer& w : Writers()) {
        TempDir dir;
        w.writeOld(dir / w.file);
        Dribble ops;
        w.writeNew(dir / w.file, ops);
        EXPECT_EQ(ReadWholeFile(dir / w.file), w.newBytes) << w.file;
        EXPECT_EQ(dir.Entries(), std::vector<std::string>{w.file});
    }
}

// Starts `write` in a child process with slow writes and kills it once the
// first piece is written.
void KillMidWrite(const TemporaryKind& kind, const std::function<void(WriteOps&)>& write) {
    int pipeFds[2];
    ASSERT_EQ(::pipe(pipeFds), 0);
    pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        ::close(pipeFds[0]);
        SlowWrites ops(pipeFds[1]);
        try {
            WriteAs(kind, ops, write);
        } catch (...) {
            _exit(2);
        }
        _exit(0);  // finished before the kill: the caller reports it
    }
    ::close(pipeFds[1]);
    char c = 0;
    ASSERT_EQ(::read(pipeFds[0], &c, 1), 1) << "the writer never started";
    ::close(pipeFds[0]);
    ::kill(child, SIGKILL);
    int status = 0;
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFSIGNALED(status)) << "the write ended before the kill";
}

TEST(WriteFaults, ProcessKilledMidWriteLeavesTheOldFileWholeAndNoStrayFile) {
    for (const TemporaryKind& kind : kTemporaryKinds) {
        SCOPED_TRACE(kind.what);
        for (const Writer& w : Writers()) {
            TempDir dir;
            std::string path = dir / w.file;
            w.writeOld(path);
            std::vector<uint8_t> old = ReadWholeFile(path);
            const std::string tmp = TemporaryPathFor(path).substr(dir.Path().size() + 1);

            // Killed again and again: never more than the one temporary name.
            for (int kill = 0; kill < 3; ++kill) {
                KillMidWrite(kind, [&](WriteOps& o) { w.writeNew(path, o); });
                EXPECT_EQ(ReadWholeFile(path), old) << w.file;
                std::vector<std::string> left = {w.file};
                if (!kind.unnamed)
                    left = {tmp, w.file};
                EXPECT_EQ(dir.Entries(), left) << w.file;
            }
            // The next write goes through, replaces the file whole and leaves
            // nothing beside it.
            WriteOps plain;
            WriteAs(kind, plain, [&](WriteOps& o) { w.writeNew(path, o); });
            EXPECT_EQ(ReadWholeFile(path), w.newBytes) << w.file;
            EXPECT_EQ(dir.Entries(), std::vector<std::string>{w.file}) << w.file;
        }
    }
}

// Two writers of one target on a file system without unnamed files share its
// temporary name: the second waits, and never writes into the file the first
// has just put in place.
TEST(WriteFaults, ASecondWriterOfTheTemporaryNameWaitsForTheFirst) {
    TempDir dir;
    const std::string path = dir / "level.vem";
    const EditorMap first = EditorLevel(1), second = EditorLevel(2);
    int ready[2];
    ASSERT_EQ(::pipe(ready), 0);
    pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        ::close(ready[0]);
        SlowWrites slow(ready[1]);
        NoUnnamedFiles ops(slow);
        try {
            WriteEditorMap(path, first, ops);
        } catch (...) {
            _exit(2);
        }
        _exit(0);
    }
    ::close(ready[1]);
    char c = 0;
    ASSERT_EQ(::read(ready[0], &c, 1), 1);
    ::close(ready[0]);
    WriteOps plain;
    NoUnnamedFiles ops(plain);
    EXPECT_EQ(ErrorOf([&] { WriteEditorMap(path, second, ops); }), "");
    int status = 0;
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
    EXPECT_EQ(ReadWholeFile(path), SerializeEditorMap(second));
    EXPECT_EQ(dir.Entries(), std::vector<std::string>{"level.vem"});
}

// Writers of one target in several processes at once (two compiles to one
// map): every write goes through, the target is always one of the versions
// whole, and nothing is left beside it.
TEST(WriteFaults, WritersOfOneTargetInSeveralProcessesAllSucceed) {
    TempDir dir;
    const std::string path = dir / "level.vcm";
    constexpr int kWriters = 4, kWrites = 150;
    std::vector<pid_t> children;
    for (int w = 0; w < kWriters; ++w) {
        pid_t child = ::fork();
        ASSERT_GE(child, 0);
        if (child == 0) {
            const CompiledMap map = CompiledOfSize(w + 1, "w.bmp");
            for (int i = 0; i < kWrites; ++i) {
                try {
                    WriteCompiledMap(path, map);
                } catch (...) {
                    _exit(2);
                }
            }
            _exit(0);
        }
        children.push_back(child);
    }
    for (pid_t child : children) {
        int status = 0;
        ASSERT_EQ(::waitpid(child, &status, 0), child);
        EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "a writer failed";
    }
    const std::vector<uint8_t> got = ReadWholeFile(path);
    bool whole = false;
    for (int w = 0; w < kWriters; ++w)
        whole = whole || got == SerializeCompiledMap(CompiledOfSize(w + 1, "w.bmp"));
    EXPECT_TRUE(whole);
    EXPECT_EQ(dir.Entries(), std::vector<std::string>{"level.vcm"});
}

TEST(WriteFaults, EachTargetHasOneHiddenTemporaryNameBesideIt) {
    EXPECT_EQ(TemporaryPathFor("/maps/Demo.vcm"), "/maps/.Demo.vcm.vimblo-tmp");
    EXPECT_EQ(TemporaryPathFor("Demo.vcm"), "./.Demo.vcm.vimblo-tmp");
    // A name too long for the suffix gets a short name of its own.
    const std::string a(250, 'a'), b = std::string(249, 'a') + "b";
    const std::string ta = TemporaryPathFor("/m/" + a), tb = TemporaryPathFor("/m/" + b);
    EXPECT_EQ(ta.rfind("/m/.vimblo-tmp-", 0), 0u) << ta;
    EXPECT_LE(ta.size() - 3, 255u);
    EXPECT_NE(ta, tb);
    EXPECT_EQ(ta, TemporaryPathFor("/m/" + a));
}

// A write into a folder that is missing, or that is a file, says so and
// creates nothing.
TEST(WriteFaults, AMissingFolderIsNamed) {
    TempDir dir;
    dir.Write("file", "x");
    struct Case {
        std::string path, message;
    } cases[] = {
        {dir / "out/m.vcm",
         dir / "out/m.vcm" + ": cannot write it: the folder " + dir / "out" + " does not exist"},
        {dir / "out/deeper/m.vcm", dir / "out/deeper/m.vcm" + ": cannot write it: the folder " +
                                       dir / "out/deeper" + " does not exist"},
        {dir / "file/m.vcm",
         dir / "file/m.vcm" + ": cannot write it: " + dir / "file" + " is not a folder"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.path);
        try {
            WriteFileAtomically(c.path, {1, 2, 3});
            ADD_FAILURE() << "no error";
        } catch (const VimbloError& e) {
            EXPECT_EQ(std::string(e.what()), c.message);
        }
    }
    EXPECT_EQ(dir.Entries(), std::vector<std::string>{"file"});
}

namespace {

// A 256 KiB tmpfs: room for an old editor map, not for a second one, mounted in a mount namespace
// of this process's own so that it vanishes with the process. Needs the right to mount (root).
class SmallFileSystem {
  public:
    SmallFileSystem() {
        if (::unshare(CLONE_NEWNS) != 0)
            return;
        if (::mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0)
            return;
        mounted_ = ::mount("tmpfs", dir_.Path().c_str(), "tmpfs", 0, "size=256k") == 0;
    }
    ~SmallFileSystem() {
        if (mounted_) {
            std::error_code ec;
            for (const std::string& name : dir_.Entries())
                std::filesystem::remove(dir_ / name, ec);
            ::umount2(dir_.Path().c_str(), MNT_DETACH);
        }
    }
    bool Mounted() const { return mounted_; }
    std::string operator/(const std::string& name) const { return dir_ / name; }
    std::vector<std::string> Entries() const { return dir_.Entries(); }

  private:
    TempDir dir_;
    bool mounted_ = false;
};

}  // namespace

TEST(WriteFaults, FullFileSystemKeepsTheOldFileWhole) {
    SmallFileSystem fs;
    if (!fs.Mounted())
        GTEST_SKIP() << "cannot mount a small tmpfs here: " << std::strerror(errno);
    for (const Writer& w : Writers()) {
        std::string path = fs / w.file;
        w.writeOld(path);
        std::vector<uint8_t> old = ReadWholeFile(path);
        WriteOps plain;
        std::string err = ErrorOf([&] { w.writeNew(path, plain); });
        EXPECT_NE(err.find(path), std::string::npos) << w.file << ": " << err;
        EXPECT_NE(err.find(std::strerror(ENOSPC)), std::string::npos) << w.file << ": " << err;
        EXPECT_EQ(ReadWholeFile(path), old) << w.file;
        EXPECT_EQ(fs.Entries(), std::vector<std::string>{w.file}) << w.file;
        std::filesystem::remove(path);
    }
}
