/*
 * Times how long a program takes from launch to the first frame it presents. Each try gets a fresh
 * temporary settings folder and the path of a marker file in it; the appearance of that file stops
 * the clock, and its first line names the form that was shown. The tries follow one another on one
 * shared virtual display, and their median becomes the program's result.
 */
#include "bench/StartupBench.h"

#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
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

// Milliseconds from the start of the program until `run.Form` presented its
// first frame; none when it failed, ended first, or took over 30 s.
std::optional<double> TimeOnce(const std::string& display, const StartupRun& run) {
    const fs::path folder = ProgramFolder();
    // No user's settings or recent files: a fresh user's start.
    std::string home = (fs::temp_directory_path() / "vimblo-startup-bench-XXXXXX").string();
    if (!mkdtemp(home.data()))
        return std::nullopt;
    const fs::path marker = fs::path(home) / "first-frame";
    const auto start = std::chrono::steady_clock::now();
    pid_t pid =
        StartProgram(display, folder, run.Program, run.Args,
                     {{"XDG_CONFIG_HOME", home}, {"VIMBLO_FIRST_FRAME_FILE", marker.string()}});
    if (pid < 0)
        return std::nullopt;
    std::optional<double> ms;
    int status = 0;
    bool ended = false;
    while (std::chrono::steady_clock::now() - start < 30s) {
        std::error_code ec;
        if (fs::exists(marker, ec)) {
            ms = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start)
                     .count();
            break;
        }
        if (waitpid(pid, &status, WNOHANG) == pid) {
            ended = true;
            break;
        }
        // This pause between looks at the marker limits how late its appearance is noticed.
        std::this_thread::sleep_for(500us);
    }
    if (!ended) {
        // SDL turns the signal into a quit; a program that ignores it is killed.
        kill(pid, SIGTERM);
        // 500 waits of 10 ms give the program about 5 s to quit. waitpid also reaps it, so that
        // the check after the loop does not find a zombie.
        for (int i = 0; i < 500 && waitpid(pid, &status, WNOHANG) != pid; ++i)
            std::this_thread::sleep_for(10ms);
        if (kill(pid, 0) == 0) {
            kill(pid, SIGKILL);
            waitpid(pid, &status, 0);
        }
    }
    // The marker has to be read before remove_all deletes the folder that holds it.
    std::string form;
    if (std::ifstream in(marker); in)
        std::getline(in, form);
    fs::remove_all(home);
    if (ms && form != run.Form) {
        std::fprintf(stderr, "start-up: %s showed %s first, not %s\n", run.Program.c_str(),
                     form.c_str(), run.Form.c_str());
        return std::nullopt;
    }
    return ms;
}

}  // namespace

void MeasureStartup(std::vector<StartupRun>& runs, int repetitions) {
    Xvfb x;
    if (x.Display().empty()) {
        std::fprintf(stderr, "start-up: Xvfb did not start\n");
        return;
    }
    for (StartupRun& r : runs) {
        std::vector<double> times;
        for (int i = 0; i < repetitions; ++i) {
            std::optional<double> ms = TimeOnce(x.Display(), r);
            if (!ms) {
                std::fprintf(stderr, "start-up: %s did not show its first frame\n", r.What.c_str());
                // One failed try discards the whole series, so a median is never taken from fewer
                // starts than asked for.
                times.clear();
                break;
            }
            times.push_back(*ms);
        }
        if (times.empty())
            continue;
        std::sort(times.begin(), times.end());
        // With 15 tries this is index 7, the true middle; an even number would give the upper of
        // the two middle times.
        r.Ms = times[times.size() / 2];
    }
}

}  // namespace vimblo::bench
