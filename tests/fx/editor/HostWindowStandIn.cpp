#include "HostWindowStandIn.h"

// After the framework's headers: Xlib's macros (None, KeyPress) would clash with its names.
#include <X11/Xlib.h>

#include <chrono>
#include <thread>

namespace
{
// A top-level window that the window manager frames; 0 when it did not show within 10 s.
unsigned long makeWindow (Display* display, const char* name, int x)
{
    const auto window =
        XCreateSimpleWindow (display, DefaultRootWindow (display), x, 40, 520, 760, 0, 0, 0x202020);
    XStoreName (display, window, name);
    XSelectInput (display, window, StructureNotifyMask);
    XMapWindow (display, window);
    XFlush (display);
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds (10);
    for (XEvent event; std::chrono::steady_clock::now() < deadline;)
    {
        if (XCheckWindowEvent (display, window, StructureNotifyMask, &event) == False)
            std::this_thread::sleep_for (std::chrono::milliseconds (5));
        else if (event.type == MapNotify)
            return window;
    }
    XDestroyWindow (display, window);
    return 0;
}
} // namespace

HostWindowStandIn::HostWindowStandIn()
{
    display = XOpenDisplay (nullptr);
    if (display == nullptr)
        return;
    host = makeWindow (display, "Host stand-in", 40);
    elsewhere = makeWindow (display, "Elsewhere", 600);
    XSync (display, False);
}

HostWindowStandIn::~HostWindowStandIn()
{
    if (display == nullptr)
        return;
    XDestroyWindow (display, host);
    XDestroyWindow (display, elsewhere);
    XCloseDisplay (display);
}
