#pragma once

#include "journal_window/JournalTimerPanel.h"

// The big remaining time of the timer panel.
class JournalTimerPanel::Countdown : public juce::Label
{
public:
    explicit Countdown (JournalTimerPanel& owner);
    void update();

private:
    JournalTimerPanel& panel;
};

// The routines, each opened to its exercises, with the "+ Add exercise" rows.
class JournalTimerPanel::RoutineList : public juce::Component, public juce::SettableTooltipClient
{
public:
    struct Row
    {
        int kind = 0; // 0 routine header, 1 exercise, 2 "+ Add exercise", 3 empty-list hint
        juce::String routineId;
        int step = -1;
    };

    explicit RoutineList (JournalTimerPanel& owner);
    ~RoutineList() override;

    void rebuild();
    int rowHeight (const Row& row) const;
    int totalHeight() const;
    int rowAt (int y) const;
    // The row's top in the list, for tests and menus.
    juce::Rectangle<int> rowBounds (int index) const;

    void mouseUp (const juce::MouseEvent&) override;
    void paint (juce::Graphics&) override;

    std::vector<Row> rows;

private:
    void paintRoutine (juce::Graphics&, const JournalRoutine&, juce::Rectangle<int> area, bool running) const;
    void paintStep (juce::Graphics&, const JournalRoutine&, int index, juce::Rectangle<int> area) const;

    JournalTimerPanel& panel;
};

// The song and speed fields of the exercise dialog, with the click fields for an exercise
// without a song.
class StepClickFields : public juce::Component
{
public:
    explicit StepClickFields (const JournalRoutine::Step& step);
    ~StepClickFields() override;
    void resized() override;
    int getBpm() const;
    int meterId() const { return meterBox.getSelectedId(); }

    juce::ToggleButton metronomeButton{"Metronome"};
    juce::TextEditor bpmEditor;
    juce::Label bpmLabel;
    juce::ComboBox meterBox;
};

class StepSongFields : public juce::Component
{
public:
    StepSongFields (const JournalRoutine::Step& step, const PracticeLibrary* library);
    ~StepSongFields() override;
    void paint (juce::Graphics&) override;
    void resized() override;

    static juce::String titleOf (const PracticeSong& song);
    void showFields();
    juce::String chosenTitle() const;
    JournalRoutine::Step result() const;
    bool librarySongChosen() const;
    bool missingSongChosen() const { return songBox.getSelectedId() == missingSongItem; }

    static constexpr int missingSongItem = 9999;

    JournalRoutine::Step step;
    std::vector<PracticeSong> songs;
    juce::Label speedLabel;
    juce::ComboBox songBox;
    juce::TextEditor speedEditor;
    StepClickFields clickFields;
};
