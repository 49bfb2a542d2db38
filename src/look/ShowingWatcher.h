#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>

// Tells its owner when a component starts or stops showing on screen, its parents' visibility
// and a move to another parent included: a view that animates on a timer runs it only while it
// can be seen, so a hidden panel costs no wake-ups at rest.
class ShowingWatcher : private juce::ComponentMovementWatcher
{
public:
    ShowingWatcher (juce::Component& watched, std::function<void (bool showing)> changed)
        : juce::ComponentMovementWatcher (&watched), onChange (std::move (changed))
    {
    }

private:
    void componentMovedOrResized (bool, bool) override {}
    void componentPeerChanged() override {}
    void componentVisibilityChanged() override
    {
        if (onChange != nullptr)
            if (auto* watched = getComponent())
                onChange (watched->isShowing());
    }

    using juce::ComponentMovementWatcher::componentMovedOrResized;
    using juce::ComponentMovementWatcher::componentVisibilityChanged;

    std::function<void (bool)> onChange;
};
