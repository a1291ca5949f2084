// VimbloSDK as a user meets it, under a private X server: real windows, real
// key and mouse events through xdotool, screenshots through the forms'
// request files (VIMBLO_SCREENSHOT_DIR), exit codes as the shell sees them.
// Each case runs the program from a program folder of its own: a copy of the
// binary, the shared Data/ and only the maps that case lists.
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
#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <thread>

#include "platform/ImageFiles.h"
#include "tests/e2e/OtherWindow.h"
#include "tests/e2e/ProgramRig.h"

namespace fs = std::filesystem;
using namespace std::chrono_literals;
using vimblo::test::Capture;
using vimblo::test::Xdo;

namespace vimblo {
namespace {

constexpr const char* kGameWindow = "Vimblo Engine \\(Software developer kit\\)";

// Where the designed controls of the selection window sit, in pixels.
constexpr int kFirstFileX = 200, kFirstFileY = 16;  // first row of fleMap
constexpr int kStartX = 188, kStartY = 160;         // cmdStart
constexpr int kQuitX = 112, kQuitY = 160;           // cmdQuit

// A key pressed, `ms` later let go.
void HoldKey(const std::string& key, std::chrono::milliseconds ms = 400ms) {
    Xdo("keydown " + key);
    std::this_thread::sleep_for(ms);
    Xdo("keyup " + key);
}

int CountPixels(const Image& image, bool (*test)(const uint8_t*)) {
    int n = 0;
    for (size_t i = 0; i + 3 < image.Rgba.size(); i += 4)
        n += test(&image.Rgba[i]) ? 1 : 0;
    return n;
}

int DifferentPixels(const Image& a, const Image& b) {
    if (a.Width != b.Width || a.Height != b.Height)
        return a.Width * a.Height;
    int n = 0;
    for (size_t i = 0; i + 3 < a.Rgba.size(); i += 4) {
        n += (a.Rgba[i] != b.Rgba[i] || a.Rgba[i + 1] != b.Rgba[i + 1] ||
              a.Rgba[i + 2] != b.Rgba[i + 2])
                 ? 1
                 : 0;
    }
    return n;
}

// The enemy's hit tint: the red channel alone.
bool PureRed(const uint8_t* p) {
    return p[0] >= 40 && p[1] <= 8 && p[2] <= 8;
}
bool Dark(const uint8_t* p) {
    return p[0] < 64 && p[1] < 64 && p[2] < 64;
}

class GameProgram : public test::ProgramRig {
  protected:
    GameProgram() : ProgramRig("VimbloSDK", false) {}
    // Settings and screenshots in the case's own folder, never the user's.
    void Start(const std::vector<std::string>& args = {}) {
        Launch(args, {"XDG_CONFIG_HOME=" + (dir_ / "config").string(),
                      "XDG_PICTURES_DIR=" + (dir_ / "pictures").string()});
    }

    // The game reads its keys once a pass: a key counts as held when it is
    // down at two passes in a row. It is held for `ms` and at least three
    // passes (a run of frames), however slow the passes are.
    void HoldGameKey(const std::string& key, std::chrono::milliseconds ms = 400ms) {
        Xdo("keydown " + key);
        std::this_thread::sleep_for(ms);
        Screenshots("frmGame", 3);
        Xdo("keyup " + key);
    }
    // Escape ends the game at the pass that sees it: held until then.
    int EscapeEnds() {
        Xdo("keydown Escape");
        int status = WaitExit();
        Xdo("keyup Escape");
        return status;
    }

    // Fires at the enemy in runs of `frames` frames, the view a step lower
    // after each run without a hit, until a frame shows it tinted red or the
    // view looks straight down; the largest count of red pixels in a frame.
    // The enemy comes after the player from straight ahead at the clock's
    // pace: the longer the start took, the nearer it is and the lower in the
    // view. The view stays where it hit.
    int FireLowerUntilRed(int frames) {
        Xdo("keydown shift");
        int reddest = 0;
        for (;;) {
            for (const Image& f : Screenshots("frmGame", frames)) {
                const int red = CountPixels(f, PureRed);
                if (red > reddest) {
                    reddest = red;
                    reddestFrame_ = f;
                }
            }
            if (reddest > 200 || lookedDown_ >= kStraightDown)
                break;
            Xdo("mousemove_relative -- 0 " + std::to_string(kLookStep));
            lookedDown_ += kLookStep;
        }
        Xdo("keyup shift");
        return reddest;
    }
    // Turns the view up or down onto the middle of the red in the reddest
    // frame of the last FireLowerUntilRed: a shot there hits the enemy, which
    // is seen whole and stays in the view longest as it comes nearer. The
    // view spans 45 degrees from top to foot; the mouse turns it half a
    // degree a unit.
    void LookAtTheRed() {
        const Image& f = reddestFrame_;
        double rows = 0;
        int n = 0;
        for (int y = 0; y < f.Height; ++y) {
            for (int x = 0; x < f.Width; ++x) {
                if (PureRed(&f.Rgba[size_t(y * f.Width + x) * 4])) {
                    rows += y;
                    ++n;
                }
            }
        }
        if (n == 0)
            return;
        const double half = f.Height / 2.0;
        const double degrees =
            std::atan((rows / n - half) / half * std::tan(22.5 * kRadians)) / kRadians;
        const int units = int(std::lround(degrees / 0.5));
        Xdo("mousemove_relative -- 0 " + std::to_string(units));
        lookedDown_ += units;
    }
    static constexpr double kRadians = 3.14159265358979 / 180;
    Image reddestFrame_;
    // A frame without the tint: the last shot's has passed.
    void WaitForTheTintToPass() {
        EXPECT_TRUE(test::WaitFor([&] { return CountPixels(Screenshot("frmGame"), PureRed) == 0; }))
            << "the enemy stays red";
    }
    // Mouse motion down from the start, in units of 0.5 degrees.
    static constexpr int kLookStep = 22, kStraightDown = 180;
    int lookedDown_ = 0;

    void Click(const std::string& window, int x, int y) {
        Xdo("mousemove --window " + window + " " + std::to_string(x) + " " + std::to_string(y) +
            " click 1");
        std::this_thread::sleep_for(300ms);
    }
};

TEST_F(GameProgram, SelectionWindowListsMapsAndStartNeedsOne) {
    fs::copy_file(bin_ / "Demo.vcm", dir_ / "Demo.vcm");
    Start();
    std::string select = FindWindow("Select map");
    ASSERT_FALSE(select.empty()) << Output();
    Image shown = Screenshot("frmSelectMap");
    EXPECT_EQ(shown.Width, 310);
    EXPECT_EQ(shown.Height, 200);
    // "Demo.vcm" is written in the file list's first row, black on white.
    int text = 0;
    for (int y = 10; y < 22; ++y) {
        for (int x = 180; x < 240; ++x)
            text += Dark(&shown.Rgba[size_t(y * shown.Width + x) * 4]);
    }
    EXPECT_GT(text, 20) << "the file list shows no file";

    // Start with nothing selected: no game window, the caption stays.
    Click(select, kStartX, kStartY);
    std::this_thread::sleep_for(700ms);
    EXPECT_TRUE(FindWindow("Vimblo Engine \\(Software developer kit\\)", 0s).empty());
    Image after = Screenshot("frmSelectMap");
    Image labelBefore, labelAfter;
    for (const Image* im : {&shown, &after}) {
        Image& out = im == &shown ? labelBefore : labelAfter;
        out.Rgba.assign(im->Rgba.begin() + 184 * 310 * 4, im->Rgba.end());
        out.Width = 310;
        out.Height = 16;
    }
    EXPECT_EQ(DifferentPixels(labelBefore, labelAfter), 0) << "lblStatus changed";

    Click(select, kQuitX, kQuitY);
    EXPECT_EQ(WaitExit(), 0) << Output();
}

TEST_F(GameProgram, DemoShootsTheEnemyRedWalksAndEscapeEnds) {
    fs::copy_file(bin_ / "Demo.vcm", dir_ / "Demo.vcm");
    Start();
    std::string select = FindWindow("Select map");
    ASSERT_FALSE(select.empty()) << Output();
    Screenshot("frmSelectMap");  // painted and taking input
    Click(select, kFirstFileX, kFirstFileY);
    // A frame with the row selected before Start: two clicks handled in one
    // frame would leave only the second.
    Screenshot("frmSelectMap");
    Click(select, kStartX, kStartY);
    ASSERT_FALSE(FindWindow("Vimblo Engine \\(Software developer kit\\)").empty()) << Output();
    EXPECT_TRUE(WindowGone("Select map")) << "the selection window stays";
    // The enemy stands straight ahead on the floor: look down onto it, then
    // fire for a while and watch a run of frames for the tint.
    Image unhurt = TakeFocus(FindWindow(kGameWindow), "frmGame");
    EXPECT_EQ(unhurt.Width, 665);
    EXPECT_EQ(unhurt.Height, 476);
    EXPECT_EQ(CountPixels(unhurt, PureRed), 0) << "red before any shot";
    Xdo("mousemove_relative -- 0 22");
    lookedDown_ = 22;
    std::this_thread::sleep_for(300ms);
    EXPECT_GT(FireLowerUntilRed(30), 200) << "no frame shows the enemy tinted red";
    // Back to where the first run fired, the enemy's tint over.
    Xdo("mousemove_relative -- 0 " + std::to_string(22 - lookedDown_));
    WaitForTheTintToPass();

    // Standing still only the enemy moves; walking moves the whole view.
    const int aTwentieth = unhurt.Width * unhurt.Height / 20;
    Image before = Screenshot("frmGame");
    std::this_thread::sleep_for(400ms);
    Image still = Screenshot("frmGame");
    EXPECT_LT(DifferentPixels(before, still), aTwentieth) << "the view moves by itself";
    HoldGameKey("w");
    Image walked = Screenshot("frmGame");
    EXPECT_GT(DifferentPixels(still, walked), aTwentieth) << "holding W did not move the view";

    EXPECT_EQ(EscapeEnds(), 0) << Output();
}

TEST_F(GameProgram, AMapOnTheCommandLineStartsAtOnce) {
    fs::copy_file(bin_ / "Demo.vcm", dir_ / "Demo.vcm");
    Start({"Demo.vcm"});
    ASSERT_FALSE(FindWindow("Vimblo Engine \\(Software developer kit\\)").empty()) << Output();
    EXPECT_TRUE(FindWindow("Select map", 0s).empty()) << "the selection window opened";
    Image shown = Screenshot("frmGame");
    EXPECT_EQ(shown.Width, 665);
    EXPECT_EQ(shown.Height, 476);
    EXPECT_EQ(EscapeEnds(), 0) << Output();
}

TEST_F(GameProgram, AWindowOfAnotherSizeStartsWhollyOnTheScreen) {
    fs::copy_file(bin_ / "Demo.vcm", dir_ / "Demo.vcm");
    // The private server's screen is 1280 x 1024: a window of 1024 x 768
    // placed where the 665 x 476 one would go reaches past its edges.
    Start({"Demo.vcm", "--size", "1024x768"});
    std::string game = FindWindow("Vimblo Engine \\(Software developer kit\\)");
    ASSERT_FALSE(game.empty()) << Output();
    std::istringstream screen(Capture("xdotool getdisplaygeometry"));
    int screenWidth = 0, screenHeight = 0;
    screen >> screenWidth >> screenHeight;
    std::map<std::string, int> g;
    std::istringstream shell(Capture("xdotool getwindowgeometry --shell " + game));
    for (std::string line; std::getline(shell, line);) {
        if (size_t eq = line.find('='); eq != std::string::npos)
            g[line.substr(0, eq)] = std::atoi(line.c_str() + eq + 1);
    }
    EXPECT_EQ(g["WIDTH"], 1024);
    EXPECT_EQ(g["HEIGHT"], 768);
    EXPECT_GE(g["X"], 0);
    EXPECT_GE(g["Y"], 0);
    EXPECT_LE(g["X"] + g["WIDTH"], screenWidth) << "the window starts past the screen's right edge";
    EXPECT_LE(g["Y"] + g["HEIGHT"], screenHeight) << "the window starts past the screen's foot";
    EXPECT_EQ(EscapeEnds(), 0) << Output();
}

TEST_F(GameProgram, AMapOnTheCommandLineThatDoesNotLoadGivesTheMessageBox) {
    std::ofstream(dir_ / "Broken.vcm") << "not a compiled map";
    Start({"Broken.vcm"});
    std::string box = FindWindow("VimbloSDK");
    ASSERT_FALSE(box.empty()) << "no message box; output: " << Output();
    Image shown = Screenshot("MessageBox");
    EXPECT_GT(CountPixels(shown, Dark), 50) << "the message box shows no text";
    // The full path, as the selection window gives it.
    EXPECT_NE(Output().find((dir_ / "Broken.vcm").string()), std::string::npos) << Output();
    Click(box, shown.Width / 2, shown.Height - 32);  // OK
    EXPECT_EQ(WaitExit(), 1) << Output();
}

TEST_F(GameProgram, BadCommandLineOrGameConfIsReported) {
    // The command line: stderr and exit code 2, no window.
    Start({"--fps", "fast"});
    EXPECT_EQ(WaitExit(), 2);
    EXPECT_NE(Output().find("--fps: \"fast\" is not a whole number"), std::string::npos)
        << Output();

    // game.conf: the message box of any start-up error, naming the file and line.
    fs::create_directories(dir_ / "config/vimblo");
    std::ofstream(dir_ / "config/vimblo/game.conf") << "sensitivity = 1\nsize = big\n";
    Start({"Demo.vcm"});
    std::string box = FindWindow("VimbloSDK");
    ASSERT_FALSE(box.empty()) << "no message box; output: " << Output();
    EXPECT_NE(Output().find("game.conf line 2: size: \"big\" is not WIDTHxHEIGHT"),
              std::string::npos)
        << Output();
    Image shown = Screenshot("MessageBox");
    Click(box, shown.Width / 2, shown.Height - 32);  // OK
    EXPECT_EQ(WaitExit(), 1) << Output();
}

TEST_F(GameProgram, ADisplayThatTakesNoConnectionIsAnErrorNotAGameOnNoScreen) {
    fs::copy_file(bin_ / "Demo.vcm", dir_ / "Demo.vcm");
    // No X server has this display: SDL would fall back to drawing nowhere.
    Launch({"Demo.vcm"}, {"DISPLAY=:65533", "XDG_CONFIG_HOME=" + (dir_ / "config").string()});
    EXPECT_EQ(WaitExit(), 1) << Output();
    EXPECT_NE(Output().find("cannot connect to the display :65533"), std::string::npos) << Output();
}

TEST_F(GameProgram, F12SavesTheFrameAndTheCaptionSaysWhere) {
    fs::copy_file(bin_ / "Demo.vcm", dir_ / "Demo.vcm");
    Start({"Demo.vcm", "--size", "720x540"});
    std::string game = FindWindow(kGameWindow);
    ASSERT_FALSE(game.empty()) << Output();
    TakeFocus(game, "frmGame");  // playing, with the keys
    HoldKey("F12", 100ms);
    // The caption changes once the file is written: wait for that, not a time.
    std::string caption;
    EXPECT_TRUE(test::WaitFor([&] {
        caption = Capture("xdotool getwindowname " + game);
        return caption.find("Screenshot ") != std::string::npos;
    })) << "the caption says nothing of a screenshot: "
        << caption;
    fs::path folder = dir_ / "pictures/vimblo";
    std::vector<fs::path> saved;
    if (fs::exists(folder)) {
        for (auto& f : fs::directory_iterator(folder))
            saved.push_back(f.path());
    }
    ASSERT_EQ(saved.size(), 1u) << "no screenshot in " << folder << "; " << Output();
    EXPECT_EQ(saved[0].extension(), ".png");
    EXPECT_EQ(saved[0].filename().string().rfind("vimblo-20", 0), 0u) << saved[0];
    EXPECT_NE(caption.find("Screenshot saved: " + saved[0].string()), std::string::npos) << caption;
    Image shot = LoadImageFile(saved[0].string());
    EXPECT_EQ(shot.Width, 720);
    EXPECT_EQ(shot.Height, 540);
    // The frame itself: the demo's blue sky at the top, the crosshair's light
    // arms beside the centre.
    const uint8_t* sky = &shot.Rgba[size_t(5 * shot.Width + 5) * 4];
    EXPECT_TRUE(sky[2] > 200 && sky[0] < 40 && sky[1] < 40);
    const uint8_t* arm = &shot.Rgba[size_t(270 * shot.Width + 360 + 8) * 4];
    EXPECT_GT(arm[1], 200) << "no crosshair";
    // Two seconds later the caption is the window's own again.
    EXPECT_FALSE(FindWindow(kGameWindow).empty());
    EXPECT_EQ(EscapeEnds(), 0) << Output();
}

TEST_F(GameProgram, AShortShotKeepsTheEnemyRedForSeveralFrames) {
    fs::copy_file(bin_ / "Demo.vcm", dir_ / "Demo.vcm");
    // A pace a busy machine keeps, so that a fifth of a second is 4 frames;
    // a small window, so that the frames written for the test keep it too
    // (at the designed size writing one takes longer than a pass).
    Start({"Demo.vcm", "--fps", "20", "--size", "400x300"});
    std::string game = FindWindow(kGameWindow);
    ASSERT_FALSE(game.empty()) << Output();
    TakeFocus(game, "frmGame");         // playing, with the keys and mouse
    Xdo("mousemove_relative -- 0 22");  // down onto the enemy
    lookedDown_ = 22;
    std::this_thread::sleep_for(300ms);
    const fs::path shots = dir_ / "shots";
    auto frameFile = [shots](int n) { return shots / ("frmGame-" + std::to_string(n) + ".png"); };
    // The tint lasts 0.2 s of the game's clock from the pass that first
    // shows it. A frame is written at the pass after the one it shows, and a
    // pass begins once the frame before has been written, so a frame written
    // less than 0.2 s after the one before the first red frame shows a pass
    // within the tint: it must be red. (A frame drawn again while the game
    // stalled, the same as the one before it, is not a pass of its own: the
    // time is counted from the frame it repeats.) 20 ms spare cover the file
    // times' and the clock's coarseness. At 20 frames a second three frames
    // qualify; a loaded machine that draws fewer than two frames in the tint
    // cannot tell one red frame from several, and the shot is taken again. A
    // short shot that misses (the enemy has come nearer) is taken again once
    // a longer one has found the enemy lower in the view.
    constexpr int kFrames = 40;
    constexpr double kSureMs = 180;
    int wanted = 0;
    for (int attempt = 1; attempt <= 8 && wanted < 2; ++attempt) {
        SCOPED_TRACE("attempt " + std::to_string(attempt));
        // Once the run of frames has begun, Shift for about three passes:
        // one shot, two at most. The tint used to last the one frame after
        // each. The passes are counted by the frames written, not timed: on
        // a busy machine a pass may take longer than a short hold.
        // The frames of an earlier run are gone before the key waits for
        // this run's third.
        for (const auto& f : fs::directory_iterator(shots))
            fs::remove(f.path());
        std::thread shoot([&] {
            if (!test::WaitFor([&] { return fs::exists(frameFile(3)); }))
                return;
            Xdo("keydown shift");
            test::XRoundTrip();
            int seen = 3;
            while (fs::exists(frameFile(seen + 1)))
                ++seen;
            // The pass after `seen + 1` began after the key was down.
            test::WaitFor([&] { return fs::exists(frameFile(seen + 3)); });
            Xdo("keyup shift");
        });
        std::vector<Image> frames = Screenshots("frmGame", kFrames);
        shoot.join();
        ASSERT_EQ(frames.size(), size_t(kFrames));
        std::vector<double> writtenMs;
        for (int i = 1; i <= kFrames; ++i) {
            std::error_code ec;
            auto t = fs::last_write_time(frameFile(i), ec);
            ASSERT_FALSE(ec) << frameFile(i);
            writtenMs.push_back(
                std::chrono::duration<double, std::milli>(t.time_since_epoch()).count());
        }
        std::vector<bool> red;
        for (const Image& f : frames)
            red.push_back(CountPixels(f, PureRed) > 200);
        const auto firstRed = std::find(red.begin(), red.end(), true);
        if (firstRed == red.end()) {
            ASSERT_GT(FireLowerUntilRed(10), 200) << "no frame shows the enemy tinted red";
            LookAtTheRed();
            WaitForTheTintToPass();
            continue;
        }
        const int first = int(firstRed - red.begin());
        ASSERT_GE(first, 1) << "red before the shot";
        int since = first - 1;
        while (since > 0 && DifferentPixels(frames[size_t(since)], frames[size_t(since - 1)]) == 0)
            --since;
        int sure = 0;
        while (first + sure < kFrames &&
               writtenMs[size_t(first + sure)] - writtenMs[size_t(since)] < kSureMs)
            ++sure;
        std::ostringstream pace;
        for (int i = 1; i < kFrames; ++i)
            pace << " " << int(writtenMs[size_t(i)] - writtenMs[size_t(i - 1)])
                 << (red[size_t(i)] ? "r" : "");
        int redFrames = 0, run = 0;
        while (first + run < kFrames && red[size_t(first + run)])
            ++run;
        for (bool r : red)
            redFrames += r ? 1 : 0;
        EXPECT_LE(redFrames, 12) << "the tint lasts too long; ms between frames:" << pace.str();
        wanted = std::min(sure, 3);
        if (wanted < 2)
            continue;
        EXPECT_GE(run, wanted) << "the tint shows in too few frames in a row; ms between frames:"
                               << pace.str();
    }
    EXPECT_GE(wanted, 2) << "no run of frames drawn fast enough at the tint to tell";
    EXPECT_EQ(EscapeEnds(), 0) << Output();
}

TEST_F(GameProgram, WithoutTheFocusKeysAndMouseDoNothingAndAClickTakesItBack) {
    fs::copy_file(bin_ / "Demo.vcm", dir_ / "Demo.vcm");
    Start({"Demo.vcm"});
    std::string game = FindWindow(kGameWindow);
    ASSERT_FALSE(game.empty()) << Output();
    Image start = TakeFocus(game, "frmGame");
    const int aTwentieth = start.Width * start.Height / 20;

    // The enemy in the middle of the view: it comes after the player.
    Xdo("mousemove_relative -- 0 22");
    // Walking back when another window takes the focus: the walk stops there
    // (the program hears of the change a moment later: wait for it, then for
    // the stop).
    Xdo("keydown s");
    std::this_thread::sleep_for(300ms);
    OtherWindow other(900, 700);
    ASSERT_TRUE(other.Open());
    Image a = FocusChangeHandled("frmGame");
    bool stopped = test::WaitFor([&] {
        std::this_thread::sleep_for(300ms);
        Image next = Screenshot("frmGame");
        bool still = DifferentPixels(a, next) < aTwentieth;
        a = next;
        return still;
    });
    EXPECT_TRUE(stopped) << "the walk goes on without the focus";
    // The mouse over the game window moves the pointer, not the view.
    Xdo("mousemove --window " + game + " 300 200");
    Xdo("mousemove_relative -- 0 60");
    Xdo("mousemove_relative -- 80 0");
    std::this_thread::sleep_for(800ms);
    Image b = Screenshot("frmGame");
    Xdo("keyup s");
    EXPECT_LT(DifferentPixels(a, b), aTwentieth) << "keys or mouse still act without the focus";
    EXPECT_GT(DifferentPixels(a, b), 0) << "the game stopped running: the enemy stands still";

    // A click in the window takes the focus and the mouse back; the motion
    // goes once the click has been handled (a frame drawn after it), the
    // keys once the focus it asked for has been too.
    Xdo("mousemove --window " + game + " 300 200 click 1");
    Screenshot("frmGame");
    FocusChangeHandled("frmGame");
    Xdo("mousemove_relative -- 60 0");
    Image turned = Screenshot("frmGame");
    EXPECT_GT(DifferentPixels(b, turned), aTwentieth) << "the mouse does not turn the view";
    HoldGameKey("w");
    Image walked = Screenshot("frmGame");
    EXPECT_GT(DifferentPixels(turned, walked), aTwentieth) << "W does not walk";
    EXPECT_EQ(EscapeEnds(), 0) << Output();
}

TEST_F(GameProgram, BrokenMapGivesAMessageAndAFailingExit) {
    std::ofstream(dir_ / "Broken.vcm") << "not a compiled map";
    Start();
    std::string select = FindWindow("Select map");
    ASSERT_FALSE(select.empty()) << Output();
    Screenshot("frmSelectMap");  // painted and taking input
    Click(select, kFirstFileX, kFirstFileY);
    // A frame with the row selected before Start: two clicks handled in one
    // frame would leave only the second.
    Screenshot("frmSelectMap");
    Click(select, kStartX, kStartY);
    std::string box = FindWindow("VimbloSDK");
    ASSERT_FALSE(box.empty()) << "no message box; output: " << Output();
    Image shown = Screenshot("MessageBox");
    EXPECT_GT(CountPixels(shown, Dark), 50) << "the message box shows no text";
    EXPECT_NE(Output().find("Broken.vcm"), std::string::npos) << Output();
    EXPECT_EQ(WaitExit(1s), -1) << "ended before the message was read";

    Click(box, shown.Width / 2, shown.Height - 32);  // OK
    EXPECT_EQ(WaitExit(), 1) << Output();
}

TEST_F(GameProgram, TheMessageBoxShowsTheWholeMessageAndScrollsOneTallerThanTheScreen) {
    // The bitmaps but one: the map's start-up says which it misses, and why.
    auto dataWithoutStone = [&] {
        fs::remove(dir_ / "Data");
        fs::create_directory(dir_ / "Data");
        for (const auto& f : fs::directory_iterator(bin_ / "Data")) {
            if (f.path().filename() != "stone.bmp")
                fs::create_symlink(f.path(), dir_ / "Data" / f.path().filename());
        }
        fs::copy_file(bin_ / "Demo.vcm", dir_ / "Demo.vcm");
    };
    // The message as the game wrote it to stderr, and the box's lines shown.
    auto message = [&] {
        const std::string out = Output();
        const size_t at = out.find("VimbloSDK: ");
        if (at == std::string::npos)
            return std::string();
        return out.substr(at + 11, out.find('\n', at) - at - 11);
    };
    auto shownLines = [&] {
        Screenshot("MessageBox");
        std::ifstream in(dir_ / "shots/MessageBox-3.txt");
        std::vector<std::string> lines;
        for (std::string line; std::getline(in, line);)
            lines.push_back(line);
        return lines;
    };
    auto joined = [](const std::vector<std::string>& lines) {
        std::string all;
        for (const std::string& l : lines)
            all += l;
        return all;
    };

    // A few lines: all of them, the reason at the end too.
    dataWithoutStone();
    Start({"Demo.vcm"});
    std::string box = FindWindow("VimbloSDK");
    ASSERT_FALSE(box.empty()) << "no message box; output: " << Output();
    const std::string shortText = message();
    ASSERT_NE(shortText.find("stone.bmp: cannot open: No such file or directory"),
              std::string::npos)
        << Output();
    EXPECT_EQ(joined(shownLines()), shortText);
    Image shown = Screenshot("MessageBox");
    Click(box, shown.Width / 2, shown.Height - 32);  // OK
    EXPECT_EQ(WaitExit(), 1) << Output();

    // A program folder so deep that the message, naming it twice, is taller
    // than the screen: the box takes the screen's height, shows the start of
    // the text, and End scrolls to its end.
    fs::path deep = dir_;
    for (int i = 0; i < 14; ++i)
        deep /= std::string(200, char('a' + i));
    fs::create_directories(deep / "shots");
    for (const char* binary : {"VimbloSDK", "vimblo-mesh-reader", "vimblo-bitmap-reader"})
        fs::copy_file(dir_ / binary, deep / binary);
    dir_ = deep;
    dataWithoutStone();
    Start({"Demo.vcm"});
    box = FindWindow("VimbloSDK");
    ASSERT_FALSE(box.empty()) << "no message box; output: " << Output();
    const std::string longText = message();
    ASSERT_GT(longText.size(), 5000u) << Output();
    std::istringstream screen(Capture("xdotool getdisplaygeometry"));
    int screenWidth = 0, screenHeight = 0;
    screen >> screenWidth >> screenHeight;
    shown = Screenshot("MessageBox");
    EXPECT_LE(shown.Height, screenHeight);
    EXPECT_GT(shown.Height, screenHeight / 2) << "the box did not grow";
    const std::vector<std::string> first = shownLines();
    ASSERT_GT(first.size(), 20u);
    EXPECT_EQ(longText.substr(0, joined(first).size()), joined(first));
    EXPECT_LT(joined(first).size(), longText.size());
    TakeFocus(box, "MessageBox");
    Xdo("key End");
    const std::vector<std::string> last = shownLines();
    ASSERT_FALSE(last.empty());
    const std::string end = joined(last);
    ASSERT_LE(end.size(), longText.size());
    EXPECT_EQ(longText.substr(longText.size() - end.size()), end);
    Click(box, shown.Width / 2, shown.Height - 32);  // OK
    EXPECT_EQ(WaitExit(), 1) << Output();
}

}  // namespace
}  // namespace vimblo
