// vimblo web as a process: the site it writes holds the map, the game's files
// and a pack of exactly what the game's readers decoded; a map the game
// refuses is refused with the game's own message and nothing is written; an
// existing folder keeps the files that are not the kit's.
#include <gtest/gtest.h>

#include <filesystem>
#include <set>

#include "engine/modVimblo3D.h"
#include "game/ReplayScript.h"
#include "game/modGame.h"
#include "platform/ImageFiles.h"
#include "platform/MeshProcess.h"
#include "platform/NullDevice.h"
#include "platform/SitePack.h"
#include "records/FileIO.h"
#include "records/MapFiles.h"
#include "tests/tools/ToolSupport.h"

namespace vimblo {
namespace {

using namespace tooltest;
namespace fs = std::filesystem;

// Runs the tool as a child process through Shell and judges it by its exit code, its stderr text
// and what lies on disk afterwards. The expected values come from the same inputs taken another
// way, in the test's own process: the readers decode the map, mesh and bitmaps, and
// GameStartUpError starts the game on a map to get its message. Both sides use the program folder
// that Program() sets up, so they work from the same Data/. Folder contents are compared as sorted
// name lists from Entries.
const char* const kKitFiles[] = {"index.html", "level.pack", "level.vcm", "vimblo-game.js",
                                 "vimblo-game.wasm"};

// A program folder of its own: the tool and its readers, the program's
// Data/, and stand-ins for the web game's files (or none).
class ProgramCopy {
  public:
    explicit ProgramCopy(bool withGame) {
        const std::string bin = std::getenv("VIMBLO_BIN") ? std::getenv("VIMBLO_BIN") : ".";
        for (const char* program : {"vimblo", "vimblo-mesh-reader", "vimblo-bitmap-reader"}) {
            // The error_code overload keeps a failed link from throwing. A hard link cannot cross
            // file systems, so a temporary folder on another one gets a copy instead.
            std::error_code ec;
            fs::create_hard_link(bin + "/" + program, dir_ / program, ec);
            if (ec)
                fs::copy_file(bin + "/" + program, dir_ / program);
        }
        // A relative link target is resolved from the link's own folder, not the working
        // directory. With bin as ".", an unconverted "./Data" would point at the link itself.
        fs::create_directory_symlink(fs::absolute(bin + "/Data"), dir_ / "Data");
        if (withGame) {
            dir_.Write("web/vimblo-game.js", "var createVimbloGame = () => 0;\n");
            // The length is given because the literal starts with a NUL: built from the pointer
            // alone, the string would be empty. The 8 bytes are the wasm magic and version 1.
            dir_.Write("web/vimblo-game.wasm", std::string("\0asm\1\0\0\0", 8));
        }
    }
    // Already passed through Sh, so callers put it into a command line as it is.
    std::string Tool() const { return Sh(dir_ / "vimblo"); }
    std::string Path() const { return dir_.Path(); }

  private:
    TempDir dir_;
};

// Built on the first call and shared by every later one in the process, so a test must not change
// what is in this folder.
const ProgramCopy& Program() {
    static ProgramCopy program(true);
    return program;
}

std::string DemoMap() {
    const char* bin = std::getenv("VIMBLO_BIN");
    return std::string(bin ? bin : ".") + "/Demo.vcm";
}

// The game's start-up on the map, mesh and textures from the program's Data/
// on a null device: its error, or empty.
std::string GameStartUpError(const std::string& path) {
    ReplayInput input;
    NullDevice device;
    GameWindow window;
    Vimblo3D engine;
    engine.device = &device;
    engine.MouseDevice = &input;
    // The same folder the tool is started from, so both look for the program's files in one place.
    engine.ProgramFolder = Program().Path();
    Game game(engine, input, input, input, window);
    game.MapPath = path;
    try {
        game.StartUp();
    } catch (const VimbloError& e) {
        // Only VimbloError becomes a message to compare; another exception type leaves this
        // function and fails the test.
        return e.what();
    }
    return "";
}

std::vector<std::string> Entries(const std::string& folder) {
    std::vector<std::string> names;
    for (const auto& e : fs::directory_iterator(folder))
        names.push_back(e.path().filename().string());
    // directory_iterator gives entries in no specified order, so the lists could not be compared
    // unsorted.
    std::sort(names.begin(), names.end());
    return names;
}

}  // namespace

TEST(WebCommand, WritesTheSiteWithWhatTheGameDecoded) {
    TempDir dir;
    const std::string site = dir / "site";
    Outcome o = Shell(dir, Program().Tool() + " web " + Sh(DemoMap()) + " " + Sh(site + "/"));
    ASSERT_EQ(o.exitCode, 0) << o.err;
    // .err and .out are Shell's captures of the run, which leaves the site as the only thing the
    // tool added.
    EXPECT_EQ(Entries(dir.Path()), (std::vector<std::string>{".err", ".out", "site"}));
    // kKitFiles has to stay in sorted order for this comparison with Entries.
    EXPECT_EQ(Entries(site), std::vector<std::string>(std::begin(kKitFiles), std::end(kKitFiles)));
    EXPECT_EQ(ReadWholeFile(site + "/level.vcm"), ReadWholeFile(DemoMap()));
    EXPECT_EQ(ReadWholeFile(site + "/vimblo-game.wasm"),
              ReadWholeFile(Program().Path() + "/web/vimblo-game.wasm"));
    const std::string page = ReadText(site + "/index.html");
    EXPECT_NE(page.find("<title>Demo</title>"), std::string::npos);
    EXPECT_EQ(page.find("{{"), std::string::npos) << "a placeholder left in the page";

    // Exactly the bitmaps the map and the mesh name, as the readers decode them.
    const std::vector<uint8_t> packBytes = ReadWholeFile(site + "/level.pack");
    SitePack pack = DecodeSitePack(std::string(packBytes.begin(), packBytes.end()), "level.pack");
    const std::string data = ProgramData();
    MeshData mesh = LoadMeshFile(data + "/tiger.x", Program().Path() + "/vimblo-mesh-reader");
    // A set, because several map textures or mesh materials may share a name.
    std::set<std::string> named;
    for (const std::string& n : ReadCompiledMap(DemoMap()).TextureNames)
        named.insert(n);
    for (const MeshMaterial& m : mesh.Materials)
        named.insert(m.TextureName);
    std::set<std::string> packed;
    for (const SiteBitmap& b : pack.bitmaps) {
        packed.insert(b.name);
        Image img = LoadImageFile(data + "/" + b.name);
        EXPECT_EQ(b.image.Width, img.Width) << b.name;
        EXPECT_EQ(b.image.Rgba, img.Rgba) << b.name;
    }
    EXPECT_EQ(packed, named);
    // The size must match before the loop, which indexes the pack's subsets by the mesh's count;
    // hence ASSERT, not EXPECT.
    ASSERT_EQ(pack.mesh.Subsets.size(), mesh.Subsets.size());
    for (size_t i = 0; i < mesh.Subsets.size(); ++i) {
        EXPECT_EQ(pack.mesh.Subsets[i].Indices, mesh.Subsets[i].Indices);
        ASSERT_EQ(pack.mesh.Subsets[i].Vertices.size(), mesh.Subsets[i].Vertices.size());
        // With equal sizes, both back() calls give the vertex at the same index.
        EXPECT_EQ(pack.mesh.Subsets[i].Vertices.back().Tv, mesh.Subsets[i].Vertices.back().Tv);
    }
}

TEST(WebCommand, RefusesWithTheGamesMessageAndWritesNothing) {
    TempDir dir;
    // The cases that fail for another reason, the site or the web game, use this map.
    WriteCompiledMap(dir / "floor.vcm", test::MapOf({StartFloor()}, {}, "stone.bmp"));
    WriteCompiledMap(dir / "missing.vcm", test::MapOf({StartFloor()}, {}, "nothere.bmp"));
    CompiledMap badIndex = test::MapOf({StartFloor()}, {}, "stone.bmp");
    badIndex.Buffers[1].TextureIndex = 3;
    WriteCompiledMap(dir / "index.vcm", badIndex);
    dir.Write("cut.vcm", ReadText(dir / "floor.vcm").substr(0, 40));
    dir.Write("file", "not a folder");
    ProgramCopy noGame(false);
    struct Case {
        const char* what;
        std::string tool, map, site;
        std::string expect;  // empty: the game's own message on this map
    } cases[] = {
        {"a missing bitmap", Program().Tool(), dir / "missing.vcm", dir / "site", ""},
        {"a texture index past the table", Program().Tool(), dir / "index.vcm", dir / "site", ""},
        {"a short map", Program().Tool(), dir / "cut.vcm", dir / "site", ""},
        {"no map", Program().Tool(), dir / "none.vcm", dir / "site", ""},
        {"an editor map", Program().Tool(), dir / "level.vem", dir / "site",
         "this is an editor map (.vem)"},
        {"a file for the site", Program().Tool(), dir / "floor.vcm", dir / "file",
         dir / "file" + ": is a file, not a folder"},
        {"no web game", noGame.Tool(), dir / "floor.vcm", dir / "site",
         "vimblo-game.js is missing: build the web game first with `make web`"},
    };
    // Taken once all inputs are written. none.vcm and level.vem are not among them, so the editor
    // map can only be recognised by its name.
    const std::vector<std::string> before = Entries(dir.Path());
    // Shell's captures go to a folder of their own; in dir they would show up as a difference from
    // before.
    TempDir capture;
    for (const Case& c : cases) {
        Outcome o = Shell(capture, c.tool + " web " + Sh(c.map) + " " + Sh(c.site));
        EXPECT_EQ(o.exitCode, 1) << c.what;
        std::string expect = c.expect.empty() ? GameStartUpError(c.map) : c.expect;
        // An empty message means the game accepted the map, so there would be no refusal to
        // compare.
        ASSERT_FALSE(expect.empty()) << c.what << ": the game starts on the map";
        if (c.expect.empty()) {
            EXPECT_EQ(o.err, "vimblo web: " + expect + "\n") << c.what;
        } else {
            EXPECT_NE(o.err.find(expect), std::string::npos) << c.what << ": " << o.err;
        }
        EXPECT_EQ(Entries(dir.Path()), before) << c.what << ": something was written";
    }
    // Entries sees names only, so an overwritten file needs this check of its text.
    EXPECT_EQ(ReadText(dir / "file"), "not a folder");
}

TEST(WebCommand, AnExistingFolderKeepsWhatIsNotTheKits) {
    TempDir dir;
    const std::string site = dir / "site";
    dir.Write("site/notes.txt", "mine");
    dir.Write("site/index.html", "old page");
    dir.Write("site/level.pack", "old pack");
    // A map whose name means something in HTML gives the page's title as text.
    const std::string map = dir / "Tom & \"Jerry\" <1>.vcm";
    fs::copy_file(DemoMap(), map);
    Outcome o = Shell(dir, Program().Tool() + " web " + Sh(map) + " " + Sh(site));
    ASSERT_EQ(o.exitCode, 0) << o.err;
    std::vector<std::string> expected(std::begin(kKitFiles), std::end(kKitFiles));
    expected.push_back("notes.txt");
    // notes.txt was appended last but sorts between level.vcm and vimblo-game.js.
    std::sort(expected.begin(), expected.end());
    EXPECT_EQ(Entries(site), expected);
    EXPECT_EQ(ReadText(site + "/notes.txt"), "mine");
    EXPECT_NE(ReadText(site + "/index.html")
                  .find("<title>Tom &amp; &quot;Jerry&quot; &lt;1&gt;"
                        "</title>"),
              std::string::npos);
    // rfind from position 0 can match only at the start, so 0 means the pack begins with VSPK and
    // the "old pack" text is gone.
    EXPECT_EQ(ReadText(site + "/level.pack").rfind("VSPK", 0), 0u);

    // A folder where one of the kit's files belongs: refused, nothing replaced.
    fs::remove(site + "/level.vcm");
    // The folder takes the removed file's name, so the list in expected still holds for the final
    // check.
    fs::create_directory(site + "/level.vcm");
    // Puts a known text back over the page from the first run, so that a page written before the
    // refusal would be noticed.
    dir.Write("site/index.html", "old page");
    o = Shell(dir, Program().Tool() + " web " + Sh(DemoMap()) + " " + Sh(site));
    EXPECT_EQ(o.exitCode, 1);
    EXPECT_NE(o.err.find("level.vcm: is a folder"), std::string::npos) << o.err;
    EXPECT_EQ(ReadText(site + "/index.html"), "old page");
    EXPECT_EQ(Entries(site), expected);
}

}  // namespace vimblo
