/*
 * Asks SDL for the native X11 display behind a window and returns its connection's descriptor, or
 * -1.
 */
#include "platform/DisplayWait.h"

#include <SDL.h>
#include <SDL_syswm.h>

namespace vimblo {

int DisplayConnectionFd(SDL_Window* window) {
#if defined(SDL_VIDEO_DRIVER_X11)
    if (!window)
        return -1;
    SDL_SysWMinfo info;
    // SDL reads this version before it fills the structure.
    SDL_VERSION(&info.version);
    if (!SDL_GetWindowWMInfo(window, &info) || info.subsystem != SDL_SYSWM_X11 ||
        !info.info.x11.display)
        return -1;
    return ConnectionNumber(info.info.x11.display);
#else
    (void)window;
    return -1;
#endif
}

}  // namespace vimblo
