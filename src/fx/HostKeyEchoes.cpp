// Only Xlib's own headers here: the hook that reads key events off the connection is declared in
// its internal header, which does not mix with the framework's, and defines min and max as macros,
// so it comes after the standard headers.
#include <algorithm>
#include <chrono>
#include <vector>

#include <X11/Xlibint.h>

#include "fx/HostKeyEchoes.h"

namespace HostKeyEchoes
{
namespace
{
using Clock = std::chrono::steady_clock;
using WireToEvent = Bool (*) (Display*, XEvent*, xEvent*);

struct Expected
{
    int type;
    unsigned int keycode;
    unsigned int state;
    Clock::time_point sentAt;
};

// Both guarded by the display's lock, which Xlib holds while it reads events.
std::vector<Expected> expected;
WireToEvent readKeyPress = nullptr;
WireToEvent readKeyRelease = nullptr;

Bool readKey (Display* display, XEvent* event, xEvent* wire)
{
    const auto original = (wire->u.u.type & 0x7f) == KeyRelease ? readKeyRelease : readKeyPress;
    if (original == nullptr || original (display, event, wire) == False)
        return False;
    if (!event->xkey.send_event || event->xkey.time != CurrentTime)
        return True;

    const auto now = Clock::now();
    for (auto it = expected.begin(); it != expected.end(); ++it)
    {
        if (now - it->sentAt > std::chrono::seconds (2))
            continue;
        if (it->type == event->type && it->keycode == event->xkey.keycode && it->state == event->xkey.state)
        {
            expected.erase (it);
            return False; // not queued: the framework never sees it
        }
    }
    return True;
}

// Sets the hook, and keeps the connection's own reader when the hook was not set yet (also on a
// new connection, which may sit where a closed one was).
void watch (Display* display)
{
    if (const auto previous = XESetWireToEvent (display, KeyPress, readKey); previous != readKey)
        readKeyPress = previous;
    if (const auto previous = XESetWireToEvent (display, KeyRelease, readKey); previous != readKey)
        readKeyRelease = previous;
}
} // namespace

void expect (_XDisplay* display, int type, unsigned int keycode, unsigned int state)
{
    watch (display);
    const auto now = Clock::now();
    expected.erase (std::remove_if (expected.begin(), expected.end(),
                                    [now] (const Expected& e)
                                    { return now - e.sentAt > std::chrono::seconds (2); }),
                    expected.end());
    expected.push_back ({type, keycode, state, now});
}
} // namespace HostKeyEchoes
