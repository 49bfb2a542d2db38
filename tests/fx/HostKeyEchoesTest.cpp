// Keys the FX hands back to its host come back from a host that hands every key on to the plug-in
// (Ardour with its keyboard button on): the X connection drops exactly those, as it reads them.
#include "FxTestRig.h"
#include "fx/HostKeyEchoes.h"

#include <X11/Xlib.h>
#include <X11/keysym.h>

TEST (HostKeyEchoesTest, OnlyTheKeyEventsSentBackReturningAsTheHostsAreDropped)
{
    TONVIK_REQUIRE_DISPLAY();
    auto* display = XOpenDisplay (nullptr);
    ASSERT_NE (display, nullptr);
    const auto root = DefaultRootWindow (display);
    const auto window = XCreateSimpleWindow (display, root, 0, 0, 10, 10, 0, 0, 0);
    XSelectInput (display, window, KeyPressMask | KeyReleaseMask);
    const auto space = XKeysymToKeycode (display, XK_space);
    const auto letter = XKeysymToKeycode (display, XK_a);

    // A key event as a host hands it on to the FX's window: sent, so marked as synthetic.
    const auto arrives = [&] (int type, unsigned int keycode, unsigned int state, Time time)
    {
        XEvent event{};
        event.xkey.type = type;
        event.xkey.display = display;
        event.xkey.window = window;
        event.xkey.root = root;
        event.xkey.time = time;
        event.xkey.keycode = keycode;
        event.xkey.state = state;
        event.xkey.same_screen = True;
        XSendEvent (display, window, False, NoEventMask, &event);
        XSync (display, False); // reads what the server sent back into the queue
        XEvent received;
        return XCheckTypedWindowEvent (display, window, type, &received) == True;
    };

    // The FX handed Shift+Space back, pressed and released, with no time of its own.
    HostKeyEchoes::expect (display, KeyPress, space, ShiftMask);
    HostKeyEchoes::expect (display, KeyRelease, space, ShiftMask);
    struct Case
    {
        const char* what;
        int type;
        unsigned int keycode;
        unsigned int state;
        Time time;
        bool arrives;
    };
    const Case cases[] = {
        {"another key", KeyPress, letter, ShiftMask, CurrentTime, true},
        {"the key without its modifier", KeyPress, space, 0, CurrentTime, true},
        {"the key as typed in the host's window, with the server's time", KeyPress, space, ShiftMask, 4242,
         true},
        {"the key sent back", KeyPress, space, ShiftMask, CurrentTime, false},
        {"the key a second time: it was sent back once", KeyPress, space, ShiftMask, CurrentTime, true},
        {"its release sent back", KeyRelease, space, ShiftMask, CurrentTime, false},
    };
    for (const auto& c : cases)
        EXPECT_EQ (arrives (c.type, c.keycode, c.state, c.time), c.arrives) << c.what;

    XDestroyWindow (display, window);
    XCloseDisplay (display);
}
