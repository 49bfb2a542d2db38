#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

// Native window chrome. The macOS edition darkens title bars and raises menu windows; Linux
// window managers own both, so these keep the interface and do nothing.
namespace MacWindowChrome
{
void useDarkTitleBar (juce::Component& window, juce::Colour colour);
void useMenuWindowLevel (juce::Component& window);
} // namespace MacWindowChrome
