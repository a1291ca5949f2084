/*
 * Measures how much processor time the programs use while they run under a private X server, in
 * CPU seconds per wall second. A game run is timed from its start to its end, with the usage taken
 * from the kernel as the child is collected. The editor has to be measured while it still runs, so
 * its time comes from two readings of /proc, and its closing is timed afterwards. Each program
 * gets a fresh config folder, removed after the measurement. A failure leaves the result empty and
 * does not throw.
 */
#include "bench/PaceBench.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/time.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <sstream>
#include <string>
#include <thread>

#include "bench/BenchMaps.h"
#include "bench/CloseWindow.h"
#include "bench/Xvfb.h"

namespace vimblo::bench {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

// Gives the cores used, or none when the game could not be started or ended before the time was
// up, whatever its exit status: such a run would not show a steady pace.
std::optional<double> RunGame(const std::string& display, const std::vector<std::string>& args,
                              double seconds) {
    fs::path folder = ProgramFolder();
    // No user's game.conf: the settings are the ones given.
    std::string config = (fs::temp_directory_path() / "vimblo-pace-bench-XXXXXX").string();
    // mkdtemp writes the real name over the X's, so from here on config holds the folder's path.
    if (!mkdtemp(config.data()))
        return std::nullopt;
    auto start = std::chrono::steady_clock::now();
    std::vector<std::string> all = {"Demo.vcm"};
    all.insert(all.end(), args.begin(), args.end());
    pid_t pid = StartProgram(display, folder, "VimbloSDK", all, {{"XDG_CONFIG_HOME", config}});
    if (pid < 0)
        return std::nullopt;
    std::this_thread::sleep_for(std::chrono::duration<double>(seconds));
    int status = 0;
    rusage usage{};
    // Still running after the whole time: it played; end it and count.
    bool played = waitpid(pid, &status, WNOHANG) == 0;
    kill(pid, SIGTERM);
    // wait4 collects the child and fills in the usage of that child alone, so earlier runs do not
    // add to it.
    wait4(pid, &status, 0, &usage);
    double wall = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    fs::remove_all(config);
    if (!played)
        return std::nullopt;
    auto secs = [](const timeval& t) { return double(t.tv_sec) + double(t.tv_usec) / 1e6; };
    // For example, 2.5 s of user and 0.5 s of system time over 10 s of wall time give 0.3. Several
    // busy threads can bring it above 1.
    return (secs(usage.ru_utime) + secs(usage.ru_stime)) / wall;
}

// User and system time of a running process, all its threads, in seconds.
std::optional<double> CpuSecondsOf(pid_t pid) {
    std::ifstream in("/proc/" + std::to_string(pid) + "/stat");
    std::string stat((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    // The fields after the name in parentheses (which may hold spaces):
    // state is field 3, utime 14 and stime 15.
    const size_t close = stat.rfind(')');
    if (close == std::string::npos)
        return std::nullopt;
    // Skips the parenthesis and the space after it, so the first word read is field 3, the state.
    std::istringstream fields(stat.substr(close + 2));
    std::string f;
    double utime = 0, stime = 0;
    for (int i = 3; i <= 15 && fields >> f; ++i) {
        if (i == 14)
            utime = std::stod(f);
        if (i == 15)
            stime = std::stod(f);
    }
    // A line that ends before field 15 leaves the stream failed, and the half-read times are not
    // used.
    if (!fields)
        return std::nullopt;
    // The kernel counts in clock ticks: at 100 ticks a second, 250 ticks are 2.5 s.
    return (utime + stime) / double(sysconf(_SC_CLK_TCK));
}

}  // namespace

// Cores and QuitMs are filled in independently, so either may be missing while the other is there.
EditorIdle MeasureEditorIdle(double seconds) {
    EditorIdle result;
    Xvfb x;
    if (x.Display().empty()) {
        std::fprintf(stderr, "editor idle: Xvfb did not start\n");
        return result;
    }
    std::string config = (fs::temp_directory_path() / "vimblo-idle-bench-XXXXXX").string();
    if (!mkdtemp(config.data()))
        return result;
    const fs::path shown = fs::path(config) / "first-frame";
    pid_t pid =
        StartProgram(x.Display(), ProgramFolder(), "VimbloEditorSDK", {},
                     {{"XDG_CONFIG_HOME", config}, {"VIMBLO_FIRST_FRAME_FILE", shown.string()}});
    if (pid < 0)
        return result;
    auto until = [](double s) {
        return std::chrono::steady_clock::now() + std::chrono::duration<double>(s);
    };
    // Its window up, then a second to settle before the count starts.
    for (auto end = until(30); !fs::exists(shown) && std::chrono::steady_clock::now() < end;)
        std::this_thread::sleep_for(10ms);
    std::this_thread::sleep_for(1s);
    std::optional<double> before = CpuSecondsOf(pid);
    auto start = std::chrono::steady_clock::now();
    std::this_thread::sleep_for(std::chrono::duration<double>(seconds));
    std::optional<double> after = CpuSecondsOf(pid);
    double wall = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    // The wait for the window also ends at its 30 s deadline, so the file is looked for again
    // before the figure counts.
    if (before && after && fs::exists(shown))
        result.Cores = (*after - *before) / wall;
    else
        std::fprintf(stderr, "editor idle: VimbloEditorSDK did not show its window\n");

    int status = 0;
    // Taken before the close request, so QuitMs includes the time it takes to send it.
    auto closed = std::chrono::steady_clock::now();
    if (CloseWindowsOf(x.Display(), pid)) {
        for (auto end = until(10); std::chrono::steady_clock::now() < end;) {
            // This also collects the child, so once QuitMs is set there is no process left to kill
            // or wait for. Polling each millisecond bounds how finely the time is known.
            if (waitpid(pid, &status, WNOHANG) == pid) {
                result.QuitMs = std::chrono::duration<double, std::milli>(
                                    std::chrono::steady_clock::now() - closed)
                                    .count();
                break;
            }
            std::this_thread::sleep_for(1ms);
        }
    }
    // No QuitMs means the child has not been collected yet. SIGKILL cannot be ignored, so the
    // blocking wait ends, and the folder is removed only after the process is gone.
    if (!result.QuitMs) {
        std::fprintf(stderr, "editor idle: VimbloEditorSDK did not end at its close box\n");
        kill(pid, SIGKILL);
        waitpid(pid, &status, 0);
    }
    fs::remove_all(config);
    return result;
}

// The runs follow one another, so they do not compete for the processor. One that fails keeps an
// empty Cores and the next still runs.
void MeasureGamePace(std::vector<PaceRun>& runs, double seconds) {
    Xvfb x;
    if (x.Display().empty()) {
        std::fprintf(stderr, "game pace: Xvfb did not start\n");
        return;
    }
    for (PaceRun& r : runs) {
        r.Cores = RunGame(x.Display(), r.Args, seconds);
        if (!r.Cores)
            std::fprintf(stderr, "game pace: VimbloSDK Demo.vcm did not run (%s)\n",
                         r.What.c_str());
    }
}

}  // namespace vimblo::bench
