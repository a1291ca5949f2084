// The game's pace as a user meets it: VimbloSDK on the demo map in a private
// Xvfb for a while of wall time, then ended; the CPU time the child used
// (getrusage of the child, its GL driver's threads included; not the X
// server's) per second of wall time, in cores.
#pragma once

#include <optional>
#include <string>
#include <vector>

namespace vimblo::bench {

struct PaceRun {
    std::string What;               // "default pace", "uncapped (--fps 0)"
    std::vector<std::string> Args;  // after "Demo.vcm"
    std::optional<double> Cores;    // CPU seconds per wall second; none: failed
};

// Runs each in turn for `seconds` under one Xvfb, from the program folder.
void MeasureGamePace(std::vector<PaceRun>& runs, double seconds);

// The editor left alone: VimbloEditorSDK with its empty level in a private
// Xvfb, its CPU time (all its threads, from /proc) per wall second over
// `seconds` once it has shown its window; then its close box, and the time
// until the process has ended.
struct EditorIdle {
    std::optional<double> Cores;   // none: failed
    std::optional<double> QuitMs;  // none: it did not end within 10 s
};
EditorIdle MeasureEditorIdle(double seconds);

}  // namespace vimblo::bench
