// The Jam window's transport, part REC/PLAY, loop modes, tap tempo and keys.
#include "jam_window/RiffRecorderComponent.h"

#include "audio_bus/Transport.h"
#include "jam/PartBars.h"
#include "jam_window/JamShortcuts.h"
#include "look/ComponentIds.h"
#include "look/CorvaleLookAndFeel.h"
#include "tools/Metronome.h"

namespace
{
using LF = CorvaleLookAndFeel;
using R = RiffRecorder;
} // namespace

// Shared tail of the record and play presses: state is reread before the waveform and the repaint,
// so both show the looper as the press left it. Focus is taken only while the window is showing,
// as JUCE requires, and it keeps keyPressed receiving keys after a button click.
void RiffRecorderComponent::refreshAndFocus()
{
    updateFromState();
    refreshWavePeaks();
    repaint();
    if (isShowing())
        grabKeyboardFocus();
}

void RiffRecorderComponent::handleStop()
{
    // Raised before the looper stops, so whatever looks at the flag after the stop already finds
    // it set. The cancel branch of beginOrStopCapture and switchFreeLoop keep the same order.
    suppressAutoPlay = true;
    looper.stop();
    releaseOwnedMetronomeClick();
    updateFromState();
    metronome.resetPosition();
    refreshWavePeaks();
    repaint();
}

void RiffRecorderComponent::handlePlay()
{
    // Only a full stop switches to A then B. A paused or running looper keeps its play mode, so
    // resuming a single part does not turn it into the whole song.
    if (!looper.freeMode.load() && looper.isSectionBEnabled() && looper.getMode() == R::stopped)
        looper.setPlayMode (R::aThenB);
    // Play during a wait or count-in cancels it, through the first branch of beginOrStopCapture.
    if (looper.isWaitingForInput() || looper.isCountingIn())
    {
        beginOrStopCapture();
        return;
    }
    if (looper.isRecording() || looper.isOverdubbing() || looper.isOverdubPending() || looper.isPlaying() ||
        looper.isPaused())
        looper.spaceAction();
    else
        looper.play();
    // Checked after the action, on the new state: the click is handed back unless a take, a
    // count-in or an overdub is still running.
    if (!looper.isRecording() && !looper.isCountingIn() && !looper.isOverdubbing())
        releaseOwnedMetronomeClick();
    updateFromState();
}

void RiffRecorderComponent::handleRecord()
{
    if (looper.freeMode.load())
        beginOrStopCapture();
    else
        pressSongRec();
}

void RiffRecorderComponent::handleLoop()
{
    looper.setLooping (!looper.isLooping());
    updateFromState();
}

bool RiffRecorderComponent::locksMetronomePlay() const
{
    return looper.isPlaying() || isCapturingAny();
}

// Tells whether the armed parts agree with the play mode, so that a capture would land on a part
// that gets played. As used here, mode 0 plays A, 1 plays B and 2 plays both. With B switched off,
// its audio and arm count as absent.
bool RiffRecorderComponent::isCaptureSelectionValid() const
{
    const auto bOn = looper.isSectionBEnabled();
    const auto hasA = looper.hasSection (R::sectionA), hasB = bOn && looper.hasSection (R::sectionB);
    const auto armA = looper.isSectionArmed (R::sectionA), armB = bOn && looper.isSectionArmed (R::sectionB);
    const auto p = (int)looper.getPlayMode();
    const auto playsA = p == 0 || p == 2, playsB = (p == 1 || p == 2) && bOn;
    // With no audio yet, one arm is enough and the play mode is not consulted.
    if (!hasA && !hasB)
        return armA || armB;
    if (!armA && !armB)
        return (playsA && hasA) || (playsB && hasB);
    // Two arms need the mode that plays both; a single arm needs its own part in the mode. With A
    // recorded and only B armed, mode 0 is refused and mode 2 is accepted.
    if (armA && armB)
        return p == 2;
    return armA ? playsA : playsB;
}

// Turns the click on for a count-in when it is off. ownsMetronomeClick is set only on that path,
// so a click that was already on is not marked as borrowed. It must run after the looper has begun
// the capture, since it tests isCountingIn().
void RiffRecorderComponent::startOwnedCountInClick()
{
    if (looper.isCountingIn() && !metronome.isClickEnabled())
    {
        metronome.setClickEnabled (true, false);
        ownsMetronomeClick = true;
        if (onMetronomeClickChanged)
            onMetronomeClickChanged();
    }
}

// The single toggle behind the record paths. The order of the branches decides the result: a wait
// or count-in is cancelled first, then an idle free loop with audio is played, then a running take
// is ended, and only after that can a new capture start. Arms are synced at the top because the
// validity test further down reads them.
void RiffRecorderComponent::beginOrStopCapture()
{
    syncFreeArmsToTrack();
    const auto s = looper.getMode();
    const auto free = looper.freeMode.load();
    if (s == R::countingIn || s == R::waitingForInput)
    {
        suppressAutoPlay = true;
        looper.stop();
        releaseOwnedMetronomeClick();
        updateFromState();
        metronome.resetPosition();
    }
    else if (free && (s == R::stopped || s == R::paused) && looper.hasSection (looper.getActiveSection()))
    {
        looper.play();
        updateFromState();
    }
    else if (free && (s == R::recording || s == R::overdubbing))
    {
        // A free take ends through spaceAction(), which leaves the next state to the looper, while
        // a song take or a pending overdub ends in a full handleStop().
        looper.spaceAction();
        updateFromState();
        refreshWavePeaks();
        repaint();
    }
    else if ((!free && (s == R::recording || s == R::overdubbing)) || looper.isOverdubPending())
    {
        handleStop();
        refreshWavePeaks();
        repaint();
    }
    else if (!isCaptureSelectionValid())
        setStatus ("MATCH PLAY + ARM", LF::textDim);
    else
    {
        const auto bOn = looper.isSectionBEnabled();
        const auto armA = looper.isSectionArmed (R::sectionA),
                   armB = bOn && looper.isSectionArmed (R::sectionB);
        const auto hasA = looper.hasSection (R::sectionA), hasB = looper.hasSection (R::sectionB);
        const auto p = (int)looper.getPlayMode();
        const auto bothArmed = armA && armB;
        const auto mixed = p == 2 && bothArmed && (hasA != hasB);
        // Chooses between overdub and a fresh take when both parts play. With only B armed, A
        // recorded and B empty, the value is false, so B gets a new recording even if A is still
        // the active section. A true value still needs audio in the active section before
        // beginOverdub() is called.
        bool preferDub;
        if (p != 2 || mixed)
            preferDub = true;
        else if (armB && hasA && !hasB)
            preferDub = false;
        else if (armA && hasB)
            preferDub = hasA;
        else
            preferDub = true;
        // Free loops have no count-in. The value has to be set before the capture starts.
        looper.setCountInBars (free ? 0 : metronome.getCountInBars());
        if ((preferDub || mixed) && looper.hasSection (looper.getActiveSection()))
            looper.beginOverdub();
        else
            looper.startRecording();
        startOwnedCountInClick();
        updateFromState();
    }
    if (isShowing())
        grabKeyboardFocus();
}

void RiffRecorderComponent::pressLoopRec (Section section)
{
    if (looper.freeMode.load())
        pressFreeRec (section);
    else
        pressPartRec (section);
}

void RiffRecorderComponent::pressLoopPlay (Section section)
{
    if (looper.freeMode.load())
        pressFreePlay (section);
    else
        pressPartLoop (section);
}

// A press first settles whatever is already queued or running, and starts a capture on this part
// only if startHere ends up true.
void RiffRecorderComponent::pressPartRec (Section section)
{
    if (looper.freeMode.load() || (section == R::sectionB && !looper.isSectionBEnabled()))
        return;
    bool startHere = false;
    const auto queued = looper.getPendingCaptureSection();
    // Pressing the queued part again just cancels it. Pressing the other part cancels and moves
    // the capture there, provided the looper is still playing: with B queued, REC on A drops B and
    // goes on with A.
    if (queued >= 0 && looper.cancelPendingCapture())
        startHere = (int)section != queued && looper.isPlaying();
    else if (isCapturingAny())
        beginOrStopCapture();
    else
        startHere = true;
    // When captureWhenReached() accepts the part, the arms, play mode and active section stay
    // untouched. Otherwise the part is armed alone and the capture starts through
    // beginOrStopCapture, whose validity test needs the play mode set here.
    if (startHere && !looper.captureWhenReached (section))
    {
        looper.setSectionArmed (R::sectionA, section == R::sectionA);
        looper.setSectionArmed (R::sectionB, section == R::sectionB);
        // With the lead-in on, an empty B after a recorded A uses A then B, so A plays before B is
        // recorded. In the other cases the part is captured alone.
        if (section == R::sectionB && leadIn && looper.hasSection (R::sectionA) &&
            !looper.hasSection (R::sectionB))
            looper.setPlayMode (R::aThenB);
        else
            looper.setPlayMode (section == R::sectionA ? R::onlyA : R::onlyB);
        looper.setActiveSection (section);
        beginOrStopCapture();
    }
    refreshAndFocus();
}

// Stops when a capture runs or this part already loops on its own. Otherwise it changes mode and
// active section, and calls play() only if nothing plays, so going from A to B does not start
// playback a second time.
void RiffRecorderComponent::pressPartLoop (Section section)
{
    if (looper.freeMode.load() || (section == R::sectionB && !looper.isSectionBEnabled()))
        return;
    const auto mode = section == R::sectionA ? R::onlyA : R::onlyB;
    if (isCapturingAny() || (looper.getPlayMode() == mode && looper.isPlaying()))
        handleStop();
    else
    {
        looper.setPlayMode (mode);
        looper.setActiveSection (section);
        if (!looper.isPlaying())
            looper.play();
        updateFromState();
        refreshWavePeaks();
        repaint();
    }
    if (isShowing())
        grabKeyboardFocus();
}

void RiffRecorderComponent::pressSongRec()
{
    if (looper.freeMode.load())
        return;
    // The setup is skipped during a capture, so the second press reaches beginOrStopCapture with
    // arms and mode as the take left them. A new song take begins at A with each enabled part
    // armed.
    if (!isCapturingAny())
    {
        const auto two = looper.isSectionBEnabled();
        looper.setSectionArmed (R::sectionA, true);
        looper.setSectionArmed (R::sectionB, two);
        looper.setPlayMode (two ? R::aThenB : R::onlyA);
        looper.setActiveSection (R::sectionA);
    }
    beginOrStopCapture();
    refreshAndFocus();
}

// In free mode the arms follow the play mode, which keeps isCaptureSelectionValid in agreement
// with the selected loop.
void RiffRecorderComponent::syncFreeArmsToTrack()
{
    if (!looper.freeMode.load())
        return;
    const auto two = looper.isSectionBEnabled();
    // Free loops do not run A then B, so that mode falls back to loop A.
    if (two && looper.getPlayMode() == R::aThenB)
    {
        looper.setPlayMode (R::onlyA);
        looper.setActiveSection (R::sectionA);
    }
    const auto p = looper.getPlayMode();
    // With B off, A is armed whatever the play mode says, and B is not.
    const auto armA = p != R::onlyB || !two, armB = p != R::onlyA && two;
    if (looper.isSectionArmed (R::sectionA) != armA)
        looper.setSectionArmed (R::sectionA, armA);
    if (looper.isSectionArmed (R::sectionB) != armB)
        looper.setSectionArmed (R::sectionB, armB);
}

// Selects a loop and leaves starting playback or capture to the caller. A running take is stopped
// first, before the mode and active section move away from it.
void RiffRecorderComponent::switchFreeLoop (Section section)
{
    if (isCapturingAny())
    {
        suppressAutoPlay = true;
        looper.stop();
    }
    looper.setPlayMode (section == R::sectionA ? R::onlyA : R::onlyB);
    looper.setActiveSection (section);
}

void RiffRecorderComponent::pressFreeRec (Section section)
{
    if (!looper.freeMode.load() || (section == R::sectionB && !looper.isSectionBEnabled()))
        return;
    if (looper.getPlayMode() != (section == R::sectionA ? R::onlyA : R::onlyB))
        switchFreeLoop (section);
    // beginOrStopCapture answers a stopped or paused free loop that has audio by playing it.
    // Playback is therefore started here first, so the same press can go on to an overdub.
    if (!isCapturingAny() && looper.hasSection (section) && !looper.isPlaying())
        looper.play();
    beginOrStopCapture();
    refreshAndFocus();
}

void RiffRecorderComponent::pressFreePlay (Section section)
{
    if (!looper.freeMode.load() || (section == R::sectionB && !looper.isSectionBEnabled()))
        return;
    // The first press on the other loop switches to it and plays it if it has audio. A press on
    // the selected loop while it plays or captures stops it, and returns early because handleStop
    // has already refreshed the view.
    if (looper.getPlayMode() != (section == R::sectionA ? R::onlyA : R::onlyB))
        switchFreeLoop (section);
    else if (looper.isPlaying() || isCapturingAny())
    {
        handleStop();
        if (isShowing())
            grabKeyboardFocus();
        return;
    }
    if (looper.hasSection (section) && !looper.isPlaying())
        looper.play();
    refreshAndFocus();
}

// One key per loop: an empty target starts recording, a recorded one plays. Repeated on the
// selected loop while it plays, the press goes to beginOrStopCapture for an overdub, and repeated
// during the take it ends it.
void RiffRecorderComponent::pressFreeLoopSwitch (Section section)
{
    if (section == R::sectionB && !looper.isSectionBEnabled())
        return;
    if (looper.getPlayMode() != (section == R::sectionA ? R::onlyA : R::onlyB))
    {
        switchFreeLoop (section);
        if (!looper.hasSection (section))
            beginOrStopCapture();
        else if (!looper.isPlaying())
            looper.play();
    }
    else if (!looper.hasSection (section) || isCapturingAny() || looper.isPlaying())
        beginOrStopCapture();
    else
        looper.play();
    refreshAndFocus();
}

void RiffRecorderComponent::setLoopMode (bool toLooper)
{
    if (looper.freeMode.load() == toLooper)
    {
        applyControlVisibility();
        return;
    }
    bool accepted;
    juce::String message;
    // Leaving free mode derives the song tempo from loop A, or from B when A is empty. If no tempo
    // fits, the mode changes with 0.0 and the transport keeps its tempo.
    if (!toLooper)
    {
        const auto reference = looper.hasSection (R::sectionA) ? R::sectionA : R::sectionB;
        const auto seconds = looper.getContentSeconds (reference);
        double best = 0.0;
        int bestBars = 0;
        if (PartBars::songTempoFromLoop (seconds, transport.getQuarterNotesPerBar(), best, bestBars))
        {
            // A switch the looper refuses (a take running) changes nothing, the tempo included.
            const auto before = transport.getBpm();
            transport.setBpm (best);
            accepted = looper.setFreeMode (false, best);
            if (!accepted)
                transport.setBpm (before);
            else
                noteJamTempo();
            // Built for a refused switch too, but the return below drops it then. Four bars at 120
            // read "Tempo 120.0 BPM from loop A (4 bars)".
            message = "Tempo " + juce::String (best, 1) + " BPM from loop " +
                      (reference == R::sectionA ? "A" : "B") + " (" + juce::String (bestBars) +
                      (bestBars == 1 ? " bar)" : " bars)");
        }
        else
            accepted = looper.setFreeMode (false, 0.0);
    }
    else
        accepted = looper.setFreeMode (true, 0.0);
    if (!accepted)
    {
        setStatus ("Stop capture before changing loop mode", LF::statusWarn);
        return;
    }
    if (message.isNotEmpty())
        setStatus (message, LF::accent);
    lastSeenBpm = transport.getBpm();
    syncLoadedJamTempoToLibrary();
    applyControlVisibility();
    resized();
    repaint();
    if (onPreferredSizeChanged)
        onPreferredSizeChanged();
}

void RiffRecorderComponent::tapTempo (double t)
{
    // Times are in milliseconds. A pause of more than two seconds starts a new series, so an old
    // tap does not drag the average down.
    if (!tapTimes.empty() && t - tapTimes.back() > 2000.0)
        tapTimes.clear();
    tapTimes.push_back (t);
    while (tapTimes.size() > 8)
        tapTimes.erase (tapTimes.begin());
    if (tapTimes.size() >= 2)
    {
        // Averages the whole span: taps at 0, 500, 1010 and 1500 give 1500 / 3 = 500 ms, so 120
        // BPM. Eight taps at most are kept, which makes seven intervals. Equal times give 0 and
        // are skipped before the division.
        const auto interval = (tapTimes.back() - tapTimes.front()) / (double)(tapTimes.size() - 1);
        if (interval > 0.0)
            tempoStepper.setValue (juce::jlimit (40.0, 300.0, 60000.0 / interval),
                                   juce::sendNotificationSync);
    }
}

bool RiffRecorderComponent::keyPressed (const juce::KeyPress& key)
{
    // Must come first: returning false leaves the key to the text field, so typing does not
    // trigger the transport or delete a jam.
    if (JamShortcuts::isTextInputFocused())
        return false;
    if (key == juce::KeyPress (juce::KeyPress::deleteKey))
        return deleteChosenJam();
    const auto action = JamShortcuts::actionFor (key);
    if (managerShowing && action == JamShortcuts::noAction)
        return false;
    if (!managerShowing)
    {
        switch (action)
        {
        case JamShortcuts::play:
            handlePlay();
            return true;
        case JamShortcuts::stop:
            handleStop();
            return true;
        case JamShortcuts::record:
            handleRecord();
            return true;
        case JamShortcuts::noAction:
            return false;
        default:
            break;
        }
    }
    // Actions not handled above go to the owner's callback. While the jam manager shows, that
    // includes play, stop and record, which then do not reach the handlers here.
    return onShortcut ? onShortcut (action) : false;
}

void RiffRecorderComponent::handleLooperAction (int action)
{
    if (managerShowing)
        return;
    const auto two = looper.isSectionBEnabled();
    const auto free = looper.freeMode.load();
    switch (action)
    {
    case JamShortcuts::undoLoop:
        if (undoButton.isEnabled())
            undoLastJamEdit();
        break;
    case JamShortcuts::clearLoop:
        if ((looper.hasSection (R::sectionA) || looper.hasSection (R::sectionB)) && !isCapturingAny())
            clearLoops();
        break;
    case JamShortcuts::saveTake:
        if (hasLoopsToExport())
            saveLoop();
        break;
    case JamShortcuts::switchLoopTrack:
    {
        if (!two)
            break;
        // From A, or from A then B, the switch goes to B; from B it goes back to A.
        const auto target = looper.getPlayMode() != R::onlyB ? R::sectionB : R::sectionA;
        if (free)
        {
            // Both are read before switchFreeLoop, which stops a running take. The target then
            // plays if something was running and it has audio.
            const auto wasPlaying = looper.isPlaying();
            const auto capturing = isCapturingAny();
            switchFreeLoop (target);
            if ((capturing || wasPlaying) && looper.hasSection (target) && !looper.isPlaying())
                looper.play();
            setStatus (target == R::sectionA ? "LOOP A" : "LOOP B", LF::textDim);
            updateFromState();
            refreshWavePeaks();
            repaint();
        }
        else
        {
            looper.setPlayMode (target == R::sectionA ? R::onlyA : R::onlyB);
            looper.setActiveSection (target);
            updateFromState();
            // The new arm is set before the other is cleared, so at no point in between are both
            // parts unarmed.
            looper.setSectionArmed (target, true);
            looper.setSectionArmed (target == R::sectionA ? R::sectionB : R::sectionA, false);
            setStatus (target == R::sectionA ? "TRACK A" : "TRACK B", LF::textDim);
            updateFromState();
        }
        break;
    }
    case JamShortcuts::loopTrackA:
    case JamShortcuts::loopTrackB:
    {
        if (!two || isCapturingAny())
            break;
        const auto section = action == JamShortcuts::loopTrackA ? R::sectionA : R::sectionB;
        if (free)
            pressFreeLoopSwitch (section);
        else
        {
            looper.setPlayMode (section == R::sectionA ? R::onlyA : R::onlyB);
            looper.setActiveSection (section);
            updateFromState();
        }
        break;
    }
    case JamShortcuts::loopTrackAB:
        if (two && !free && !isCapturingAny())
        {
            looper.setPlayMode (R::aThenB);
            updateFromState();
        }
        break;
    case JamShortcuts::loopARec:
        pressLoopRec (R::sectionA);
        break;
    case JamShortcuts::loopBRec:
        pressLoopRec (R::sectionB);
        break;
    case JamShortcuts::loopAPlay:
        pressLoopPlay (R::sectionA);
        break;
    case JamShortcuts::loopBPlay:
        pressLoopPlay (R::sectionB);
        break;
    default:
        break;
    }
}

// Writes the key names into component properties. A button is repainted only when its text
// differs, so calling this again without a change costs no painting.
void RiffRecorderComponent::syncKeyHints()
{
    const auto shows = JamShortcuts::showsKeyHints();
    const auto free = looper.freeMode.load();
    auto hint = [shows] (int action)
    {
        const auto key = JamShortcuts::get (action);
        return shows && key.isValid() ? JamShortcuts::describe (key) : juce::String();
    };
    auto apply = [] (juce::Component& c, const juce::String& text)
    {
        if (c.getProperties()[PropertyKeys::keyHint].toString() != text)
        {
            c.getProperties().set (PropertyKeys::keyHint, text);
            c.repaint();
        }
    };
    apply (freeRecButtonA, hint (JamShortcuts::loopARec));
    apply (freePlayButtonA, hint (JamShortcuts::loopAPlay));
    apply (freeRecButtonB, hint (JamShortcuts::loopBRec));
    apply (freePlayButtonB, hint (JamShortcuts::loopBPlay));
    apply (playButton, free ? hint (JamShortcuts::play) : juce::String());
    apply (stopButton, free ? hint (JamShortcuts::stop) : juce::String());
    apply (songRecButton, hint (JamShortcuts::record));
    auto undoHint = free ? hint (JamShortcuts::undoLoop) : juce::String();
    if (free && shows && !JamShortcuts::get (JamShortcuts::undoLoop).isValid())
        undoHint = "U";
    apply (undoButton, undoHint);
    // layoutLooperBar reserves more room while hints show, so a change needs a new layout and not
    // just a repaint.
    if (shows != keyHintsShown)
    {
        keyHintsShown = shows;
        resized();
    }
}
