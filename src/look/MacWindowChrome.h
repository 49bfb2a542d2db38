#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>

// Native window chrome. The macOS edition darkens title bars, moves the window buttons over the
// content and raises menu windows; Linux window managers own all of it, so these keep the
// interface and change nothing.
namespace MacWindowChrome
{
void useDarkTitleBar (juce::Component& window, juce::Colour colour);
void useMenuWindowLevel (juce::Component& window);
void useTransparentTitleBar (juce::Component& window);
// The right edge of the placed button row in window points; 0: nothing was placed.
int placeWindowButtons (juce::Component& window, int x, int y);
void useZoomButtonFor (juce::Component& window, std::function<void()> onZoom);

// Notice of a native live resize; the window manager resizes Linux windows without one.
class LiveResizeWatcher
{
public:
    LiveResizeWatcher (std::function<void()> onStart, std::function<void()> onEnd);
    ~LiveResizeWatcher();
    void watch (juce::Component& window);
    void stop();

private:
    std::function<void()> startFunction, endFunction;
};
} // namespace MacWindowChrome
