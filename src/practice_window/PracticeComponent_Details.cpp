/*
 * Fills the details of the practice window from the selected song, writes edits back into the
 * library, and selects, adds, moves and deletes songs. The selection is an index into
 * library.songs, while the details remember the id of the song they show and a snapshot of what
 * was filled in. Edits are found by comparing the editors with that snapshot, and populate stores
 * them before it refills, even when the selection has already moved on. Changes to title, artist,
 * tuning and preset go on to the shared setlists when there is a manager for them, and
 * syncSharedSongs reads the setlists back.
 */
#include "look/ComponentIds.h"
#include "look/ThemedDialogs.h"
#include "practice_window/PracticeComponentParts.h"

#include <algorithm>

namespace
{
// The song fields typed in the details, each with its editor; links and the setlist are kept
// trimmed.
struct DetailField
{
    // Pointers to members, so one loop can serve every text field for whichever component and song
    // it is given.
    juce::TextEditor PracticeComponent::*editor;
    juce::String PracticeSong::*value;
    bool trimmed;
};

// The position in this table is also the index into detailsText, where the text last filled into
// each editor is kept. The assertion below stops the build when a row is added here without a slot
// there.
constexpr std::array<DetailField, 7> detailFields{{
    {&PracticeComponent::titleEditor, &PracticeSong::title, false},
    {&PracticeComponent::artistEditor, &PracticeSong::artist, false},
    {&PracticeComponent::setlistEditor, &PracticeSong::setlist, true},
    {&PracticeComponent::lessonLinkEditor, &PracticeSong::youtubeUrl, true},
    {&PracticeComponent::tabLinkEditor, &PracticeSong::tabUrl, true},
    {&PracticeComponent::notesEditor, &PracticeSong::notes, false},
    {&PracticeComponent::tuningEditor, &PracticeSong::tuning, false},
}};
static_assert (detailFields.size() == std::tuple_size_v<decltype (PracticeComponent::detailsText)>);
} // namespace

// Null when the index is negative or past the end, which is how "no selection" (-1) reads. The
// pointer goes into the vector, so it must not be kept across adding, erasing or reordering songs.
PracticeSong* PracticeComponent::song()
{
    return juce::isPositiveAndBelow (selectedIndex, (int)library.songs.size())
               ? &library.songs[(size_t)selectedIndex]
               : nullptr;
}

const PracticeSong* PracticeComponent::song() const
{
    return const_cast<PracticeComponent*> (this)->song();
}

// Order matters here: the old song is saved while the index still points at it, then the index
// moves, and only then is populate called. An index of -1 clears the selection, and the details
// are filled as empty.
void PracticeComponent::selectSong (int index)
{
    if (song() != nullptr)
        save();
    player.playing.store (false);
    selectedIndex = index;
    currentSection = -1;
    activeSection = -2;
    waveform->cursorTime = -1.0;
    waveform->repaint();
    auto* s = song();
    library.selected = s != nullptr ? s->id : juce::String();
    statusLabel.setText ({}, juce::dontSendNotification);
    linkedPresetMissing = false;
    if (s != nullptr)
    {
        library.touchRecent (s->id);
        ensureStartSection();
    }
    // detailsSongId still names the previous song at this point, so text typed for it is stored
    // there before the editors are filled for the new one.
    populate();
    refreshFilters();
    refreshList();
    if (managerShown)
    {
        // The manager loads neither audio nor rig on selection, so a preset still waiting for an
        // earlier song is dropped as well.
        pendingPresetSongId.clear();
        pendingPresetName.clear();
    }
    else
    {
        loadAudio (false);
        queueLinkedPreset();
    }
    edited();
    resized();
    repaint();
}

// Rebuilds the whole details view from the selected song: outstanding edits first, then editors
// and preset list, then what each button offers in the manager or the player. It can be called
// again at will, as it takes its state from the song and the current mode.
void PracticeComponent::populate()
{
    // Filling the editors again would drop an edit whose change message is still on its way.
    applyDetailEdits();
    applyPendingTempoKey (true);
    // While this is true, songFieldsEdited and presetChosen ignore what the controls report, so
    // filling them is not taken for the user's input. The former value comes back on leaving the
    // method.
    const juce::ScopedValueSetter<bool> muted (updatingControls, true);
    updateLearnCards();
    const auto* s = song();
    const bool has = s != nullptr;
    for (auto* c : std::initializer_list<juce::Component*>{
             &titleEditor,     &artistEditor,       &setlistEditor,      &lessonLinkEditor, &tabLinkEditor,
             &notesEditor,     &presetBox,          progressStars.get(), &choosePdfButton,  &openLessonButton,
             &openTabButton,   &searchLessonButton, &searchTabButton,    &playButton,       &stopButton,
             &loopButton,      &loopStartButton,    &loopEndButton,      &tempoSlider,      &keySlider,
             &addMarkerButton, &removeSongButton})
        c->setEnabled (has);

    // The id and the snapshots below belong together: applyDetailEdits writes whatever differs
    // from the snapshots into the song with this id.
    detailsSongId = has ? s->id : juce::String();
    for (size_t i = 0; i < detailFields.size(); ++i)
    {
        auto& editor = this->*detailFields[i].editor;
        editor.setText (has ? s->*detailFields[i].value : juce::String(), false);
        // Read back from the editor instead of copied from the song, so a difference made by the
        // editor itself does not count as an edit.
        detailsText[i] = editor.getText();
    }
    tuningEditor.setEnabled (has);

    if (setlistManager != nullptr)
    {
        const bool empty = !has || s->setlist.isEmpty();
        setlistButton.setButtonText (empty ? juce::String ("Add to a setlist") : s->setlist);
        setlistButton.getProperties().set (PropertyKeys::placeholder, empty);
        setlistButton.repaint();
    }
    progressStars->setRating (has ? s->rating : 0, false);

    // Id 1 means no preset and the names start at 2, since a combo box reserves 0 for nothing
    // selected. With names A, B, C and B linked, indexOf gives 1 and id 3 is selected.
    presetBox.clear (juce::dontSendNotification);
    presetBox.addItem ("No linked preset", 1);
    auto names = getPresetNames ? getPresetNames() : juce::StringArray();
    // A linked preset that no longer exists is still listed. Without this, indexOf would give -1,
    // which plus 2 is id 1, and the song would appear to have no link.
    if (has && s->preset.isNotEmpty() && !names.contains (s->preset))
        names.add (s->preset);
    for (int i = 0; i < names.size(); ++i)
        presetBox.addItem (names[i], i + 2);
    presetBox.setSelectedId (has && s->preset.isNotEmpty() ? names.indexOf (s->preset) + 2 : 1,
                             juce::dontSendNotification);
    detailsPresetId = presetBox.getSelectedId();

    // Speed is stored as a factor and shown in percent: 0.75 sets the slider to 75.
    tempoSlider.setValue (has ? s->speed * 100.0 : 100.0, juce::dontSendNotification);
    keySlider.setValue (has ? s->key : 0, juce::dontSendNotification);
    loopButton.setToggleState (has && s->looping, juce::dontSendNotification);

    const bool hasLoops = has && !s->webLoops.empty();
    const bool hasLesson = has && s->youtubeUrl.isNotEmpty();
    const bool hasTab = has && s->tabUrl.isNotEmpty();
    const bool hasPdf = has && s->pdf.isNotEmpty();
    const bool hasAudio = has && s->audio.isNotEmpty();
    const auto pdfName = hasPdf ? juce::File (s->pdf).getFileName() : juce::String();
    openPdfButton.setEnabled (hasPdf);
    removeLessonLinkButton.setEnabled (hasLesson);
    removeTabLinkButton.setEnabled (hasTab);
    removePdfButton.setEnabled (hasPdf);

    if (managerShown)
    {
        // In the manager these buttons only open what is saved, so they are off without a link. In
        // the player they stay on for any song, because there they also search.
        openLessonButton.setEnabled (hasLoops || hasLesson);
        openTabButton.setEnabled (hasTab);
        for (auto* button : {&openLessonButton, &openTabButton})
        {
            button->setButtonText ("OPEN");
            button->setComponentID ({});
            button->setVisible (!compactMode);
        }
    }
    else
    {
        openLessonButton.setButtonText ({});
        openLessonButton.setComponentID (ComponentIds::linkLesson);
        openTabButton.setButtonText ({});
        openTabButton.setComponentID (ComponentIds::linkTab);
        openLessonButton.setVisible (hasAudio);
        openTabButton.setVisible (hasAudio);
    }
    openLessonButton.getProperties().set (PropertyKeys::hasLink, hasLoops || hasLesson);
    // A local PDF counts here too, while the manager's OPEN button for tabs looks at the web link
    // alone.
    openTabButton.getProperties().set (PropertyKeys::hasLink, hasPdf || hasTab);
    // Saved web loops take precedence over a plain lesson link in both modes.
    if (hasLoops)
    {
        openLessonButton.setTooltip ("Open in Web Looper");
        openLessonButton.setTitle ("Open in Web Looper");
    }
    else if (managerShown)
    {
        openLessonButton.setTooltip ("Open the saved YouTube link in your browser");
        openLessonButton.setTitle ("Open YouTube link");
    }
    else
    {
        openLessonButton.setTooltip (
            hasLesson ? "Watch the saved YouTube lesson"
                      : "Search YouTube for a lesson on this song. The web looper opens in a "
                        "second window to loop it.");
        openLessonButton.setTitle (hasLesson ? "Watch lesson" : "Find a lesson");
    }
    if (managerShown)
    {
        openTabButton.setTooltip ("Open the saved tab or sheet link in your browser");
        openTabButton.setTitle ("Open tab link");
    }
    else
    {
        openTabButton.setTooltip (hasTab && hasPdf ? "Open the saved tab link or " + pdfName
                                  : hasPdf         ? "Open " + pdfName
                                  : hasTab
                                      ? juce::String ("Open the saved tab / sheet link")
                                      : juce::String ("Search for a tab for this song, then drag the link "
                                                      "back here (or drop a PDF) to save it."));
        openTabButton.setTitle (hasTab || hasPdf ? "Open tab" : "Find a tab");
    }

    openPdfButton.setVisible (managerShown && !compactMode);
    chooseAudioButton.setVisible (managerShown && !compactMode);
    // The linked file's path, or what the button is for while nothing is linked yet.
    openPdfButton.setTooltip (!has ? juce::String() : hasPdf ? s->pdf : openPdfButton.getTitle());

    // The transport needs a linked track and the player view; in the manager it is hidden even for
    // a song with audio.
    const bool playerControls = !managerShown && hasAudio;
    for (auto* c : std::initializer_list<juce::Component*>{
             &playButton, &stopButton, &loopButton, &loopStartButton, &loopEndButton, &clearLoopButton,
             &addMarkerButton, &tempoSlider, &keySlider, &levelSlider, &tempoLabel, &keyLabel, &levelLabel})
        c->setVisible (playerControls);
    // Only hidden here. Having the player controls is not enough reason to show it, so it is left
    // as it is otherwise.
    if (!playerControls)
        fitButton.setVisible (false);

    pdfLabel.setText (hasPdf ? pdfName : juce::String ("No local tab / PDF linked"),
                      juce::dontSendNotification);
    trackLabel.setText (hasAudio ? juce::File (s->audio).getFileName() : PracticeWindowText::noTrack,
                        juce::dontSendNotification);
    refreshSections();

    if (managerShown)
    {
        titleLabel.setText ("Practice Manager", juce::dontSendNotification);
        subtitleLabel.setText ("Song setup and progress", juce::dontSendNotification);
    }
    else
    {
        titleLabel.setText (has ? s->title : juce::String ("Choose your next song"),
                            juce::dontSendNotification);
        subtitleLabel.setText (
            has ? s->artist : juce::String ("Drop audio or PDF here, or open the manager to add songs."),
            juce::dontSendNotification);
    }
    // The visibility changes above alter which controls need room, so the layout is done again
    // last.
    resized();
}

// Compares the two states and copies only the fields that differ, so an edit to the artist leaves
// a tuning changed in the setlists alone. The search stops at the first entry with the song's id,
// so updateSong is called at most once. Setlist membership is not handled here.
void PracticeComponent::pushSharedEdits (const PracticeSong& before, const PracticeSong& after)
{
    if (setlistManager == nullptr)
        return;
    // The entry is a copy; nothing reaches the setlists until updateSong is given it.
    for (int i = 0; i < setlistManager->getNumSetlists(); ++i)
        for (auto shared : setlistManager->getSetlist (i)->songs)
            if (shared.id == after.id)
            {
                if (after.title != before.title)
                    shared.name = after.title;
                if (after.artist != before.artist)
                    shared.band = after.artist;
                if (after.tuning != before.tuning)
                    shared.tuning = after.tuning;
                if (after.preset != before.preset)
                    shared.preset = after.preset;
                setlistManager->updateSong (shared);
                return;
            }
}

void PracticeComponent::songFieldsEdited()
{
    if (!updatingControls)
        applyDetailEdits();
}

// Stores what differs between the controls and their snapshots, then moves the snapshots on, so a
// second call without new input changes nothing. That lets populate and syncSharedSongs call it
// ahead of the editors' own change messages.
void PracticeComponent::applyDetailEdits()
{
    // By id: the selection may have moved on before the details were filled again.
    auto* shown = library.findSong (detailsSongId);
    // No song is found when the one shown has just been deleted; its leftover text is then dropped
    // instead of landing in another song.
    if (profileLeft || detailsSongId.isEmpty() || shown == nullptr)
        return;
    auto& s = *shown;
    const auto before = s;
    // Only the fields edited: a change the setlists brought to another field stays.
    bool changed = false;
    for (size_t i = 0; i < detailFields.size(); ++i)
    {
        const auto text = (this->*detailFields[i].editor).getText();
        if (text == detailsText[i])
            continue;
        // Updated before the setlist check, so text that is skipped there is not compared again.
        // The snapshot keeps the text as typed: " Gig " is stored in the song as "Gig", yet the
        // untouched editor does not look edited next time.
        detailsText[i] = text;
        // With the shared setlists the memberships are chosen from the button, not typed.
        if (detailFields[i].value == &PracticeSong::setlist && setlistManager != nullptr)
            continue;
        s.*detailFields[i].value = detailFields[i].trimmed ? text.trim() : text;
        changed = true;
    }
    // The pick itself loads the rig when its change message comes; only the link is kept here.
    if (presetBox.getSelectedId() != detailsPresetId)
    {
        detailsPresetId = presetBox.getSelectedId();
        s.preset = detailsPresetId == 1 ? juce::String() : presetBox.getText();
        changed = true;
    }
    if (!changed)
        return;
    if (&s == song())
    {
        openLessonButton.setEnabled (s.youtubeUrl.isNotEmpty() || !s.webLoops.empty());
        openTabButton.setEnabled (s.tabUrl.isNotEmpty());
    }
    edited();
    songList.repaint();
    // Last: the setlists' change message re-synchronises this window.
    pushSharedEdits (before, s);
}

// Stores the picked preset and, where the player is concerned, loads it. The link may already have
// been stored by applyDetailEdits; then before and after agree on the preset and the setlists are
// not told twice.
void PracticeComponent::presetChosen()
{
    auto* s = song();
    if (updatingControls || s == nullptr)
        return;
    const auto before = *s;
    s->preset = presetBox.getSelectedId() == 1 ? juce::String() : presetBox.getText();
    // Keeps the snapshot in step, or applyDetailEdits would find this same pick again as an
    // outstanding edit.
    if (s->id == detailsSongId)
        detailsPresetId = presetBox.getSelectedId();
    pushSharedEdits (before, *s);
    // Looked up again because the push can set off a re-synchronisation, after which the earlier
    // pointer need not hold.
    s = song();
    if (s == nullptr)
        return;
    // In the manager the selected song may differ from the one in the player, and then its preset
    // must not replace the rig in use.
    if (!managerShown || s->id == loadedSongId)
    {
        player.playing.store (false);
        // The tests run left to right: an empty link loads nothing and is not missing, and without
        // a callback nothing is reported missing. Only a load that returns false sets the flag.
        linkedPresetMissing = s->preset.isNotEmpty() && onLoadPreset && !onLoadPreset (s->preset);
        lastLinkedPreset = s->preset;
        if (linkedPresetMissing)
            statusLabel.setText (PracticeWindowText::presetMissing, juce::dontSendNotification);
    }
    activeSection = -2;
    refreshSections();
    edited();
}

void PracticeComponent::addNewSong()
{
    PracticeSong created;
    created.title = "New song";
    if (isSetlistFilter())
        created.setlist = filterSetlistName();
    // The library gets its own copy; the local one is used below because it stays valid whatever
    // happens to the vector. Adding at the end also leaves selectedIndex correct, so selectSong
    // still saves the right previous song.
    library.songs.push_back (created);
    selectSong ((int)library.songs.size() - 1);
    if (setlistManager != nullptr && created.setlist.isNotEmpty())
        assignSetlist (created.id, created.setlist, {});
    showManager (true);
    // Comes after the manager is shown, since an editor has to be on screen to take the focus.
    // With everything selected, the first key typed replaces "New song".
    titleEditor.grabKeyboardFocus();
    titleEditor.selectAll();
    edited();
}

// Moves by rows as filtered, not by library positions. With visibleRows 0, 3, 5, song 3 selected
// and a step of 1, the target is row 2, so songs 3 and 5 change places and the hidden song 4 stays
// put. Nothing happens when the selection is filtered out or already at the edge.
void PracticeComponent::moveSelectedSong (int step)
{
    const auto found = std::find (visibleRows.begin(), visibleRows.end(), selectedIndex);
    if (found == visibleRows.end())
        return;
    const int target = (int)(found - visibleRows.begin()) + step;
    if (target < 0 || target >= (int)visibleRows.size())
        return;
    const int other = visibleRows[(size_t)target];
    if (setlistManager != nullptr && isSetlistFilter())
    {
        const int index = setlistManager->findSetlistIndex (filterSetlistName());
        if (const auto* setlist = setlistManager->getSetlist (index))
        {
            auto songs = setlist->songs;
            int a = -1, b = -1;
            for (int i = 0; i < songs.size(); ++i)
            {
                // Matched by id, as positions in a setlist are independent of those in the
                // library.
                if (songs.getReference (i).id == library.songs[(size_t)selectedIndex].id)
                    a = i;
                if (songs.getReference (i).id == library.songs[(size_t)other].id)
                    b = i;
            }
            if (a >= 0 && b >= 0)
            {
                songs.swap (a, b);
                setlistManager->setSongs (index, songs);
                if (onSetlistSongsChanged)
                    onSetlistSongsChanged();
            }
        }
    }
    std::swap (library.songs[(size_t)selectedIndex], library.songs[(size_t)other]);
    // The selected song now sits at the other index, so the selection follows it.
    selectedIndex = other;
    refreshList();
    edited();
}

// The answer arrives after this method has returned, so the callback keeps only the id and a safe
// pointer and looks the song up afresh. The window may be closed or the song gone by then, and
// either ends it quietly.
void PracticeComponent::promptDeleteSong (const juce::String& songId)
{
    const auto found = std::find_if (library.songs.begin(), library.songs.end(),
                                     [&] (const PracticeSong& s) { return s.id == songId; });
    if (found == library.songs.end())
        return;
    const auto name = found->title.trim().isNotEmpty() ? found->title : juce::String ("this song");
    juce::Component::SafePointer<PracticeComponent> self (this);
    ThemedDialogs::showConfirm (
        juce::MessageBoxIconType::QuestionIcon, "Delete Song",
        "Delete \"" + name + "\" and its saved practice setup? Linked audio and PDFs are kept.", this,
        juce::ModalCallbackFunction::create (
            [self, songId] (int result)
            {
                if (result != 1 || self == nullptr)
                    return;
                auto& songs = self->library.songs;
                const auto it = std::find_if (songs.begin(), songs.end(),
                                              [&] (const PracticeSong& s) { return s.id == songId; });
                if (it == songs.end())
                    return;
                self->player.playing.store (false);
                if (auto* manager = self->setlistManager)
                {
                    // The song leaves its setlists before the library, so they no longer hold it
                    // when the library is next matched to them.
                    for (const auto& name : manager->memberships (songId))
                        manager->removeSongFromSetlist (manager->findSetlistIndex (name), songId);
                    if (self->onSetlistSongsChanged)
                        self->onSetlistSongsChanged();
                }
                songs.erase (std::find_if (songs.begin(), songs.end(),
                                           [&] (const PracticeSong& s) { return s.id == songId; }));
                self->library.recent.removeString (songId);
                // After the erase the old index would point at the following song. Clearing it
                // first keeps selectSong from treating that one as the song being left.
                self->selectedIndex = -1;
                self->selectSong (-1);
                self->edited();
            }));
}

void PracticeComponent::syncSharedSongs()
{
    if (setlistManager == nullptr)
        return;
    // An edit still on its way reaches the setlists before they are read back.
    applyDetailEdits();
    applyPendingTempoKey (true);
    const auto* s = song();
    // The id is copied before the sync, which can change the list and leave both the pointer and
    // the index stale. If neither id is found afterwards, nothing is selected.
    const auto remembered = s != nullptr ? s->id : library.selected;
    library.syncSetlists (*setlistManager);
    selectedIndex = -1;
    for (size_t i = 0; i < library.songs.size(); ++i)
        if (library.songs[i].id == remembered || library.songs[i].id == library.selected)
            selectedIndex = (int)i;
    refreshFilters();
    refreshList();
    populate();
    edited();
    save();
}

// Continues only when the library reports a changed link. If the track now loaded is the one that
// moved, it is loaded again from its new path, keeping the place and whether it was playing.
void PracticeComponent::followMovedMedia (const juce::File& from, const juce::File& to)
{
    if (!library.followMovedMedia (from, to))
        return;
    populate();
    auto* s = song();
    if (s != nullptr && s->id == loadedSongId && s->audio != loadedAudioPath)
    {
        // While a track is loading or has no length, the player's position says nothing about this
        // song, so the saved one is kept.
        if (!player.loading && player.durationSeconds.load() > 0.0)
            s->position = player.positionSeconds.load();
        // Read before loadAudio, so playback can resume once the track is back.
        playWhenLoaded = player.playing.load();
        loadAudio (true);
    }
    edited();
    save();
}

// Changes the link in every song that uses the old name, selected or not. The refill does not
// write the old name back: the box still holds its old text, but its id matches the snapshot, so
// no edit is seen.
void PracticeComponent::rewritePresetLink (const juce::String& oldName, const juce::String& newName)
{
    for (auto& s : library.songs)
        if (s.preset == oldName)
            s.preset = newName;
    populate();
    edited();
    save();
}
