#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>

// A view that shares the Practice window's content area with the player but arrives with its
// own issue: the JOURNAL page. Until then it is a plain card with its title, so the view
// switches and the layout already work.
class PracticeViewCard : public juce::Component
{
public:
    explicit PracticeViewCard (const juce::String& heading);
    void paint (juce::Graphics&) override;

private:
    juce::String heading;
};

class PracticeJournalCard : public PracticeViewCard
{
public:
    PracticeJournalCard() : PracticeViewCard ("JOURNAL") {}
};
