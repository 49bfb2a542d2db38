#pragma once

#include "support/TestSupport.h"

// Waits on what a test checks, never on a time: the limits only bound a wait that went wrong.
namespace tonvik::test
{
// pumpUntil waits at least this long for its condition, whatever limit it is given: on a loaded
// machine a window, a popup or a JACK cycle can take seconds, and the limit is not what is tested.
constexpr int shortestConditionWaitMs = 10000;

// An audio device opening on the tests' JACK server: a few clients open, activate and connect,
// each of which waits for the server's next cycle, which a loaded machine can delay.
constexpr int deviceStartWaitMs = 30000;

// Runs the message loop until every message posted before the call has been delivered (a button's
// triggerClick, an async update, a callAsync): a marker posted behind them must come out.
bool drainMessages();

// Waits until the window is framed by the window manager and the X server has it where JUCE
// believes it is: a position read or set before that is overtaken by the window manager's own.
bool waitUntilSettled (juce::Component& window, int timeoutMilliseconds = 10000);

// Where the X server has the window's client area, in physical pixels; empty when unknown.
juce::Rectangle<int> serverBounds (juce::ComponentPeer& peer);

// What the window, its peer and the X server say of it, for the message of a wait that failed.
juce::String describeWindow (juce::Component& window);

// Whether the X server has the keyboard focus in the component's native window (or a window
// inside it). Asked on a connection of the tests' own, never on JUCE's: a question on JUCE's
// connection reads the events already waiting on its socket into Xlib's queue, and JUCE's loop,
// which wakes only when the socket has data, then leaves them there until more data comes (a
// key pressed meanwhile would arrive together with the next one).
bool hasServerFocus (juce::Component& component);
} // namespace tonvik::test
