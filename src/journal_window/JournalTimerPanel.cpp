/*
 * Runs a practice countdown and keeps a routine's log, metronome click and song following in step
 * with it. Elapsed time is derived from a clock reading taken at start plus the seconds banked at
 * each pause, so the periodic tick only observes time and does not count it. A tick logs new
 * practice time, detects the end and either moves on to the routine's next exercise or flashes
 * 00:00 for three seconds. Buttons change the shared timer state, then refresh the display through
 * syncButtons. Log time before clearing the elapsed seconds or the loaded routine, because logging
 * reads both.
 */
#include "journal_window/JournalTimerPanel.h"

#include "journal_window/JournalTimerParts.h"
#include "look/ControlIcons.h"
#include "look/CorvaleLookAndFeel.h"

#include <cmath>

double PracticeTimer::done() const
{
    // A clock that steps backwards counts as no progress. With 60 s banked, a start at 1000 and
    // the clock at 1030, done() gives 90, capped at the length.
    const double current = running ? juce::jmax (clock() - startedAt, 0.0) : 0.0;
    return juce::jmin (elapsedSeconds + current, (double)lengthSeconds);
}

double PracticeTimer::remaining() const
{
    return juce::jmax ((double)lengthSeconds - done(), 0.0);
}

JournalTimerPanel::Countdown::Countdown (JournalTimerPanel& owner) : panel (owner)
{
    setFont (CorvaleLookAndFeel::displayFont (30.0f, juce::Font::bold));
    setJustificationType (juce::Justification::centredLeft);
    setBorderSize ({});
    setMinimumHorizontalScale (0.7f);
    setInterceptsMouseClicks (false, false);
    // update() reads the panel's timer, so the panel must set the length before it constructs this
    // label.
    update();
}

void JournalTimerPanel::Countdown::update()
{
    // Flashing switches colour every 250 ms by the parity of the counter: 1000 ms gives 4, the
    // accent, and 1250 ms gives 5, the dim colour. The 100 ms ticks are frequent enough to show
    // each phase.
    juce::Colour colour = CorvaleLookAndFeel::textPrimary;
    if (panel.timer.running)
        colour = CorvaleLookAndFeel::accent;
    else if (panel.flashUntil != 0)
        colour = (juce::Time::getMillisecondCounter() / 250) % 2 == 0 ? CorvaleLookAndFeel::accent
                                                                      : CorvaleLookAndFeel::textDim;
    setColour (juce::Label::textColourId, colour);
    setText (panel.countdownText(), juce::dontSendNotification);
}

JournalTimerPanel::JournalTimerPanel (PracticeJournal& journalToUse) : journal (journalToUse)
{
    // The stored length is forced into 10 seconds to 6 hours, the same range as chooseLength and
    // addMinute.
    timer.lengthSeconds = juce::jlimit (10, 21600, journal.timerSeconds);
    countdown = std::make_unique<Countdown> (*this);
    routineList = std::make_unique<RoutineList> (*this);

    exerciseLabel.setTitle ("Current exercise");
    exerciseLabel.setFont (CorvaleLookAndFeel::uiFont (14.5f, juce::Font::bold));
    exerciseLabel.setMinimumHorizontalScale (0.8f);
    exerciseLabel.setInterceptsMouseClicks (false, false);

    for (auto* c : std::initializer_list<juce::Component*>{&exerciseLabel, countdown.get(), &addMinuteButton,
                                                           &startButton, &restartButton, &metronomeToggle,
                                                           &newRoutineButton, &routineViewport})
        addAndMakeVisible (c);
    for (size_t i = 0; i < presetButtons.size(); ++i)
    {
        auto& button = presetButtons[i];
        const int seconds = presetSeconds[i];
        button.setButtonText (lengthText (seconds));
        button.setTooltip ("Set the timer to " + juce::String (seconds / 60) + " minutes");
        button.onClick = [this, seconds] { chooseLength (seconds); };
        addAndMakeVisible (button);
    }
    addMinuteButton.setTooltip ("Add one minute");
    restartButton.setTooltip ("Stop and go back to the full time (ends a routine)");
    newRoutineButton.setTooltip ("Make a list of timed exercises to run in order");
    metronomeToggle.setTooltip ("Start the metronome with the timer (it stops with it). A routine's exercise "
                                "uses its own metronome setting.");
    addMinuteButton.onClick = [this] { addMinute(); };
    startButton.onClick = [this] { startPause(); };
    restartButton.onClick = [this] { restart(); };
    newRoutineButton.onClick = [this] { promptRoutine ({}); };
    // Restoring the saved state sends no notification, so opening the panel doesn't mark the
    // journal as changed.
    metronomeToggle.setToggleState (journal.timerMetronome, juce::dontSendNotification);
    metronomeToggle.onClick = [this] { setMetronomeBox (metronomeToggle.getToggleState()); };

    // The viewport does not own the list, which stays with its unique_ptr; the destructor detaches
    // it again.
    routineViewport.setViewedComponent (routineList.get(), false);
    routineViewport.setScrollBarsShown (true, false);
    routinesChanged();
    syncButtons();
}

JournalTimerPanel::~JournalTimerPanel()
{
    stopTimer();
    routineViewport.setViewedComponent (nullptr, false);
}

// Whole minutes are short, so 300 gives "5m"; anything else shows padded seconds, so 90 gives
// "1:30".
juce::String JournalTimerPanel::lengthText (int seconds)
{
    if (seconds % 60 == 0)
        return juce::String (seconds / 60) + "m";
    return juce::String (seconds / 60) + ":" + juce::String (seconds % 60).paddedLeft ('0', 2);
}

juce::String JournalTimerPanel::countdownText() const
{
    // Rounding up keeps 00:01 on show until the time is really used up; 179.2 s left reads 03:00.
    // The tiny subtraction stops floating-point noise just above a whole second from showing one
    // second too many. During the flash the elapsed time is already back at zero, so 0 is forced
    // here instead of the full length.
    const int secs = flashUntil != 0 ? 0 : (int)std::ceil (timer.remaining() - 1.0e-6);
    return juce::String (secs / 60).paddedLeft ('0', 2) + ":" + juce::String (secs % 60).paddedLeft ('0', 2);
}

// Looks the step up afresh on each call, so a deleted routine or an index out of range, including
// -1, gives null. The pointer goes into the journal's vectors: don't keep it across a change to
// the routines.
const JournalRoutine::Step* JournalTimerPanel::currentStep() const
{
    if (loadedRoutineId.isEmpty())
        return nullptr;
    for (const auto& routine : journal.routines)
        if (routine.id == loadedRoutineId)
            return juce::isPositiveAndBelow (loadedStep, (int)routine.steps.size())
                       ? &routine.steps[(size_t)loadedStep]
                       : nullptr;
    return nullptr;
}

void JournalTimerPanel::changed()
{
    // The flag is set first so that the callback already sees the journal as dirty.
    journal.dirty = true;
    if (onChanged)
        onChanged();
}

void JournalTimerPanel::syncButtons()
{
    startButton.setButtonText (timer.running ? "PAUSE" : timer.done() > 0.0 ? "RESUME" : "START");
    countdown->update();
    const auto* step = currentStep();
    // A loaded exercise brings its own metronome setting, so the box only applies without one.
    metronomeToggle.setEnabled (step == nullptr);
    const auto name = step != nullptr ? step->name : juce::String();
    if (exerciseLabel.getText() != name)
    {
        exerciseLabel.setText (name, juce::dontSendNotification);
        // The panel itself paints a hint behind the empty label, so its area must be redrawn when
        // the name comes or goes.
        repaint (exerciseLabel.getBounds());
    }
    exerciseLabel.setColour (juce::Label::textColourId,
                             timer.running ? CorvaleLookAndFeel::accent : CorvaleLookAndFeel::textPrimary);
    routinesChanged();
}

bool JournalTimerPanel::metronomeWanted() const
{
    // An exercise with a song never gets the click, whatever its metronome flag says.
    if (const auto* step = currentStep())
        return step->metronome && step->songId.isEmpty();
    return metronomeToggle.getToggleState();
}

void JournalTimerPanel::startMetronome()
{
    if (const auto* step = currentStep();
        step != nullptr && step->metronome && step->songId.isEmpty() && onSetTempoAndMeter)
        onSetTempoAndMeter (step->bpm, step->meterNumerator, step->meterDenominator);
    // The callback's result decides whether stopMetronome may turn the click off, so one not
    // started from here is left running. While it is held, a following exercise changes only tempo
    // and meter.
    if (!clickStartedHere && onSetClickEnabled)
        clickStartedHere = onSetClickEnabled (true);
}

void JournalTimerPanel::stopMetronome()
{
    if (clickStartedHere && onSetClickEnabled)
        onSetClickEnabled (false);
    clickStartedHere = false;
}

// Call this after running or the loaded step changes. The flag makes the release go out once, and
// only after a follow was requested.
void JournalTimerPanel::followStepSong()
{
    const auto* step = currentStep();
    if (timer.running && step != nullptr && step->songId.isNotEmpty())
    {
        followingSong = true;
        if (onFollowSong)
            onFollowSong (true);
    }
    else if (followingSong)
    {
        followingSong = false;
        if (onFollowSong)
            onFollowSong (false);
    }
}

void JournalTimerPanel::logStepTime()
{
    // Only the part not yet logged is added: with 30.0 s done and 29.9 s logged, 0.1 s goes to the
    // routine. The mark moves on even without a routine, so that time isn't credited to one later.
    const double d = timer.done();
    if (loadedRoutineId.isNotEmpty() && d > loggedSeconds)
        if (const auto* routine = journal.findRoutine (loadedRoutineId))
            journal.addPractice (JournalSession::Kind::routine, routine->id, routine->name, now(),
                                 d - loggedSeconds);
    loggedSeconds = d;
}

void JournalTimerPanel::startCountdownNow()
{
    timer.startedAt = timer.clock();
    timer.running = true;
    if (metronomeWanted())
        startMetronome();
    else
        stopMetronome();
    followStepSong();
    startTimer (100);
}

void JournalTimerPanel::startPause()
{
    if (timer.running)
    {
        // Bank the time while running is still true, since done() leaves out the current stretch
        // afterwards. The tick timer is left to stop itself on its next call.
        timer.elapsedSeconds = timer.done();
        timer.running = false;
        logStepTime();
        stopMetronome();
        followStepSong();
        syncButtons();
        return;
    }
    flashUntil = 0;
    if (timer.remaining() > 0.0)
    {
        timer.startedAt = timer.clock();
        timer.running = true;
        if (metronomeWanted())
            startMetronome();
        followStepSong();
        startTimer (100);
    }
    syncButtons();
}

void JournalTimerPanel::tick()
{
    if (timer.running)
    {
        // This comes before the end check, so the last fraction of the exercise is logged before
        // the elapsed time is zeroed.
        logStepTime();
        if (timer.done() >= timer.lengthSeconds)
        {
            timer.elapsedSeconds = 0.0;
            loggedSeconds = 0.0;
            timer.running = false;
            if (onFinished)
                onFinished();
            if (advanceRoutine())
                startCountdownNow();
            else
            {
                runningRoutineId = {};
                runningStep = 0;
                stopMetronome();
                followStepSong();
                flashUntil = juce::Time::getMillisecondCounter() + 3000;
                // Zero means no flash, so a sum that wraps round to 0 is moved to 1.
                if (flashUntil <= 1)
                    flashUntil = 1;
                startTimer (100);
            }
            syncButtons();
        }
    }
    // The signed difference survives the counter's wrap: with an end at 200 and the counter at
    // 4294967000 it is -496, so the flash goes on.
    if (flashUntil != 0 && (juce::int32) (juce::Time::getMillisecondCounter() - flashUntil) >= 0)
        flashUntil = 0;
    countdown->update();
    if (!timer.running && flashUntil == 0)
        stopTimer();
}

void JournalTimerPanel::timerCallback()
{
    tick();
}

void JournalTimerPanel::reset()
{
    // Logging needs the elapsed time and the loaded routine, so it comes first. The loaded
    // exercise stays, which lets restart() reload its song.
    logStepTime();
    timer.running = false;
    timer.elapsedSeconds = 0.0;
    loggedSeconds = 0.0;
    stopMetronome();
    followStepSong();
    flashUntil = 0;
    runningRoutineId = {};
    runningStep = 0;
    stopTimer();
    syncButtons();
}

void JournalTimerPanel::restart()
{
    reset();
    if (const auto* step = currentStep(); step != nullptr && step->songId.isNotEmpty() && onLoadStep)
        onLoadStep (*step);
}

void JournalTimerPanel::chooseLength (int seconds)
{
    // reset() must run while the old routine is still loaded, or its last unlogged time would be
    // lost.
    reset();
    loadedRoutineId = {};
    loadedStep = -1;
    timer.lengthSeconds = juce::jlimit (10, 21600, seconds);
    timer.running = false;
    timer.elapsedSeconds = 0.0;
    // Picking the length already stored leaves the journal unmarked.
    if (timer.lengthSeconds != journal.timerSeconds)
    {
        journal.timerSeconds = timer.lengthSeconds;
        changed();
    }
    syncButtons();
}

void JournalTimerPanel::addMinute()
{
    // Elapsed time is kept, so this also extends a running countdown. The longer length isn't
    // stored in the journal.
    timer.lengthSeconds = juce::jlimit (10, 21600, timer.lengthSeconds + 60);
    syncButtons();
}

void JournalTimerPanel::setMetronomeBox (bool on)
{
    metronomeToggle.setToggleState (on, juce::dontSendNotification);
    journal.timerMetronome = on;
    // A running exercise keeps its own click; the new setting is still saved.
    if (timer.running && currentStep() == nullptr)
    {
        if (on)
            startMetronome();
        else
            stopMetronome();
    }
    changed();
}

void JournalTimerPanel::paint (juce::Graphics& g)
{
    g.setColour (CorvaleLookAndFeel::field);
    g.fillRoundedRectangle (topArea.toFloat(), 8.0f);
    g.fillRoundedRectangle (routineViewport.getBounds().toFloat(), 8.0f);
    g.setColour (CorvaleLookAndFeel::textDim);
    g.setFont (CorvaleLookAndFeel::displayFont (10.5f, juce::Font::bold));
    g.drawText ("ROUTINES", headerArea, juce::Justification::centredLeft);
    if (exerciseLabel.getText().isEmpty() && !exerciseLabel.getBounds().isEmpty())
    {
        g.setColour (CorvaleLookAndFeel::textDim.withAlpha (0.8f));
        g.setFont (CorvaleLookAndFeel::uiFont (13.0f));
        auto area = exerciseLabel.getBounds().translated (4, 0);
        area.setWidth (juce::jmax (0, area.getWidth() - 4));
        g.drawText ("Pick a time or an exercise", area, juce::Justification::centredLeft);
    }
}

void JournalTimerPanel::resized()
{
    auto bounds = getLocalBounds();
    topArea = bounds.removeFromTop (juce::jmin (bounds.getHeight(), 84));
    auto inner = topArea.reduced (12, 8);
    auto row1 = inner.removeFromTop (juce::jmin (inner.getHeight(), 36));
    // The Metronome box keeps room for its whole text: a narrow panel (the page at its default
    // size) takes it from the countdown, whose digits may shrink to 0.7 of their width.
    const int boxWidth = juce::jmin (120, metronomeBoxWidth (row1.getHeight()));
    // The 184 px are the two buttons and their gaps. In a row of 376 px with a box needing 100,
    // the countdown gets 92 and exactly 100 remain for the box.
    const int countdownWidth = juce::jmin (
        row1.getWidth(), juce::jlimit (72, 104, row1.getWidth() - (6 + 78 + 6 + 84 + 10) - boxWidth));
    countdown->setBounds (row1.removeFromLeft (countdownWidth));
    row1.removeFromLeft (6);
    startButton.setBounds (row1.removeFromLeft (78).withSizeKeepingCentre (78, 28));
    row1.removeFromLeft (6);
    restartButton.setBounds (row1.removeFromLeft (84).withSizeKeepingCentre (84, 28));
    row1.removeFromLeft (10);
    metronomeToggle.setBounds (row1.removeFromLeft (120));
    inner.removeFromTop (6);
    auto row2 = inner.removeFromTop (26);
    addMinuteButton.setBounds (row2.removeFromRight (40));
    row2.removeFromRight (4);
    // Placed from the right edge inwards, so the last preset goes first and they read in order
    // from left to right.
    for (int i = (int)presetButtons.size(); --i >= 0;)
    {
        presetButtons[(size_t)i].setBounds (row2.removeFromRight (36));
        row2.removeFromRight (4);
    }
    exerciseLabel.setBounds (row2.withTrimmedRight (8));

    bounds.removeFromTop (10);
    auto header = bounds.removeFromTop (22);
    newRoutineButton.setBounds (header.removeFromRight (juce::jmin (header.getWidth(), 124)));
    headerArea = header;
    bounds.removeFromTop (4);
    routineViewport.setBounds (bounds);
    // Must follow the viewport's new bounds, from which the list takes its width.
    sizeRoutineList();
}

int JournalTimerPanel::metronomeBoxWidth (int height) const
{
    // As the look and feel draws a toggle: the tick box, a gap of 10 and the text at its size.
    const auto fontSize = juce::jmin (15.0f, (float)height * 0.75f);
    // Measures the text at the drawn size, which shrinks in low rows: a height of 16 gives 12
    // instead of 15.
    const auto textWidth = juce::Font (fontSize).getStringWidthFloat (metronomeToggle.getButtonText());
    return juce::roundToInt (fontSize * 1.1f) + 10 + (int)std::ceil (textWidth) + 4;
}

void JournalTimerPanel::sizeRoutineList()
{
    const int height = routineList->totalHeight();
    // Leaves room for the scroll bar only when the list is taller than the view, so the bar
    // doesn't cover the rows.
    const int bar = height > routineViewport.getHeight() ? routineViewport.getScrollBarThickness() : 0;
    routineList->setSize (juce::jmax (routineViewport.getWidth() - bar, 1), juce::jmax (height, 1));
    // An unchanged size triggers no repaint by itself, though the rows may show new content.
    routineList->repaint();
}
