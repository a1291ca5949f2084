// VimbloEditorSDK as a user meets it, under a private X server: real mouse
// and key events through xdotool, the close box as a window manager sends it,
// screenshots through the forms' request files, files as the program writes
// them. Each case runs from a program folder of its own (a copy of the
// binary and of Data/), so that its "Editor.cfg" touches nothing else.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <memory>
#include <set>
#include <sstream>
#include <string>
#include <thread>

#include "platform/Image.h"
#include "records/FileIO.h"
#include "records/MapFiles.h"
#include "tests/e2e/CloseBox.h"
#include "tests/e2e/ProgramRig.h"

namespace fs = std::filesystem;
using namespace std::chrono_literals;
using vimblo::test::Capture;
using vimblo::test::Xdo;

namespace vimblo {
namespace {

constexpr const char* kCaption = "Vimblo Editor - Quenstra";
// The window at its designed size: 632 x 434 below a 19-pixel menu bar, so
// a = 191 and b = 203; positions below are in the window's pixels.
constexpr int kMenu = 19;
struct Box {
    int Left, Top, Width, Height;
};
constexpr Box kView[3] = {
    {120, 8 + kMenu, 191, 203}, {120, 221 + kMenu, 191, 203}, {321, 221 + kMenu, 191, 203}};
constexpr Box kPreview = {321, 8 + kMenu, 191, 203};
constexpr Box kTools = {0, 8 + kMenu, 105, 417};  // where picProcess shows
constexpr int kAddX = 52, kAddY = 48 + kMenu;     // cmdPridaj
constexpr int kFileMenuX = 15, kFileMenuY = 9;
// Items of "File": New, Load, Recent, Save, Save As, Compile, Play, a separator, Quit.
constexpr int kLoadY = 43, kRecentY = 60, kSaveY = 77, kSaveAsY = 94, kCompileY = 111;
constexpr int kQuitY = 149;
constexpr int kDialogNameX = 200, kDialogNameY = 226;  // the file name field
// Editor point to pixel in a view 191 pixels wide: scale 9.55, origin at 10 units.
int ViewPixel(int unit) {
    return int(std::nearbyint((10 + unit) * 9.55f));
}

const uint8_t* At(const Image& im, int x, int y) {
    return &im.Rgba[size_t(y * im.Width + x) * 4];
}

int Count(const Image& im, Box b, bool (*test)(const uint8_t*)) {
    int n = 0;
    for (int y = b.Top; y < b.Top + b.Height; ++y) {
        for (int x = b.Left; x < b.Left + b.Width; ++x)
            n += test(At(im, x, y)) ? 1 : 0;
    }
    return n;
}

// Lines are drawn smoothed, so their pixels are judged by hue, not exact value.
bool Black(const uint8_t* p) {
    return p[0] < 16 && p[1] < 16 && p[2] < 16;
}
bool Blue(const uint8_t* p) {
    return p[0] < 40 && p[1] < 40 && p[2] > 100;
}
bool White(const uint8_t* p) {
    return p[0] > 110 && p[1] > 110 && p[2] > 110;
}
bool Red(const uint8_t* p) {
    return p[0] > 120 && p[1] < 80 && p[2] < 80;
}
bool Dark(const uint8_t* p) {
    return p[0] < 64 && p[1] < 64 && p[2] < 64;
}
bool NotBlue(const uint8_t* p) {
    return !Blue(p);
}

void SendClose(const std::string& windowId) {
    ASSERT_TRUE(SendCloseRequest(std::stoul(windowId))) << "no display";
}

class EditorProgram : public test::ProgramRig {
  protected:
    EditorProgram() : ProgramRig("VimbloEditorSDK", true) {}

    void SetUp() override {
        ProgramRig::SetUp();
        std::string tmpl = "/tmp/vimblo-e2e-config-XXXXXX";
        ASSERT_NE(mkdtemp(tmpl.data()), nullptr);
        config_ = tmpl;
    }
    void TearDown() override {
        ProgramRig::TearDown();
        fs::remove_all(config_);
    }

    // Starts the editor in its folder, its settings in a configuration
    // folder of the test's own, and waits for its window to paint.
    void Start(const std::string& caption = kCaption) {
        Launch({}, {"XDG_CONFIG_HOME=" + config_.string()});
        window_ = FindWindow(caption);
        ASSERT_FALSE(window_.empty()) << Output();
        Screenshot("frmEditor");  // painted and taking input
    }
    // The caption as a pattern for xdotool's search.
    static std::string Pattern(std::string caption) {
        std::string p;
        for (char c : caption)
            p += std::string(std::strchr(".*[]()^$", c) ? "\\" : "") + c;
        return p;
    }

    void Pause() { std::this_thread::sleep_for(400ms); }
    void MoveTo(int x, int y) {
        Xdo("mousemove --window " + window_ + " " + std::to_string(x) + " " + std::to_string(y));
    }
    void Click(int x, int y, int button = 1) {
        MoveTo(x, y);
        Xdo("click " + std::to_string(button));
        Pause();
    }
    // A point of view v in window pixels, from the editor cell (h, u).
    std::pair<int, int> InView(int v, int h, int u) {
        return {kView[v].Left + ViewPixel(h), kView[v].Top + ViewPixel(u)};
    }

    void MenuCommand(int itemY) {
        Click(kFileMenuX, kFileMenuY);
        Click(kFileMenuX + 15, itemY);
    }
    // Answers "Save changes to ...?" with Enter (Save), Escape (Cancel) or a
    // click on Don't Save.
    void AnswerSaveChanges(const char* key) {
        std::string box = FindWindow("VimbloEditorSDK");
        ASSERT_FALSE(box.empty()) << "no question; " << Output();
        Screenshot("MessageBox");
        if (key)
            Xdo(std::string("key ") + key);
        else
            Xdo("mousemove --window " + box + " 150 62 click 1");
        Pause();
    }

    // A command of the "File" menu, answered in its file dialog: a typed
    // path, or (empty) the name the dialog starts with.
    void FileCommand(int itemY, const char* dialog, const std::string& path,
                     bool dropChanges = false) {
        MenuCommand(itemY);
        if (dropChanges)
            AnswerSaveChanges(nullptr);
        std::string box = FindWindow(dialog);
        ASSERT_FALSE(box.empty()) << "no " << dialog << " dialog";
        Screenshot(std::string(dialog) == "Open" ? "OpenDialog" : "SaveDialog");
        if (!path.empty()) {
            Xdo("mousemove --window " + box + " " + std::to_string(kDialogNameX) + " " +
                std::to_string(kDialogNameY) + " click 1");
            Pause();
            Xdo("key ctrl+a");
            Xdo("type --delay 15 '" + path + "'");
            Pause();  // the field takes the text at its next frame
        }
        Xdo("key Return");
        Pause();
    }

    std::string window_;
    fs::path config_;
};

TEST_F(EditorProgram, OpensWithItsControlsInPlaceAndTheCloseBoxWritesTheLibrary) {
    // No "Editor.cfg": three empty slots, and the close writes them.
    Start();
    Image shown = Screenshot("frmEditor");
    ASSERT_EQ(shown.Width, 632);
    ASSERT_EQ(shown.Height, 434 + kMenu);
    for (int v = 0; v < 3; ++v) {
        SCOPED_TRACE(v);
        const int area = kView[v].Width * kView[v].Height;
        EXPECT_GT(Count(shown, kView[v], Black), area * 6 / 10) << "view " << v << " not black";
        // 21 grid lines each way, 191 pixels long.
        EXPECT_GT(Count(shown, kView[v], Blue), 20 * 191) << "view " << v << " has no grid";
    }
    EXPECT_GT(Count(shown, kPreview, Blue), kPreview.Width * kPreview.Height * 98 / 100);
    // Empty texture slots are black boxes (slot 0 has the current marker).
    EXPECT_GT(Count(shown, {522, 104 + kMenu, 105, 105}, Black), 105 * 105 * 9 / 10);

    SendClose(window_);
    EXPECT_EQ(WaitExit(), 0) << Output();
    EXPECT_EQ(ReadTextureLibrary((dir_ / "Editor.cfg").string()).Names,
              std::vector<std::string>(3));
    // Nothing else is written beside the program.
    std::set<std::string> files;
    for (auto& f : fs::directory_iterator(dir_))
        files.insert(f.path().filename().string());
    EXPECT_EQ(files, (std::set<std::string>{"Data", "Editor.cfg", "VimbloEditorSDK", "output.txt",
                                            "shots", "vimblo-mesh-reader"}));
}

TEST_F(EditorProgram, AddSelectDragThenSaveAndLoadThroughTheDialogs) {
    fs::copy_file(bin_ / "Editor.cfg", dir_ / "Editor.cfg");
    Start();
    Image empty = Screenshot("frmEditor");

    // "Add Buffer": the 5 x 5 square at the origin, outlined in white.
    Click(kAddX, kAddY);
    Image added = Screenshot("frmEditor");
    const int o = ViewPixel(0), f = ViewPixel(5);  // 96 and 143
    const Box square = {kView[0].Left + o - 1, kView[0].Top + o - 1, f - o + 3, f - o + 3};
    EXPECT_GT(Count(added, square, White), 4 * 40) << "no outline in view 0";
    for (int v : {1, 2}) {
        const Box edge = {kView[v].Left + o - 1, kView[v].Top + o - 1, f - o + 3, 3};
        EXPECT_GT(Count(added, edge, White), 40) << "no outline in view " << v;
    }
    // The preview camera stands on the square's corner, looking away from
    // it: step back with the down arrow (the box takes the keys once clicked).
    Click(kPreview.Left + 95, kPreview.Top + 100);
    for (int i = 0; i < 8; ++i)
        Xdo("key Down");
    Pause();
    Image preview = Screenshot("frmEditor");
    EXPECT_GT(Count(preview, kPreview, NotBlue), 500) << "the preview does not show the square";
    EXPECT_EQ(Count(empty, kPreview, NotBlue), 0);

    // A right click near its centre selects it: red outline, white markers.
    auto [cx, cy] = InView(0, 2, 2);
    Click(cx, cy, 3);
    Image selected = Screenshot("frmEditor");
    EXPECT_GT(Count(selected, square, Red), 4 * 30) << "the selection is not red";
    auto [vx, vy] = InView(0, 5, 5);
    EXPECT_GT(Count(selected, {vx - 3, vy - 3, 7, 7}, White), 4) << "no marker on vertex 2";

    // A left drag from vertex 2 to the cell (7, 3) moves that vertex alone.
    MoveTo(vx, vy);
    Xdo("mousedown 1");
    std::this_thread::sleep_for(200ms);
    auto [tx, ty] = InView(0, 7, 3);
    MoveTo(tx + 4, ty + 4);  // inside the cell
    std::this_thread::sleep_for(200ms);
    Xdo("mouseup 1");
    Pause();
    Image dragged = Screenshot("frmEditor");
    EXPECT_GT(Count(dragged, {tx - 3, ty - 3, 7, 7}, White), 4) << "no marker at (7, 3)";
    EXPECT_EQ(Count(dragged, {vx - 1, vy - 1, 3, 3}, Red), 0) << "the old corner stays";
    EXPECT_GT(Count(dragged, {8, 16 + kMenu, 97, 17}, Dark),
              Count(added, {8, 16 + kMenu, 97, 17}, Dark))
        << "lblPos does not show the cursor";

    const std::string first = (dir_ / "first.vem").string();
    FileCommand(kSaveY, "Save As", first);
    ASSERT_TRUE(fs::exists(first)) << Output();
    EditorMap saved = ReadEditorMap(first);
    EXPECT_EQ(saved.Header.BufferCount, 1);
    EXPECT_EQ(saved.Buffers[0].Vertex[2].X, 7);
    EXPECT_EQ(saved.Buffers[0].Vertex[2].Y, 3);
    EXPECT_EQ(saved.Buffers[0].Vertex[1].Y, 5);

    // A second buffer, then Load of the saved file (the dialog starts at it):
    // one buffer again, and saving it gives the same bytes.
    Click(kAddX, kAddY);
    FileCommand(kLoadY, "Open", "", true);
    const std::string second = (dir_ / "second.vem").string();
    FileCommand(kSaveAsY, "Save As", second);
    ASSERT_TRUE(fs::exists(second)) << Output();
    EXPECT_TRUE(ReadWholeFile(first) == ReadWholeFile(second)) << "Load did not restore the level";

    Click(52, 400 + kMenu);  // Koniec
    EXPECT_EQ(WaitExit(), 0) << Output();
}

TEST_F(EditorProgram, TheCloseBoxAsksBeforeUnsavedWorkIsLostAndSaveTakesABareName) {
    Start();
    Image empty = Screenshot("frmEditor");
    const int o = ViewPixel(0), f = ViewPixel(5);
    const Box square = {kView[0].Left + o - 1, kView[0].Top + o - 1, f - o + 3, f - o + 3};
    Click(kAddX, kAddY);
    const std::string marked = std::string("Untitled * - ") + kCaption;
    ASSERT_FALSE(FindWindow(Pattern(marked)).empty()) << "the title has no mark";

    // The close box asks; Escape is Cancel: the editor stays with its buffer.
    SendClose(window_);
    AnswerSaveChanges("Escape");
    ASSERT_TRUE(WindowGone("VimbloEditorSDK")) << "the question stays open";
    EXPECT_EQ(WaitExit(1s), -1) << "the editor ended";
    Image kept = Screenshot("frmEditor");
    EXPECT_GT(Count(kept, square, White), Count(empty, square, White) + 4 * 40)
        << "the buffer is gone";

    // Ctrl+S opens the save dialog with the focus in its name box; a bare
    // name and Enter write NAME.vem, and the title loses its mark.
    Xdo("windowfocus --sync " + window_);
    Xdo("key ctrl+s");
    std::string dialog = FindWindow("Save As");
    ASSERT_FALSE(dialog.empty()) << "Ctrl+S opened no dialog";
    Screenshot("SaveDialog");
    // No click in the name box: the keys go straight to it.
    Xdo("type --delay 15 MyRoom");
    Pause();
    Xdo("key Return");
    ASSERT_FALSE(FindWindow(Pattern(std::string("MyRoom.vem - ") + kCaption)).empty())
        << "the title does not name the saved file";
    ASSERT_TRUE(fs::exists(dir_ / "MyRoom.vem")) << Output();
    EXPECT_FALSE(fs::exists(dir_ / "MyRoom"));
    EXPECT_EQ(ReadEditorMap((dir_ / "MyRoom.vem").string()).Header.BufferCount, 1);

    // File > Quit with nothing unsaved ends the editor without a question.
    MenuCommand(kQuitY);
    EXPECT_EQ(WaitExit(), 0) << Output();
}

TEST_F(EditorProgram, CompilesTheDemoLevelIntoAMapTheGameTakes) {
    fs::copy_file(bin_ / "Editor.cfg", dir_ / "Editor.cfg");
    fs::copy_file(bin_ / "Demo.vem", dir_ / "Demo.vem");
    Start();
    Image before = Screenshot("frmEditor");
    FileCommand(kLoadY, "Open", (dir_ / "Demo.vem").string());
    Image loaded = Screenshot("frmEditor");
    EXPECT_GT(Count(loaded, kView[0], White), Count(before, kView[0], White) + 200)
        << "the demo level's outlines do not show";
    if (const char* out = std::getenv("VIMBLO_EDITOR_SCREENSHOT"))
        fs::copy_file(dir_ / "shots/frmEditor.png", out, fs::copy_options::overwrite_existing);

    const std::string map = (dir_ / "Demo2.vcm").string();
    FileCommand(kCompileY, "Save As", map);
    ASSERT_FALSE(FindWindow("VimbloEditorSDK").empty()) << "no message box; " << Output();
    // One line of text: "File Saved !" (a refusal adds its reason below).
    Image message = Screenshot("MessageBox");
    EXPECT_EQ(message.Height, 95);
    // The progress box covers the tools column with its lines meanwhile.
    Image compiling = Screenshot("frmEditor");
    EXPECT_GT(Count(compiling, kTools, Dark), Count(before, kTools, Dark) + 300)
        << "the progress box shows no lines";
    Xdo("key Return");
    Pause();
    Image after = Screenshot("frmEditor");
    EXPECT_LT(Count(after, kTools, Dark), Count(compiling, kTools, Dark)) << "picProcess stays";

    ASSERT_TRUE(fs::exists(map));
    const std::string tool = (bin_ / "vimblo").string();
    EXPECT_EQ(std::system((tool + " validate " + map + " --data " + (dir_ / "Data").string() +
                           " >/dev/null")
                              .c_str()),
              0);
    std::ofstream(dir_ / "walk.txt") << "100 - 0 0\n130 W 0 0\n160 W,Space 5 0\n";
    std::string replay = Capture(tool + " replay " + map + " " + (dir_ / "walk.txt").string());
    EXPECT_EQ(std::count(replay.begin(), replay.end(), '\n'), 3) << replay;
    EXPECT_NE(replay.find("\"pass\":3"), std::string::npos) << replay;

    SendClose(window_);
    EXPECT_EQ(WaitExit(), 0) << Output();
}

}  // namespace
}  // namespace vimblo
