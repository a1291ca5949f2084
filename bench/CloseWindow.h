// The close box of a program's window, as a window manager works it. Kept
// apart, since Xlib's macros clash with the names of other headers.
#pragma once

#include <sys/types.h>
#include <string>

namespace vimblo::bench {

// Sends WM_DELETE_WINDOW to every top-level window of process `pid` on
// `display`; false when it has none yet (or there is no display).
bool CloseWindowsOf(const std::string& display, pid_t pid);

}  // namespace vimblo::bench
