#pragma once

struct _XDisplay;

// Notices the user coming back to the host's window that holds the FX's window: a click on its
// title bar or a pick from the window list moves the X focus into it from outside. The host then
// holds the keyboard and keeps the keys it binds itself (Ardour's space, a, l, q, w...), so a
// prompt that waited for the first key the host hands on would lose that key. It watches the
// windows around the FX's on an X connection of its own, which the framework's event loop never
// reads.
class HostWindowReturn
{
public:
    HostWindowReturn() = default;
    ~HostWindowReturn();

    // Watches the windows that hold this native window, up to the desktop. Watching the same
    // window again does nothing; another window replaces it.
    void watch (void* fxWindow);

    // True when the X focus entered the watched windows from outside since the last call and is
    // not in the FX's window now. False when nothing is watched.
    bool cameBack();

private:
    void stop();

    _XDisplay* display = nullptr;
    unsigned long watched = 0;

    HostWindowReturn (const HostWindowReturn&) = delete;
    HostWindowReturn& operator= (const HostWindowReturn&) = delete;
};
