/*
 * Empty implementations of the window chrome interface: calls leave the window untouched, and
 * placeWindowButtons reports 0. LiveResizeWatcher stores its two callbacks without calling them,
 * so code that waits for a resize notice gets none here.
 */
#include "look/MacWindowChrome.h"

namespace MacWindowChrome
{
void useDarkTitleBar (juce::Component&, juce::Colour) {}

void useMenuWindowLevel (juce::Component&) {}

void useTransparentTitleBar (juce::Component&) {}

int placeWindowButtons (juce::Component&, int, int)
{
    return 0;
}

void useZoomButtonFor (juce::Component&, std::function<void()>) {}

LiveResizeWatcher::LiveResizeWatcher (std::function<void()> onStart, std::function<void()> onEnd)
    : startFunction (std::move (onStart)), endFunction (std::move (onEnd))
{
}

LiveResizeWatcher::~LiveResizeWatcher()
{
    stop();
}

void LiveResizeWatcher::watch (juce::Component&) {}

void LiveResizeWatcher::stop() {}
} // namespace MacWindowChrome
