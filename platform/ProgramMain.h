// The frame of a windowed program: the SDL session, the message pump, and the
// rule that an error anywhere is shown in a message box (and on stderr) and
// ends the program with exit code 1.
#pragma once

#include <functional>

#include "platform/Forms.h"

namespace vimblo {

// Thrown to end the program with an exit code, unwinding every window.
struct EndProgram {
    int Code = 0;
};

// Runs `run` with the program's pump and returns its exit code, or the code of
// an EndProgram it throws; any other error is reported under `programName`.
int RunWindowProgram(const char* programName, const std::function<int(SdlPump&)>& run);

}  // namespace vimblo
