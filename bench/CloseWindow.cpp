/*
 * Asks the X server for the root window's direct children, picks those whose _NET_WM_PID property
 * holds the wanted process id, and sends each the client message by which a window manager asks a
 * window to close. Each call opens and closes its own connection, so a caller can repeat it until
 * a window has appeared.
 */
#include "bench/CloseWindow.h"

#include <X11/Xatom.h>
#include <X11/Xlib.h>

namespace vimblo::bench {

bool CloseWindowsOf(const std::string& display, pid_t pid) {
    Display* d = XOpenDisplay(display.c_str());
    if (!d)
        return false;
    const Atom wmPid = XInternAtom(d, "_NET_WM_PID", False);
    const Atom protocols = XInternAtom(d, "WM_PROTOCOLS", False);
    const Atom deleteWindow = XInternAtom(d, "WM_DELETE_WINDOW", False);
    Window root = DefaultRootWindow(d), parent = 0, *children = nullptr;
    unsigned int count = 0;
    bool sent = false;
    if (XQueryTree(d, root, &root, &parent, &children, &count)) {
        for (unsigned int i = 0; i < count; ++i) {
            Atom type = 0;
            int format = 0;
            unsigned long items = 0, after = 0;
            unsigned char* data = nullptr;
            // Xlib hands out 32-bit property items as longs, even where a long has 64 bits, so the
            // id is read through an unsigned long.
            if (XGetWindowProperty(d, children[i], wmPid, 0, 1, False, XA_CARDINAL, &type, &format,
                                   &items, &after, &data) == Success &&
                data && items == 1 && format == 32 &&
                pid_t(*reinterpret_cast<unsigned long*>(data)) == pid) {
                XEvent e{};
                e.xclient.type = ClientMessage;
                e.xclient.window = children[i];
                e.xclient.message_type = protocols;
                e.xclient.format = 32;
                e.xclient.data.l[0] = long(deleteWindow);
                e.xclient.data.l[1] = CurrentTime;
                // With an empty event mask the server delivers the event to the client that
                // created the window.
                XSendEvent(d, children[i], False, NoEventMask, &e);
                sent = true;
            }
            // Xlib allocated the data, so it is freed for windows that did not match too.
            if (data)
                XFree(data);
        }
        if (children)
            XFree(children);
    }
    XFlush(d);
    XCloseDisplay(d);
    return sent;
}

}  // namespace vimblo::bench
