// The timer and routines panel driven by a clock of the test's own: the countdown, its end, the
// click it switches and the routine time it logs.
#include "journal_window/JournalTimerPanel.h"
#include "journal_window/JournalTimerParts.h"
#include "look/CorvaleLookAndFeel.h"

#include "support/TestSupport.h"

namespace
{
class JournalTimerPanelTest : public TempHomeTest
{
protected:
    void SetUp() override
    {
        TempHomeTest::SetUp();
        journal = std::make_unique<PracticeJournal> (home().getChildFile ("journal.xml"));
        panel = std::make_unique<JournalTimerPanel> (*journal);
        panel->setSize (420, 500);
        panel->timer.clock = [this] { return seconds; };
        panel->now = [this] { return wallStart + juce::RelativeTime::seconds (seconds); };
        panel->onFinished = [this] { ++finished; };
        panel->onSetClickEnabled = [this] (bool on)
        {
            clickOn = on;
            clicks.add (on ? "on" : "off");
            return true;
        };
        panel->onSetTempoAndMeter = [this] (int bpm, int beats, int unit)
        { clicks.add (juce::String (bpm) + " " + juce::String (beats) + "/" + juce::String (unit)); };
        panel->onLoadStep = [this] (const JournalRoutine::Step& step) { cued.add (step.songId); };
        panel->onFollowSong = [this] (bool play) { follow.add (play ? "play" : "stop"); };
    }

    void TearDown() override
    {
        panel.reset();
        journal.reset();
        TempHomeTest::TearDown();
    }

    // Moves the clock and ticks as the panel's timer would.
    void advance (double by, double step = 0.1)
    {
        for (double done = 0.0; done < by - 1.0e-9; done += step)
        {
            seconds += step;
            panel->tick();
        }
    }

    std::unique_ptr<PracticeJournal> journal;
    std::unique_ptr<JournalTimerPanel> panel;
    double seconds = 1000.0;
    juce::Time wallStart{2026, 4, 10, 18, 0, 0, 0, true};
    int finished = 0;
    bool clickOn = false;
    juce::StringArray clicks, cued, follow;
};

TEST_F (JournalTimerPanelTest, CountdownFollowsTheClockThroughPauseAndEnd)
{
    panel->chooseLength (120);
    EXPECT_EQ (120, journal->timerSeconds);
    EXPECT_TRUE (journal->dirty);
    EXPECT_EQ (juce::String ("02:00"), panel->countdownText());
    panel->startPause();
    EXPECT_EQ (juce::String ("PAUSE"), panel->startButton.getButtonText());
    advance (61.2);
    EXPECT_EQ (juce::String ("00:59"), panel->countdownText());

    // A late tick does not drift: time comes from the clock.
    seconds += 30.0;
    panel->tick();
    EXPECT_EQ (juce::String ("00:29"), panel->countdownText());

    panel->startPause();
    EXPECT_EQ (juce::String ("RESUME"), panel->startButton.getButtonText());
    seconds += 500.0; // paused time does not count
    panel->tick();
    EXPECT_EQ (juce::String ("00:29"), panel->countdownText());

    panel->addMinute();
    EXPECT_EQ (juce::String ("01:29"), panel->countdownText());
    EXPECT_EQ (120, journal->timerSeconds); // +1m is not stored

    panel->startPause();
    advance (88.5);
    EXPECT_EQ (0, finished);
    advance (1.0);
    EXPECT_EQ (1, finished);
    EXPECT_FALSE (panel->isRunning());
    EXPECT_TRUE (panel->isFlashing());
    EXPECT_EQ (juce::String ("00:00"), panel->countdownText());
    EXPECT_EQ (juce::String ("START"), panel->startButton.getButtonText());
    EXPECT_TRUE (journal->log.empty()); // a plain countdown is never logged

    panel->startPause(); // START ends the flash and runs the full length again
    EXPECT_FALSE (panel->isFlashing());
    EXPECT_EQ (juce::String ("03:00"), panel->countdownText());
}

TEST_F (JournalTimerPanelTest, MetronomeBoxClicksOnlyWhatItSwitchedOn)
{
    panel->setMetronomeBox (true);
    EXPECT_TRUE (journal->timerMetronome);
    panel->startPause();
    EXPECT_TRUE (clickOn);
    panel->startPause();
    EXPECT_FALSE (clickOn);

    // A click that was already on (the owner answers false: not switched here) is left on.
    panel->onSetClickEnabled = [this] (bool on)
    {
        clicks.add (on ? "on" : "off");
        return false;
    };
    clicks.clear();
    panel->startPause();
    panel->startPause();
    EXPECT_EQ (juce::StringArray ({"on"}), clicks);
}

TEST_F (JournalTimerPanelTest, RoutineRunsItsExercisesAndLogsTheirTime)
{
    const auto id = panel->addRoutine ("  Warm up  ");
    ASSERT_TRUE (id.isNotEmpty());
    EXPECT_EQ (juce::String ("Warm up"), journal->findRoutine (id)->name);
    panel->addStep (id, "Spider", 60, "slow");
    panel->setStepMetronome (id, 0, true, 20, 3, 4);
    PracticeSong song;
    song.title = "Riff";
    song.speed = 0.8;
    ASSERT_TRUE (panel->addSongStep (id, song));
    panel->updateStep (id, 1, "", 120, "");
    panel->addStep (id, "Cool down", 60, {});
    ASSERT_EQ (3u, journal->findRoutine (id)->steps.size());
    EXPECT_EQ (40, journal->findRoutine (id)->steps[0].bpm);
    EXPECT_EQ (0.8, journal->findRoutine (id)->steps[1].speed);
    EXPECT_EQ (juce::String ("Riff"), journal->findRoutine (id)->steps[1].name);

    panel->runRoutine (id);
    EXPECT_TRUE (panel->isRunning());
    EXPECT_EQ (juce::String ("Spider"), panel->exerciseLabel.getText());
    EXPECT_EQ (juce::StringArray ({"40 3/4", "on"}), clicks);
    advance (60.05);

    // The song exercise: cued, the click released, the song played while it runs.
    EXPECT_EQ (1, panel->runningStep);
    EXPECT_EQ (juce::StringArray ({song.id}), cued);
    EXPECT_FALSE (clickOn);
    EXPECT_EQ (juce::String ("play"), follow[follow.size() - 1]);
    EXPECT_EQ (juce::String ("02:00"), panel->countdownText());
    advance (30.0);

    panel->skipStep();
    EXPECT_EQ (2, panel->runningStep);
    EXPECT_EQ (juce::String ("stop"), follow[follow.size() - 1]);
    EXPECT_TRUE (panel->isRunning());
    advance (60.05);
    EXPECT_TRUE (panel->runningRoutineId.isEmpty());
    EXPECT_TRUE (panel->isFlashing());
    EXPECT_EQ (2, finished); // a skipped exercise does not sound the end

    // The ticks merged into one line of the exercise time actually spent.
    ASSERT_EQ (1u, journal->log.size());
    EXPECT_NEAR (150.0, journal->log[0].seconds, 0.5);
    EXPECT_EQ (JournalSession::Kind::routine, journal->log[0].kind);
    EXPECT_EQ (id, journal->log[0].id);
    EXPECT_NEAR (150.0, journal->practisedSeconds (JournalSession::Kind::routine, id), 0.5);
}

// The exercise dialog as the ROUTINES panel opens it: the speed of a song exercise is named and
// explained in the user's terms.
TEST_F (JournalTimerPanelTest, TheExerciseDialogExplainsTheSongsSpeed)
{
    TONVIK_REQUIRE_DISPLAY();
    PracticeLibrary library (home().getChildFile ("library.xml"));
    PracticeSong song;
    song.title = "Riff";
    song.speed = 0.8;
    library.songs.push_back (song);
    panel->library = &library;
    const auto id = panel->addRoutine ("Warm up");
    ASSERT_TRUE (panel->addSongStep (id, song));

    panel->promptStep (id, 0);
    auto* dialog = dynamic_cast<juce::AlertWindow*> (juce::Component::getCurrentlyModalComponent());
    ASSERT_NE (nullptr, dialog);
    StepSongFields* fields = nullptr;
    for (auto* child : dialog->getChildren())
        if (auto* found = dynamic_cast<StepSongFields*> (child))
            fields = found;
    ASSERT_NE (nullptr, fields);
    EXPECT_TRUE (fields->speedEditor.isVisible());
    EXPECT_EQ (juce::String ("80"), fields->speedEditor.getText());
    EXPECT_EQ (juce::String ("Speed percent"), fields->speedEditor.getTitle());
    EXPECT_EQ (juce::String ("The song's speed for this exercise, 50 to 150%"),
               fields->speedEditor.getTooltip());
    EXPECT_EQ (juce::String ("% of the song's normal speed"), fields->speedLabel.getText());
    dialog->exitModalState (0);
}

TEST_F (JournalTimerPanelTest, RoutineOperationsKeepToTheirLimitsAndFollowMoves)
{
    for (int i = 0; i < PracticeJournal::maxRoutines; ++i)
        ASSERT_TRUE (panel->addRoutine ("R" + juce::String (i)).isNotEmpty());
    EXPECT_TRUE (panel->addRoutine ("one more").isEmpty());
    EXPECT_TRUE (panel->addRoutine ("   ").isEmpty());
    const auto id = journal->routines[0].id;
    for (int i = 0; i < PracticeJournal::maxSteps + 2; ++i)
        panel->addStep (id, "S" + juce::String (i), 5, {});
    ASSERT_EQ ((size_t)PracticeJournal::maxSteps, journal->findRoutine (id)->steps.size());
    EXPECT_EQ (10, journal->findRoutine (id)->steps[0].seconds);

    panel->runRoutine (id);
    panel->switchToStep (id, 2);
    EXPECT_EQ (2, panel->runningStep);
    EXPECT_TRUE (panel->isRunning());
    panel->moveStep (id, 2, -1);
    EXPECT_EQ (1, panel->runningStep);
    EXPECT_EQ (juce::String ("S2"), panel->currentStep()->name);
    panel->removeStep (id, 0);
    EXPECT_FALSE (panel->isRunning());
    EXPECT_EQ (nullptr, panel->currentStep());
    panel->removeRoutine (id);
    EXPECT_EQ (nullptr, journal->findRoutine (id));
    EXPECT_EQ (juce::String ("1:30"), JournalTimerPanel::lengthText (90));
    EXPECT_EQ (juce::String ("10m"), JournalTimerPanel::lengthText (600));
}
} // namespace

// At the width the JOURNAL page gives the panel by default (377 px) and wider, the
// Metronome box shows its whole text beside RESTART and inside the panel.
TEST_F (JournalTimerPanelTest, TheMetronomeBoxShowsItsWholeTextAtThePagesWidths)
{
    // The application's fonts, with which the window draws.
    CorvaleLookAndFeel laf;
    juce::LookAndFeel::setDefaultLookAndFeel (&laf);
    const auto& box = panel->metronomeToggle;
    const auto textWidth = juce::Font (15.0f).getStringWidthFloat ("Metronome");
    for (const int width : {377, 480})
    {
        SCOPED_TRACE (width);
        panel->setSize (width, 500);
        EXPECT_GE (box.getX(), panel->restartButton.getRight());
        EXPECT_LE (box.getRight(), width - 12);
        // The tick box and its gap come first (16.5 + 10 px at a 15 px font).
        EXPECT_GE ((float)box.getWidth() - 26.5f - 2.0f, textWidth);
        EXPECT_GE (panel->countdown->getWidth(), 72);
    }
    juce::LookAndFeel::setDefaultLookAndFeel (nullptr);
}
