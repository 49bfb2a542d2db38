// An event that one of JUCE's own questions to the X server read into Xlib's queue, where JUCE's
// loop does not look until more data comes on the socket, is found by the event wake (started in
// every test process, as in the application) and handled.
#include "look/XEventWake.h"
#include "support/TestSupport.h"
#include "support/Waits.h"

#include <juce_gui_basics/juce_gui_basics.h>

namespace
{
struct KeyCounter : juce::Component
{
    bool keyPressed (const juce::KeyPress&) override
    {
        ++keys;
        return true;
    }
    int keys = 0;
};
} // namespace

// After JUCE's names: X11's macros (KeyPress among them) would replace them.
#include <X11/Xlib.h>
#include <X11/keysym.h>

TEST (XEventWakeTest, AKeyLeftInXlibsQueueByAServerQuestionIsStillHandled)
{
    TONVIK_REQUIRE_DISPLAY();
    KeyCounter window;
    window.setBounds (100, 100, 200, 120);
    window.setWantsKeyboardFocus (true);
    window.addToDesktop (juce::ComponentPeer::windowHasTitleBar);
    window.setVisible (true);
    ASSERT_TRUE (tonvik::test::waitUntilSettled (window));
    auto* peer = window.getPeer();
    ASSERT_NE (peer, nullptr);

    // A key press sent to the window from a connection of the test's own, and known to have
    // reached the server before the next step.
    auto* own = XOpenDisplay (nullptr);
    ASSERT_NE (own, nullptr);
    const auto handle = (::Window) (juce::pointer_sized_uint)peer->getNativeHandle();
    XEvent press{};
    press.xkey.type = KeyPress;
    press.xkey.display = own;
    press.xkey.window = handle;
    press.xkey.root = DefaultRootWindow (own);
    press.xkey.time = CurrentTime;
    press.xkey.same_screen = True;
    press.xkey.keycode = XKeysymToKeycode (own, XK_a);
    ASSERT_NE (XSendEvent (own, handle, True, KeyPressMask, &press), 0);
    XSync (own, False);
    XCloseDisplay (own);

    // A question on JUCE's connection (the focus query JUCE makes for isFocused) reads the press
    // into Xlib's queue before JUCE's loop has seen the socket. The wake finds it there, and the
    // loop then handles it. Nothing stays waiting: the window manager's own late events can be
    // read in meanwhile, but each wake has the loop handle what it found.
    juce::ignoreUnused (peer->isFocused());
    EXPECT_EQ (window.keys, 0);
    EXPECT_TRUE (XEventWake::wakeIfEventsWaiting());
    EXPECT_TRUE (tonvik::test::pumpUntil ([&] { return window.keys == 1; }, 10000));
    EXPECT_TRUE (tonvik::test::pumpUntil ([] { return !XEventWake::wakeIfEventsWaiting(); }, 10000));
    EXPECT_EQ (window.keys, 1);
}
