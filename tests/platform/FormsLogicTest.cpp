// The forms layer's logic that needs no display: twips, the folder and file
// lists, dialog filters, the keyboard map, the mouse and the event dispatch.
#include <SDL.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "platform/FolderBrowser.h"
#include "platform/Forms.h"
#include "platform/SdlServices.h"
#include "platform/api/FormLayout.h"
#include "tests/TestSupport.h"

namespace fs = std::filesystem;

namespace vimblo {
namespace {

// A pixel is 15 twips. 7 / 15 = 0.47 gives 0 and 8 / 15 = 0.53 gives 1; likewise 22 stays at 1 and
// 23 reaches 2. Negative values mirror this, with -7 going to 0 and -8 to -1. As 15 is odd, a
// whole number of twips can't fall exactly halfway between two pixels.
TEST(Twips, ConvertToTheNearestPixel) {
    struct Case {
        int twips, pixels;
    } cases[] = {{0, 0},      {7, 0},      {8, 1},      {15, 1},  {22, 1}, {23, 2},
                 {4650, 310}, {9975, 665}, {7140, 476}, {-8, -1}, {-7, 0}};
    for (const Case& c : cases)
        EXPECT_EQ(TwipsToPixels(c.twips), c.pixels) << c.twips;
    // All four values are multiples of 15 (2640 / 15 = 176, 1935 / 15 = 129), so this checks that
    // each field lands in its own place, not the rounding.
    PixelRect r = TwipsRect{2640, 120, 1935, 1845}.ToPixels();
    EXPECT_EQ(r.Left, 176);
    EXPECT_EQ(r.Top, 8);
    EXPECT_EQ(r.Width, 129);
    EXPECT_EQ(r.Height, 123);
}

// The pattern must cover the whole name, letter case is ignored and a semicolon separates
// alternatives. "*.*" also takes names without a dot, while an empty pattern takes none. "abcab"
// fails "a*c*c" because it holds only one c.
TEST(Pattern, MatchesAsTheFileListDoes) {
    struct Case {
        std::string name;
        const char* pattern;
        bool match;
    } cases[] = {
        {"Demo.vcm", "*.vcm", true},
        {"DEMO.VCM", "*.vcm", true},
        {"Demo.vcm.bak", "*.vcm", false},
        {"Demo.vem", "*.vcm", false},
        {".vcm", "*.vcm", true},
        {"a.vem", "*.vcm;*.vem", true},
        {"noext", "*.*", true},
        {"x.vcm", "?.vcm", true},
        {"xy.vcm", "?.vcm", false},
        {"abcabc", "a*c*c", true},
        {"abcab", "a*c*c", false},
        {"", "*.vcm", false},
        {"map.vcm", "", false},
        // Many stars against a long name that fails only at its end: a
        // matcher that backtracks through every split never finishes this.
        {std::string(2000, 'a'), "*a*a*a*a*a*a*a*a*a*a*b", false},
        {std::string(2000, 'a') + "b", "*a*a*a*a*a*a*a*a*a*a*b", true},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(MatchesPattern(c.name, c.pattern), c.match) << c.name << " / " << c.pattern;
    }
}

// A relative path is taken from the current folder, and a trailing slash is dropped except where
// it is the root itself.
TEST(Folder, NormalisedPaths) {
    EXPECT_EQ(NormaliseFolder("/tmp/x/../y/"), "/tmp/y");
    EXPECT_EQ(NormaliseFolder("/"), "/");
    EXPECT_EQ(NormaliseFolder("//"), "/");
    EXPECT_EQ(NormaliseFolder("rel"), (fs::current_path() / "rel").string());
}

// Builds a small tree for each test: "maps" has three visible subfolders, a hidden one, and files
// with several extensions, one of them hidden. Adding anything to it changes the exact lists the
// tests below expect.
class FolderTree : public ::testing::Test {
  protected:
    void SetUp() override {
        root_ = dir_.Path();
        fs::create_directories(root_ / "maps" / "old");
        fs::create_directories(root_ / "maps" / "Extra");
        fs::create_directories(root_ / "maps" / "folder.vcm");  // a folder, not a map
        fs::create_directories(root_ / "maps" / ".cache");
        // "b.vcm" is made before "A.vcm", so a list in order of creation would differ from the
        // sorted one.
        for (const char* f : {"b.vcm", "A.vcm", "c.vem", "notes.txt", ".hidden.vcm"}) {
            std::ofstream(root_ / "maps" / f) << "x";
        }
    }
    std::string Path(const char* rel) const { return (root_ / rel).string(); }
    TempDir dir_;
    fs::path root_;
};

TEST_F(FolderTree, FileListShowsMatchingFilesSortedWithoutSelection) {
    FileList files;
    files.SetPattern("*.vcm");
    files.SetPath(Path("maps"));
    // "folder.vcm" and ".hidden.vcm" match the pattern too, but a folder and a hidden file are
    // left out.
    EXPECT_EQ(files.Names(), (std::vector<std::string>{"A.vcm", "b.vcm"}));
    EXPECT_EQ(files.ListIndex(), -1);
    EXPECT_EQ(files.FileName(), "");

    files.Select(1);
    EXPECT_EQ(files.FileName(), "b.vcm");
    files.Select(2);  // past the end: nothing selected
    EXPECT_EQ(files.FileName(), "");
    files.SelectName("A.vcm");
    EXPECT_EQ(files.FileName(), "A.vcm");

    // Another folder, even the same one again, clears the selection.
    files.SetPath(Path("maps"));
    EXPECT_EQ(files.FileName(), "");
    // Changing the pattern alone rebuilds the list for the folder already set, so pattern and path
    // can be given in either order.
    files.SetPattern("*.vem;*.txt");
    EXPECT_EQ(files.Names(), (std::vector<std::string>{"c.vem", "notes.txt"}));
}

TEST_F(FolderTree, FileListOfAnEmptyOrMissingFolderIsEmpty) {
    FileList files;
    files.SetPattern("*.vcm");
    files.SetPath(Path("maps/old"));
    EXPECT_TRUE(files.Names().empty());
    // A folder that can't be read as one gives an empty list, not an error the caller must handle.
    files.SetPath(Path("no-such-folder"));
    EXPECT_TRUE(files.Names().empty());
    files.Select(0);
    EXPECT_EQ(files.FileName(), "");
}

TEST_F(FolderTree, FolderListWalksDownAndUpTheTree) {
    FolderList dirs;
    dirs.SetPath(Path("maps"));
    // This refers to the list's own entries, so it and the reference to the current entry below
    // are used only until Open changes the folder; after that the entries are fetched again. The
    // smallest possible list is five long: the root, "maps" and its three subfolders.
    const auto& e = dirs.Entries();
    // The chain from the root to "maps", all open, then its subfolders sorted.
    ASSERT_GE(e.size(), 5u);
    EXPECT_EQ(e.front().Name, "/");
    EXPECT_EQ(e.front().Depth, 0);
    const FolderList::Entry& current = e[size_t(dirs.CurrentIndex())];
    EXPECT_EQ(current.Name, "maps");
    EXPECT_TRUE(current.Open);
    std::vector<std::string> children;
    for (size_t i = size_t(dirs.CurrentIndex()) + 1; i < e.size(); ++i) {
        // The loop runs to the end of the list, so it also shows that nothing follows the
        // subfolders, such as neighbours of the folders higher up.
        EXPECT_EQ(e[i].Depth, current.Depth + 1);
        EXPECT_FALSE(e[i].Open);
        children.push_back(e[i].Name);
    }
    EXPECT_EQ(children, (std::vector<std::string>{"Extra", "folder.vcm", "old"}));

    // Down into "old", which has no subfolders, then back up by its parent's entry.
    ASSERT_TRUE(dirs.Open(dirs.CurrentIndex() + 3));
    // The entry opened was the third subfolder, after "Extra" and "folder.vcm".
    EXPECT_EQ(dirs.Path(), Path("maps/old"));
    EXPECT_EQ(dirs.CurrentIndex(), int(dirs.Entries().size()) - 1);
    // With the open chain listed from the root down, the entry just above the current one is its
    // parent.
    EXPECT_TRUE(dirs.Open(dirs.CurrentIndex() - 1));
    EXPECT_EQ(dirs.Path(), Path("maps"));
    EXPECT_FALSE(dirs.Open(dirs.CurrentIndex()));  // already there
    EXPECT_FALSE(dirs.Open(999));
    EXPECT_TRUE(dirs.Up());
    EXPECT_EQ(dirs.Path(), root_.string());

    // The root's entry leads to the root, which has no parent.
    EXPECT_TRUE(dirs.Open(0));
    EXPECT_EQ(dirs.Path(), "/");
    EXPECT_EQ(dirs.Entries().front().Name, "/");
    EXPECT_FALSE(dirs.Up());
}

TEST(Filter, PairsOfDescriptionAndPattern) {
    auto f = ParseFilter("Vimblo Editor Map (*.vem)|*.vem|All Files (*.*)|*.*");
    ASSERT_EQ(f.size(), 2u);
    EXPECT_EQ(f[0].Description, "Vimblo Editor Map (*.vem)");
    EXPECT_EQ(f[0].Pattern, "*.vem");
    EXPECT_EQ(f[1].Pattern, "*.*");
    // A last description without a pattern is kept and gets "*.*". The empty filter below still
    // gives one entry, so a caller can use the first one without checking.
    auto odd = ParseFilter("Maps|*.vcm|Other");
    ASSERT_EQ(odd.size(), 2u);
    EXPECT_EQ(odd[1].Pattern, "*.*");
    auto none = ParseFilter("");
    ASSERT_EQ(none.size(), 1u);
    EXPECT_EQ(none[0].Pattern, "*.*");
}

// Each case presses one scan code and asks for one virtual key. Digits need care: SDL puts 0 after
// 9 in its scan codes, unlike the character codes, so a plain offset from '0' would read the wrong
// key. Both Shift keys must answer to VK_SHIFT.
TEST(Keyboard, VirtualKeysReadSdlKeyState) {
    struct Case {
        uint8_t vk;
        SDL_Scancode down;
        bool seen;
    } cases[] = {
        {VK_ESCAPE, SDL_SCANCODE_ESCAPE, true},
        {VK_W, SDL_SCANCODE_W, true},
        {VK_A, SDL_SCANCODE_A, true},
        {VK_S, SDL_SCANCODE_S, true},
        {VK_D, SDL_SCANCODE_D, true},
        {VK_TAB, SDL_SCANCODE_TAB, true},
        {VK_SPACE, SDL_SCANCODE_SPACE, true},
        {VK_SHIFT, SDL_SCANCODE_LSHIFT, true},
        {VK_SHIFT, SDL_SCANCODE_RSHIFT, true},
        {VK_CONTROL, SDL_SCANCODE_RCTRL, true},
        {VK_LEFT, SDL_SCANCODE_LEFT, true},
        {VK_DOWN, SDL_SCANCODE_DOWN, true},
        {'0', SDL_SCANCODE_0, true},
        {'1', SDL_SCANCODE_1, true},
        {'Z', SDL_SCANCODE_Z, true},
        {VK_W, SDL_SCANCODE_S, false},
        {'1', SDL_SCANCODE_0, false},
        {0xFF, SDL_SCANCODE_UNKNOWN, false},
    };
    for (const Case& c : cases) {
        // A fresh, zeroed array for each case keeps an earlier key from still being down.
        // SDL_SCANCODE_UNKNOWN is index 0, so the 0xFF case sets that element and checks that a
        // virtual key with no scan code doesn't read it as a pressed key.
        uint8_t state[SDL_NUM_SCANCODES] = {};
        state[c.down] = 1;
        SdlKeyboard keyboard(state, SDL_NUM_SCANCODES);
        int16_t s = keyboard.GetKeyState(c.vk);
        EXPECT_EQ(s, c.seen ? kKeyDownState : 0) << int(c.vk) << " with scan code " << c.down;
        // The bit the game polls follows the down state.
        EXPECT_EQ((s & 0x1000) != 0, c.seen);
    }
}

TEST(Keyboard, KeyEventsMapBackToVirtualKeys) {
    for (uint8_t vk : {uint8_t('A'), uint8_t('Q'), uint8_t('0'), uint8_t('9'), VK_ESCAPE, VK_SPACE,
                       VK_UP, VK_RIGHT, uint8_t(0x70)}) {
        // A round trip through the first scan code listed for the key, so the two directions of
        // the map must agree.
        EXPECT_EQ(VirtualKeyOfScanCode(ScanCodesOfVirtualKey(vk).Code[0]), vk) << int(vk);
    }
    // Either Shift or Ctrl key is the generic code a handler tests.
    EXPECT_EQ(VirtualKeyOfScanCode(SDL_SCANCODE_RSHIFT), VK_SHIFT);
    EXPECT_EQ(VirtualKeyOfScanCode(SDL_SCANCODE_LCTRL), VK_CONTROL);
    EXPECT_EQ(VirtualKeyOfScanCode(SDL_SCANCODE_UNKNOWN), 0);
}

TEST(Mouse, MotionAddsUpUntilReadThenStartsAgain) {
    SdlMouse mouse;
    mouse.AddMotion(3, -2);
    mouse.AddMotion(4, 0);
    MouseState m = mouse.GetDeviceStateMouse();
    EXPECT_EQ(m.lX, 7);
    EXPECT_EQ(m.lY, -2);
    // Reading took the sum away, so a second read with no motion between them gives zero and no
    // movement counts twice.
    m = mouse.GetDeviceStateMouse();
    EXPECT_EQ(m.lX, 0);
    EXPECT_EQ(m.lY, 0);
    // Unbounded while adding; a read beyond 32 bits is clamped, not wrapped.
    for (int i = 0; i < 3; ++i)
        mouse.AddMotion(INT32_MAX, INT32_MIN);
    m = mouse.GetDeviceStateMouse();
    EXPECT_EQ(m.lX, INT32_MAX);
    EXPECT_EQ(m.lY, INT32_MIN);
}

// Keeps just the event types, in order of arrival, which is enough to tell which window was given
// what.
struct RecordingSink : WindowEventSink {
    std::vector<uint32_t> types;
    void HandleEvent(const SDL_Event& e) override { types.push_back(e.type); }
};

// SDL stores the window's number in a different union member for each kind of event. These helpers
// fill in the one that belongs to the type, which is where the pump has to look for it.
SDL_Event KeyEvent(uint32_t window) {
    SDL_Event e{};
    e.type = SDL_KEYDOWN;
    e.key.windowID = window;
    return e;
}
SDL_Event MotionEvent(uint32_t window) {
    SDL_Event e{};
    e.type = SDL_MOUSEMOTION;
    e.motion.windowID = window;
    return e;
}
SDL_Event WindowEvent(uint32_t window, uint8_t what) {
    SDL_Event e{};
    e.type = SDL_WINDOWEVENT;
    e.window.windowID = window;
    e.window.event = what;
    return e;
}

// The window numbers are arbitrary and no SDL window is opened; the pump knows only what was
// registered.
TEST(Pump, DeliversEachEventToItsOwnWindowOnly) {
    SdlPump pump;
    RecordingSink one, two;
    pump.Register(1, &one);
    pump.Register(2, &two);
    pump.Dispatch(KeyEvent(2));
    pump.Dispatch(MotionEvent(1));
    pump.Dispatch(KeyEvent(3));  // no such window
    SDL_Event quit{};
    quit.type = SDL_QUIT;  // of no window
    pump.Dispatch(quit);
    EXPECT_EQ(one.types, (std::vector<uint32_t>{SDL_MOUSEMOTION}));
    EXPECT_EQ(two.types, (std::vector<uint32_t>{SDL_KEYDOWN}));

    // A closed window's late events go nowhere.
    pump.Unregister(1);
    pump.Dispatch(MotionEvent(1));
    EXPECT_EQ(one.types.size(), 1u);
}

// While a window is modal, keys and close requests for the others are dropped, not kept for later.
// Exposed events still pass, as the windows behind would otherwise stay unpainted.
TEST(Pump, ModalWindowKeepsInputFromTheOthers) {
    SdlPump pump;
    RecordingSink main, modal;
    pump.Register(1, &main);
    pump.Register(2, &modal);
    pump.PushModal(2);
    pump.Dispatch(KeyEvent(1));
    pump.Dispatch(WindowEvent(1, SDL_WINDOWEVENT_CLOSE));
    pump.Dispatch(WindowEvent(1, SDL_WINDOWEVENT_EXPOSED));  // painting goes on
    pump.Dispatch(KeyEvent(2));
    // Two window events were sent to the main window and one arrived; the key press did not.
    EXPECT_EQ(main.types, (std::vector<uint32_t>{SDL_WINDOWEVENT}));
    EXPECT_EQ(modal.types, (std::vector<uint32_t>{SDL_KEYDOWN}));
    // Closing the modal window gives the input back.
    pump.Unregister(2);
    pump.Dispatch(KeyEvent(1));
    EXPECT_EQ(main.types.size(), 2u);
}

// One call to RunPosted runs only the handlers that were waiting when it began. A handler that
// posts itself again therefore runs once per call and can't keep the call from returning.
TEST(Pump, HandlersRunInOrderAndMayPostMore) {
    SdlPump pump;
    std::vector<int> ran;
    // Handler 1 posts 3 while 2 is still waiting, so 3 must neither overtake 2 nor run within the
    // same call.
    pump.Post([&] {
        ran.push_back(1);
        pump.Post([&] { ran.push_back(3); });
    });
    pump.Post([&] { ran.push_back(2); });
    pump.RunPosted();
    EXPECT_EQ(ran, (std::vector<int>{1, 2}));  // the new one waits for the next delivery
    pump.RunPosted();
    EXPECT_EQ(ran, (std::vector<int>{1, 2, 3}));
}

// A window's handlers capture the window: once it is closed, before the
// delivery or by a handler ahead of them, they must not run.
TEST(Pump, HandlersOfAClosedWindowAreDropped) {
    SdlPump pump;
    RecordingSink one, two, three;
    pump.Register(1, &one);
    pump.Register(2, &two);
    pump.Register(3, &three);
    std::vector<int> ran;
    pump.Post(1, [&] { ran.push_back(1); });
    pump.Post(2, [&] {
        ran.push_back(2);
        pump.Unregister(3);
    });
    pump.Post(3, [&] { ran.push_back(3); });
    pump.Post([&] { ran.push_back(0); });  // of no window
    pump.Unregister(1);
    pump.RunPosted();
    EXPECT_EQ(ran, (std::vector<int>{2, 0}));
}

// The glyphs of the built-in font a line takes (one a character, a tab four).
size_t Glyphs(const std::string& s) {
    size_t n = 0;
    for (char c : s)
        n += c == '\t' ? 4 : (uint8_t(c) & 0xC0) == 0x80 ? 0 : 1;
    return n;
}

std::string WithoutBreaks(std::string s) {
    s.erase(std::remove(s.begin(), s.end(), '\n'), s.end());
    return s;
}

// A message box shows its whole text: wrapped at 72 glyphs a line at most,
// in a box as wide and as tall as the text up to the screen, the text
// scrolling beyond; nothing of the text is left out, and the text's room
// holds every line of a box that does not scroll.
TEST(MessageBoxLayout, TheWholeTextInABoxThatFitsTheScreen) {
    const std::string folder =
        "/tmp/a/very/long/folder/name/for/the/program/so/that/the/path/is/long";
    const std::string missing = folder + "/Demo.vcm: texture 0 \"stone.bmp\": " + folder +
                                "/Data/stone.bmp: cannot open: No such file or directory";
    std::string tall;
    for (int i = 0; i < 200; ++i)
        tall += "line " + std::to_string(i) + "\n";
    std::string accents;
    for (int i = 0; i < 12; ++i)
        accents += "Größe über Straße\t";
    struct Case {
        const char* what;
        std::string text;
        int screenWidth, screenHeight;
        bool scrolls;
    } cases[] = {
        {"one short line", "File Saved !", 1280, 1024, false},
        {"the missing texture", missing, 1280, 1024, false},
        {"lines of their own", "Compiling Not Finished !\n\n" + missing, 1280, 1024, false},
        {"a word longer than a line", std::string(500, 'x'), 1280, 1024, false},
        {"characters of two bytes, and tabs", accents, 1280, 1024, false},
        {"more lines than the screen holds", tall, 1280, 1024, true},
        {"a small screen", missing, 300, 200, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const FormLayout box =
            MessageBoxLayout("VimbloSDK", c.text, {"OK"}, 0, 0, c.screenWidth, c.screenHeight);
        ASSERT_EQ(box.Controls.size(), 2u);
        const ControlLayout& text = box.Controls[0];
        const PixelRect room = text.Bounds.ToPixels();
        EXPECT_EQ(WithoutBreaks(text.Caption), WithoutBreaks(c.text));
        std::vector<std::string> lines = WrapMessage(c.text, 72);
        std::string wrapped;
        for (size_t i = 0; i < lines.size(); ++i)
            wrapped += (i ? "\n" : "") + lines[i];
        if (!c.scrolls) {
            EXPECT_EQ(text.Caption, wrapped);
        }
        std::istringstream in(text.Caption);
        size_t count = 0;
        for (std::string line; std::getline(in, line); ++count) {
            EXPECT_LE(Glyphs(line), 72u) << line;
            EXPECT_LE(int(Glyphs(line)) * 7 + (c.scrolls ? 14 : 0), room.Width) << line;
        }
        // Room for every line, or a text that scrolls.
        EXPECT_TRUE(text.Scrolls);
        EXPECT_EQ(room.Height < int(count) * 15, c.scrolls);
        EXPECT_LE(TwipsToPixels(box.WidthTwips), std::max(220, c.screenWidth - 20));
        EXPECT_LE(TwipsToPixels(box.HeightTwips), std::max(160, c.screenHeight - 60));
        const PixelRect ok = box.Controls[1].Bounds.ToPixels();
        EXPECT_GE(ok.Top, room.Top + room.Height) << "the button covers the text";
        EXPECT_LE(ok.Top + ok.Height, TwipsToPixels(box.HeightTwips));
    }
}

TEST(MessageBoxLayout, LinesBreakAfterASpaceOrASlashElseWhereTheyAreFull) {
    using Lines = std::vector<std::string>;
    struct Case {
        std::string text;
        size_t columns;
        Lines lines;
    } cases[] = {
        {"", 10, {""}},
        {"one two three", 8, {"one two ", "three"}},
        {"/usr/share/vimblo", 8, {"/usr/", "share/", "vimblo"}},
        {"abcdefghij", 4, {"abcd", "efgh", "ij"}},
        {"a\n\nb", 4, {"a", "", "b"}},
        {"ééééé", 2, {"éé", "éé", "é"}},
    };
    for (const Case& c : cases)
        EXPECT_EQ(WrapMessage(c.text, c.columns), c.lines) << c.text;
}

}  // namespace
}  // namespace vimblo
