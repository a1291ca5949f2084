// Running one of the kit's programs under the test's X server: a program
// folder of its own (a copy of the binary and Data/), the program started in
// it with its output kept, its windows found by caption through xdotool,
// screenshots through the forms' request files (VIMBLO_SCREENSHOT_DIR), and
// its exit status.
#pragma once

#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "platform/ImageFiles.h"

extern char** environ;

namespace vimblo::test {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

// Standard output of a shell command.
inline std::string Capture(const std::string& command) {
    std::string out;
    if (FILE* p = popen(command.c_str(), "r")) {
        char buf[256];
        while (fgets(buf, sizeof buf, p))
            out += buf;
        pclose(p);
    }
    return out;
}

inline void Xdo(const std::string& args) {
    ASSERT_EQ(std::system(("xdotool " + args).c_str()), 0) << "xdotool " << args;
}

// How long a test waits at most for something that is sure to come: only a
// hang takes this long, however slow a loaded machine is. A wait ends as
// soon as its event is there, so the bound costs nothing.
constexpr std::chrono::seconds kPatience{120};

// Whether `done` comes true within the timeout, asked at once and then every
// `every`: what a test waits for on a busy machine, in place of a fixed sleep.
template <typename Condition>
bool WaitFor(Condition done, std::chrono::milliseconds timeout = kPatience,
             std::chrono::milliseconds every = std::chrono::milliseconds(50)) {
    auto end = std::chrono::steady_clock::now() + timeout;
    for (;;) {
        if (done())
            return true;
        if (std::chrono::steady_clock::now() >= end)
            return false;
        std::this_thread::sleep_for(every);
    }
}

// A round trip to the X server: the events xdotool sent before it are in
// the server's hands, so a program that reads its events after this sees them.
inline void XRoundTrip() {
    Capture("xdotool getmouselocation >/dev/null 2>&1");
}

class ProgramRig : public ::testing::Test {
  protected:
    // `program` is the binary's name in VIMBLO_BIN. Data/ is linked, or
    // copied when the program may write into it.
    ProgramRig(std::string program, bool copyData)
        : program_(std::move(program)), copyData_(copyData) {}

    void SetUp() override {
        const char* bin = std::getenv("VIMBLO_BIN");
        ASSERT_NE(bin, nullptr) << "VIMBLO_BIN is not set";
        bin_ = bin;
        ASSERT_TRUE(fs::exists(bin_ / program_));
        ASSERT_TRUE(fs::exists(bin_ / "Demo.vcm")) << "the demo assets are not built";
        ASSERT_NE(std::getenv("DISPLAY"), nullptr) << "run under scripts/with-xvfb";
        ASSERT_EQ(std::system("command -v xdotool >/dev/null"), 0) << "xdotool is missing";
        std::string tmpl = "/tmp/vimblo-e2e-" + program_ + "-XXXXXX";
        ASSERT_NE(mkdtemp(tmpl.data()), nullptr);
        dir_ = root_ = tmpl;
        fs::create_directories(dir_ / "shots");
        // The program and the reader processes it starts from its folder.
        for (const std::string& binary :
             {program_, std::string("vimblo-mesh-reader"), std::string("vimblo-bitmap-reader")}) {
            fs::copy_file(bin_ / binary, dir_ / binary);
            fs::permissions(dir_ / binary, fs::perms::owner_all);
        }
        if (copyData_)
            fs::copy(bin_ / "Data", dir_ / "Data", fs::copy_options::recursive);
        else
            fs::create_directory_symlink(bin_ / "Data", dir_ / "Data");
    }
    void TearDown() override {
        if (pid_ > 0) {
            kill(pid_, SIGKILL);
            waitpid(pid_, nullptr, 0);
        }
        // VIMBLO_E2E_KEEP keeps the folder with its screenshots for a look.
        if (std::getenv("VIMBLO_E2E_KEEP"))
            std::printf("kept %s\n", root_.c_str());
        else
            fs::remove_all(root_);
    }

    // Starts the program in its folder with these arguments, output and
    // errors into output.txt; `env` ("NAME=value") comes before the test's
    // own environment.
    void Launch(const std::vector<std::string>& args = {},
                const std::vector<std::string>& extraEnv = {}) {
        std::string log = (dir_ / "output.txt").string();
        std::vector<std::string> env = {"VIMBLO_SCREENSHOT_DIR=" + (dir_ / "shots").string()};
        env.insert(env.end(), extraEnv.begin(), extraEnv.end());
        for (char** e = environ; *e; ++e)
            env.push_back(*e);
        std::vector<char*> envp;
        for (auto& e : env)
            envp.push_back(e.data());
        envp.push_back(nullptr);
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        posix_spawn_file_actions_addchdir_np(&actions, dir_.c_str());
        posix_spawn_file_actions_addopen(&actions, 1, log.c_str(), O_WRONLY | O_CREAT | O_TRUNC,
                                         0644);
        posix_spawn_file_actions_adddup2(&actions, 1, 2);
        std::string exe = (dir_ / program_).string();
        std::vector<std::string> argStrings = args;
        std::vector<char*> argv = {exe.data()};
        for (std::string& a : argStrings)
            argv.push_back(a.data());
        argv.push_back(nullptr);
        exitStatus_ = -1;
        ASSERT_EQ(posix_spawn(&pid_, exe.c_str(), &actions, nullptr, argv.data(), envp.data()), 0);
        posix_spawn_file_actions_destroy(&actions);
    }

    // The id of the window with exactly this caption once it is on screen
    // (events and focus go only to a mapped window), or "" after the timeout
    // or once the program has ended without it. A timeout of 0 searches once.
    std::string FindWindow(const std::string& caption,
                           std::chrono::milliseconds timeout = kPatience) {
        std::string id;
        WaitFor(
            [&] {
                // Asked before the search: a window that was there when the
                // program ended is still found.
                const bool ended = !Running();
                id = Capture("xdotool search --onlyvisible --name '^" + caption + "$' 2>/dev/null");
                return !id.empty() || ended;
            },
            timeout, 100ms);
        return id.substr(0, id.find('\n'));
    }

    bool WindowGone(const std::string& caption, std::chrono::milliseconds timeout = kPatience) {
        return WaitFor(
            [&] {
                return Capture("xdotool search --name '^" + caption + "$' 2>/dev/null").empty();
            },
            timeout, 100ms);
    }

    // Asks the form for `count` consecutive frames and waits for them. The
    // request appears whole (written aside, then renamed): a form that read
    // it half-written would take one frame for the run.
    // Frames `from` to `count` are read back, in one run of the reader.
    std::vector<Image> Screenshots(const std::string& form, int count, int from = 1) {
        fs::path shots = dir_ / "shots";
        for (auto& f : fs::directory_iterator(shots))
            fs::remove(f.path());
        XRoundTrip();
        fs::path request = shots / (form + ".request");
        fs::path part = shots / (form + ".request.part");
        std::ofstream(part) << count;
        fs::rename(part, request);
        std::vector<Image> images;
        if (!WaitFor([&] { return !fs::exists(request); })) {
            ADD_FAILURE() << form << " wrote no screenshot";
            return images;
        }
        std::vector<std::string> paths;
        for (int i = from; i <= count; ++i) {
            std::string name = count == 1 ? form : form + "-" + std::to_string(i);
            paths.push_back((shots / (name + ".png")).string());
        }
        for (ImageResult& r : LoadImageFiles(paths))
            images.push_back(TakeImage(std::move(r)));
        return images;
    }
    // The form as it stands once the events sent so far have been handled:
    // the first frame drawn after them may still show the state before (the
    // handlers they post run after that paint, and the game's view trails
    // the mouse by one pass), so the third is taken; it is also FORM.png.
    Image Screenshot(const std::string& form) {
        std::vector<Image> run = Screenshots(form, 3, 3);
        if (run.size() != 1)
            return Image();
        fs::path shots = dir_ / "shots";
        std::error_code ec;
        fs::copy_file(shots / (form + "-3.png"), shots / (form + ".png"),
                      fs::copy_options::overwrite_existing, ec);
        return run[0];
    }

    // Waits until the program has handled a change of the key focus made on
    // the X server, and gives the form as it stands then. SDL settles a focus
    // change 200 ms (of its clock) after it has read X's report: keys before
    // that reach no window, and the game takes or gives back the mouse for
    // looking only then. Frames drawn after the change show the report read;
    // a frame drawn once SDL's 200 ms have passed shows the change handled.
    Image FocusChangeHandled(const std::string& form) {
        Screenshot(form);
        std::this_thread::sleep_for(400ms);
        return Screenshot(form);
    }

    // The window takes the key focus, and the program has handled it: the
    // form as it stands then.
    Image TakeFocus(const std::string& window, const std::string& form) {
        EXPECT_TRUE(WaitFor([&] {
            return std::system(("timeout 10 xdotool windowfocus --sync " + window + " 2>/dev/null")
                                   .c_str()) == 0;
        })) << "the window "
            << window << " (" << form << ") takes no focus";
        return FocusChangeHandled(form);
    }

    // Whether the program started last still runs; once it has ended, its
    // status is kept for WaitExit.
    bool Running() {
        if (pid_ <= 0)
            return false;
        int status = 0;
        if (waitpid(pid_, &status, WNOHANG) != pid_)
            return true;
        pid_ = -1;
        exitStatus_ = WIFSIGNALED(status) ? 128 + WTERMSIG(status) : WEXITSTATUS(status);
        return false;
    }

    // The exit status, or -1 when it did not end in time (it is killed at
    // the end of the case).
    int WaitExit(std::chrono::milliseconds timeout = kPatience) {
        return WaitFor([&] { return !Running(); }, timeout) ? exitStatus_ : -1;
    }

    std::string Output() {
        std::ifstream in(dir_ / "output.txt");
        std::stringstream s;
        s << in.rdbuf();
        return s.str();
    }

    // The program's folder: the case's own folder, or a folder inside it.
    fs::path bin_, dir_;
    pid_t pid_ = -1;
    int exitStatus_ = -1;  // of the program that ended last

  private:
    fs::path root_;  // the case's own folder, removed at its end
    std::string program_;
    bool copyData_;
};

}  // namespace vimblo::test
