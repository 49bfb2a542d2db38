#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <optional>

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
// Whether a window manager runs on the display (it announces itself on the root window).
bool hasWindowManager();
// Whether the window manager has taken the native window on (framed, placed and shown it): it
// publishes the frame's sizes before it places the window. False without a window manager.
bool isManaged (const juce::Component& window);
// Where the X server has the client area of this component's native window now, in logical
// pixels: the window manager may have moved it since JUCE last heard. Nothing without a peer.
std::optional<juce::Point<int>> serverPositionOf (const juce::Component& window);
// Moves the native window's client area to topLeft (logical pixels) through the X server, also
// when JUCE's own record already has it there, which would make JUCE skip the move. A framed
// window is moved through the window manager, which moves it even when the request names the
// corner the window's client area has now.
void moveClientTo (juce::Component& window, juce::Point<int> topLeft);
// Makes the framework read where the X server has the native window: it does not always hear of
// the move that framing a newly shown window made (the window manager puts the frame's corner
// where the client area was asked for), and keeps the place it asked for until the next move.
// The window's moved() follows when the record changes; the window itself does not move.
void rereadPlace (juce::Component& window);
// Makes the framework write the native window's size hints again, from the window's constrainer
// and the frame the framework knows now: it writes them only when it hears of the window. The
// window's moved() or resized() follows when the framework's record of it changes.
void renewSizeHints (juce::Component& window);
// Puts a hidden native window, which the window manager let go of, where the window manager will
// frame it with its client area at clientTopLeft (logical pixels) when it is shown again: the
// frame's corner goes where the window stands. frame: the frame it had.
void placeWithdrawn (juce::Component& window, juce::Point<int> clientTopLeft, juce::BorderSize<int> frame);
// Asks the window manager to show the native window again where it stood, as it does at a first
// showing: JUCE leaves the position out of a resizable window's size hints once the window was
// framed, and a window shown again without it is placed anew. Call it before showing.
void keepPlaceAtNextShow (juce::Component& window);
} // namespace WindowManagerFrame
