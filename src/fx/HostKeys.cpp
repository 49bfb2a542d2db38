// The X headers come through JUCE's own switch, which also declares its X11 window system; this
// file is compiled without the shared precompiled header, which holds JUCE's headers without them.
#define JUCE_GUI_BASICS_INCLUDE_XHEADERS 1
#include <juce_gui_basics/juce_gui_basics.h>

#include "fx/HostKeyEchoes.h"
#include "fx/HostKeys.h"

namespace HostKeys
{
namespace
{
// The framework's mark on navigation and function keys read from X key events.
constexpr int extendedKey = 0x10000000;
// X's KeyPress event type, a macro the framework's headers take back for its own KeyPress class.
constexpr int keyPressEvent = 2;

// The X key symbol of a key, the reverse of the framework's translation of X key events:
// navigation and function keys, Return, Escape, Tab and Backspace keep the low byte of their
// symbol, characters their code.
KeySym symbolOf (const juce::KeyPress& key)
{
    const auto code = key.getKeyCode();
    if ((code & extendedKey) != 0)
        return (KeySym)(0xff00 | (code & 0xff));
    switch (code)
    {
    case 0x08:
    case 0x09:
    case 0x0d:
    case 0x1b:
        return (KeySym)(0xff00 | code);
    default:
        break;
    }
    if (code > 0 && code < 0x100)
        return (KeySym)code;
    if (code >= 0x100 && code <= 0x10ffff)
        return (KeySym)(0x01000000 | code);
    return NoSymbol;
}

unsigned int stateOf (const juce::ModifierKeys& modifiers)
{
    unsigned int state = 0;
    if (modifiers.isShiftDown())
        state |= ShiftMask;
    if (modifiers.isCtrlDown())
        state |= ControlMask;
    if (modifiers.isAltDown())
        state |= Mod1Mask;
    return state;
}
} // namespace

bool handBack (juce::ComponentPeer& peer, const juce::KeyPress& key)
{
    auto* system = juce::XWindowSystem::getInstanceWithoutCreating();
    auto* display = system != nullptr ? system->getDisplay() : nullptr;
    const auto window = (::Window) (juce::pointer_sized_uint)peer.getNativeHandle();
    if (display == nullptr || window == 0 || !peer.isFocused())
        return false;

    juce::XWindowSystemUtilities::ScopedXLock lock;
    ::Window root = 0, parent = 0, *children = nullptr;
    unsigned int count = 0;
    if (XQueryTree (display, window, &root, &parent, &children, &count) == 0)
        return false;
    if (children != nullptr)
        XFree (children);
    if (parent == 0 || parent == root)
        return false;

    const auto symbol = symbolOf (key);
    const auto keycode = symbol != NoSymbol ? XKeysymToKeycode (display, symbol) : 0;
    if (keycode == 0)
        return false;

    XEvent event{};
    event.xkey.display = display;
    event.xkey.window = parent;
    event.xkey.root = root;
    event.xkey.subwindow = None;
    event.xkey.time = CurrentTime;
    event.xkey.same_screen = True;
    event.xkey.keycode = keycode;
    event.xkey.state = stateOf (key.getModifiers());
    for (const auto type : {keyPressEvent, KeyRelease})
    {
        event.xkey.type = type;
        HostKeyEchoes::expect (display, type, keycode, event.xkey.state);
        // To the client that made the host's window: the host, which treats it as typed there.
        XSendEvent (display, parent, False, NoEventMask, &event);
    }
    XFlush (display);
    return true;
}
} // namespace HostKeys
