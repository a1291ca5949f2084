// Sleeping until the window system has something for us: on X11, a wait on
// the display connection itself, which sends nothing to any window. Kept
// apart, since Xlib's macros clash with the names of other headers.
#pragma once

struct SDL_Window;

namespace vimblo {

// The file descriptor of the X connection `window` belongs to; -1 when it is
// not an X11 window (another video driver) or the driver will not say.
int DisplayConnectionFd(SDL_Window* window);

}  // namespace vimblo
