#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>
#include <memory>

// The place of a panel that another part of the application provides (the metronome, tuner,
// recorder and Jam panels): an empty card until the panel is given, then the panel itself,
// filling the place. It never pretends to be the panel.
class PanelPlace : public juce::Component
{
public:
    explicit PanelPlace (const juce::String& panelName);

    void setPanel (std::unique_ptr<juce::Component> newPanel, std::function<int()> contentHeight);
    juce::Component* getPanel() const { return panel.get(); }
    bool hasPanel() const { return panel != nullptr; }
    // The preferred height of the panel's content; 0 for an empty card.
    int getPreferredContentHeight() const;

    void resized() override;

private:
    std::unique_ptr<juce::Component> panel;
    std::function<int()> preferredContentHeight;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (PanelPlace)
};
