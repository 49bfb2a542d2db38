/*
 * Asks the X server for its table of pressed keys over a connection opened and closed within each
 * call.
 */
#include "platform/KeyboardState.h"

#include <X11/XKBlib.h>
#include <X11/Xlib.h>
#include <X11/keysym.h>

#include <initializer_list>

namespace KeyboardState
{
bool isShiftHeld()
{
    auto* display = XOpenDisplay (nullptr);
    if (display == nullptr)
        return false;
    char keys[32] = {};
    XQueryKeymap (display, keys);
    bool held = false;
    for (auto symbol : {XK_Shift_L, XK_Shift_R})
    {
        const auto code = XKeysymToKeycode (display, static_cast<KeySym> (symbol));
        // Keycode 50 is bit 2 of byte 6; code 0 means no key carries the symbol.
        if (code != 0 && (keys[code / 8] & (1 << (code % 8))) != 0)
            held = true;
    }
    XCloseDisplay (display);
    return held;
}
} // namespace KeyboardState
