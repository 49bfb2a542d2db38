// Only Xlib here: its macros (None, Bool, KeyPress) clash with the framework's names.
#include <X11/Xlib.h>

#include "fx/HostWindowReturn.h"

namespace
{
// The focus came into the window or into a window inside it from a window outside it; not a move
// between the windows inside (the FX's window giving it to the host's), nor a keyboard grab.
bool entersFromOutside (const XFocusChangeEvent& event)
{
    if (event.mode != NotifyNormal && event.mode != NotifyWhileGrabbed)
        return false;
    return event.detail == NotifyAncestor || event.detail == NotifyVirtual ||
           event.detail == NotifyNonlinear || event.detail == NotifyNonlinearVirtual;
}

// The window's parent, 0 at the root or when the window is gone.
Window parentOf (Display* display, Window window)
{
    Window root = 0, parent = 0, *children = nullptr;
    unsigned int count = 0;
    if (XQueryTree (display, window, &root, &parent, &children, &count) == 0)
        return 0;
    if (children != nullptr)
        XFree (children);
    return parent == root ? 0 : parent;
}
} // namespace

HostWindowReturn::~HostWindowReturn()
{
    stop();
}

void HostWindowReturn::watch (void* fxWindow)
{
    const auto window = (Window)fxWindow;
    if (window == watched)
        return;
    stop();
    // A connection that could not be opened is not asked for again on every tick.
    watched = window;
    if (window == 0 || (display = XOpenDisplay (nullptr)) == nullptr)
        return;
    // Every window around the FX's: the host's own holders, its top-level window and the window
    // manager's frame. The focus entering any of them from outside is a return to the host's
    // window; events for these windows go to this connection only.
    for (auto holder = parentOf (display, window); holder != 0; holder = parentOf (display, holder))
        XSelectInput (display, holder, FocusChangeMask);
    XFlush (display);
}

bool HostWindowReturn::cameBack()
{
    if (display == nullptr)
        return false;
    bool entered = false;
    while (XPending (display) > 0)
    {
        XEvent event;
        XNextEvent (display, &event);
        if (event.type == FocusIn && entersFromOutside (event.xfocus))
            entered = true;
    }
    if (!entered)
        return false;

    // A click straight into the FX's window brings the focus in too: it is there already.
    Window focus = 0;
    int revert = 0;
    XGetInputFocus (display, &focus, &revert);
    for (auto inside = focus; inside != None && inside != PointerRoot && inside != 0;
         inside = parentOf (display, inside))
        if (inside == watched)
            return false;
    return true;
}

void HostWindowReturn::stop()
{
    if (display != nullptr)
        XCloseDisplay (display);
    display = nullptr;
    watched = 0;
}
