// Start-up as a user meets it: a program started under a private Xvfb, timed
// from its start until its first frame is on the screen (the form that
// presents it writes VIMBLO_FIRST_FRAME_FILE), then ended.
#pragma once

#include <optional>
#include <string>
#include <vector>

namespace vimblo::bench {

struct StartupRun {
    std::string What;               // the row of the table
    std::string Program;            // in the program folder
    std::vector<std::string> Args;  // after the program's name
    std::string Form;               // the form whose frame counts
    std::optional<double> Ms;       // median start-up time; none: failed
};

// Runs each `repetitions` times under one Xvfb, from the program folder.
void MeasureStartup(std::vector<StartupRun>& runs, int repetitions);

}  // namespace vimblo::bench
