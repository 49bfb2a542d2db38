/*
 * Ties the practice journal and its timer panel to the song player. initialiseJournal hands both
 * the song library and installs the callbacks through which the timer cues a song, starts or stops
 * it and reaches the click. cueExerciseSong selects a step's song and sets its speed and position;
 * playExerciseSong starts it, or leaves playWhenLoaded set when the track is not ready. Songs
 * enter routines through the song menu: the item ids built in addRoutineItems are turned back into
 * routines by applyRoutineMenuResult.
 */
#include "practice_window/PracticeComponent.h"

#include "journal_window/NotesAlertWindow.h"
#include "practice_window/PracticeComponentParts.h"

namespace
{
// Routine i gets menu id 7001 + i, so the ids from 7000 up must stay free of other items in the
// same menu.
constexpr int newRoutineItem = 7000, firstRoutineItem = 7001;
} // namespace

void PracticeComponent::initialiseJournal()
{
    timerPanel.library = &library;
    journalPage.setLibrary (&library);
    journalPage.setTimerPanel (&timerPanel);
    journalPage.onLogChanged = [this]
    {
        timerPanel.routinesChanged();
        save();
    };
    timerPanel.onLoadStep = [this] (const JournalRoutine::Step& step) { cueExerciseSong (step); };
    timerPanel.onFollowSong = [this] (bool play) { playExerciseSong (play); };
    // The owner's handlers are looked up at each call, so they may be set after this runs; without
    // one the click reports false.
    timerPanel.onSetClickEnabled = [this] (bool on)
    { return onSetClickEnabled ? onSetClickEnabled (on) : false; };
    timerPanel.onSetTempoAndMeter = [this] (int bpm, int beatsPerBar, int denominator)
    {
        if (onSetTempoAndMeter)
            onSetTempoAndMeter (bpm, beatsPerBar, denominator);
    };
    timerPanel.onFinished = [this]
    {
        if (onTimerChime)
            onTimerChime();
    };
}

void PracticeComponent::saveJournal()
{
    if (!journal.dirty && !journal.timeDirty)
        return;
    // A journal that could not be read says so on its page; only a failed write is news here.
    if (!journal.save() && journal.loadError.isEmpty())
        statusLabel.setText ("The practice journal could not be saved. Check the profile folder.",
                             juce::dontSendNotification);
}

bool PracticeComponent::timerRunsExercise() const
{
    return timerPanel.isRunning() && timerPanel.loadedRoutineId.isNotEmpty();
}

void PracticeComponent::logSongPractice (const PracticeSong& s, double seconds)
{
    // While the timer runs a routine, the time is not entered as song practice as well.
    if (timerRunsExercise())
        return;
    const auto label = s.artist.isNotEmpty() ? s.title + " - " + s.artist : s.title;
    journal.addPractice (JournalSession::Kind::song, s.id, label, juce::Time::getCurrentTime(), seconds);
}

void PracticeComponent::cueExerciseSong (const JournalRoutine::Step& step)
{
    int index = -1;
    for (size_t i = 0; i < library.songs.size(); ++i)
        if (library.songs[i].id == step.songId)
        {
            index = (int)i;
            break;
        }
    if (index < 0 || step.songId.isEmpty())
        return;
    auto& s = library.songs[(size_t)index];
    const double oldSpeed = s.speed;
    s.speed = juce::jlimit (0.5, 1.5, step.speed);
    s.position = s.looping && s.loopA < s.loopB ? s.loopA : 0.0;
    playWhenLoaded = false;
    tempoKeyDue = 0;
    // Three cases: another song is selected afresh; the same song with a new speed or file is
    // loaded again; otherwise the loaded audio stays and only a seek is requested. oldSpeed has to
    // be taken before s.speed changes for this test to work.
    if (index != selectedIndex || s.id != loadedSongId)
        selectSong (index);
    else if (std::abs (s.speed - oldSpeed) > 1.0e-6 || loadedAudioPath != s.audio)
    {
        player.playing.store (false);
        populate();
        loadAudio (true);
    }
    else
    {
        player.playing.store (false);
        populate();
        player.seekSeconds.store (juce::jmax (s.position, 0.0));
        syncLoop();
        activeSection = -2;
    }
    dataDirty = true;
    repaint();
}

void PracticeComponent::playExerciseSong (bool play)
{
    // Cleared first, so a start still waiting for a track is called off by a stop too.
    playWhenLoaded = false;
    if (!play)
    {
        if (player.playing.load())
            player.playing.store (false);
        return;
    }
    auto* s = song();
    if (s == nullptr)
        return;
    if (journalShown)
        showJournal (false);
    if (s->audio.isEmpty())
        return;
    // If the song's track is loaded it starts at once, from loop A or the beginning when it had
    // reached its end. Otherwise the wish is left in playWhenLoaded.
    if (!player.loading && s->id == loadedSongId)
    {
        const double duration = player.durationSeconds.load();
        if (duration <= 0.0 || player.playing.load())
            return;
        if (player.atEnd())
            player.seekSeconds.store (s->looping ? juce::jmax (s->loopA, 0.0) : 0.0);
        player.playing.store (true);
        activeSection = -2;
        return;
    }
    playWhenLoaded = true;
}

void PracticeComponent::addSongToRoutine (const juce::String& songId, const juce::String& routineId)
{
    const PracticeSong* found = nullptr;
    for (const auto& s : library.songs)
        if (s.id == songId)
            found = &s;
    if (found == nullptr)
        return;
    // Without a routine id, a dialog asks for a name, creates the routine and calls this method
    // again with the new id.
    if (routineId.isNotEmpty())
    {
        const auto* routine = journal.findRoutine (routineId);
        if (routine == nullptr)
            return;
        const auto name = routine->name;
        if (timerPanel.addSongStep (routineId, *found))
        {
            statusLabel.setText ("Added to the routine " + name + " (Journal)", juce::dontSendNotification);
            save();
        }
        return;
    }
    auto* window = new juce::AlertWindow ("New routine", "The song is its first exercise.",
                                          juce::MessageBoxIconType::NoIcon, this);
    window->addTextEditor ("name", {}, "Routine");
    window->getTextEditor ("name")->setInputRestrictions (120);
    window->addButton ("Add", 1, juce::KeyPress (juce::KeyPress::returnKey));
    window->addButton ("Cancel", 0, juce::KeyPress (juce::KeyPress::escapeKey));
    focusFieldsFirst (*window);
    juce::Component::SafePointer<PracticeComponent> self (this);
    // The last argument lets JUCE delete the window once it is dismissed. Callbacks run before
    // that, so reading the name through window is still valid there.
    window->enterModalState (true,
                             juce::ModalCallbackFunction::create (
                                 [self, window, songId] (int result)
                                 {
                                     if (result != 1 || self == nullptr)
                                         return;
                                     const auto id =
                                         self->timerPanel.addRoutine (window->getTextEditorContents ("name"));
                                     if (id.isNotEmpty())
                                         self->addSongToRoutine (songId, id);
                                 }),
                             true);
}

void PracticeComponent::addRoutineItems (juce::PopupMenu& songMenu)
{
    songMenuRoutineIds.clear();
    juce::PopupMenu routines;
    for (size_t i = 0; i < journal.routines.size(); ++i)
    {
        const auto& routine = journal.routines[i];
        songMenuRoutineIds.add (routine.id);
        routines.addItem (firstRoutineItem + (int)i, routine.name,
                          (int)routine.steps.size() < PracticeJournal::maxSteps);
    }
    if (!journal.routines.empty())
        routines.addSeparator();
    routines.addItem (newRoutineItem, "New routine...",
                      (int)journal.routines.size() < PracticeJournal::maxRoutines);
    songMenu.addSubMenu ("Add to routine", routines);
    songMenu.addSeparator();
}

bool PracticeComponent::applyRoutineMenuResult (int result, const juce::String& songId)
{
    if (result == newRoutineItem)
    {
        addSongToRoutine (songId, {});
        return true;
    }
    // Item 7002 gives 7002 - 7001 = 1, the second id stored by addRoutineItems. Since ids are kept
    // and not positions, addSongToRoutine can look the routine up again and does nothing if it is
    // gone.
    if (result >= firstRoutineItem && result < firstRoutineItem + songMenuRoutineIds.size())
    {
        addSongToRoutine (songId, songMenuRoutineIds[result - firstRoutineItem]);
        return true;
    }
    return false;
}
