#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>

// The views that share the Practice window's content area with the player but arrive with
// their own issues: the catalogue browser and the JOURNAL page. Until then each is a plain card
// with its title, so the view switches and the layout already work.
class PracticeViewCard : public juce::Component
{
public:
    explicit PracticeViewCard (const juce::String& heading);
    void paint (juce::Graphics&) override;

private:
    juce::String heading;
};

class PracticeExplorerCard : public PracticeViewCard
{
public:
    PracticeExplorerCard();
    void resized() override;

    std::function<void()> onBack;

private:
    juce::TextButton backButton{"BACK"};
};

class PracticeJournalCard : public PracticeViewCard
{
public:
    PracticeJournalCard() : PracticeViewCard ("JOURNAL") {}
};
