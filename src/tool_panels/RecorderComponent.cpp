/*
 * Drives an AudioRecorder through count-in, capture, dubbing and playback, and shows its state on
 * the panel. Buttons, keys and the timer all lead into updateFromState, which redraws the controls
 * from the recorder and also acts on changes: it notices the end of a capture, keeps the take and
 * starts playing it, and closes a saved take when the song changes. wasCapturing carries the
 * capture from one pass to the next, and suppressKeep marks one that was cancelled before it
 * began. The take's file, its undo data and the list selection belong to the current take and are
 * cleared along with it.
 */
#include "tool_panels/RecorderComponent.h"

#include "audio_bus/Transport.h"
#include "look/ComponentIds.h"
#include "look/CorvaleLookAndFeel.h"
#include "look/ThemedDialogs.h"
#include "tools/Metronome.h"
#include "tool_panels/ToolPanelKit.h"

namespace
{
using LF = CorvaleLookAndFeel;
namespace Kit = ToolPanelKit;
using State = AudioRecorder::State;

// At 4 minutes 45 seconds of recording the clock changes to the warning colour. The test uses
// elapsed time, so it is the same for count-up and count-down.
constexpr double warningSeconds = 285.0;
} // namespace

const juce::Colour RecorderComponent::recordColour (0xffe25555);

RecorderComponent::RecorderComponent (AudioRecorder& r, Transport& t, Metronome& m)
    : recorder (r), transport (t), metronome (m)
{
    Kit::setupTitle (*this, title, "RECORDER");

    clock.setText ("00:00", juce::dontSendNotification);
    clock.setFont (LF::displayFont (22.0f, 1));
    clock.setColour (juce::Label::textColourId, LF::textPrimary);
    clock.setJustificationType (juce::Justification::centredLeft);
    clock.setMouseCursor (juce::MouseCursor::PointingHandCursor);
    // A label handles its own clicks, so the panel listens to it and switches the counting
    // direction in mouseDown.
    clock.addMouseListener (this, false);
    addAndMakeVisible (clock);

    const std::pair<juce::TextButton*, const char*> ids[] = {
        {&saveButton, ComponentIds::recorderSave},    {&recButton, ComponentIds::recorderRecBtn},
        {&playButton, ComponentIds::recorderPlay},    {&loopButton, ComponentIds::recorderLoop},
        {&undoButton, ComponentIds::recorderUndo},    {&trashButton, ComponentIds::recorderTrash},
        {&folderButton, ComponentIds::recorderFolder}};
    for (auto& [button, id] : ids)
    {
        button->setComponentID (id);
        button->setColour (juce::TextButton::buttonColourId, LF::field);
        addAndMakeVisible (*button);
    }
    playButton.setClickingTogglesState (true);
    loopButton.setClickingTogglesState (true);
    saveButton.onClick = [this] { saveTake(); };
    recButton.onClick = [this] { beginOrStopRecording(); };
    playButton.onClick = [this] { handlePlay(); };
    // The button has already toggled itself and passes its state on, whereas handleLoop flips the
    // recorder's flag. Both end in updateFromState, which draws the button from the recorder.
    loopButton.onClick = [this]
    {
        recorder.setLooping (loopButton.getToggleState());
        updateFromState();
    };
    undoButton.onClick = [this] { undoFromShortcut(); };
    trashButton.onClick = [this] { discardOrClear(); };
    folderButton.setTooltip ("Load audio file to play (or drop one on the recorder)");
    folderButton.onClick = [this] { openFolderOrChooser(); };

    countInButton.setClickingTogglesState (true);
    countInButton.setTooltip ("Count-in before recording (shared with the metronome)");
    countInButton.setTitle ("Count-in");
    countInButton.setColour (juce::TextButton::buttonColourId, LF::field);
    countInButton.setColour (juce::TextButton::textColourOnId, LF::accent);
    // Chooses between no count-in and one bar. A longer count-in set elsewhere shows as "2 BARS"
    // with the toggle on, so a click here turns it off.
    countInButton.onClick = [this]
    {
        metronome.setCountInBars (countInButton.getToggleState() ? 1 : 0);
        updateFromState();
    };
    addAndMakeVisible (countInButton);

    Kit::setupRotaryKnob (*this, levelKnob, -40.0, 6.0, 0.5, -6.0, -6.0);
    levelKnob.getProperties().set (PropertyKeys::rotaryFillFromStart, true);
    levelKnob.setTooltip ("Take playback level");
    // Set before onValueChange is assigned, and without notification, so the stored level is not
    // written back.
    levelKnob.setValue (recorder.getLevelDb(), juce::dontSendNotification);
    levelKnob.onValueChange = [this] { recorder.setLevelDb ((float)levelKnob.getValue()); };
    addAndMakeVisible (levelKnob);
    Kit::setupCaption (*this, levelLabel, "LEVEL");
    Kit::setupCaption (*this, countInLabel, "COUNT-IN");
    countInLabel.setBorderSize ({1, 2, 1, 2});

    expandButton.setComponentID (ComponentIds::setlistExpand);
    expandButton.setClickingTogglesState (true);
    expandButton.setColour (juce::TextButton::buttonColourId, juce::Colours::transparentBlack);
    expandButton.onClick = [this] { setExpanded (expandButton.getToggleState()); };
    addAndMakeVisible (expandButton);

    Kit::setupCaption (*this, takesLabel, "TAKES");
    takesLabel.setJustificationType (juce::Justification::centredLeft);
    takeList.setRowHeight (22);
    takeList.setMultipleSelectionEnabled (true);
    takeList.setColour (juce::ListBox::backgroundColourId, juce::Colours::transparentBlack);
    takeList.setTitle ("Takes");
    addAndMakeVisible (takeList);

    setWantsKeyboardFocus (true);
    updateExpandedState();
    updateFromState();
    startTimerHz (followHz);
}

RecorderComponent::~RecorderComponent()
{
    // The timer ends before any member goes, since its callback touches nearly all of them.
    stopTimer();
    clock.removeMouseListener (this);
}

// Counting in and waiting for input belong here although no sound is being taken yet: the record
// button must already act as STOP, and loading, saving and playing stay blocked.
bool RecorderComponent::isCapturing (State state) const
{
    return state == State::countingIn || state == State::recording || state == State::overdubbing ||
           state == State::waitingForInput;
}

bool RecorderComponent::isCapturing() const
{
    return isCapturing (recorder.getState());
}

void RecorderComponent::timerCallback()
{
    updateFromState();
    // A hidden panel with no take moving only keeps its bookkeeping, a few times a second.
    const auto hz = isShowing() || recorder.getState() != State::idle ? followHz : hiddenIdleHz;
    // Restarting a timer resets its countdown, so it is restarted just when the rate changes. The
    // whole-number division matches the interval startTimerHz works out.
    if (getTimerInterval() != 1000 / hz)
        startTimerHz (hz);
}

// Refreshes at once, so a panel that is opened does not show old values until the next slow tick.
void RecorderComponent::shownChanged (bool shown)
{
    if (!shown)
        return;
    updateFromState();
    startTimerHz (followHz);
}

// The seconds for the clock, without a sign. Counting down, a recording runs from the maximum
// length, while a dub and playback run from the take's length: 30 s into a 100 s take gives 70.
// The jmax holds the value at 0 if elapsed time passes the end.
double RecorderComponent::displaySecondsForState (State state) const
{
    const auto length = recorder.hasTake() ? recorder.getTakeLengthSeconds() : 0.0;
    switch (state)
    {
    case State::countingIn:
        return 0.0;
    case State::recording:
        return countUp ? recorder.getRecordingElapsedSeconds()
                       : juce::jmax (
                             AudioRecorder::maximumTakeSeconds - recorder.getRecordingElapsedSeconds(), 0.0);
    case State::overdubbing:
        return countUp ? recorder.getRecordingElapsedSeconds()
                       : juce::jmax (recorder.getTakeLengthSeconds() - recorder.getRecordingElapsedSeconds(),
                                     0.0);
    case State::playing:
        return countUp
                   ? recorder.getPlaybackElapsedSeconds()
                   : juce::jmax (recorder.getTakeLengthSeconds() - recorder.getPlaybackElapsedSeconds(), 0.0);
    case State::idle:
    case State::waitingForInput:
        return length;
    }
    return 0.0;
}

// Rounds to whole seconds: 65.4 gives "01:05", or "-01:05" when counting down. Minutes do not roll
// over into hours, so 3600 gives "60:00".
juce::String RecorderComponent::formatClock (double seconds, bool countDown)
{
    const auto whole = juce::jmax (0, juce::roundToInt (std::abs (seconds)));
    return (countDown ? "-" : "") + juce::String::formatted ("%02d:%02d", whole / 60, whole % 60);
}

// Can be called at any time, from the timer as well as after each command. The first half acts on
// changes since the last pass, the second draws the controls from the result; any step that may
// change the recorder is followed by a fresh read of the state.
void RecorderComponent::updateFromState()
{
    // Done before the state is read, so that everything below sees the recorder as it is after
    // this call.
    recorder.finalizePendingCapture();
    auto state = recorder.getState();

    // wasCapturing makes the end of a capture a single event: the branch below runs on the first
    // pass that finds the capture over, however it ended.
    if (isCapturing (state))
        wasCapturing = true;
    else if (wasCapturing)
    {
        stopMetronomeClick();
        // A cancelled count-in or wait must not count as a finished take. When a dub on an
        // existing take is cancelled, hasTake is still true, and without the flag the old take
        // would be kept again and start to play.
        if (!suppressKeep && recorder.hasTake())
        {
            keepFinishedTake();
            recorder.startPlayback();
        }
        suppressKeep = false;
        state = recorder.getState();
        // If the song changed during the capture, taking over its title now keeps the check below
        // from closing the take that was just finished.
        lastSongTitle = currentSongTitle();
        wasCapturing = false;
    }

    const auto songTitle = currentSongTitle();
    // A new song closes the loaded take, but not during a capture and not if the take is unsaved.
    // songTitleSeen keeps the very first title from counting as a change.
    if (songTitleSeen && songTitle != lastSongTitle && !isCapturing (state) && recorder.hasTake() &&
        !recorder.hasUnsavedTake())
    {
        // closeTake calls updateFromState again before lastSongTitle is updated. The nested pass
        // stops at hasTake, so this relies on clearTake leaving no take behind.
        closeTake();
        state = recorder.getState();
    }
    // The title is taken over even when an unsaved take was spared above, so saving that take
    // later does not close it.
    if (!isCapturing (state) || !songTitleSeen)
    {
        lastSongTitle = songTitle;
        songTitleSeen = true;
    }
    // The list is refreshed here just while it is open; setExpanded refreshes it on opening.
    if (expanded && songTitle != listedSongTitle)
        refreshTakeList();

    const auto capturing = isCapturing (state);
    const auto hasTake = recorder.hasTake();
    const auto playing = state == State::playing;
    recButton.setTooltip (shortcuts.tooltip ("record", "Record / stop capture"));
    playButton.setTooltip (shortcuts.tooltip ("play", "Play / pause take"));
    saveButton.setTooltip (
        shortcuts.tooltip ("saveTake", "Save take as... (a new name in Recordings renames it)"));
    undoButton.setTooltip (shortcuts.tooltip (
        "undoLoop",
        recorder.canUndoLastDub()
            ? "Undo latest dub"
            : "New take: close this take (it stays in the take list) so REC records a fresh one"));
    loopButton.setTooltip (shortcuts.tooltip ("loop", "Loop playback"));

    loopButton.setToggleState (recorder.isLooping(), juce::dontSendNotification);
    Kit::setFlag (loopButton, PropertyKeys::glow, recorder.isLooping());
    Kit::setFlag (saveButton, PropertyKeys::glow, recorder.hasUnsavedTake());
    saveButton.setEnabled (!capturing && hasTake);
    trashButton.setEnabled (hasTake || capturing);
    trashButton.setTooltip (currentTakeFile != juce::File() && hasTake ? "Delete take (to the Trash)"
                                                                       : "Discard take / clear");
    // Waiting for input sets its own tooltip further down, and writing this one first would make
    // the text switch back and forth on every tick.
    if (state != State::waitingForInput)
        clock.setTooltip (countUp ? "Count-up: click for count-down" : "Count-down: click for count-up");
    folderButton.setEnabled (!capturing);
    playButton.setToggleState (playing, juce::dontSendNotification);
    playButton.setEnabled (!capturing && (playing || hasTake));
    Kit::setFlag (playButton, PropertyKeys::glow, playing);
    // The same two cases as undoFromShortcut: a dub can be undone even during a capture, while
    // closing the take needs the capture to be over.
    undoButton.setEnabled (recorder.canUndoLastDub() || (!capturing && hasTake));
    Kit::setFlag (undoButton, PropertyKeys::glow, recorder.canUndoLastDub());
    // With a take loaded, REC would add to it, so the button offers DUB. STOP comes first in the
    // label while any capture is under way.
    const auto dubMode = hasTake && state != State::recording;
    Kit::setFlag (recButton, PropertyKeys::dubMode, dubMode);
    Kit::setFlag (recButton, PropertyKeys::glow, capturing);
    recButton.setButtonText (capturing ? "STOP" : dubMode ? "DUB" : "REC");

    if (state == State::countingIn || state == State::waitingForInput)
    {
        // Words need the smaller font; the other branch sets the large one again for the digits.
        clock.setFont (LF::displayFont (12.0f, 1));
        clock.setColour (juce::Label::textColourId, LF::accent);
        // The lower bound keeps the display from showing 0 beats left just before recording
        // starts.
        if (state == State::countingIn)
            clock.setText ("COUNT IN  " + juce::String (juce::jmax (1, recorder.getCountInBeatsLeft())),
                           juce::dontSendNotification);
        else
        {
            clock.setText ("WAITING", juce::dontSendNotification);
            clock.setTooltip ("Play to start recording; STOP or Escape cancels.");
        }
    }
    else
    {
        clock.setFont (LF::displayFont (22.0f, 1));
        const auto recording = state == State::recording;
        auto colour = LF::textPrimary;
        // The order matters: the warning must be tested before the ordinary recording colour,
        // which would otherwise hide it.
        if (recording && recorder.getRecordingElapsedSeconds() >= warningSeconds)
            colour = LF::statusWarn;
        else if (recording || state == State::overdubbing)
            colour = recordColour;
        else if (playing)
            colour = LF::statusOk;
        clock.setColour (juce::Label::textColourId, colour);
        const auto showsTime = recording || state == State::overdubbing || playing || hasTake;
        clock.setText (showsTime ? formatClock (displaySecondsForState (state), !countUp)
                                 : (countUp ? "00:00" : "-00:00"),
                       juce::dontSendNotification);
    }

    const auto bars = metronome.getCountInBars();
    const juce::String countInText = bars == 0 ? "OFF" : bars == 1 ? "1 BAR" : "2 BARS";
    if (countInButton.getButtonText() != countInText)
        countInButton.setButtonText (countInText);
    countInButton.setToggleState (bars > 0, juce::dontSendNotification);
    Kit::setFlag (countInButton, PropertyKeys::glow, bars > 0);
    countInButton.setColour (juce::TextButton::textColourOffId, bars > 0 ? LF::accent : LF::textPrimary);

    recButton.repaint();
    // The status dot's pulse depends on the time, so the panel is repainted on each pass even when
    // nothing else has changed.
    repaint();
}

// Returns early when the click is off, so the owner hears of a real change and not of every stop.
void RecorderComponent::stopMetronomeClick()
{
    if (!metronome.isClickEnabled())
        return;
    metronome.setClickEnabled (false, false);
    if (onMetronomeClickChanged)
        onMetronomeClickChanged();
}

// Ends a capture and leaves the rest to updateFromState, which keeps a finished take and plays it
// right away.
void RecorderComponent::stopRecordingOnly()
{
    const auto state = recorder.getState();
    if (!isCapturing (state))
        return;
    // Has to be decided from the state before stopRecording and set before updateFromState, which
    // reads the flag.
    if (state == State::countingIn || state == State::waitingForInput)
        suppressKeep = true;
    recorder.stopRecording();
    stopMetronomeClick();
    updateFromState();
}

// One control for start and stop. Without a take it arms a recording, with one an overdub.
void RecorderComponent::beginOrStopRecording()
{
    if (isCapturing())
    {
        stopRecordingOnly();
        return;
    }
    if (recorder.getState() == State::playing)
        recorder.stopPlayback();
    // Clears a flag left from an earlier cancel; otherwise this capture would not be kept.
    suppressKeep = false;
    const auto bars = metronome.getCountInBars();
    const auto dub = recorder.hasTake();
    // The title goes with a fresh recording; a dub adds to a take that already exists.
    const auto songTitle = dub ? juce::String() : currentSongTitle();
    if (bars > 0)
    {
        // The count-in needs the click to be running. stopMetronomeClick switches it off when the
        // capture ends.
        if (!metronome.isClickEnabled())
        {
            metronome.setClickEnabled (true, false);
            if (onMetronomeClickChanged)
                onMetronomeClickChanged();
        }
        // The recorder is given quarter notes, not beats of the meter: two bars of 4/4 are 8, one
        // bar of 6/8 is 3.
        const auto beats = bars * transport.getQuarterNotesPerBar();
        if (dub)
            recorder.armOverdub (beats, false);
        else
            recorder.armRecording (beats, false, songTitle);
    }
    else if (dub)
        recorder.armOverdub (0, true);
    else
        recorder.armRecording (0, true, songTitle);
    updateFromState();
    // Takes the focus so that the panel's own keys, such as stop, reach keyPressed during the
    // capture.
    grabKeyboardFocus();
}

void RecorderComponent::handleRecord()
{
    beginOrStopRecording();
}

void RecorderComponent::togglePlayback()
{
    if (recorder.getState() == State::playing)
        recorder.stopPlayback();
    else if (recorder.hasTake())
        recorder.startPlayback();
    updateFromState();
}

// During a capture this just stops. updateFromState then starts playback itself, and a toggle on
// top of that would end it again.
void RecorderComponent::handlePlay()
{
    if (isCapturing())
        stopRecordingOnly();
    else
        togglePlayback();
}

void RecorderComponent::handleStop()
{
    if (isCapturing())
        stopRecordingOnly();
    else if (recorder.getState() == State::playing)
    {
        recorder.stopPlayback();
        updateFromState();
    }
}

void RecorderComponent::handleLoop()
{
    recorder.setLooping (!recorder.isLooping());
    updateFromState();
}

// Returning false passes the key on to the parent components, both for keys without an action here
// and while a text field has the focus and letters are being typed.
bool RecorderComponent::keyPressed (const juce::KeyPress& key)
{
    if (shortcuts.textInputFocused())
        return false;
    const auto action = shortcuts.actionOf (key);
    if (action == "play")
        handlePlay();
    else if (action == "stop")
        handleStop();
    else if (action == "record")
        beginOrStopRecording();
    else if (action == "loop")
        handleLoop();
    else
        return false;
    return true;
}

// The result tells the caller whether the shortcut did anything; with no take or during a capture
// it did not.
bool RecorderComponent::saveFromShortcut()
{
    if (!recorder.hasTake() || isCapturing())
        return false;
    saveTake();
    return true;
}

// Takes back a dub as long as there is one, and after that closes the take. The undo button uses
// it too.
bool RecorderComponent::undoFromShortcut()
{
    if (recorder.canUndoLastDub())
    {
        undoLastDub();
        return true;
    }
    if (recorder.hasTake() && !isCapturing())
    {
        startNewTake();
        return true;
    }
    return false;
}

void RecorderComponent::startNewTake()
{
    if (isCapturing() || !recorder.hasTake())
        return;
    // A saved take can be closed without asking, since it stays in the take list; an unsaved one
    // needs the user's consent.
    if (!recorder.hasUnsavedTake())
    {
        closeTake();
        return;
    }
    // The answer arrives later, when the panel may be gone, so the callback holds a weak
    // reference. Results other than 1 leave the take as it is.
    juce::WeakReference<RecorderComponent> weak (this);
    ThemedDialogs::showConfirm (juce::MessageBoxIconType::WarningIcon, "Discard Take",
                                "This take isn't saved. Discard it?", this,
                                juce::ModalCallbackFunction::create (
                                    [weak] (int result)
                                    {
                                        if (result == 1 && weak != nullptr)
                                            weak->closeTake();
                                    }));
    keepDialogAbovePinnedWindow();
}

void RecorderComponent::closeTake()
{
    // Also covers a capture that was started while the confirm dialog was still open.
    if (isCapturing())
        return;
    // These belong together. If the old file stayed set, the next take would be paired with it and
    // the trash button would act on the wrong file.
    recorder.clearTake();
    currentTakeFile = juce::File();
    dubUndo = {};
    takeList.deselectAllRows();
    updateFromState();
}

// What the button does depends on the state: a count-in or wait is cancelled, a running capture is
// handed to discardAndRestart, a take with a file on disk has that file deleted, and a take
// without one goes through startNewTake, which asks first if it is unsaved.
void RecorderComponent::discardOrClear()
{
    const auto state = recorder.getState();
    if (state == State::countingIn || state == State::waitingForInput)
        stopRecordingOnly();
    else if (state == State::recording || state == State::overdubbing)
    {
        recorder.discardAndRestart();
        updateFromState();
    }
    else if (recorder.hasTake() && currentTakeFile.existsAsFile())
        deleteTakeFile (currentTakeFile);
    else if (recorder.hasTake())
        startNewTake();
    else
        updateFromState();
}

void RecorderComponent::toggleTimerMode()
{
    countUp = !countUp;
    clock.setTooltip (countUp ? "Count-up: click for count-down" : "Count-down: click for count-up");
    updateFromState();
}

void RecorderComponent::mouseDown (const juce::MouseEvent& event)
{
    if (event.eventComponent == &clock)
        toggleTimerMode();
    // "RECORDER" and its arrow read as one control: a click on the word (which leaves its clicks
    // to the panel) opens and folds the TAKES part as the arrow does.
    else if (event.eventComponent == this && event.mods.isLeftButtonDown() &&
             title.getBounds().contains (event.getPosition()))
        setExpanded (!expanded);
}

void RecorderComponent::setExpanded (bool shouldExpand)
{
    if (expanded == shouldExpand)
        return;
    // Set first, as the calls below read it. The list is filled before the layout and repaint, so
    // paint knows whether to draw the hint for an empty list.
    expanded = shouldExpand;
    if (expanded)
        refreshTakeList();
    updateExpandedState();
    resized();
    repaint();
    if (onExpandedChanged)
        onExpandedChanged();
}

void RecorderComponent::updateExpandedState()
{
    expandButton.setToggleState (expanded, juce::dontSendNotification);
    expandButton.setTooltip (expanded ? "Collapse recorder" : "Show undo, delete, load and the take list");
    for (auto* c :
         std::initializer_list<juce::Component*>{&trashButton, &folderButton, &takesLabel, &takeList})
        c->setVisible (expanded);
}

// Rows from the top: 24 title, 8 gap and 52 controls make 84; expanded, 6 gap, 32 header and up to
// 88 for the list make 210. The 88 px are four list rows of 22. When folded, the lower parts keep
// their old bounds, which does no harm as they are hidden.
void RecorderComponent::resized()
{
    auto area = getLocalBounds();
    auto top = area.removeFromTop (juce::jmin (24, area.getHeight()));
    title.setBounds (top.removeFromLeft (juce::jmin (top.getWidth(), Kit::textWidth (title) + 10)));
    expandButton.setBounds (Kit::centredIn (top.removeFromLeft (juce::jmin (18, top.getWidth())), 18, 18));

    area.removeFromTop (juce::jmin (8, area.getHeight()));
    layoutTransportRow (area.removeFromTop (juce::jmin (52, area.getHeight())));

    if (!expanded)
        return;
    area.removeFromTop (juce::jmin (6, area.getHeight()));
    auto header = area.removeFromTop (juce::jmin (32, area.getHeight()));
    header.removeFromRight (6);
    folderButton.setBounds (Kit::centredIn (header.removeFromRight (32), 32, 32));
    header.removeFromRight (6);
    trashButton.setBounds (Kit::centredIn (header.removeFromRight (32), 32, 32));
    header.removeFromRight (6);
    takesLabel.setBounds (header.withTrimmedLeft (12));
    takeList.setBounds (area.withTrimmedLeft (6).withHeight (juce::jmin (88, area.getHeight())));
}

// Level and count-in are cut from the right first, 124 px with their gaps, so in a narrow panel
// they keep their size and the controls on the left give way.
void RecorderComponent::layoutTransportRow (juce::Rectangle<int> row)
{
    auto strip = [] (juce::Rectangle<int> slice)
    { return slice.withHeight (juce::jmin (34, slice.getHeight())); };
    auto levelColumn = row.removeFromRight (juce::jmin (48, row.getWidth()));
    levelKnob.setBounds (Kit::centredIn (strip (levelColumn), 40, 40));
    levelLabel.setBounds (levelColumn.withTrimmedTop (34));
    row.removeFromRight (juce::jmin (6, row.getWidth()));
    auto countInColumn = row.removeFromRight (juce::jmin (60, row.getWidth()));
    countInButton.setBounds (Kit::centredIn (strip (countInColumn), 60, 32));
    countInLabel.setBounds (countInColumn.withTrimmedTop (34));
    row.removeFromRight (juce::jmin (10, row.getWidth()));

    // Widths from the left: the status dot's room, the clock, REC, play, loop, undo and save,
    // with their gaps (no component).
    auto controls = strip (row);
    // The slots add up to 356 px, so with the 124 on the right the row needs 480. In less space
    // the last slots shrink first, starting with save.
    const std::pair<int, juce::Component*> slots[] = {
        {16, nullptr}, {84, &clock},      {8, nullptr},  {92, &recButton},  {6, nullptr}, {32, &playButton},
        {6, nullptr},  {32, &loopButton}, {10, nullptr}, {32, &undoButton}, {6, nullptr}, {32, &saveButton}};
    for (auto& [width, component] : slots)
    {
        auto slice = controls.removeFromLeft (juce::jmin (width, controls.getWidth()));
        if (component != nullptr)
            component->setBounds (slice.withSizeKeepingCentre (slice.getWidth(), 32));
    }
}

void RecorderComponent::paint (juce::Graphics& g)
{
    // The hint sits 22 px down, one row height, so it appears where the second row of the list
    // would be.
    if (expanded && takeFiles.isEmpty())
    {
        g.setFont (LF::uiFont (12.0f));
        g.setColour (LF::textDim);
        g.drawText (
            "Takes are kept here as you record them, newest first.",
            juce::Rectangle<int> (takeList.getX() + 6, takeList.getY() + 22, takeList.getWidth() - 12, 22),
            juce::Justification::centredLeft, true);
    }

    const auto state = recorder.getState();
    // 9 px wide and starting 10 px left of the clock, the dot lies inside the 16 px slot that
    // layoutTransportRow leaves free.
    statusDot = juce::Rectangle<float> ((float)clock.getX() - 10.0f,
                                        (float)clock.getBounds().getCentreY() - 4.5f, 9.0f, 9.0f);
    juce::Colour colour;
    // The opacity swings between 0.1 and 1.0. At 0.008 radians per millisecond one pulse takes
    // about 785 ms.
    if (state == State::recording || state == State::overdubbing)
        colour = recordColour.withAlpha (
            0.55f + 0.45f * (float)std::sin (0.008 * (double)juce::Time::getMillisecondCounter()));
    else if (state == State::countingIn || state == State::waitingForInput)
        colour = LF::accent;
    else if (state == State::playing)
        colour = LF::statusOk;
    else
        colour = recorder.hasUnsavedTake() ? LF::accent : LF::textDim;
    g.setColour (colour);
    g.fillEllipse (statusDot);
    // A second, overlapping dot 5 px to the left sets a dub apart from a first recording, which
    // has the same colour.
    if (state == State::overdubbing)
        g.fillEllipse (statusDot.translated (-5.0f, 0.0f));
}

// Drawn here and not in paint because the child components would cover it. The nearly opaque panel
// colour dims them, and the thin accent layer on top tints the whole area.
void RecorderComponent::paintOverChildren (juce::Graphics& g)
{
    if (!dragHover)
        return;
    const auto bounds = getLocalBounds().toFloat();
    g.setColour (LF::panel.withAlpha (0.9f));
    g.fillRoundedRectangle (bounds.reduced (1.0f), 6.0f);
    g.setColour (LF::accent.withAlpha (0.13f));
    g.fillRoundedRectangle (bounds.reduced (1.0f), 6.0f);
    g.setColour (LF::accent);
    g.drawRoundedRectangle (bounds.reduced (2.0f), 6.0f, 2.0f);
    g.setFont (LF::displayFont (12.0f, 1));
    g.drawText (isCapturing() ? "STOP RECORDING TO LOAD AUDIO" : "DROP AUDIO TO PLAY IT", getLocalBounds(),
                juce::Justification::centred, true);
}
