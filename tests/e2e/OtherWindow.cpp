/*
 * The constructor blocks until its window is mapped and focused; the destructor closes the same
 * display connection.
 */
#include "tests/e2e/OtherWindow.h"

#include <X11/Xlib.h>

namespace vimblo {

OtherWindow::OtherWindow(int x, int y) {
    Display* d = XOpenDisplay(nullptr);
    if (!d)
        return;
    display_ = d;
    int screen = DefaultScreen(d);
    window_ = XCreateSimpleWindow(d, RootWindow(d, screen), x, y, 200, 150, 0,
                                  BlackPixel(d, screen), WhitePixel(d, screen));
    // StructureNotifyMask delivers the MapNotify that the loop below needs to end.
    XSelectInput(d, window_, StructureNotifyMask | KeyPressMask);
    XMapRaised(d, window_);
    // Wait until it is on screen: focus can go only to a viewable window.
    for (XEvent e;;) {
        XNextEvent(d, &e);
        if (e.type == MapNotify)
            break;
    }
    XSetInputFocus(d, window_, RevertToPointerRoot, CurrentTime);
    // Xlib buffers requests: this makes the server process the focus change before returning.
    XSync(d, False);
}

OtherWindow::~OtherWindow() {
    if (!display_)
        return;
    Display* d = static_cast<Display*>(display_);
    // If the window still has the focus, it reverts to PointerRoot.
    XDestroyWindow(d, window_);
    XCloseDisplay(d);
}

}  // namespace vimblo
