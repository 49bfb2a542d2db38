/*
 * Holds a countdown and the panel that drives it from the routines of a practice journal. The
 * panel keeps two positions: the step loaded into the timer (loadedRoutineId, loadedStep) and the
 * step a running routine has reached (runningRoutineId, runningStep). They can differ, so code
 * that moves or removes steps has to look after both. The routine methods take a routine id and a
 * step index, change the journal and then refresh the list, while the owner is reached through the
 * std::function members.
 */
#pragma once

#include "journal/PracticeJournal.h"
#include "practice/PracticeLibrary.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <array>
#include <functional>

// The countdown of timed practice. Time is read from the clock at every use, never counted in
// ticks, so a late tick cannot make it drift; tests replace the clock.
struct PracticeTimer
{
    // In seconds, hence the division by 1000; a replacement clock must use the same unit as
    // lengthSeconds.
    std::function<double()> clock = [] { return juce::Time::getMillisecondCounterHiRes() / 1000.0; };
    int lengthSeconds = 180;
    bool running = false;
    double elapsedSeconds = 0.0;
    double startedAt = 0.0;

    double done() const;
    double remaining() const;
};

// The TIMER and ROUTINES panel of the JOURNAL page: a countdown with presets and the metronome
// box, and the routines of timed exercises run one after another, their time logged.
class JournalTimerPanel : public juce::Component, private juce::Timer
{
public:
    // Declared here without a body and held by unique_ptr, so the destructor has to be defined
    // where both classes are complete.
    class Countdown;
    class RoutineList;

    // In seconds, so 2, 3, 5 and 10 minutes; the size matches presetButtons.
    static constexpr std::array<int, 4> presetSeconds{120, 180, 300, 600};

    explicit JournalTimerPanel (PracticeJournal& journal);
    ~JournalTimerPanel() override;

    // Owner callbacks, set once; every call site skips an empty one.
    std::function<void()> onChanged;
    std::function<bool (bool)> onSetClickEnabled;
    std::function<void (int, int, int)> onSetTempoAndMeter;
    std::function<void()> onFinished;
    // Called for steps with a song. The step lives in the journal's vector, so a receiver that
    // needs it later must copy it.
    std::function<void (const JournalRoutine::Step&)> onLoadStep;
    std::function<void (bool)> onFollowSong;

    PracticeTimer timer;
    std::function<juce::Time()> now = [] { return juce::Time::getCurrentTime(); };
    PracticeJournal& journal;
    // May be null: songs then read as not in the library and the exercise dialog offers none.
    const PracticeLibrary* library = nullptr;

    // Timer operations.
    static juce::String lengthText (int seconds);
    juce::String countdownText() const;
    void startPause();
    void tick();
    void reset();
    void stop() { reset(); }
    void restart();
    void chooseLength (int seconds);
    void addMinute();
    void setMetronomeBox (bool on);
    bool isRunning() const { return timer.running; }
    bool isFlashing() const { return flashUntil != 0; }

    // Routines.
    void routinesChanged();
    // Returns the new routine's id, or an empty string when the name is blank or the journal is
    // full.
    juce::String addRoutine (const juce::String& name);
    void renameRoutine (const juce::String& id, const juce::String& name);
    void removeRoutine (const juce::String& id);
    void addStep (const juce::String& id, const juce::String& name, int seconds, const juce::String& notes);
    void updateStep (const juce::String& id, int index, const juce::String& name, int seconds,
                     const juce::String& notes);
    void removeStep (const juce::String& id, int index);
    void moveStep (const juce::String& id, int index, int delta);
    void setStepMetronome (const juce::String& id, int index, bool on, int bpm, int beatsPerBar,
                           int denominator);
    void setStepSong (const juce::String& id, int index, const JournalRoutine::Step& source);
    // False when the routine is unknown or already has its full number of steps.
    bool addSongStep (const juce::String& routineId, const PracticeSong& song);
    static JournalRoutine::Step stepFromSong (const PracticeSong& song);
    void loadStep (const juce::String& id, int index);
    void switchToStep (const juce::String& id, int index);
    void runRoutine (const juce::String& id);
    void skipStep();
    // False when no routine runs or its last step is reached. It does not start the clock; the
    // caller does that.
    bool advanceRoutine();
    void toggleRoutine (const juce::String& id);
    void showRoutineMenu (const juce::String& id);
    void showStepMenu (const juce::String& id, int index);
    void promptRoutine (const juce::String& id);
    void promptStep (const juce::String& id, int index);
    juce::String songText (const JournalRoutine::Step& step) const;
    static juce::String meterText (const JournalRoutine::Step& step);

    // The exercise loaded into the timer, or null.
    const JournalRoutine::Step* currentStep() const;

    void paint (juce::Graphics&) override;
    void resized() override;

    juce::Label exerciseLabel;
    std::unique_ptr<Countdown> countdown;
    std::array<juce::TextButton, 4> presetButtons;
    juce::TextButton addMinuteButton{"+1m"}, startButton{"START"}, restartButton{"RESTART"},
        newRoutineButton{"+ NEW ROUTINE"};
    juce::ToggleButton metronomeToggle{"Metronome"};
    std::unique_ptr<RoutineList> routineList;
    juce::Viewport routineViewport;
    // Ids of the routines unfolded in the list.
    juce::StringArray openRoutines;
    juce::Rectangle<int> topArea, headerArea;
    // Zero means no flash, which is what isFlashing() tests.
    juce::uint32 flashUntil = 0;
    bool clickStartedHere = false;
    bool followingSong = false;
    // Empty while no routine runs; runningStep has a meaning only when this is set.
    juce::String runningRoutineId;
    int runningStep = 0;
    juce::String loadedRoutineId;
    // Goes back to -1, together with an empty loadedRoutineId, when the loaded step is removed.
    int loadedStep = -1;
    // Goes back to zero together with timer.elapsedSeconds when a step is applied.
    double loggedSeconds = 0.0;

private:
    void timerCallback() override;
    void syncButtons();
    void changed();
    void logStepTime();
    bool metronomeWanted() const;
    void startMetronome();
    void stopMetronome();
    void followStepSong();
    void applyStep (const juce::String& id, int index);
    void startCountdownNow();
    void sizeRoutineList();
    int metronomeBoxWidth (int height) const;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (JournalTimerPanel)
};
