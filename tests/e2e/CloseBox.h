// The close box of a window as a window manager works it: the
// WM_DELETE_WINDOW client message. Kept apart, since Xlib's macros clash with
// the names of other headers.
#pragma once

#include <string>

namespace vimblo {

// Sends the close request to the X window with this id; false when there is
// no display.
bool SendCloseRequest(unsigned long window);

}  // namespace vimblo
