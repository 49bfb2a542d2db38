#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

// The keyboard goes back to the main window when a side window or a plug-in editor closes: the
// window manager would hand the focus to any window, or to none, and the main window's keys
// (Ctrl+Z, the shortcuts) would stop working until the user clicked it. Message thread only.
namespace WindowFocus
{
// The window the keyboard returns to; held weakly, so it may be deleted without telling.
void setHome (juce::Component* window);
juce::Component* home();

// After `closed` was hidden (or deleted: null): activates the home window, unless another of this
// application's windows has the focus, the home window is hidden or minimised, or a modal dialog
// is up.
void returnHome (const juce::Component* closed);
} // namespace WindowFocus
