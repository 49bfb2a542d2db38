/*
 * Plays the selected song's backing track and keeps the loop, tempo, key, linked preset and scenes
 * in step with it. loadedSongId and loadedAudioPath record what the player was last given, which
 * can differ from the current selection, so several methods compare the two before acting. Loading
 * finishes later: loadAudio starts it, and timerCallback sees the result through player.poll, then
 * seeks and sets the loop. The timer also runs delayed preset and tempo changes, counts practice
 * time and saves.
 */
#include "practice_window/PracticeComponentParts.h"

namespace
{
// Due times are compared as a signed difference so that the counter's wrap-around works.
bool reached (juce::uint32 now, juce::uint32 due)
{
    // With due = 5 just past the wrap and now = 4294967290, the difference reads as -11, so it
    // isn't reached; at now = 6 it is 1. This holds for waits under 2^31 ms, about 24 days.
    return (juce::int32) (now - due) >= 0;
}
} // namespace

bool PracticeComponent::hasBackingTrack() const
{
    const auto* s = song();
    return s != nullptr && s->audio.isNotEmpty();
}

bool PracticeComponent::loadedSongHasPresetLink() const
{
    if (loadedSongId.isEmpty())
        return false;
    // The lookup goes by the loaded id because the selection may already be on another song.
    for (const auto& s : library.songs)
        if (s.id == loadedSongId)
            return s.preset.isNotEmpty();
    return false;
}

// Hands the selected song's track to the player with its speed and key. With keepView, a reload of
// the same track leaves the zoom, scroll position and thumbnail alone; the player is loaded again
// in either case.
void PracticeComponent::loadAudio (bool keepView)
{
    const auto previousId = loadedSongId;
    const auto previousPath = loadedAudioPath;
    auto* s = song();
    loadedSongId = s != nullptr ? s->id : juce::String();
    // Listeners hear about a different song here, before its audio has been loaded.
    if (loadedSongId.isNotEmpty() && loadedSongId != previousId && onLoadedSongChanged)
        onLoadedSongChanged (loadedSongId);
    loadedAudioPath = s != nullptr ? s->audio : juce::String();
    const bool sameTrack = keepView && loadedAudioPath.isNotEmpty() && loadedSongId == previousId &&
                           loadedAudioPath == previousPath;
    if (!sameTrack)
    {
        // Saved view values are brought into range before use; with no song the view goes back to
        // the whole track.
        waveform->zoom = s != nullptr ? juce::jlimit (1.0, 64.0, s->viewZoom) : 1.0;
        waveform->viewStart = s != nullptr ? juce::jmax (s->viewStart, 0.0) : 0.0;
        thumbnail.clear();
    }
    waveform->syncViewNavigation();

    if (s != nullptr && s->audio.isNotEmpty())
    {
        // The player can't seek until the track is ready, so the position waits here for
        // timerCallback.
        resumePosition = s->position;
        const juce::File file (s->audio);
        if (!sameTrack)
        {
            // The thumbnail takes ownership of the new source.
            thumbnail.setSource (new juce::FileInputSource (file));
            waveform->cachedImage = {};
            waveform->repaint();
        }
        trackLabel.setText (file.getFileName(), juce::dontSendNotification);
        player.load (file, s->speed, s->key);
        syncLoop();
        if (compactMode && onPreferredSizeChanged)
            onPreferredSizeChanged();
        return;
    }
    player.unload();
    trackLabel.setText (PracticeWindowText::noTrack, juce::dontSendNotification);
    waveform->repaint();
    if (compactMode && onPreferredSizeChanged)
        onPreferredSizeChanged();
}

void PracticeComponent::loadSelectedPlayback()
{
    loadAudio (false);
    queueLinkedPreset();
}

void PracticeComponent::queueLinkedPreset()
{
    const auto* s = song();
    pendingPresetSongId = s != nullptr ? s->id : juce::String();
    pendingPresetName = s != nullptr ? s->preset : juce::String();
    // The 60 ms wait restarts with each selection, and the newest song replaces the pending one,
    // so stepping quickly through songs doesn't load each preset on the way.
    pendingPresetDue = juce::Time::getMillisecondCounter() + 60;
}

void PracticeComponent::loadPendingPreset()
{
    const auto name = pendingPresetName;
    const auto id = pendingPresetSongId;
    // The request is cleared before the checks, so it is used up even when it gets dropped below.
    pendingPresetName.clear();
    pendingPresetSongId.clear();
    const auto* s = song();
    // The request is dropped if another song has been selected or the song's preset link has
    // changed since it was queued.
    if (s == nullptr || s->id != id || s->preset != name || name.isEmpty() || !onLoadPreset)
        return;
    // A failed load also stops followSections from switching scenes, since those belong to the
    // preset that is missing.
    linkedPresetMissing = !onLoadPreset (name);
    lastLinkedPreset = name;
    statusLabel.setText (linkedPresetMissing ? PracticeWindowText::presetMissing : juce::String(),
                         juce::dontSendNotification);
    // No section search gives -2, as -1 already means before the first section. The next
    // followSections call therefore sees a change and sends the scene again.
    activeSection = -2;
}

void PracticeComponent::commitManagerSelection()
{
    const auto* s = song();
    const auto id = s != nullptr ? s->id : juce::String();
    const auto audio = s != nullptr ? s->audio : juce::String();
    if (id == loadedSongId && audio == loadedAudioPath)
        return;
    const bool otherSong = id != loadedSongId;
    loadAudio (false);
    // The preset is queued only for a different song; a new audio file on the same song reloads
    // just the track.
    if (otherSong)
        queueLinkedPreset();
}

bool PracticeComponent::ensureStartSection()
{
    auto* s = song();
    // A first section within 0.05 s of the beginning already counts as the start. Looking at the
    // front alone relies on the sections being in time order.
    if (s == nullptr || s->sections.empty() || s->sections.front().start <= 0.05)
        return false;
    s->sections.insert (s->sections.begin(), PracticeSection{"Start", 0.0, 0});
    // The insertion moves each section up by one, so a selected 2 becomes 3; a negative value
    // means no selection and stays.
    if (currentSection >= 0)
        ++currentSection;
    return true;
}

void PracticeComponent::refreshSections()
{
    const juce::ScopedValueSetter<bool> muted (updatingControls, true);
    selectSection (currentSection, false);
    activeSection = -2;
    waveform->repaint();
}

void PracticeComponent::togglePlay()
{
    const auto* s = song();
    const double duration = player.durationSeconds.load();
    // Play is refused until the selected song is the loaded one and its track has a known length.
    if (s == nullptr || s->id != loadedSongId || s->audio.isEmpty() || player.loading || duration <= 0.0)
        return;
    // Play pressed at the end would have nothing left to play, so it first goes back to A when
    // looping, or to the beginning.
    if (player.atEnd())
        player.seekSeconds.store (s->looping ? juce::jmax (s->loopA, 0.0) : 0.0);
    player.playing.store (!player.playing.load());
    activeSection = -2;
}

void PracticeComponent::handleStop()
{
    player.playing.store (false);
    const auto* s = song();
    // Returning to A needs looping on and a range that isn't empty; otherwise Stop goes to 0.
    const bool toA = s != nullptr && s->looping && s->loopA < s->loopB;
    player.seekSeconds.store (toA ? juce::jmax (s->loopA, 0.0) : 0.0);
    activeSection = -2;
}

void PracticeComponent::handleLoop()
{
    auto* s = song();
    if (s == nullptr || !(s->loopA < s->loopB))
        return;
    // The shortcut path flips the song's flag and then sets the button, while pressLoopToggle
    // reads a button that the click has already changed.
    s->looping = !s->looping;
    player.setLoop (s->loopA, s->loopB, s->looping);
    loopButton.setToggleState (s->looping, juce::dontSendNotification);
    edited();
    waveform->repaint();
}

// Sends the song's loop to the player and the button after its markers or flag change. An empty or
// reversed range turns looping off first, so the player isn't told to loop over it.
void PracticeComponent::syncLoop()
{
    auto* s = song();
    if (s == nullptr)
        return;
    if (!(s->loopA < s->loopB))
        s->looping = false;
    player.setLoop (s->loopA, s->loopB, s->looping);
    loopButton.setToggleState (s->looping, juce::dontSendNotification);
    edited();
    waveform->repaint();
}

void PracticeComponent::pressLoopStart()
{
    auto* s = song();
    if (s == nullptr)
        return;
    // A cursor placed on the waveform wins over the play position; a negative cursor time means
    // there is none.
    const double t = waveform->cursorTime >= 0.0 ? waveform->cursorTime : player.positionSeconds.load();
    s->loopA = t;
    // If A lands on or after B, B moves to the end of the track: with a loop of 10 to 20 in a 180
    // s track, A at 25 gives 25 to 180.
    if (!(t < s->loopB))
        s->loopB = player.durationSeconds.load();
    syncLoop();
}

void PracticeComponent::pressLoopEnd()
{
    auto* s = song();
    if (s == nullptr)
        return;
    const double t = waveform->cursorTime >= 0.0 ? waveform->cursorTime : player.positionSeconds.load();
    s->loopB = t;
    // If B lands on or before A, A goes to the beginning: with A at 30, B at 12 gives 0 to 12.
    if (!(t > s->loopA))
        s->loopA = 0.0;
    syncLoop();
}

void PracticeComponent::pressLoopToggle()
{
    auto* s = song();
    if (s == nullptr)
    {
        loopButton.setToggleState (false, juce::dontSendNotification);
        return;
    }
    s->looping = loopButton.getToggleState();
    syncLoop();
}

void PracticeComponent::clearLoop()
{
    auto* s = song();
    if (s == nullptr)
        return;
    s->looping = false;
    s->loopA = 0.0;
    // Equal markers count as no loop, which also makes updateTransportState disable the loop and
    // clear buttons.
    s->loopB = 0.0;
    player.setLoop (0.0, 0.0, false);
    loopButton.setToggleState (false, juce::dontSendNotification);
    edited();
    waveform->repaint();
}

bool PracticeComponent::keyPressed (const juce::KeyPress& key)
{
    // Keys belong to a text field while it has the focus, or typing a title could start playback
    // or delete the song.
    if (PracticeShortcuts::isTextInputFocused())
        return false;
    if (key.getKeyCode() == juce::KeyPress::deleteKey)
    {
        if (isCurrentlyBlockedByAnotherModalComponent() || song() == nullptr)
            return false;
        promptDeleteSong (song()->id);
        return true;
    }
    const int action = shortcuts.actionForKey (key);
    if (action == PracticeShortcuts::play)
    {
        togglePlay();
        return true;
    }
    if (action == PracticeShortcuts::stop)
    {
        handleStop();
        return true;
    }
    // Play and stop are handled here and other actions go to the host. False leaves the key for
    // other components.
    if (!onShortcut || action == PracticeShortcuts::none)
        return false;
    return onShortcut (action);
}

void PracticeComponent::scheduleTempoKey()
{
    const auto* s = song();
    if (updatingControls || s == nullptr)
        return;
    // The slider is in percent and the song stores a factor, so 85 compares with 0.85; the small
    // tolerance absorbs rounding.
    const bool differs =
        std::abs (tempoSlider.getValue() / 100.0 - s->speed) > 1e-6 || (int)keySlider.getValue() != s->key;
    if (differs)
    {
        // Each slider move restarts the 350 ms wait, so the track reloads once the sliders rest.
        // Moving them back to the stored values cancels it.
        tempoKeyDue = juce::Time::getMillisecondCounter() + 350;
        // 0 stands for nothing waiting, so a due time that wraps to exactly 0 is moved to 1.
        if (tempoKeyDue == 0)
            tempoKeyDue = 1;
    }
    else
        tempoKeyDue = 0;
}

void PracticeComponent::applyTempoKey()
{
    auto* s = song();
    if (updatingControls || s == nullptr)
        return;
    s->speed = tempoSlider.getValue() / 100.0;
    s->key = (int)keySlider.getValue();
    // loadAudio resumes from the stored position, so the current one must be saved first or
    // playback would jump back to an older place.
    s->position = player.positionSeconds.load();
    loadAudio (true);
    edited();
}

// Stores a waiting tempo or key change without letting the delay run out. The values go to the
// song whose details are shown, which may no longer be the selected one.
void PracticeComponent::applyPendingTempoKey (bool reload)
{
    if (tempoKeyDue == 0 || updatingControls)
        return;
    auto* shown = library.findSong (detailsSongId);
    // With the profile left or the song gone there is nowhere to store the values, so the change
    // is dropped.
    if (profileLeft || shown == nullptr)
    {
        tempoKeyDue = 0;
        return;
    }
    auto& s = *shown;
    if (reload && &s == song())
    {
        tempoKeyDue = 0;
        applyTempoKey();
        return;
    }
    s.speed = tempoSlider.getValue() / 100.0;
    s.key = (int)keySlider.getValue();
    edited();
    // Still on the song, the wait goes on to load its track at the new tempo and key.
    if (&s != song())
        tempoKeyDue = 0;
}

void PracticeComponent::rememberWaveformView()
{
    auto* s = song();
    // The view is copied only while the waveform shows this song's own track. Otherwise another
    // track's view, or one from an unread file, would replace the saved view.
    if (s == nullptr || s->id != loadedSongId || s->audio != loadedAudioPath ||
        thumbnail.getTotalLength() <= 0.0)
        return;
    if (waveform->zoom != s->viewZoom || waveform->viewStart != s->viewStart)
    {
        s->viewZoom = waveform->zoom;
        s->viewStart = waveform->viewStart;
        edited();
    }
}

juce::Component* PracticeComponent::topWindow() const
{
    return getTopLevelComponent();
}

void PracticeComponent::updateTransportState()
{
    playButton.setToggleState (player.playing.load(), juce::dontSendNotification);
    playButton.setTooltip (shortcuts.tooltip (PracticeShortcuts::play, "Play / pause"));
    stopButton.setTooltip (
        shortcuts.tooltip (PracticeShortcuts::stop, "Stop and return to the start (or to A while looping)"));
    loopButton.setTooltip (shortcuts.tooltip (
        PracticeShortcuts::loop, "Enable or disable the saved A/B loop range (keeps both markers)"));

    const auto* s = song();
    const double duration = player.durationSeconds.load();
    const bool ready = s != nullptr && s->audio.isNotEmpty() && !player.loading && duration > 0.0;
    for (auto* button : {&playButton, &stopButton, &loopStartButton, &loopEndButton, &addMarkerButton})
        button->setEnabled (ready);
    // Looping needs a loaded track and a valid range, but markers can be cleared without the track
    // being ready.
    loopButton.setEnabled (ready && s->loopA < s->loopB);
    clearLoopButton.setEnabled (s != nullptr && s->loopA < s->loopB);
}

void PracticeComponent::followSections (double dt)
{
    auto* s = song();
    if (!player.playing.load() || s == nullptr || s->id != loadedSongId)
        return;
    const double pos = player.positionSeconds.load();
    // The position moves backwards after a loop jump or a seek, and the scene is then sent again
    // even if the section is the same.
    if (lastTickPosition > pos)
        activeSection = -2;
    s->practicedSeconds += dt;
    practiceTimeDirty = true;
    logSongPractice (*s, dt);
    int now = -1;
    // The last section that has started wins: with starts at 0, 12 and 40, position 15 gives 1.
    // Before the first start the result stays -1.
    for (size_t i = 0; i < s->sections.size(); ++i)
        if (s->sections[i].start <= pos)
            now = (int)i;
    if (now != activeSection)
    {
        activeSection = now;
        // A negative scene means the section switches nothing, and higher numbers are held to 3.
        if (now >= 0 && !linkedPresetMissing && s->sections[(size_t)now].scene >= 0 && onSwitchHostScene)
            onSwitchHostScene (juce::jmin (s->sections[(size_t)now].scene, 3));
    }
}

void PracticeComponent::timerCallback()
{
    waveform->syncViewNavigation();
    rememberWaveformView();

    const auto now = juce::Time::getMillisecondCounter();
    // A song's preset link changes the rig only for a song the user sees chosen: a page made
    // hidden (for a mix the Jam page sends) keeps the link until it is shown.
    if (pendingPresetName.isNotEmpty() && reached (now, pendingPresetDue) && isShowing())
        loadPendingPreset();
    if (tempoKeyDue != 0 && reached (now, tempoKeyDue))
    {
        // The wait is cleared before it is applied, so one schedule gives one reload.
        tempoKeyDue = 0;
        applyTempoKey();
    }
    // The unsigned subtraction stays right when the counter wraps. The 1 s cap keeps a stalled
    // timer or a sleeping computer from adding long idle time to the practice totals.
    const double dt = juce::jmin ((double)(juce::uint32) (now - lastTickMs) / 1000.0, 1.0);
    lastTickMs = now;

    // A load has ended, well or badly. A good one can now take the stored position and the loop
    // that loadAudio couldn't fully apply.
    if (player.poll())
    {
        if (player.error.isNotEmpty())
            statusLabel.setText (player.error, juce::dontSendNotification);
        else
        {
            player.seekSeconds.store (juce::jmax (resumePosition, 0.0));
            syncLoop();
            statusLabel.setText (linkedPresetMissing ? PracticeWindowText::presetMissingScenes
                                                     : juce::String(),
                                 juce::dontSendNotification);
        }
        if (playWhenLoaded && player.error.isEmpty() && player.durationSeconds.load() > 0.0)
        {
            player.playing.store (true);
            activeSection = -2;
        }
        // The request to play is used up by this load even if it failed, so it can't start a later
        // track.
        playWhenLoaded = false;
    }
    if (player.loading)
        statusLabel.setText ("Preparing backing track...", juce::dontSendNotification);

    updateTransportState();
    followSections (dt);
    tickLinkPractice (dt);
    // This is stored after followSections, which needs the previous tick's position to notice a
    // jump back.
    lastTickPosition = player.positionSeconds.load();

    const auto* s = song();
    const bool practising = (player.playing.load() && s != nullptr && s->id == loadedSongId) ||
                            timerRunsExercise() || linkPracticeSongId.isNotEmpty();
    // Practice time is saved on the tick where practising stops, without waiting for the periodic
    // save.
    if (wasPractising && !practising && (practiceTimeDirty || journal.timeDirty))
        save();
    wasPractising = practising;

    // Practice time changes on each playing tick, so during practice it is saved at this slow
    // pace; edits use the shorter count below.
    if (++practiceSaveTicks >= 1500)
    {
        practiceSaveTicks = 0;
        if (practiceTimeDirty || journal.timeDirty)
            save();
    }
    if (++dataSaveTicks >= 125)
    {
        dataSaveTicks = 0;
        if (dataDirty || journal.dirty)
            save();
        songList.repaint();
        if (journalShown)
            journalPage.refresh();
    }

    auto* top = topWindow();
    // The waveform isn't repainted here while the window is being moved or sized natively, or
    // while the manager covers the page.
    const bool nativeResize =
        top != nullptr && (bool)top->getProperties().getWithDefault ("nativeWindowInteraction", false);
    if (!managerShown && !nativeResize)
        waveform->repaint();
}
