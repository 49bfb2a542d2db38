/*
 * Holds a panel supplied later and keeps it filling this component; setPanel() replaces it and
 * accepts null to empty the place.
 */
#include "main/PanelPlace.h"

PanelPlace::PanelPlace (const juce::String& panelName)
{
    setName (panelName);
    setInterceptsMouseClicks (false, true);
}

void PanelPlace::setPanel (std::unique_ptr<juce::Component> newPanel, std::function<int()> contentHeight)
{
    // The old panel leaves the child list here, before the move below destroys it.
    if (panel != nullptr)
        removeChildComponent (panel.get());
    panel = std::move (newPanel);
    preferredContentHeight = std::move (contentHeight);
    if (panel != nullptr)
    {
        addAndMakeVisible (*panel);
        panel->setBounds (getLocalBounds());
    }
}

int PanelPlace::getPreferredContentHeight() const
{
    // A negative height, say -5, becomes 0.
    return panel != nullptr && preferredContentHeight != nullptr ? juce::jmax (0, preferredContentHeight())
                                                                 : 0;
}

void PanelPlace::resized()
{
    if (panel != nullptr)
        panel->setBounds (getLocalBounds());
}
