#pragma once

// JUCE's X11 loop reads its display connection only when the connection's socket has data. Any
// question JUCE asks the X server in between (where the pointer is, which window has the focus,
// where a window is) reads the events already waiting on the socket into Xlib's queue, and the
// loop then leaves them there until more data comes: a key press or a click could wait for the
// next mouse move, or for ever on an idle screen. This wakes the loop when events wait unread.
namespace XEventWake
{
// When events wait unread in JUCE's queue, sends JUCE's connection an event of its own (to a
// window whose events JUCE ignores), so that its loop wakes and handles them all. True when it
// did. Message thread only; does nothing without an X display.
bool wakeIfEventsWaiting();

// Checks every 20 ms until JUCE shuts down, for a process that shows windows and has no timer of
// its own that calls wakeIfEventsWaiting (the application's main timer does; the tests use this).
void start();
} // namespace XEventWake
