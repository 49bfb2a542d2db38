#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

// What the X11 window manager tells about its windows: the border it draws around a window
// (_NET_FRAME_EXTENTS) and the part of the screen that panels and docks leave free
// (_NET_WORKAREA). Both read the properties on a connection of their own, so they work beside
// JUCE's; without a window manager they answer "none".
namespace WindowManagerFrame
{
// The border sizes (top, left, bottom, right) around the native window of this component's
// peer; all zero without a peer, without a window manager or before it framed the window.
juce::BorderSize<int> frameOf (const juce::Component& window);
// The window manager's work area of the current desktop in logical pixels; empty when none is
// published.
juce::Rectangle<int> workArea();
// A display's user area, cut to the window manager's work area where they overlap.
juce::Rectangle<int> userAreaOf (const juce::Displays::Display& display);
} // namespace WindowManagerFrame
