/*
 * Starts the game once per run on one shared virtual X display, lets it play for the given time,
 * ends it with SIGTERM and divides the CPU time it used by the wall time. The runs go one after
 * another, so they do not compete for the processor. A run that cannot start or ends early gets no
 * result, and the next one still goes ahead.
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
#include <string>
#include <thread>

#include "bench/BenchMaps.h"
#include "bench/Xvfb.h"

namespace vimblo::bench {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

std::optional<double> RunGame(const std::string& display, const std::vector<std::string>& args,
                              double seconds) {
    fs::path folder = ProgramFolder();
    // No user's game.conf: the settings are the ones given.
    std::string config = (fs::temp_directory_path() / "vimblo-pace-bench-XXXXXX").string();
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
    // wait4 reports the usage of this one child, where RUSAGE_CHILDREN would add in the earlier
    // ones.
    wait4(pid, &status, 0, &usage);
    double wall = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    fs::remove_all(config);
    if (!played)
        return std::nullopt;
    auto secs = [](const timeval& t) { return double(t.tv_sec) + double(t.tv_usec) / 1e6; };
    // CPU time adds up over the threads, so the result can exceed 1. With 3 s of user and 1 s of
    // system time over 10 s it is 0.4.
    return (secs(usage.ru_utime) + secs(usage.ru_stime)) / wall;
}

}  // namespace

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
