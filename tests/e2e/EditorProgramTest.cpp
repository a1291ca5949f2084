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
#include <functional>
#include <memory>
#include <set>
#include <sstream>
#include <string>
#include <thread>

#include "platform/api/Image.h"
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
constexpr int kEditMenuX = 55, kRotateY = 157;         // Edit > Rotate Texture
constexpr int kRecentItemX = 220;                      // the first item of File > Recent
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
    // folder of the test's own, and waits for its window to paint (a case
    // goes no further without it: ASSERT_NO_FATAL_FAILURE).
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
    using ProgramRig::TakeFocus;
    void TakeFocus() { TakeFocus(window_, "frmEditor"); }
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

    // The item is clicked once a frame shows the menu open: both clicks in
    // one frame's events would leave the menu's item unclicked.
    void MenuCommand(int itemY) {
        Click(kFileMenuX, kFileMenuY);
        Screenshot("frmEditor");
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
        const std::string form = std::string(dialog) == "Open" ? "OpenDialog" : "SaveDialog";
        Screenshot(form);
        if (!path.empty()) {
            Xdo("mousemove --window " + box + " " + std::to_string(kDialogNameX) + " " +
                std::to_string(kDialogNameY) + " click 1");
            Screenshot(form);  // the name box has the focus before the keys
            // The text box reads its keys' state at each frame: a tap of
            // Ctrl+A between two frames would not select the old name.
            Xdo("keydown ctrl+a");
            Screenshot(form);
            Xdo("keyup ctrl+a");
            Xdo("type --delay 15 '" + path + "'");
            Screenshot(form);  // the field takes the text at its next frame
        }
        Xdo("key Return");
        Pause();
    }

    std::string window_;
    fs::path config_;
};

TEST_F(EditorProgram, OpensWithItsControlsInPlaceAndTheCloseBoxWritesTheLibrary) {
    // No "Editor.cfg": three empty slots, and the close writes them.
    ASSERT_NO_FATAL_FAILURE(Start());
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
    EXPECT_EQ(files,
              (std::set<std::string>{"Data", "Editor.cfg", "VimbloEditorSDK", "output.txt", "shots",
                                     "vimblo-mesh-reader", "vimblo-bitmap-reader"}));
}

TEST_F(EditorProgram, AddSelectDragThenSaveAndLoadThroughTheDialogs) {
    fs::copy_file(bin_ / "Editor.cfg", dir_ / "Editor.cfg");
    ASSERT_NO_FATAL_FAILURE(Start());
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
    ASSERT_TRUE(test::WaitFor([&] { return fs::exists(first); })) << Output();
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
    ASSERT_TRUE(test::WaitFor([&] { return fs::exists(second); })) << Output();
    EXPECT_TRUE(ReadWholeFile(first) == ReadWholeFile(second)) << "Load did not restore the level";

    Click(52, 400 + kMenu);  // Koniec
    EXPECT_EQ(WaitExit(), 0) << Output();
}

TEST_F(EditorProgram, TheCloseBoxAsksBeforeUnsavedWorkIsLostAndSaveTakesABareName) {
    ASSERT_NO_FATAL_FAILURE(Start());
    Image empty = Screenshot("frmEditor");
    // Over lblPos, a tip with its whole text shows beside the mouse (into
    // view 0) only when the label cannot show all of it.
    constexpr int kLabelX = 50, kLabelY = 16 + kMenu + 8;
    const Box tip = {kView[0].Left + 5, kLabelY + 3, 40, 6};
    MoveTo(kLabelX, kLabelY);
    Pause();
    EXPECT_EQ(Count(Screenshot("frmEditor"), tip, White), 0) << "a tip for a label that fits";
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
    TakeFocus();
    Xdo("key ctrl+s");
    std::string dialog = FindWindow("Save As");
    ASSERT_FALSE(dialog.empty()) << "Ctrl+S opened no dialog";
    Screenshot("SaveDialog");
    // No click in the name box: the keys go straight to it.
    Xdo("type --delay 15 MyRoom");
    Screenshot("SaveDialog");  // the name box has the text
    Xdo("key Return");
    ASSERT_FALSE(FindWindow(Pattern(std::string("MyRoom.vem - ") + kCaption)).empty())
        << "the title does not name the saved file";
    ASSERT_TRUE(fs::exists(dir_ / "MyRoom.vem")) << Output();
    EXPECT_FALSE(fs::exists(dir_ / "MyRoom"));
    EXPECT_EQ(ReadEditorMap((dir_ / "MyRoom.vem").string()).Header.BufferCount, 1);
    // "Saved MyRoom.vem" is wider than the label: hovering shows all of it.
    MoveTo(kLabelX + 5, kLabelY);
    Pause();
    EXPECT_GT(Count(Screenshot("frmEditor"), tip, White), 40 * 6 / 2) << "no tip with the text";

    // File > Quit with nothing unsaved ends the editor without a question.
    MenuCommand(kQuitY);
    EXPECT_EQ(WaitExit(), 0) << Output();
}

TEST_F(EditorProgram, RecentFilesAndTheAutosaveLiveInTheUsersConfigurationFolder) {
    fs::copy_file(bin_ / "Editor.cfg", dir_ / "Editor.cfg");
    ASSERT_NO_FATAL_FAILURE(Start());
    Click(kAddX, kAddY);
    TakeFocus();
    Xdo("key ctrl+s");
    std::string dialog = FindWindow("Save As");
    ASSERT_FALSE(dialog.empty()) << "Ctrl+S opened no dialog";
    Screenshot("SaveDialog");  // painted and taking keys
    Xdo("type --delay 15 First");
    Screenshot("SaveDialog");  // the name box has the text
    Xdo("key Return");
    const std::string first = (dir_ / "First.vem").string();
    ASSERT_FALSE(FindWindow(Pattern("First.vem - " + std::string(kCaption))).empty()) << Output();
    MenuCommand(kQuitY);
    ASSERT_EQ(WaitExit(), 0) << Output();
    const fs::path settings = config_ / "vimblo";
    const std::string line = first + "\n";
    EXPECT_EQ(ReadWholeFile((settings / "recent.txt").string()),
              std::vector<uint8_t>(line.begin(), line.end()));
    // Nothing of the autosave (nor its lock) is left after a clean end.
    auto names = [&] {
        std::vector<std::string> found;
        for (const auto& e : fs::directory_iterator(settings))
            found.push_back(e.path().filename().string());
        return found;
    };
    EXPECT_EQ(names(), std::vector<std::string>{"recent.txt"}) << "a clean end left these";
    EXPECT_FALSE(fs::exists(dir_ / "recent.txt"));

    // A run that did not end cleanly left the demo level as its autosave of
    // First.vem: the next start offers it, and Enter recovers it.
    fs::copy_file(bin_ / "Demo.vem", settings / "autosave.vem");
    std::ofstream(settings / "autosave.txt") << first << "\n";
    ASSERT_NO_FATAL_FAILURE(Start());
    AnswerSaveChanges("Return");
    const std::string recovered = "First.vem * - " + std::string(kCaption);
    ASSERT_FALSE(FindWindow(Pattern(recovered)).empty()) << "no recovered level";
    Image shown = Screenshot("frmEditor");
    EXPECT_GT(Count(shown, kView[0], White), 2000) << "the demo level's outlines do not show";

    // File > Recent > First.vem, after "Don't Save": the saved level again.
    Click(kFileMenuX, kFileMenuY);
    Screenshot("frmEditor");
    MoveTo(kFileMenuX + 15, kRecentY);
    Pause();
    Screenshot("frmEditor");
    Click(kRecentItemX, kRecentY);
    AnswerSaveChanges(nullptr);
    ASSERT_FALSE(FindWindow(Pattern("First.vem - " + std::string(kCaption))).empty())
        << "Recent did not open First.vem";
    EXPECT_EQ(ReadEditorMap(first).Header.BufferCount, 1);
    MenuCommand(kQuitY);
    EXPECT_EQ(WaitExit(), 0) << Output();
    EXPECT_EQ(names(), std::vector<std::string>{"recent.txt"}) << "a clean end left these";
}

TEST_F(EditorProgram, CompilesTheDemoLevelIntoAMapTheGameTakes) {
    fs::copy_file(bin_ / "Editor.cfg", dir_ / "Editor.cfg");
    fs::copy_file(bin_ / "Demo.vem", dir_ / "Demo.vem");
    ASSERT_NO_FATAL_FAILURE(Start());
    Image before = Screenshot("frmEditor");
    FileCommand(kLoadY, "Open", (dir_ / "Demo.vem").string());
    Image loaded = Screenshot("frmEditor");
    EXPECT_GT(Count(loaded, kView[0], White), Count(before, kView[0], White) + 200)
        << "the demo level's outlines do not show";
    if (const char* out = std::getenv("VIMBLO_EDITOR_SCREENSHOT"))
        fs::copy_file(dir_ / "shots/frmEditor.png", out, fs::copy_options::overwrite_existing);

    const std::string map = (dir_ / "Demo2.vcm").string();
    FileCommand(kCompileY, "Compile Map", map);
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

    ASSERT_TRUE(test::WaitFor([&] { return fs::exists(map); }));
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

// Whether the file is there once the dialog's last frame has run (a busy
// machine may take long to run it).
bool Appears(const std::string& path) {
    return test::WaitFor([&] { return fs::exists(path); });
}

// A field of entity `index` in one JSON line of `vimblo replay`.
double EntityField(const std::string& line, int index, const std::string& name) {
    size_t at = line.find("{\"index\":" + std::to_string(index) + ",");
    if (at == std::string::npos)
        return NAN;
    at = line.find("\"" + name + "\":", at);
    return at == std::string::npos ? NAN
                                   : std::strtod(line.c_str() + at + name.size() + 3, nullptr);
}

TEST_F(EditorProgram, ALevelBuiltByMouseAndKeysAlonePlaysWithThePlayerOnItsFloorAndTheEnemyComing) {
    fs::copy_file(bin_ / "Editor.cfg", dir_ / "Editor.cfg");
    fs::copy_file(bin_ / "VimbloSDK", dir_ / "VimbloSDK");
    fs::permissions(dir_ / "VimbloSDK", fs::perms::owner_all);
    ASSERT_NO_FATAL_FAILURE(Start());

    // A buffer, selected, its corners dragged out to a 9 x 9 floor.
    Click(kAddX, kAddY);
    auto [cx, cy] = InView(0, 2, 2);
    Click(cx, cy, 3);
    auto drag = [&](int h0, int u0, int h1, int u1) {
        auto [x0, y0] = InView(0, h0, u0);
        auto [x1, y1] = InView(0, h1, u1);
        MoveTo(x0, y0);
        Xdo("mousedown 1");
        std::this_thread::sleep_for(200ms);
        MoveTo(x1 + 4, y1 + 4);  // inside the cell
        std::this_thread::sleep_for(200ms);
        Xdo("mouseup 1");
        Pause();
    };
    drag(5, 5, 9, 9);
    drag(0, 5, 0, 9);
    drag(5, 0, 9, 0);

    // P over the top view puts the start above the floor, E an enemy.
    auto [sx, sy] = InView(0, 4, 8);
    MoveTo(sx + 4, sy + 4);
    Xdo("key p");
    Pause();
    auto [ex, ey] = InView(0, 1, 1);
    MoveTo(ex + 4, ey + 4);
    Xdo("key e");
    Pause();
    // Undo takes the enemy back, redo brings it again.
    Xdo("key ctrl+z");
    Pause();
    Image undone = Screenshot("frmEditor");
    Xdo("key ctrl+y");
    Pause();
    // The preview camera back, aside and up from the level, turned to it and
    // looking down on it.
    Click(kPreview.Left + 10, kPreview.Top + 150);
    Xdo("key Up Up Up Left Left shift shift shift shift shift");
    MoveTo(kPreview.Left + 10, kPreview.Top + 150);
    Xdo("mousedown 1");
    for (int step = 1; step <= 9; ++step) {
        MoveTo(kPreview.Left + 10 + step * 31, kPreview.Top + 150 - step * 7);
        std::this_thread::sleep_for(50ms);
    }
    Xdo("mouseup 1");
    Pause();
    Image shown = Screenshot("frmEditor");
    EXPECT_GT(Count(shown, kPreview, NotBlue), 2000) << "the preview does not show the level";
    const Box enemyMark = {ex - 7, ey - 7, 15, 15};
    auto yellow = [](const uint8_t* p) { return p[0] > 150 && p[1] > 110 && p[2] < 80; };
    EXPECT_GT(Count(shown, enemyMark, yellow) + Count(shown, enemyMark, Red), 10)
        << "no enemy marker";
    EXPECT_EQ(Count(undone, enemyMark, yellow) + Count(undone, enemyMark, Red), 0)
        << "undo left the enemy";
    if (const char* out = std::getenv("VIMBLO_ENTITIES_SCREENSHOT"))
        fs::copy_file(dir_ / "shots/frmEditor.png", out, fs::copy_options::overwrite_existing);

    const std::string level = (dir_ / "first.vem").string(), map = (dir_ / "first.vcm").string();
    FileCommand(kSaveY, "Save As", level);
    ASSERT_TRUE(Appears(level)) << Output();
    EditorMap saved = ReadEditorMap(level);
    EXPECT_EQ(saved.Header.BufferCount, 1);
    EXPECT_EQ(saved.Header.EntityCount, 2);
    FileCommand(kCompileY, "Compile Map", map);
    ASSERT_TRUE(Appears(map)) << Output();
    // "File Saved !" comes after the file: Enter once the box is there and
    // drawing (an Enter before it reaches the editor's window, and the box
    // stays, taking the window's input).
    ASSERT_FALSE(FindWindow("VimbloEditorSDK").empty()) << "no message box; " << Output();
    Screenshot("MessageBox");
    Xdo("key Return");
    ASSERT_TRUE(WindowGone("VimbloEditorSDK")) << "the message box stays";

    // Walking forward (yaw 0: towards editor -y) for half a second.
    std::ofstream script(dir_ / "walk.txt");
    script << "100 - 0 0\n";
    for (int t = 120; t <= 600; t += 20)
        script << t << " W 0 0\n";
    script.close();
    const std::string tool = (bin_ / "vimblo").string();
    std::istringstream replay(
        Capture(tool + " replay " + map + " " + (dir_ / "walk.txt").string()));
    std::vector<std::string> lines;
    for (std::string line; std::getline(replay, line);)
        lines.push_back(line);
    ASSERT_EQ(lines.size(), 26u);
    const std::string &first = lines[1], &last = lines.back();
    // The player (entry 1) starts where the start was, stands on quad 1 and
    // has walked towards -y.
    EXPECT_EQ(EntityField(first, 1, "x"), -4.0);
    EXPECT_EQ(EntityField(last, 1, "standing_on"), 1) << last;
    EXPECT_NEAR(EntityField(last, 1, "z"), -1.5, 0.3) << last;
    EXPECT_LT(EntityField(last, 1, "y"), 8.0 - 1.5) << last;
    // The enemy (entry 2) stands on the floor and has come towards the player.
    const double px = EntityField(last, 1, "x"), py = EntityField(last, 1, "y");
    const double e0x = EntityField(first, 2, "x"), e0y = EntityField(first, 2, "y");
    const double e1x = EntityField(last, 2, "x"), e1y = EntityField(last, 2, "y");
    EXPECT_EQ(EntityField(last, 2, "standing_on"), 1) << last;
    EXPECT_GT((e1x - e0x) * (px - e0x) + (e1y - e0y) * (py - e0y), 0.1) << first << "\n" << last;

    // F5 compiles the level again and starts the game on it at once.
    Click(cx, cy);
    TakeFocus();  // the window has the keys again after the message box
    Xdo("key F5");
    std::string game = FindWindow("Vimblo Engine \\(Software developer kit\\)");
    EXPECT_FALSE(game.empty()) << "F5 started no game window";
    if (!game.empty()) {
        std::string pid = Capture("xdotool getwindowpid " + game);
        if (!pid.empty())
            kill(pid_t(std::stol(pid)), SIGKILL);
    }

    SendClose(window_);
    EXPECT_EQ(WaitExit(), 0) << Output();
}

TEST_F(EditorProgram, EscapeClosesAnOpenMenuAndAShortcutClosesItAndActs) {
    ASSERT_NO_FATAL_FAILURE(Start());
    TakeFocus();
    // The File menu drops over the left of view 0, which is black when shown.
    const Box underMenu = {kView[0].Left + 4, kView[0].Top + 10, 20, 100};
    auto menuShown = [&](const Image& im) { return Count(im, underMenu, Dark) < 100; };
    ASSERT_FALSE(menuShown(Screenshot("frmEditor")));

    Click(kFileMenuX, kFileMenuY);
    ASSERT_TRUE(menuShown(Screenshot("frmEditor"))) << "the File menu did not open";
    Xdo("key Escape");
    EXPECT_FALSE(menuShown(Screenshot("frmEditor"))) << "Escape left the menu open";

    // Ctrl+S with the menu open: the menu goes and Save asks for a name.
    Click(kFileMenuX, kFileMenuY);
    ASSERT_TRUE(menuShown(Screenshot("frmEditor")));
    Xdo("key ctrl+s");
    std::string box = FindWindow("Save As");
    ASSERT_FALSE(box.empty()) << "Ctrl+S did nothing while the menu was open";
    Screenshot("SaveDialog");
    Xdo("key Escape");
    ASSERT_TRUE(WindowGone("Save As"));
    EXPECT_FALSE(menuShown(Screenshot("frmEditor"))) << "the menu stayed open after Ctrl+S";

    SendClose(window_);
    EXPECT_EQ(WaitExit(), 0) << Output();
}

TEST_F(EditorProgram, ALevelOnTheCommandLineOpensAsLoadOpensItAndHelpSaysSo) {
    const std::string help = Capture((dir_ / "VimbloEditorSDK").string() + " --help");
    EXPECT_NE(help.find("Usage: VimbloEditorSDK [LEVEL.vem]"), std::string::npos) << help;
    EXPECT_NE(help.find("File > Load"), std::string::npos) << help;
    EXPECT_EQ(
        std::system((dir_ / "VimbloEditorSDK").string().append(" --level 2>/dev/null").c_str()),
        2 << 8);

    fs::copy_file(bin_ / "Editor.cfg", dir_ / "Editor.cfg");
    fs::copy_file(bin_ / "Demo.vem", dir_ / "Demo.vem");
    Launch({"Demo.vem"}, {"XDG_CONFIG_HOME=" + config_.string()});
    window_ = FindWindow("Demo.vem - " + std::string(kCaption));
    ASSERT_FALSE(window_.empty()) << "no window captioned for Demo.vem; " << Output();
    // The demo's buffers are outlined in the top view.
    Image shown = Screenshot("frmEditor");
    EXPECT_GT(Count(shown, kView[0], White), 400) << "the top view shows no level";
    // It is the most recent file, as after File > Load.
    SendClose(window_);
    EXPECT_EQ(WaitExit(), 0) << Output();
    const std::vector<uint8_t> recent = ReadWholeFile((config_ / "vimblo" / "recent.txt").string());
    EXPECT_EQ(std::string(recent.begin(), recent.end()), (dir_ / "Demo.vem").string() + "\n");
}

// One edit made twice from one list of steps: by xdotool in the window, and
// as the lines of a `vimblo edit` script (positions in the view's pixels).
class MirroredEdit {
  public:
    MirroredEdit(std::function<void(int, int)> moveTo, std::function<void()> pause)
        : moveTo_(std::move(moveTo)), pause_(std::move(pause)) {}

    // The mouse goes to pixel (x, y) of view v, `buttons` held.
    void Move(int v, int x, int y, int buttons = 0) {
        moveTo_(kView[v].Left + x, kView[v].Top + y);
        std::this_thread::sleep_for(200ms);
        Line("move", v, buttons, x, y);
    }
    void Press(int v, int button, int x, int y, bool down) {
        Xdo(std::string(down ? "mousedown " : "mouseup ") + (button == 1 ? "1" : "3"));
        std::this_thread::sleep_for(200ms);
        Line(down ? "down" : "up", v, button, x, y);
    }
    // A click without movement where the mouse is.
    void Click(int v, int button, int x, int y) {
        Press(v, button, x, y, true);
        Press(v, button, x, y, false);
        pause_();
    }
    // A drag with one move from (x0, y0) to (x1, y1).
    void Drag(int v, int button, int x0, int y0, int x1, int y1) {
        Move(v, x0, y0);
        Press(v, button, x0, y0, true);
        Move(v, x1, y1, button);
        Press(v, button, x1, y1, false);
        pause_();
    }
    // A key as xdotool names it, and as the script does.
    void Key(const std::string& xdo, const std::string& line) {
        Xdo("key " + xdo);
        pause_();
        script_ << "key " << line << "\n";
    }
    void Script(const std::string& line) { script_ << line << "\n"; }
    std::string Text() const { return script_.str(); }

  private:
    void Line(const char* what, int v, int b, int x, int y) {
        script_ << what << " " << v << " " << b << " " << x << " " << y << "\n";
    }
    std::function<void(int, int)> moveTo_;
    std::function<void()> pause_;
    std::ostringstream script_;
};

TEST_F(EditorProgram, AnEditByMouseAndKeysSavesTheBytesOfTheSameEditThroughVimbloEdit) {
    fs::copy_file(bin_ / "Editor.cfg", dir_ / "Editor.cfg");
    fs::copy_file(bin_ / "Editor.cfg", dir_ / "script.cfg");
    ASSERT_NO_FATAL_FAILURE(Start());
    MirroredEdit edit([this](int x, int y) { MoveTo(x, y); }, [this] { Pause(); });
    // The script's window: the client area below the menu bar.
    edit.Script("resize 632 434");

    // A buffer, selected by a right click at its centre, its corners out to a 9 x 9 floor.
    Click(kAddX, kAddY);
    edit.Script("button Add Buffer");
    auto at = [](int unit) { return ViewPixel(unit); };
    edit.Move(0, at(2), at(2));
    edit.Click(0, 2, at(2), at(2));
    edit.Drag(0, 1, at(5), at(5), at(9) + 4, at(9) + 4);
    edit.Drag(0, 1, at(0), at(5), at(0) + 4, at(9) + 4);
    edit.Drag(0, 1, at(5), at(0), at(9) + 4, at(0) + 4);
    // View 1 panned two units left (8 pixels in one move), then vertex 0
    // dragged there to x -1, z 2: Int(70 / 9.55) + 2 - 10 and Int(119 / 9.55) - 10.
    edit.Drag(1, 2, 100, 100, 108, 100);
    edit.Drag(1, 1, 76, 96, 70, 119);
    // The whole buffer dragged one cell down in view 1 (a press far from its corners).
    edit.Drag(1, 1, 150, 150, 150, 160);
    // A start and an enemy where the mouse is; the enemy undone and redone.
    edit.Move(0, at(4) + 4, at(8) + 4);
    edit.Key("p", "p 0 " + std::to_string(at(4) + 4) + " " + std::to_string(at(8) + 4));
    edit.Move(0, at(1) + 4, at(1) + 4);
    edit.Key("e", "e 0 " + std::to_string(at(1) + 4) + " " + std::to_string(at(1) + 4));
    edit.Key("ctrl+z", "ctrl+z");
    edit.Key("ctrl+y", "ctrl+y");
    // The enemy selected and moved.
    edit.Click(0, 2, at(1) + 4, at(1) + 4);
    edit.Drag(0, 1, at(1) + 4, at(1) + 4, at(-3) + 4, at(2) + 4);

    const std::string byWindow = (dir_ / "window.vem").string();
    FileCommand(kSaveY, "Save As", byWindow);
    ASSERT_TRUE(Appears(byWindow)) << Output();

    std::ofstream(dir_ / "edit.txt") << edit.Text();
    const std::string byScript = (dir_ / "script.vem").string();
    const std::string log = (dir_ / "edit.json").string();
    const int status =
        std::system(((bin_ / "vimblo").string() + " edit " + (dir_ / "edit.txt").string() +
                     " --library " + (dir_ / "script.cfg").string() + " --data " +
                     (dir_ / "Data").string() + " --out " + byScript + " >" + log)
                        .c_str());
    ASSERT_EQ(status, 0) << edit.Text();
    const EditorMap level = ReadEditorMap(byWindow);
    EXPECT_EQ(level.Header.BufferCount, 1);
    EXPECT_EQ(level.Header.EntityCount, 2);
    EXPECT_EQ(level.Buffers[0].Vertex[0].X, -1);
    EXPECT_EQ(level.Buffers[0].Vertex[0].Z, 3);
    EXPECT_TRUE(ReadWholeFile(byWindow) == ReadWholeFile(byScript))
        << "the window and the script saved different levels\n"
        << edit.Text();
    // The views the script laid out are the window's.
    std::ifstream json(log);
    std::string first;
    std::getline(json, first);
    EXPECT_NE(first.find("{\"left\": 120, \"top\": 8, \"width\": 191, \"height\": 203"),
              std::string::npos)
        << first;

    SendClose(window_);
    EXPECT_EQ(WaitExit(), 0) << Output();
}

// The README's wall: a copy of the floor raised in the side view and folded
// in the top view; then its texture turned by Edit > Rotate Texture and by
// Ctrl+R, and a turn taken back by Ctrl+Z.
TEST_F(EditorProgram, AWallFoldedUpFromTheFloorAndItsTextureTurnedByTheMenuAndTheKey) {
    fs::copy_file(bin_ / "Editor.cfg", dir_ / "Editor.cfg");
    ASSERT_NO_FATAL_FAILURE(Start());
    TakeFocus();
    // A drag from a corner (or, for the whole quad, from inside the cell
    // h0, u0) of view v to inside the cell h1, u1.
    auto drag = [&](int v, int h0, int u0, int h1, int u1, bool corner = true) {
        auto [x0, y0] = InView(v, h0, u0);
        auto [x1, y1] = InView(v, h1, u1);
        MoveTo(corner ? x0 : x0 + 5, corner ? y0 : y0 + 5);
        Xdo("mousedown 1");
        std::this_thread::sleep_for(200ms);
        MoveTo(x1 + 5, y1 + 5);
        std::this_thread::sleep_for(200ms);
        Xdo("mouseup 1");
        Pause();
    };
    auto key = [&](const char* keys) {
        Xdo(std::string("key ") + keys);
        Pause();
    };
    Click(kAddX, kAddY);
    auto [cx, cy] = InView(0, 2, 2);
    Click(cx + 5, cy + 5, 3);
    drag(0, 0, 5, 0, 8);
    drag(0, 5, 5, 8, 8);
    drag(0, 5, 0, 8, 0);
    key("ctrl+d");  // the copy, from (1, 1) to (9, 9), selected
    drag(2, 1, 0, 1, -4);
    drag(2, 9, 0, 9, -4);
    drag(0, 9, 1, 1, 1);
    drag(0, 9, 9, 1, 9);
    drag(0, 3, 4, 2, 3, false);

    const std::string level = (dir_ / "room.vem").string();
    FileCommand(kSaveY, "Save As", level);
    ASSERT_TRUE(test::WaitFor([&] { return fs::exists(level); })) << Output();
    using Corners = std::array<Vector3, 4>;
    // The wall's corners in order, as text to compare and show.
    auto text = [](const Corners& c) {
        std::ostringstream out;
        for (const Vector3& p : c)
            out << "(" << p.X << ", " << p.Y << ", " << p.Z << ") ";
        return out.str();
    };
    auto wall = [&] {
        EditorMap saved = ReadEditorMap(level);
        EXPECT_EQ(saved.Header.BufferCount, 2);
        return text(saved.Buffers[1].Vertex);
    };
    const Corners upright = {Vector3{0, 0, -4}, Vector3{0, 8, -4}, Vector3{0, 8, 0},
                             Vector3{0, 0, 0}};
    const Corners turned = {upright[1], upright[2], upright[3], upright[0]};
    const Corners twice = {upright[2], upright[3], upright[0], upright[1]};
    EXPECT_EQ(wall(), text(upright)) << "the wall does not stand on the floor's edge";

    // Each save waits for the file to change: Ctrl+S writes it in place.
    auto saveAndRead = [&] {
        const auto before = fs::last_write_time(level);
        key("ctrl+s");
        test::WaitFor([&] { return fs::last_write_time(level) != before; });
        return wall();
    };
    Click(kEditMenuX, kFileMenuY);
    Screenshot("frmEditor");
    Click(kEditMenuX + 15, kRotateY);
    Screenshot("frmEditor");  // the item's command has run before Ctrl+S
    EXPECT_EQ(saveAndRead(), text(turned)) << "Edit > Rotate Texture did not turn the corners";
    key("ctrl+r");
    EXPECT_EQ(saveAndRead(), text(twice)) << "Ctrl+R did not turn them again";
    key("ctrl+z");
    EXPECT_EQ(saveAndRead(), text(turned)) << "Ctrl+Z did not take the turn back";

    SendClose(window_);
    EXPECT_EQ(WaitExit(), 0) << Output();
}

}  // namespace
}  // namespace vimblo
