// What the Jam window shows of the looper, its 30 Hz tick and the waveform scales.
#include "jam_window/RiffRecorderComponent.h"

#include "audio_bus/Transport.h"
#include "jam_window/JamShortcuts.h"
#include "look/ComponentIds.h"
#include "look/CorvaleLookAndFeel.h"
#include "tools/Metronome.h"

#include <cmath>

namespace
{
using LF = CorvaleLookAndFeel;
using R = RiffRecorder;
// Mirrors the looper, metronome and transport into the window's controls on a timer and works out
// how tall the waveforms are drawn. In a full tick, timerCallback first runs updateFromState,
// which compares the capture state with the last tick to record undo steps and start playback,
// then refreshes the wave peaks, and only then the wave scales, which are computed from those
// peaks. The small helpers write to a component only when its value differs, so that a steady
// state causes few repaints. Members such as wasCapturing, statusHeldUntil and waveScale carry
// state from one tick to the next, so the order of steps matters.
const juce::Colour recordRed (0xffe25555);

// Maps a kit number to its button text: zero and below give the synth kit, 4 and 5 share one name,
// and 6 and above fall to the default.
juce::String kitName (int kit)
{
    if (kit <= 0)
        return "Synth Kit";
    switch (kit)
    {
    case 1:
        return "Rock Kit";
    case 2:
        return "Acoustic Kit";
    case 3:
        return "Metal Kit";
    case 4:
    case 5:
        return "Modern Kit";
    default:
        return "Hard Rock Kit";
    }
}

// Stores a property and repaints only on a real change. The tick calls this many times a second,
// so an unconditional repaint would redraw each button on every tick.
void setProperty (juce::Component& c, const char* key, const juce::var& value)
{
    if (c.getProperties()[key] != value)
    {
        c.getProperties().set (key, value);
        c.repaint();
    }
}

// An empty optional removes the property instead of storing a neutral colour, so a component
// without a fill has no stateFill key at all.
void setFill (juce::Component& c, std::optional<juce::Colour> colour)
{
    // The ARGB value goes through a 64-bit integer because an opaque colour such as 0xffe25555 is
    // above the range of a signed 32-bit int.
    if (colour)
        setProperty (c, PropertyKeys::stateFill, (juce::int64)colour->getARGB());
    else if (c.getProperties().contains (PropertyKeys::stateFill))
    {
        c.getProperties().remove (PropertyKeys::stateFill);
        c.repaint();
    }
}

void setGlowColour (juce::Component& c, bool on, juce::Colour colour)
{
    setProperty (c, PropertyKeys::glow, on);
    setProperty (c, PropertyKeys::glowColour, (juce::int64)colour.getARGB());
}

void setTooltipIfChanged (juce::SettableTooltipClient& c, const juce::String& text)
{
    if (c.getTooltip() != text)
        c.setTooltip (text);
}

// Signed milliseconds from then to now, correct across the wrap of the 32-bit counter: now = 5 and
// then = 0xfffffffb give 10. A time still ahead gives a negative result, which the tempo write in
// timerCallback relies on. Holds for spans below about 24 days.
int elapsed (juce::uint32 now, juce::uint32 then)
{
    return (int)(juce::int32) (now - then);
}
} // namespace

// True from the first wait or count-in to the end of a take or overdub, not just while audio is
// being written. The start and end of an undo step, the locked controls and the status text all
// hang on this one test.
bool RiffRecorderComponent::isCapturingAny() const
{
    return looper.isRecording() || looper.isOverdubbing() || looper.isOverdubPending() ||
           looper.isCountingIn() || looper.isWaitingForInput();
}

// The user's name for the part, or a default when it is empty. Any section other than B is treated
// as A.
juce::String RiffRecorderComponent::partName (Section section) const
{
    const auto name = partNames[section == R::sectionB ? 1 : 0];
    if (name.isNotEmpty())
        return name;
    return section == R::sectionB ? "Chorus" : "Verse";
}

// In free mode the parts are called Loop A and Loop B and the names given to them are not used.
juce::String RiffRecorderComponent::audioPartName (Section section) const
{
    if (looper.freeMode.load())
        return juce::String ("Loop ") + (section == R::sectionB ? "B" : "A");
    return partName (section);
}

// Shows a message and holds it for 4 seconds against the state text that updateStatusText would
// write on the next tick. A message set at 10000 ms stays until 14000 ms.
void RiffRecorderComponent::setStatus (const juce::String& text, juce::Colour colour)
{
    statusLabel.setText (text, juce::dontSendNotification);
    statusLabel.setColour (juce::Label::textColourId, colour);
    statusHeldUntil = juce::Time::getMillisecondCounter() + 4000;
    // Remembers whether a capture was already running when the message came; only then may the
    // message stay over the capture.
    statusOverCapture = isCapturingAny();
    layoutStatusLabel();
}

// A missing library or an index outside its range counts as a jam not yet stored and shows the dim
// default name.
void RiffRecorderComponent::syncJamNameLabel()
{
    const auto index = loadedJamIndex();
    const auto known = library != nullptr && index >= 0 && index < library->getNumJams();
    const auto text = known ? library->getJamName (index) : juce::String ("New jam");
    const auto colour = known ? LF::textPrimary : LF::textDim;
    if (jamNameLabel.getText() != text)
    {
        jamNameLabel.setText (text, juce::dontSendNotification);
        // Lays the window out again after the text has changed; the test above keeps this from
        // happening on each tick.
        resized();
    }
    if (jamNameLabel.findColour (juce::Label::textColourId) != colour)
        jamNameLabel.setColour (juce::Label::textColourId, colour);
}

// The two buttons are shown as one exclusive choice taken from the looper. Notifications are off
// so that mirroring the state does not run the buttons' click handlers.
void RiffRecorderComponent::syncFormButtons()
{
    const auto two = looper.isSectionBEnabled();
    oneLoopButton.setToggleState (!two, juce::dontSendNotification);
    twoLoopsButton.setToggleState (two, juce::dontSendNotification);
    setProperty (oneLoopButton, PropertyKeys::glow, !two);
    setProperty (twoLoopsButton, PropertyKeys::glow, two);
}

// Turns the click off only if ownsMetronomeClick is set, so a click enabled in another way is left
// alone. The flag is cleared first, so a second call does nothing, also one made from the
// callbacks below.
void RiffRecorderComponent::releaseOwnedMetronomeClick()
{
    if (!ownsMetronomeClick)
        return;
    ownsMetronomeClick = false;
    if (metronome.isClickEnabled())
    {
        metronome.setClickEnabled (false, false);
        ownsMetronomeClick = false;
        if (onMetronomeClickChanged)
            onMetronomeClickChanged();
    }
}

// Beat follow is on while the looper plays, captures or waits to capture, and off when it is
// stopped or paused.
void RiffRecorderComponent::syncMetronomeBeatFollow()
{
    const auto follow = looper.isPlaying() || looper.isRecording() || looper.isCountingIn() ||
                        looper.isWaitingForInput() || looper.isOverdubbing() || looper.isOverdubPending();
    // Compares with the metronome itself rather than with beatFollowShown, so a value changed
    // elsewhere is put right on the next tick.
    if (follow != metronome.isBeatFollowEnabled())
    {
        metronome.setBeatFollowEnabled (follow);
        beatFollowShown = follow;
        if (onJamTempoChanged)
            onJamTempoChanged();
        return;
    }
    // The metronome already agrees here, but the window may not have reported this value yet.
    // Listeners then still get one call for the change.
    const auto changed = beatFollowShown != follow;
    beatFollowShown = follow;
    if (changed && onJamTempoChanged)
        onJamTempoChanged();
}

// Puts the full text in the tooltip when it does not fit the label, above the label's own tooltip
// if there is one. With an area 100 wide and two lines high, a text 230 wide is over the 200
// available and is shown on hover.
juce::String RiffRecorderComponent::StatusLabel::getTooltip()
{
    const auto own = juce::Label::getTooltip();
    const auto text = getText();
    const auto area = getBorderSize().subtractedFrom (getLocalBounds());
    // At least one line is assumed, so a label lower than its font does not make the available
    // width zero.
    const auto lines = juce::jmax (1, (int)((float)area.getHeight() / getFont().getHeight()));
    if (text.isEmpty() || getFont().getStringWidthFloat (text) <= (float)(area.getWidth() * lines))
        return own;
    return own.isEmpty() ? text : text + "\n" + own;
}

// Places the label at the right end of its row, centred vertically, with a width that follows the
// text. It must run again after the text changes, as setStatus and updateFromState do.
void RiffRecorderComponent::layoutStatusLabel()
{
    if (statusArea.getWidth() < 1 || statusArea.getHeight() < 1)
        return;
    // The left and right borders add up to the 24 that is added to the text width below.
    statusLabel.setBorderSize ({0, 16, 0, 8});
    const auto font = statusLabel.getFont();
    const auto textWidth = (int)std::ceil (font.getStringWidthFloat (statusLabel.getText()));
    const auto w = statusArea.getWidth();
    // A message wider than the state texts takes the row's width, and a second line beyond it, so
    // that its reason is read without hovering.
    auto width = juce::jlimit (juce::jmin (w, 52), juce::jmin (w, 152), textWidth + 24);
    auto height = 22;
    // In a row 400 wide, a text of 100 gives 124 on one line. A text of 180 needs 204, above the
    // normal limit of 152, and gets 204. A text of 500 needs 524, so it takes all 400 and the
    // height of two lines.
    if (textWidth + 24 > width)
    {
        width = juce::jmin (w, textWidth + 24);
        if (textWidth + 24 > w)
            height = (int)std::ceil (font.getHeight() * 2.0f) + 2;
    }
    statusLabel.setBounds (statusArea.getRight() - width,
                           statusArea.getY() + (statusArea.getHeight() - height) / 2, width, height);
}

// Derives the REC and PLAY buttons of one part from the looper. The states of this part are worked
// out first, and the text, icon, colour and tooltip are then chosen from the same values so that
// they agree.
void RiffRecorderComponent::updatePartButtons (Section section)
{
    const auto free = looper.freeMode.load();
    const auto name = audioPartName (section);
    const auto isA = section == R::sectionA;
    auto& rec = isA ? freeRecButtonA : freeRecButtonB;
    auto& play = isA ? freePlayButtonA : freePlayButtonB;

    // An overdub count-in is excluded here and counted under dubbingThis, so the button shows the
    // dub colour and not the red of a new take.
    const auto recordingThis =
        !looper.isOverdubCountIn() && looper.isRecording() && looper.getRecordingSection() == section;
    const auto dubbingThis = (looper.isOverdubbing() && looper.getActiveSection() == section) ||
                             (looper.isOverdubCountIn() && looper.getRecordingSection() == section);
    const auto hasAudio = looper.hasSection (section);
    // The part counts as active only when the play mode is its own number, 0 for A and 1 for B. In
    // any other play mode neither part's button turns to STOP.
    const auto activeHere =
        (int)looper.getPlayMode() == (isA ? 0 : 1) &&
        (looper.isPlaying() || looper.isRecording() || looper.isOverdubbing() || looper.isOverdubPending() ||
         looper.isCountingIn() || looper.isWaitingForInput());

    // A part with audio offers a dub, but while it is being recorded it keeps REC, even if the
    // looper already reports audio for it.
    const auto dubLabel = hasAudio && !recordingThis;
    if (rec.getButtonText() != (dubLabel ? "DUB" : "REC"))
        rec.setButtonText (dubLabel ? "DUB" : "REC");
    setProperty (rec, PropertyKeys::loopIcon, dubLabel ? "dub" : "rec");
    if (recordingThis)
    {
        setGlowColour (rec, true, recordRed);
        setFill (rec, recordRed);
    }
    else
    {
        setGlowColour (rec, dubbingThis, LF::dub);
        setFill (rec, dubbingThis ? std::optional<juce::Colour> (LF::dub) : std::nullopt);
    }
    juce::String recTip;
    // The order matters: what a press would end comes before what it would start, and the lead-in
    // text needs part B, no free mode and audio in part A.
    if (recordingThis)
        recTip = name + (free ? ": close the loop" : ": stop recording");
    else if (dubbingThis)
        recTip = name + ": end the overdub";
    else if (hasAudio)
        recTip = name + ": overdub";
    else if (!free && !isA && leadIn && looper.hasSection (R::sectionA))
        recTip = name + ": record (" + audioPartName (R::sectionA) + " plays first)";
    else if (!free)
        recTip = name + ": record";
    else
        recTip = name + ": record, press again to close the loop";
    setTooltipIfChanged (
        rec, JamShortcuts::withShortcut (isA ? JamShortcuts::loopARec : JamShortcuts::loopBRec, recTip));

    if (play.getButtonText() != (activeHere ? "STOP" : "PLAY"))
        play.setButtonText (activeHere ? "STOP" : "PLAY");
    setProperty (play, PropertyKeys::loopIcon, activeHere ? "stop" : "play");
    // Outside free mode PLAY stays usable for a part without audio. In free mode an empty part can
    // only be stopped, not started.
    play.setEnabled (hasAudio || !free || activeHere);
    setGlowColour (play, activeHere && (hasAudio || !free), LF::statusOk);
    const auto playTip = activeHere ? name + ": stop" : name + (free ? ": play" : ": loop it");
    setTooltipIfChanged (
        play, JamShortcuts::withShortcut (isA ? JamShortcuts::loopAPlay : JamShortcuts::loopBPlay, playTip));
}

// Picks the state text and its colour, most urgent first, and writes them unless a message from
// setStatus is still being held.
void RiffRecorderComponent::updateStatusText (bool hasA, bool hasB, const juce::String& note)
{
    // Builds texts such as "DUB B IN 2 BARS" from ("DUB", 1, 2), or "REC A IN 1 BAR" from ("REC",
    // 0, 1).
    auto inText = [] (const juce::String& head, int section, int n)
    { return head + (section == 1 ? " B IN " : " A IN ") + juce::String (n) + (n == 1 ? " BAR" : " BARS"); };
    juce::String text;
    juce::Colour colour;
    const auto mode = looper.getMode();
    // Tested before the mode, because a pending overdub is reported separately from it and the
    // bars left matter more than the text of the current mode.
    if (looper.isOverdubPending())
        text = inText ("DUB", looper.getPendingCaptureSection(), looper.getBarsUntilPendingCapture()),
        colour = recordRed;
    else if (mode == R::countingIn)
        text = "COUNT IN", colour = LF::accent;
    else if (mode == R::waitingForInput && looper.isOverdubCountIn())
        text = "WAIT DUB", colour = LF::dub;
    else if (mode == R::waitingForInput)
        text = "WAIT", colour = recordRed;
    else if (mode == R::recording && looper.isRecordLeadIn())
        text = inText ("REC", looper.getPendingCaptureSection(), looper.getBarsUntilPendingCapture()),
        colour = LF::accent;
    else if (mode == R::recording)
        text = juce::String ("REC ") + (looper.getRecordingSection() == R::sectionB ? "B" : "A"),
        colour = recordRed;
    else if (mode == R::playing)
        text = looper.isDrumsOnly() ? "DRUMS" : "PLAYING", colour = LF::accent;
    else if (mode == R::paused)
        text = "PAUSED", colour = LF::textPrimary;
    else if (mode == R::overdubbing)
        text = "DUB", colour = recordRed;
    else if (autoSaveFailure.isNotEmpty())
        text = autoSaveFailure, colour = recordRed;
    else if (looper.hasUnsavedLoop())
        text = "UNSAVED", colour = LF::accent;
    else if (note.isNotEmpty())
        text = "OTHER PRESET", colour = LF::statusWarn;
    else if (hasA || hasB)
        text = "READY", colour = LF::textPrimary;
    else
        text = "IDLE", colour = LF::textDim;
    // A message of the window's own stays readable for its time over playback and over the capture
    // it came during (a load refused while a take runs says why), but a capture started after it
    // shows at once: the player must see the count-in. A failing save is shown at once too.
    const auto capturing = isCapturingAny();
    // Once no capture runs, the permission ends, so the next capture replaces even a message whose
    // time is not over.
    if (!capturing)
        statusOverCapture = false;
    if (autoSaveFailure.isEmpty() && juce::Time::getMillisecondCounter() < statusHeldUntil &&
        (!capturing || statusOverCapture))
        return;
    // Ends the hold for good, so a message cut short by a capture or a failed save does not come
    // back.
    statusHeldUntil = 0;
    if (statusLabel.getText() != text)
        statusLabel.setText (text, juce::dontSendNotification);
    if (statusLabel.findColour (juce::Label::textColourId) != colour)
        statusLabel.setColour (juce::Label::textColourId, colour);
}

// Brings the controls in line with the looper. Besides showing state it also acts: it passes the
// count-in on, records undo steps when a capture ends, starts playback and releases the click. The
// undo and play buttons are set after those actions, so they show the result in the same tick.
void RiffRecorderComponent::updateFromState()
{
    applyManagerEditAfterCapture();
    syncFreeArmsToTrack();
    syncJamNameLabel();

    const auto kit = kitName (looper.getDrumKit());
    if (kitButton.getButtonText() != kit)
        kitButton.setButtonText (kit);
    if (drumsButton.getButtonText() != kit)
    {
        drumsButton.setButtonText (kit);
        drumsButton.repaint();
    }

    const auto capturing = isCapturingAny();
    const auto hasA = looper.hasSection (R::sectionA), hasB = looper.hasSection (R::sectionB);
    const auto twoLoops = looper.isSectionBEnabled();

    // SONG REC.
    songRecButton.setButtonText (capturing ? "STOP REC" : "SONG REC");
    setProperty (songRecButton, PropertyKeys::loopIcon, capturing ? "stop" : "rec");
    setFill (songRecButton, capturing ? std::optional<juce::Colour> (recordRed) : std::nullopt);
    setGlowColour (songRecButton, true, recordRed);
    juce::String songTip;
    if (capturing)
        songTip = "Stop recording (the take is kept)";
    else
    {
        songTip = hasA || (twoLoops && !hasA && hasB) ? "Record the song: " : "Record ";
        songTip += twoLoops ? partName (R::sectionA) + " then " + partName (R::sectionB) + " back to back"
                            : "the " + partName (R::sectionA);
        if (metronome.getCountInBars() >= 1)
            songTip += " with count-in";
    }
    setTooltipIfChanged (songRecButton, JamShortcuts::withShortcut (JamShortcuts::record, songTip));

    // Pattern boxes.
    for (auto section : {R::sectionA, R::sectionB})
    {
        auto& box = section == R::sectionA ? patternBoxA : patternBoxB;
        auto& shown = section == R::sectionA ? patternShownA : patternShownB;
        const auto drumsOn = looper.isDrumsEnabled (section);
        // Style ids are shifted by one because a combo box uses id 0 for no selection; style 0 is
        // item 1. The id 1000 stands for drums switched off.
        const auto wanted = drumsOn ? looper.getStyle (section) + 1 : 1000;
        const auto title = looper.getCustomBeatTitle (section);
        // The title last stored on the box is read before it is overwritten, as both branches
        // below need to know whether it changed.
        const auto previous = box.getProperties()[PropertyKeys::importedBeatTitle].toString();
        box.getProperties().set (PropertyKeys::importedBeatTitle, title);
        // An imported beat has no item of its own, so the selection is cleared and its title is
        // written as free text.
        if (title.isNotEmpty() && drumsOn &&
            (title != previous || box.getSelectedId() == 0 || wanted != shown))
        {
            shown = wanted;
            box.setSelectedId (0, juce::dontSendNotification);
            box.setText (title, juce::dontSendNotification);
        }
        else if (!(title.isNotEmpty() && drumsOn) &&
                 (wanted != shown || box.getText().isEmpty() || (previous.isNotEmpty() && title.isEmpty())))
        {
            shown = wanted;
            box.setSelectedId (wanted, juce::dontSendNotification);
        }
    }

    // Tempo and meter.
    auto* focused = juce::Component::getCurrentlyFocusedComponent();
    // While the user drags the stepper or types in its text field the value is left alone, or the
    // tick would overwrite the entry before it is finished.
    const auto editing =
        tempoStepper.isMouseButtonDown (true) ||
        (dynamic_cast<juce::TextEditor*> (focused) != nullptr && tempoStepper.isParentOf (focused));
    if (!editing)
        tempoStepper.setValue (transport.getBpm(), juce::dontSendNotification);
    // Beats and denominator are packed into one id: 4/4 gives 404 and 6/8 gives 608. The ids of
    // the box items must follow the same scheme.
    const auto meter = transport.getBeatsPerBar() * 100 + transport.getTimeSignatureDenominator();
    if (meter != meterId)
    {
        meterId = meter;
        meterBox.setSelectedId (meter, juce::dontSendNotification);
    }

    const auto countIn = metronome.getCountInBars();
    countInButton.setToggleState (countIn > 0, juce::dontSendNotification);
    setProperty (countInButton, PropertyKeys::glow, countIn > 0);
    countInButton.setButtonText (countIn == 0 ? "OFF" : countIn == 1 ? "1 BAR" : "2 BARS");
    updateFillsButton();

    loopButton.setToggleState (looper.isLooping(), juce::dontSendNotification);
    setProperty (loopButton, PropertyKeys::glow, looper.isLooping());
    setTooltipIfChanged (loopButton, JamShortcuts::withShortcut (JamShortcuts::loop, "Loop playback"));
    setTooltipIfChanged (
        undoButton, JamShortcuts::withShortcut (JamShortcuts::undoLoop, "Undo the last recording or edit"));

    // A slider being dragged is not written to, so the tick does not pull it from under the mouse.
    if (!loopLevelSlider.isMouseButtonDown())
        loopLevelSlider.setValue (looper.getLoopLevelDb(), juce::dontSendNotification);
    if (!kitLevelSlider.isMouseButtonDown())
        kitLevelSlider.setValue (looper.getDrumLevelDb(), juce::dontSendNotification);

    for (auto section : {R::sectionA, R::sectionB})
    {
        auto& shown = section == R::sectionA ? barsShownA : barsShownB;
        const auto bars = looper.getBars (section);
        // The box is set only when the looper's value differs from the one last shown, not on each
        // tick.
        if (bars != shown)
        {
            shown = bars;
            (section == R::sectionA ? barsBoxA : barsBoxB).setSelectedId (bars, juce::dontSendNotification);
        }
    }

    // The metronome holds the count-in setting; the looper gets a copy on each full tick.
    looper.setCountInBars (countIn);
    updatePartButtons (R::sectionA);
    updatePartButtons (R::sectionB);

    const auto active = capturing || looper.isPlaying();
    for (auto section : {R::sectionA, R::sectionB})
    {
        auto& button = section == R::sectionA ? partNameButtonA : partNameButtonB;
        const auto text = partName (section).toUpperCase();
        if (button.getButtonText() != text)
        {
            button.setButtonText (text);
            resized();
        }
        const auto other = section == R::sectionA ? R::sectionB : R::sectionA;
        // The second condition marks the part to be recorded while the other one still plays
        // before it. With A playing ahead of a take in B, both names are marked.
        const auto current =
            active &&
            (looper.getPlayingSection() == section ||
             (capturing && looper.getRecordingSection() == section && looper.getPlayingSection() == other));
        setProperty (button, PropertyKeys::current, current);
    }

    syncFormButtons();
    applyControlVisibility();

    const auto note = unlinkedPresetNote();
    // An owned click lasts only as long as the count-in.
    if (ownsMetronomeClick && !looper.isCountingIn())
        releaseOwnedMetronomeClick();

    // A capture has just begun. The parts still empty are noted with their bar counts, because
    // when it ends it is no longer visible which ones the take has filled.
    if (!wasCapturing && capturing)
    {
        pendingCaptureStep = {};
        for (auto section : {R::sectionA, R::sectionB})
            if (!looper.hasSection (section))
            {
                auto part = std::make_unique<PartUndoStep::Part>();
                part->section = section;
                part->bars = looper.getBars (section);
                pendingCaptureStep.parts.push_back (std::move (part));
            }
    }
    else if (wasCapturing && !capturing)
    {
        auto& parts = pendingCaptureStep.parts;
        parts.erase (std::remove_if (parts.begin(), parts.end(),
                                     [this] (const auto& p) { return !looper.hasSection (p->section); }),
                     parts.end());
        if (!parts.empty())
        {
            pendingCaptureStep.kind = false;
            undoSteps.push_back (std::move (pendingCaptureStep));
            // The step was moved from, so it is reset to a known empty state before the next
            // capture.
            pendingCaptureStep = {};
            trimUndo();
        }
        // Comes after the step for new parts, so an overdub made in the same capture lies above it
        // in the undo order.
        if (looper.canUndoLastDub())
            pushOverdubUndo();
        releaseOwnedMetronomeClick();
        // A finished take goes straight into playback unless this was suppressed, or the looper is
        // already playing or paused.
        if (!suppressAutoPlay && looper.canStartPlayback() && !looper.isPlaying() && !looper.isPaused())
            looper.play();
    }
    // The suppression is good for one full tick only, so it has to be set before the tick that
    // sees the capture end.
    suppressAutoPlay = false;
    wasCapturing = capturing;

    // Asked after the steps above were pushed, so undo becomes available in the same tick in which
    // the take ends.
    const auto canUndo = !capturing && canUndoJamEdit();
    undoButton.setEnabled (canUndo);
    setProperty (undoButton, PropertyKeys::glow, canUndo);
    // These controls change the length, pattern or number of parts, so they are locked until the
    // capture is over.
    for (juce::Component* c : std::initializer_list<juce::Component*>{
             &barsBoxA, &barsBoxB, &patternBoxA, &patternBoxB, &oneLoopButton, &twoLoopsButton})
        c->setEnabled (!capturing);

    syncMetronomeBeatFollow();

    // A count-in or wait with both parts empty makes the play button a way to cancel it.
    const auto countInNoAudio = !hasA && !hasB && (looper.isWaitingForInput() || looper.isCountingIn());
    const auto playing = countInNoAudio || (!capturing && looper.isPlaying());
    playButton.setToggleState (playing, juce::dontSendNotification);
    setProperty (playButton, PropertyKeys::glow, playing);
    // During a capture the button works only for that cancel case. Otherwise it needs something to
    // play or a pause to resume from.
    playButton.setEnabled (countInNoAudio || capturing ? countInNoAudio
                                                       : looper.canStartPlayback() || looper.isPaused());
    setTooltipIfChanged (
        playButton, JamShortcuts::withShortcut (JamShortcuts::play, countInNoAudio ? "Stop and reset count-in"
                                                                                   : "Pause / resume"));
    stopButton.setEnabled (capturing || looper.isPlaying() || looper.isPaused() || looper.canStartPlayback());
    // Stop returns to the beginning only from a pause away from the start; the small margin keeps
    // a playhead resting at the start from counting.
    const auto restart = looper.isPaused() && (looper.getContentPlayhead (R::sectionA) > 0.001f ||
                                               looper.getContentPlayhead (R::sectionB) > 0.001f);
    setProperty (stopButton, PropertyKeys::restartMode, restart);
    setTooltipIfChanged (stopButton, JamShortcuts::withShortcut (JamShortcuts::stop,
                                                                 restart ? "Return to the beginning"
                                                                         : "Stop and return to the beginning "
                                                                           "of the loop"));

    updateStatusText (hasA, hasB, note);
    // The note is also the tooltip of both scene boxes, which go back to their plain texts when it
    // is empty.
    const auto noteText = note.isEmpty()
                              ? juce::String()
                              : "This jam is linked to " + note +
                                    ". Its parts use the scenes of the preset loaded now; choose " + note +
                                    " in the preset list to use its scenes.";
    if (statusLabel.getTooltip() != noteText)
    {
        statusLabel.setTooltip (noteText);
        sceneBoxA.setTooltip (note.isEmpty() ? "Host preset scene for jam A" : noteText);
        sceneBoxB.setTooltip (note.isEmpty() ? "Host preset scene for jam B" : noteText);
    }
    layoutStatusLabel();

    // A tempo at which a take fills more than the 12 bars a part plays: the rest is kept in its
    // file and plays again at a slower tempo. Said as a part comes to it, also one at 12 bars.
    for (auto section : {R::sectionA, R::sectionB})
    {
        // Part B counts only while two loops are in use.
        const auto cut = (section == R::sectionA || twoLoops) && looper.playsPartOfItsTake (section);
        // Reported only when the state begins, since a message on each tick would never let the
        // label go. Coming after updateStatusText, it is not overwritten in this tick.
        if (cut && !partPlaysPartOfTake[(size_t)section])
            setStatus (audioPartName (section) +
                           " plays its first 12 bars at this tempo; the rest of its take is kept "
                           "for a slower tempo.",
                       LF::statusWarn);
        // Stored whether or not a message was shown, so the notice can appear again after the part
        // has once played in full.
        partPlaysPartOfTake[(size_t)section] = cut;
    }
    notifyPreferredSizeIfNeeded();
}

//==============================================================================
void RiffRecorderComponent::refreshWavePeaks()
{
    // The looper fills zeros for an empty part; the lane then shows its hint, not a flat wave.
    for (int s = 0; s < 2; ++s)
        hasContentPeaks[s] = looper.fillContentWavePeaks ((Section)s, contentPeaks[s].data(), 128) &&
                             looper.hasSection ((Section)s);
    for (int s = 0; s < 2; ++s)
        hasRecordingPeaks[s] = looper.fillRecordingWavePeaks ((Section)s, recordingPeaks[s].data(), 128);
}

// Starts from zero, so no values, or only negative ones, give 0.
float RiffRecorderComponent::wavePeakOf (const float* values, int count)
{
    float peak = 0.0f;
    for (int i = 0; i < count; ++i)
        peak = juce::jmax (peak, values[i]);
    return peak;
}

// True only while the take itself is recorded into this part. Overdub count-ins do not count, nor
// do lead-ins outside free mode.
bool RiffRecorderComponent::isTakeRecording (int section) const
{
    return looper.isRecording() && (int)looper.getRecordingSection() == section &&
           !looper.isOverdubCountIn() && (looper.freeMode.load() || !looper.isRecordLeadIn());
}

// Keeps the drawn height steady through a take and its change into a loop. During a take the scale
// can only grow. Afterwards it is either held or eased over 200 ms to the level of the finished
// content, which contentWaveReference then reads.
void RiffRecorderComponent::updateWaveScales (juce::uint32 now)
{
    for (int p = 0; p < 2; ++p)
    {
        auto& w = waveScale[p];
        const auto recordingNow = isTakeRecording (p);
        const auto hasContentLevel = hasContentPeaks[p];
        const auto contentLevelValue = hasContentLevel ? wavePeakOf (contentPeaks[p].data(), 128) : 0.0f;
        if (recordingNow)
        {
            // First tick of a take: the scale starts from the louder of the last known content
            // level and the other part's peak, or 0.4 if there is neither. The lower limit of 0.05
            // also keeps the later division by this scale away from zero.
            if (!w.wasTakeRecording)
            {
                auto start = lastContentLevel;
                if (hasContentPeaks[1 - p])
                    start = juce::jmax (start, wavePeakOf (contentPeaks[1 - p].data(), 128));
                if (start <= 0.0001f)
                    start = 0.4f;
                start = juce::jlimit (0.05f, 1.0f, start);
                w.takeScale = w.takeTarget = start;
                w.takeEndedAt = 0;
                w.heldScale = 0.0f;
                w.transitionActive = false;
            }
            w.wasTakeRecording = true;
            if (hasRecordingPeaks[p])
            {
                const auto level = wavePeakOf (recordingPeaks[p].data(), 128);
                // Small peaks above the scale are ignored; only a level over 1.4125 times the
                // scale raises the target. At a scale of 0.4 that takes more than 0.565.
                if (level > w.takeScale * 1.4125f)
                    w.takeTarget = juce::jmin (level, 1.0f);
                if (w.takeScale < w.takeTarget)
                {
                    // The step follows the time passed, so the speed does not depend on the tick
                    // rate, and a long gap counts as 200 ms at most. From 0.4 towards 0.8, 33 ms
                    // closes about 38 percent of the gap, giving about 0.55.
                    auto dt = (float)juce::jlimit (0, 200, elapsed (now, lastScaleUpdate));
                    if (dt <= 0.0f)
                        dt = 1.0f;
                    w.takeScale += (w.takeTarget - w.takeScale) * (1.0f - std::exp (-dt / 70.0f));
                    // An exponential approach never quite arrives, so the last small gap is closed
                    // at once.
                    if (w.takeTarget - w.takeScale < 0.002f)
                        w.takeScale = w.takeTarget;
                }
            }
        }
        else
        {
            bool goOn = true;
            if (w.wasTakeRecording)
            {
                // Zero means that no ended take is waiting for its content, so a counter value of
                // exactly 0 is stored as 1.
                w.takeEndedAt = juce::jmax ((juce::uint32)1, now);
                w.scaleAtTakeEnd = w.takeScale;
                w.wasTakeRecording = false;
            }
            else if (w.takeEndedAt == 0)
                goOn = false;
            if (goOn)
            {
                // The content may appear some ticks after the take ends. Until then takeEndedAt
                // keeps the wait alive, for up to about a second.
                if (hasContentLevel && contentLevelValue > 0.0001f)
                {
                    w.takeEndedAt = 0;
                    // Content shorter than one second does not set the level from which later
                    // takes start.
                    if (looper.getContentSeconds (p) >= 1.0)
                        lastContentLevel = contentLevelValue;
                    // The lower bound is the reciprocal of the upper one, so louder and quieter
                    // are treated alike. A take that ended at scale 0.5 with content at 0.6 has
                    // ratio 1.2 and keeps 0.5; content at 0.3 has ratio 0.6 and is eased to 0.3.
                    const auto ratio = contentLevelValue / w.scaleAtTakeEnd;
                    if (ratio >= 0.7079646f && ratio <= 1.4125f)
                    {
                        w.heldScale = w.scaleAtTakeEnd;
                        w.heldReference = contentLevelValue;
                    }
                    else
                    {
                        w.transitionFrom = w.scaleAtTakeEnd;
                        w.transitionTo = contentLevelValue;
                        w.transitionStart = now;
                        w.transitionActive = true;
                    }
                }
                else if (elapsed (now, w.takeEndedAt) > 1000)
                    w.takeEndedAt = 0;
            }
        }
        // The held scale belongs to one exact content peak. As soon as the content is gone or its
        // peak changes, the scale follows the content again.
        if (w.heldScale > 0.0f && (!hasContentLevel || contentLevelValue != w.heldReference))
            w.heldScale = 0.0f;
        if (w.transitionActive && (!hasContentPeaks[p] || elapsed (now, w.transitionStart) >= 200))
            w.transitionActive = false;
    }
    // Updated after both parts, so that they use the same time step.
    lastScaleUpdate = now;
}

// The level against which a part's content is drawn: the eased value during a transition, the held
// scale while it is valid, otherwise the content's own peak.
float RiffRecorderComponent::contentWaveReference (int section) const
{
    const auto& w = waveScale[section];
    const auto peak = wavePeakOf (contentPeaks[section].data(), 128);
    if (w.transitionActive)
    {
        // Reads the clock anew, so a repaint between two ticks still moves the transition on. The
        // curve starts and ends gently: 50 ms in, c is 0.25 and the factor about 0.156, so going
        // from 0.4 to 0.8 gives about 0.46.
        const auto c = juce::jmin (
            1.0f, (float)elapsed (juce::Time::getMillisecondCounter(), w.transitionStart) / 200.0f);
        return w.transitionFrom + (w.transitionTo - w.transitionFrom) * (c * c * (3.0f - 2.0f * c));
    }
    if (w.heldScale > 0.0f && peak == w.heldReference)
        return w.heldScale;
    return peak;
}

// One tick. Visibility and tempo come first, then either the short path during a native window
// interaction or the full update.
void RiffRecorderComponent::timerCallback()
{
    if (drumsCallout != nullptr && !isShowing())
        drumsCallout->dismiss();
    const auto showing = isShowing();
    // Runs only on the tick in which the window becomes visible, and before noteJamTempo is called
    // for that tick.
    if (showing && !wasShowing)
        returnToJamTempo();
    wasShowing = showing;
    if (showing)
        noteJamTempo();
    // While the top-level window carries this flag, only the click release and the scene poll run.
    // wasCapturing stays as it was, so a capture that ended meanwhile is handled by the next full
    // tick.
    if (auto* top = getTopLevelComponent();
        top != nullptr && (bool)top->getProperties()[PropertyKeys::nativeWindowInteraction])
    {
        if (ownsMetronomeClick && !looper.isCountingIn())
            releaseOwnedMetronomeClick();
        pollHostSceneFollow();
        return;
    }
    updateFromState();
    pollHostSceneFollow();
    refreshWavePeaks();
    const auto now = juce::Time::getMillisecondCounter();
    updateWaveScales (now);
    pollJamAutoSave (now, false);

    // Each change of tempo moves the write to 800 ms later, so a drag leads to one write and not
    // to many. Changes at 1000 and 1300 ms are written at about 2100 ms.
    if (transport.getBpm() != lastSeenBpm)
    {
        lastSeenBpm = transport.getBpm();
        tempoWriteDue = now + 800;
    }
    if (tempoWriteDue != 0 && elapsed (now, tempoWriteDue) >= 0)
    {
        // Cleared before the visibility test, so a write that falls due while the window is hidden
        // is dropped and not made up for later.
        tempoWriteDue = 0;
        if (isShowing())
            syncLoadedJamTempoToLibrary();
    }

    // The lanes are redrawn on each full tick while the looper runs or there are peaks to show; a
    // stopped and empty looper costs no repaint here.
    if (looper.getMode() != R::stopped || hasContentPeaks[0] || hasContentPeaks[1] || hasRecordingPeaks[0] ||
        hasRecordingPeaks[1])
        repaint (laneColumn[0].getUnion (laneColumn[1]).expanded (2));
    const auto mode = looper.getMode();
    // The range test depends on the order of the mode values, so a mode added between countingIn
    // and recording is included as well.
    if ((mode >= R::countingIn && mode <= R::recording) || mode == R::overdubbing)
        repaint (statusLabel.getBounds().expanded (24, 4));
    const juce::Colour outlines[2] = {partOutlineColour (0), partOutlineColour (1)};
    // The outline colours are compared with those last drawn, so the larger area of lanes and
    // control rows is repainted only when one of them changes.
    if (outlines[0] != outlineShown[0] || outlines[1] != outlineShown[1])
    {
        outlineShown[0] = outlines[0];
        outlineShown[1] = outlines[1];
        repaint (lanePanel.getUnion (controlRow[0]).getUnion (controlRow[1]).expanded (2));
    }
}
