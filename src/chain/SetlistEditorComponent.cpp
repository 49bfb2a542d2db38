/*
 * Builds the setlist page: a list of setlists, the songs of the chosen one, and fields that edit
 * the chosen song or copy or move it to another setlist. The selection is held as indexes for
 * direct access, with the setlist name and song id beside them, so the indexes can be found again
 * after the store changes. A row click first commits the fields, then moves the indexes and loads
 * the new song. Commits write a changed copy of the song list back to the store. Code that
 * refreshes the lists raises a guard flag, so its own row changes are not taken for clicks.
 */
#include "chain/SetlistEditorComponent.h"

#include "chain/LibraryPageLayout.h"
#include "chain/LibraryPrompts.h"
#include "look/BarlowFonts.h"
#include "look/ComponentIds.h"
#include "look/CorvaleLookAndFeel.h"
#include "storage/PresetManager.h"

namespace
{
const juce::String refusedName ("Enter a unique non-empty name.");

using LibraryPageLayout::takeRight;

} // namespace

// Splits a row into title, artist and preset columns, shared by row painting, the headings and
// double-click handling so that the three agree. A width of 600 gives 0-204, 204-384 and 384-600.
std::array<juce::Range<int>, 3> SetlistEditorComponent::songColumns (int width)
{
    // A third of the width for the artist: at the window's first size a band name such as
    // "Copper Street" fits beside the title and the preset name.
    const auto d = juce::jmax (90, width * 34 / 100);
    // The artist column keeps at least 90 pixels even where 64 percent of the width would leave
    // less.
    const auto m = juce::jmax (width * 64 / 100, d + 90);
    // In a narrow list the last column shrinks to nothing instead of running backwards: a width of
    // 100 gives 0-90, 90-180 and an empty range at 180.
    return {juce::Range<int> (0, d), juce::Range<int> (d, m), juce::Range<int> (m, juce::jmax (m, width))};
}

// Reduces a stored name to its bare title by cutting from the arrow on, then dropping a bracketed
// ending set off by two spaces. "Intro  (Copper Street)" becomes "Intro", while "Intro (Live)",
// with one space, stays whole.
juce::String sanitizeSongName (const juce::String& title)
{
    auto text = title;
    if (const auto arrow = SetlistManager::findLegacyPresetArrow (text); arrow >= 0)
        text = text.substring (0, arrow);
    // Cutting at the last match removes one bracket and no more: "Intro  (Live)  (Copper Street)"
    // keeps "Intro  (Live)".
    if (text.contains ("  (") && text.endsWith (")"))
        text = text.substring (0, text.lastIndexOf ("  ("));
    return text.trim();
}

int SetlistEditorComponent::SetlistListModel::getNumRows()
{
    return page.setlists.getNumSetlists();
}

void SetlistEditorComponent::SetlistListModel::paintListBoxItem (int row, juce::Graphics& g, int width,
                                                                 int height, bool selected)
{
    LibraryPageLayout::paintNameRow (g, page.setlists.getSetlistName (row), width, height, selected);
}

void SetlistEditorComponent::SetlistListModel::selectedRowsChanged (int lastRowSelected)
{
    // Deselecting reports row -1, and the refresh methods change rows with the guard up; neither
    // is a user's choice, so neither may commit fields or move the selection.
    if (lastRowSelected < 0 || page.listGuard)
        return;
    page.selectSetlist (lastRowSelected);
}

int SetlistEditorComponent::SongListModel::getNumRows()
{
    const auto* setlist = page.shownSetlist();
    return setlist != nullptr ? setlist->songs.size() : 0;
}

void SetlistEditorComponent::SongListModel::paintListBoxItem (int row, juce::Graphics& g, int width,
                                                              int height, bool selected)
{
    const auto* setlist = page.shownSetlist();
    // A ListBox may ask for rows past the end of the data, so the row is checked before the song
    // is referenced.
    if (setlist == nullptr || !juce::isPositiveAndBelow (row, setlist->songs.size()))
        return;
    if (selected)
        RoundedListBox::paintRowHighlight (g, width, height);
    const auto& song = setlist->songs.getReference (row);
    const auto columns = songColumns (width);
    const auto title = sanitizeSongName (song.name);
    const auto cell = [&] (int column, const juce::String& text, const juce::String& placeholder)
    {
        // Cells without text show a dim placeholder, so a missing artist or link is told apart
        // from real text by colour as well.
        const auto range = columns[(size_t)column];
        RoundedListBox::paintRowText (
            g, text.isNotEmpty() ? text : placeholder, {range.getStart(), 0, range.getLength(), height},
            text.isNotEmpty() ? CorvaleLookAndFeel::textPrimary : CorvaleLookAndFeel::textDim);
    };
    cell (0, song.name.isEmpty() ? juce::String() : title, "-");
    cell (1, song.band, "-");
    cell (2, song.preset, "No linked preset");
}

void SetlistEditorComponent::SongListModel::selectedRowsChanged (int lastRowSelected)
{
    if (lastRowSelected < 0 || page.listGuard)
        return;
    page.selectSong (lastRowSelected);
}

void SetlistEditorComponent::SongListModel::listBoxItemDoubleClicked (int row, const juce::MouseEvent& event)
{
    // The event's position belongs to the row component. It is converted to list coordinates and
    // passed with the row width, so that editSongField can rebuild the same columns.
    page.editSongField (row, event.getEventRelativeTo (&page.songList).x, page.songList.getVisibleRowWidth());
}

SetlistEditorComponent::SetlistEditorComponent (SetlistManager& setlistStore, PresetManager& presetStore)
    : setlists (setlistStore), presets (presetStore)
{
    for (auto* label : {&setlistsLabel, &songHeading, &artistHeading, &presetHeading, &titleLabel,
                        &artistLabel, &presetLabel, &moveLabel, &addLabel})
    {
        label->setFont (CorvaleLookAndFeel::displayFont (10.5f, juce::Font::bold));
        label->setColour (juce::Label::textColourId, CorvaleLookAndFeel::textDim);
        label->setJustificationType (juce::Justification::centredLeft);
        label->setBorderSize ({});
        addAndMakeVisible (*label);
    }
    for (auto* list : {&setlistList, &songList})
    {
        list->setRowHeight (28);
        list->setOutlineThickness (1);
        addAndMakeVisible (*list);
    }

    addButton.setTooltip ("Add setlist");
    renameButton.setTooltip ("Rename setlist");
    deleteButton.setTooltip ("Delete setlist");
    upButton.setComponentID (ComponentIds::presetPrev);
    upButton.setTooltip ("Move song up");
    downButton.setComponentID (ComponentIds::presetNext);
    downButton.setTooltip ("Move song down");
    for (auto* button : {&addButton, &renameButton, &deleteButton, &doneButton, &addSongButton, &removeButton,
                         &upButton, &downButton})
    {
        button->setColour (juce::TextButton::buttonColourId, CorvaleLookAndFeel::field);
        button->setColour (juce::TextButton::textColourOffId, CorvaleLookAndFeel::textPrimary);
        addAndMakeVisible (*button);
    }
    addButton.onClick = [this] { promptAddSetlist(); };
    renameButton.onClick = [this] { promptRenameSetlist(); };
    deleteButton.onClick = [this] { deleteSelectedSetlist(); };
    doneButton.onClick = [this] { hideWindow(); };
    addSongButton.onClick = [this] { addSong(); };
    removeButton.onClick = [this] { removeSelectedSong(); };
    upButton.onClick = [this] { moveSelectedSong (-1); };
    downButton.onClick = [this] { moveSelectedSong (1); };

    titleField.setTitle ("Song title");
    artistField.setTitle ("Artist");
    for (auto* field : {&titleField, &artistField})
    {
        field->setColour (juce::TextEditor::backgroundColourId, CorvaleLookAndFeel::field);
        field->setColour (juce::TextEditor::textColourId, CorvaleLookAndFeel::textPrimary);
        field->setFont (BarlowFonts::font ("SemiBold", 18.515f));
        field->setIndents (12, field->getTopIndent());
        field->setJustification (juce::Justification::centredLeft);
        field->setReturnKeyStartsNewLine (false);
        field->setTextToShowWhenEmpty ("optional", CorvaleLookAndFeel::textDim);
        // Return and loss of focus both commit. When one follows the other, the second finds
        // nothing changed and does no work.
        field->onReturnKey = [this] { applySongEditors(); };
        field->onFocusLost = [this] { applySongEditors(); };
        addAndMakeVisible (*field);
    }
    // A picked preset is stored at once, without waiting for a text field to lose focus. Code that
    // sets this box passes dontSendNotification, so loading a song does not come through here.
    presetChoice.onChange = [this]
    {
        if (selectedSong >= 0)
            applySongEditors();
    };
    // The choice lists name the setlists as they were when built; a pick finds its setlist again
    // by that name.
    moveChoice.onChange = [this]
    {
        const auto id = moveChoice.getSelectedId();
        const auto target = setlists.findSetlistIndex (setlistChoiceNames[id - 1]);
        // Id 0 means nothing is picked, and picking the setlist already shown is no move. A
        // setlist that has vanished since the list was built gives a negative target and is
        // ignored.
        if (id > 0 && target >= 0 && setlistChoiceNames[id - 1] != selectedSetlistName)
            moveSelectedSongToSetlist (target);
    };
    addChoice.onChange = [this]
    {
        const auto id = addChoice.getSelectedId();
        if (id > 0)
            addSelectedSongToSetlist (setlists.findSetlistIndex (setlistChoiceNames[id - 1]));
    };
    for (auto* box : {&presetChoice, &moveChoice, &addChoice})
    {
        box->getProperties().set (PropertyKeys::nameDropdown, true);
        addAndMakeVisible (*box);
    }

    // The preset choices must exist before the editors are loaded, because loading looks up the
    // song's link among them.
    refreshPresetCombo();
    refreshSetlistBox();
    loadSelectedSongIntoEditors();
    setlists.addChangeListener (this);

    if (const auto stored = setlists.getSelectedSetlist(); stored >= 0 && stored < setlists.getNumSetlists())
    {
        const auto song = setlists.getSelectedSong();
        // Selecting the setlist row runs selectSetlist, which clears the song. The song row
        // therefore has to be checked and selected afterwards, when the song model counts the rows
        // of the restored setlist.
        setlistList.selectRow (stored);
        if (song >= 0 && song < songModel.getNumRows())
            songList.selectRow (song);
    }
    setSize (720, 480);
    startTimer (250);
}

// The timer and the store's listener list would otherwise still call into a page being destroyed.
// The lists hold plain pointers to the models, so these are detached before any member goes.
SetlistEditorComponent::~SetlistEditorComponent()
{
    stopTimer();
    setlists.removeChangeListener (this);
    setlistList.setModel (nullptr);
    songList.setModel (nullptr);
}

// Finds a button by its caption. The arrow buttons are not in the loop: "presetPrev" gives the up
// button and any other unmatched text gives the down button, so a misspelt caption does not show
// as a failure.
juce::TextButton& SetlistEditorComponent::getButton (const juce::String& text)
{
    for (auto* button :
         {&addButton, &renameButton, &deleteButton, &doneButton, &addSongButton, &removeButton})
        if (button->getButtonText() == text)
            return *button;
    return text == "presetPrev" ? upButton : downButton;
}

// The pointer leads into the store's own data. Methods that commit the fields fetch it again
// afterwards, since the commit hands the store a new song list.
const SetlistManager::Setlist* SetlistEditorComponent::shownSetlist() const
{
    return setlists.getSetlist (selectedSetlist);
}

// Gives null when no setlist is shown or the song index is out of range, which covers the -1 used
// for no selection. The editing methods use this as their test for having a song to work on.
const SetlistManager::Song* SetlistEditorComponent::shownSong() const
{
    const auto* setlist = shownSetlist();
    if (setlist == nullptr || !juce::isPositiveAndBelow (selectedSong, setlist->songs.size()))
        return nullptr;
    return &setlist->songs.getReference (selectedSong);
}

// Records the name and id that findSelectionAgain searches by. It has to follow each deliberate
// change of the indexes, or the next search would go back to the former selection.
void SetlistEditorComponent::rememberSelection()
{
    selectedSetlistName = setlists.getSetlistName (selectedSetlist);
    const auto* song = shownSong();
    selectedSongId = song != nullptr ? song->id : juce::String();
}

// Brings the indexes back in line with the remembered name and id. If the song at row 3 moved to
// row 2 because an earlier one was removed, row 3 no longer holds its id and the scan finds row 2.
// A song or setlist that is gone leaves -1 and cleared keys.
void SetlistEditorComponent::findSelectionAgain()
{
    if (selectedSetlist >= 0 && setlists.getSetlistName (selectedSetlist) != selectedSetlistName)
        selectedSetlist = setlists.findSetlistIndex (selectedSetlistName);
    const auto* setlist = shownSetlist();
    if (setlist == nullptr)
    {
        selectedSetlist = selectedSong = -1;
        rememberSelection();
        return;
    }
    // With the same id still at the same index nothing has moved, and the scan is skipped.
    if (const auto* song = shownSong(); song != nullptr && song->id == selectedSongId)
        return;
    selectedSong = -1;
    for (int i = 0; i < setlist->songs.size(); ++i)
        if (selectedSongId.isNotEmpty() && setlist->songs.getReference (i).id == selectedSongId)
            selectedSong = i;
    rememberSelection();
}

void SetlistEditorComponent::changeListenerCallback (juce::ChangeBroadcaster*)
{
    // Both values are taken before the search, which may replace selectedSongId. Comparing the old
    // id with the new one tells whether the typed text still belongs to the shown song.
    const auto song = selectedSongId;
    const auto edited = editorsChanged();
    findSelectionAgain();
    refreshSetlistBox();
    refreshSongBox();
    // Fields the user is typing in keep their text; the next commit writes what was typed.
    if (selectedSongId != song || !edited)
        loadSelectedSongIntoEditors();
    else
        refreshSetlistChoiceCombos();
}

// Polls four times a second while the page is visible. The seen values stay as they are while it
// is hidden, so a change made meanwhile is picked up on the first tick after it shows again.
void SetlistEditorComponent::timerCallback()
{
    // The preset library sends no change message: presets saved from the preset bar (new ones
    // included), or by the other page, show up here by the library's revision and size.
    if (isShowing() &&
        (presets.getRevision() != seenPresetRevision || presets.getNumPresets() != seenPresetCount))
        presetsChanged();
}

void SetlistEditorComponent::presetsChanged()
{
    // Rebuilding would pull the entries from under an open list. The seen revision and count are
    // not updated here, so a later tick tries again once the list has closed.
    if (presetChoice.isPopupActive())
        return;
    // A title or artist being typed keeps its text; the link shown is the stored one, found
    // again under its new id.
    const auto edited = editorsChanged();
    const auto title = titleField.getText(), artist = artistField.getText();
    refreshPresetCombo();
    loadSelectedSongIntoEditors();
    if (edited)
    {
        // Loading has reset the comparison values to the stored song. Putting the typed text back
        // makes the fields differ from them again, so the next commit still writes it.
        titleField.setText (title, juce::dontSendNotification);
        artistField.setText (artist, juce::dontSendNotification);
    }
    songList.repaint();
}

void SetlistEditorComponent::selectSetlist (int row)
{
    if (row == selectedSetlist)
        return;
    // The commit writes to the song at the current indexes, so it must come before they change;
    // otherwise the typed text would land in another song.
    applySongEditors();
    selectedSetlist = row;
    selectedSong = -1;
    rememberSelection();
    refreshSongBox();
    loadSelectedSongIntoEditors();
}

void SetlistEditorComponent::selectSong (int row)
{
    if (row == selectedSong)
        return;
    // Commits to the song being left, while selectedSong still points at it.
    applySongEditors();
    selectedSong = row;
    rememberSelection();
    loadSelectedSongIntoEditors();
}

// Opens the editor for the column under the pointer. With a width of 600, x = 100 goes to the
// title, 250 to the artist and 400 opens the preset list.
void SetlistEditorComponent::editSongField (int row, int x, int width)
{
    const auto* setlist = shownSetlist();
    if (setlist == nullptr || !juce::isPositiveAndBelow (row, setlist->songs.size()))
        return;
    // Selecting the row loads its song into the fields through selectSong, so the focus below
    // lands on the text of the clicked song.
    if (row != selectedSong)
        songList.selectRow (row);
    const auto columns = songColumns (width);
    if (x >= columns[2].getStart())
        presetChoice.showPopup();
    else if (x < columns[0].getEnd())
    {
        titleField.grabKeyboardFocus();
        titleField.selectAll();
    }
    else
    {
        artistField.grabKeyboardFocus();
        artistField.selectAll();
    }
}

// Rebuilds the preset choices and notes which library state they reflect, which keeps the timer
// quiet until the next change. Clearing drops the box's selection, so callers load the song into
// the editors afterwards.
void SetlistEditorComponent::refreshPresetCombo()
{
    seenPresetRevision = presets.getRevision();
    seenPresetCount = presets.getNumPresets();
    presetChoice.clear (juce::dontSendNotification);
    presetChoiceNames.clear();
    presetChoice.addItem ("No linked preset", 1);
    if (presets.getNumPresets() == 0)
        return;
    presetChoice.addSeparator();
    const auto addBucket = [this] (const juce::String& heading, const juce::Array<int>& members)
    {
        if (members.isEmpty())
            return;
        presetChoice.addSectionHeading (heading);
        for (const auto index : members)
        {
            // Id 1 is taken by "No linked preset", so ids start at 2 and id - 2 is the place in
            // presetChoiceNames: the third preset listed has id 4 and place 2. This follows the
            // grouped order shown, not the library index.
            presetChoice.addItem (presets.getPresetName (index), presetChoiceNames.size() + 2);
            presetChoiceNames.add (presets.getPresetName (index));
        }
    };
    for (int g = 0; g < presets.getNumGroups(); ++g)
        addBucket (presets.getGroupName (g), presets.getPresetIndexesInGroup (presets.getGroupName (g)));
    addBucket (presets.getUngroupedLabel(), presets.getPresetIndexesInGroup ({}));
}

void SetlistEditorComponent::refreshSetlistBox()
{
    // Both updateContent and selectRow can report a row change. Unguarded, that would run
    // selectSetlist, which commits the fields and clears the song during a mere refresh.
    const juce::ScopedValueSetter<bool> guard (listGuard, true);
    setlistList.updateContent();
    setlistList.repaint();
    if (selectedSetlist >= 0)
        setlistList.selectRow (selectedSetlist);
    else
        setlistList.deselectAllRows();
}

void SetlistEditorComponent::refreshSongBox()
{
    // Guarded as in refreshSetlistBox; a reported row would otherwise run selectSong in the middle
    // of a refresh.
    const juce::ScopedValueSetter<bool> guard (listGuard, true);
    songList.updateContent();
    songList.repaint();
    if (selectedSong >= 0)
        songList.selectRow (selectedSong);
    else
        songList.deselectAllRows();
}

// Rebuilds both setlist boxes and the names their picks are resolved by. Ids are the index plus
// one, because a ComboBox keeps 0 for no selection.
void SetlistEditorComponent::refreshSetlistChoiceCombos()
{
    // An open list keeps the entries it shows; its pick rebuilds it.
    if (moveChoice.isPopupActive() || addChoice.isPopupActive())
        return;
    moveChoice.clear (juce::dontSendNotification);
    addChoice.clear (juce::dontSendNotification);
    setlistChoiceNames.clear();
    for (int i = 0; i < setlists.getNumSetlists(); ++i)
    {
        moveChoice.addItem (setlists.getSetlistName (i), i + 1);
        addChoice.addItem (setlists.getSetlistName (i), i + 1);
        setlistChoiceNames.add (setlists.getSetlistName (i));
    }
    const auto* song = shownSong();
    juce::StringArray alsoIn;
    if (song != nullptr)
        for (const auto& name : setlists.memberships (song->id))
        {
            // Setlists that already hold the song are greyed out in the add box, so it cannot be
            // picked into one twice.
            if (const auto index = setlists.findSetlistIndex (name); index >= 0)
                addChoice.setItemEnabled (index + 1, false);
            if (name != selectedSetlistName)
                alsoIn.add (name);
        }
    // The add box has no lasting selection and uses its idle text to tell where else the song is:
    // a song shown in "Friday" and also held by "Tour" reads "Also in Tour".
    addChoice.setTextWhenNothingSelected (alsoIn.isEmpty() ? "Choose a setlist"
                                                           : "Also in " + alsoIn.joinIntoString (", "));
    if (song != nullptr)
        moveChoice.setSelectedId (selectedSetlist + 1, juce::dontSendNotification);
    moveChoice.setEnabled (song != nullptr);
    addChoice.setEnabled (song != nullptr);
}

// Fills the fields from the selected song and keeps the same values as the baseline for
// editorsChanged. The baseline title is the reduced one, so a longer stored name does not count as
// an edit merely by being shown.
void SetlistEditorComponent::loadSelectedSongIntoEditors()
{
    refreshSetlistChoiceCombos();
    const auto* song = shownSong();
    loadedArtist = song != nullptr ? song->band : juce::String();
    loadedTitle = song != nullptr ? sanitizeSongName (song->name) : juce::String();
    artistField.setText (loadedArtist, juce::dontSendNotification);
    titleField.setText (loadedTitle, juce::dontSendNotification);
    loadedPresetId = 1;
    if (song != nullptr && song->preset.isNotEmpty())
    {
        // A link that names no preset in the list (a preset renamed elsewhere, a library that
        // could not be read) shows as it stands and is kept until the user picks another.
        const auto found = presetChoiceNames.indexOf (song->preset);
        // 0 stands for a link missing from the list. It occurs only with a song present, which is
        // why the setText branch below can read the song without a check.
        loadedPresetId = found >= 0 ? found + 2 : 0;
    }
    if (loadedPresetId > 0)
        presetChoice.setSelectedId (loadedPresetId, juce::dontSendNotification);
    else
        presetChoice.setText (song->preset + " (not in the library)", juce::dontSendNotification);
    const bool enabled = song != nullptr;
    for (juce::Component* field :
         {(juce::Component*)&titleField, (juce::Component*)&artistField, (juce::Component*)&presetChoice})
        field->setEnabled (enabled);
}

// Compares the fields with what was loaded, not with the store, so a change made elsewhere is not
// mistaken for typing. Without a song there is nothing to edit and the answer is false.
bool SetlistEditorComponent::editorsChanged() const
{
    return shownSong() != nullptr &&
           (titleField.getText() != loadedTitle || artistField.getText() != loadedArtist ||
            presetChoice.getSelectedId() != loadedPresetId);
}

// Commits the fields to the selected song, and does nothing when there is no song or no edit. Only
// fields that differ from their baseline are copied over, so correcting the artist leaves the
// stored name and link as they are.
void SetlistEditorComponent::applySongEditors()
{
    const auto* song = shownSong();
    if (song == nullptr || !editorsChanged())
        return;
    auto edited = *song;
    if (artistField.getText() != loadedArtist)
        edited.band = artistField.getText().trim();
    if (titleField.getText() != loadedTitle)
        edited.name = sanitizeSongName (titleField.getText());
    // Id 1 clears the link; a higher id looks up its name, so id 3 gives presetChoiceNames[1].
    if (const auto id = presetChoice.getSelectedId(); id != loadedPresetId)
        edited.preset = id > 1 ? presetChoiceNames[id - 2] : juce::String();
    // The baseline moves on before the store is written, so a commit or change callback that runs
    // during or after the write finds no pending edit.
    loadedArtist = artistField.getText();
    loadedTitle = titleField.getText();
    loadedPresetId = presetChoice.getSelectedId();
    // Typing may differ from the baseline and still come to the same value, such as a trailing
    // space that is trimmed off. Nothing is written or announced then.
    if (edited.band == song->band && edited.name == song->name && edited.preset == song->preset)
        return;
    auto songs = shownSetlist()->songs;
    songs.set (selectedSong, edited);
    setlists.setSongs (selectedSetlist, songs);
    refreshSongBox();
    notifyChanged();
}

void SetlistEditorComponent::notifyChanged()
{
    if (onSetlistsChanged != nullptr)
        onSetlistsChanged();
}

void SetlistEditorComponent::promptAddSetlist()
{
    juce::Component::SafePointer<SetlistEditorComponent> weak (this);
    LibraryPrompts::askName (*this, "Add Setlist", "Name the new setlist.", "SETLIST NAME", {}, "Add",
                             [weak] (const juce::String& text)
                             {
                                 auto& self = *weak;
                                 const auto added = self.setlists.addSetlist (text);
                                 if (added < 0)
                                 {
                                     LibraryPrompts::refuse (self, "Could not add setlist", refusedName);
                                     return;
                                 }
                                 // The list has to count the new row before it can be selected, as
                                 // a ListBox ignores rows beyond its known total. The selectRow
                                 // below is unguarded on purpose: it runs selectSetlist, which
                                 // commits the fields and shows the new setlist.
                                 self.findSelectionAgain();
                                 self.refreshSetlistBox();
                                 self.setlistList.selectRow (added);
                                 self.notifyChanged();
                             });
}

void SetlistEditorComponent::promptRenameSetlist()
{
    findSelectionAgain();
    if (selectedSetlist < 0)
        return;
    juce::Component::SafePointer<SetlistEditorComponent> weak (this);
    // The answer arrives later, when indexes may have shifted, so the callback carries the name
    // and looks the setlist up again. If it is gone by then, nothing is renamed.
    LibraryPrompts::askName (*this, "Rename Setlist", "Enter a new name.", "SETLIST NAME",
                             selectedSetlistName, "Rename",
                             [weak, name = selectedSetlistName] (const juce::String& text)
                             {
                                 auto& self = *weak;
                                 const auto index = self.setlists.findSetlistIndex (name);
                                 if (index < 0)
                                     return;
                                 const auto renamed = self.setlists.renameSetlist (index, text);
                                 if (renamed < 0)
                                 {
                                     LibraryPrompts::refuse (self, "Could not rename setlist", refusedName);
                                     return;
                                 }
                                 // The remembered name must follow the rename before
                                 // findSelectionAgain runs, or the search would look for the old
                                 // name and drop the selection. It is read back from the store, so
                                 // it matches the name as stored.
                                 if (self.selectedSetlistName == name)
                                     self.selectedSetlistName = self.setlists.getSetlistName (renamed);
                                 self.findSelectionAgain();
                                 self.refreshSetlistBox();
                                 self.refreshSetlistChoiceCombos();
                                 self.notifyChanged();
                             });
}

void SetlistEditorComponent::deleteSelectedSetlist()
{
    findSelectionAgain();
    if (selectedSetlist < 0)
        return;
    juce::Component::SafePointer<SetlistEditorComponent> weak (this);
    LibraryPrompts::confirm (*this, "Delete Setlist", "Delete \"" + selectedSetlistName + "\"?",
                             [weak, name = selectedSetlistName]
                             {
                                 auto& self = *weak;
                                 const auto index = self.setlists.findSetlistIndex (name);
                                 if (index < 0 || !self.setlists.deleteSetlist (index))
                                     return;
                                 // Clearing the indexes makes findSelectionAgain skip the lookup
                                 // by name and clear the remembered keys. If another setlist was
                                 // chosen meanwhile, that one stays selected.
                                 if (self.selectedSetlistName == name)
                                     self.selectedSetlist = self.selectedSong = -1;
                                 self.findSelectionAgain();
                                 self.refreshSetlistBox();
                                 self.refreshSongBox();
                                 self.loadSelectedSongIntoEditors();
                                 self.notifyChanged();
                             });
}

void SetlistEditorComponent::addSong()
{
    findSelectionAgain();
    const auto* setlist = shownSetlist();
    if (setlist == nullptr)
        return;
    // Pending edits go in first; the list is then fetched afresh, so the copy that gets the new
    // song contains them.
    applySongEditors();
    auto songs = shownSetlist()->songs;
    songs.add (SetlistManager::Song{});
    setlists.setSongs (selectedSetlist, songs);
    {
        // The guard covers just the row count update. Selecting the new last row happens outside
        // it, so that selectSong runs and loads the blank song: with 4 songs before, row 4 is
        // selected.
        const juce::ScopedValueSetter<bool> guard (listGuard, true);
        songList.updateContent();
    }
    songList.selectRow (songs.size() - 1);
    notifyChanged();
}

void SetlistEditorComponent::removeSelectedSong()
{
    findSelectionAgain();
    if (shownSong() == nullptr)
        return;
    auto songs = shownSetlist()->songs;
    songs.remove (selectedSong);
    // Cleared before the write, since the old index would now point at the song that followed the
    // removed one. The fields are not committed, as their song is going away.
    selectedSong = -1;
    setlists.setSongs (selectedSetlist, songs);
    rememberSelection();
    refreshSongBox();
    loadSelectedSongIntoEditors();
    notifyChanged();
}

// Swaps the song with its neighbour, -1 being up and 1 down. At either end the target falls
// outside the list and nothing happens: row 0 moved up gives -1.
void SetlistEditorComponent::moveSelectedSong (int delta)
{
    findSelectionAgain();
    const auto* setlist = shownSetlist();
    const auto target = selectedSong + delta;
    if (shownSong() == nullptr || !juce::isPositiveAndBelow (target, setlist->songs.size()))
        return;
    applySongEditors();
    auto songs = shownSetlist()->songs;
    songs.swap (selectedSong, target);
    // The index follows the song, so the same song stays selected and its fields need no reload.
    selectedSong = target;
    setlists.setSongs (selectedSetlist, songs);
    rememberSelection();
    refreshSongBox();
    notifyChanged();
}

void SetlistEditorComponent::moveSelectedSongToSetlist (int target)
{
    findSelectionAgain();
    if (shownSong() == nullptr)
        return;
    // Typed text is stored first so that it travels with the song.
    applySongEditors();
    if (!setlists.moveSongToSetlist (selectedSetlist, selectedSong, target))
    {
        // After a refused move the rebuilt box shows the current setlist again in place of the
        // failed pick.
        refreshSetlistChoiceCombos();
        return;
    }
    // The song has left this setlist, so its old index no longer stands for it. The page stays on
    // the setlist it came from, with no song selected.
    selectedSong = -1;
    rememberSelection();
    refreshSongBox();
    loadSelectedSongIntoEditors();
    notifyChanged();
}

void SetlistEditorComponent::addSelectedSongToSetlist (int target)
{
    findSelectionAgain();
    applySongEditors();
    if (const auto* song = shownSong(); song != nullptr && target >= 0)
    {
        setlists.addSongToSetlist (target, *song);
        notifyChanged();
    }
    // Runs whether or not the song was added: it clears the pick, so the same entry can trigger a
    // change again, and brings the greyed entries and the "Also in" text up to date.
    refreshSetlistChoiceCombos();
}

void SetlistEditorComponent::hideWindow()
{
    // Text still being typed is stored before the window goes away.
    applySongEditors();
    LibraryPageLayout::hideWindow (*this);
}

void SetlistEditorComponent::resized()
{
    auto [setlistsHeading, header, left, right, leftFooter, footer] =
        LibraryPageLayout::split (getLocalBounds());
    setlistsLabel.setBounds (setlistsHeading);
    {
        const auto columns = songColumns (header.getWidth());
        songHeading.setBounds (header.removeFromLeft (columns[0].getLength()));
        // The heading takes no more than is left: at a width of 100 the title uses 90, so the
        // artist gets 10 and the preset heading none.
        artistHeading.setBounds (
            header.removeFromLeft (juce::jmin (header.getWidth(), columns[1].getLength())));
        presetHeading.setBounds (header);
    }
    deleteButton.setBounds (takeRight (leftFooter, 70, 4));
    renameButton.setBounds (takeRight (leftFooter, 80, 4));
    addButton.setBounds (takeRight (leftFooter, 60, 0));
    downButton.setBounds (takeRight (footer, 32, 4));
    upButton.setBounds (takeRight (footer, 32, 4));
    removeButton.setBounds (takeRight (footer, 80, 4));
    addSongButton.setBounds (takeRight (footer, 90, 4));
    doneButton.setBounds (takeRight (footer, 60, 0));
    setlistList.setBounds (left);

    // 180 is five rows of 28 pixels with a gap of 8 after each. The song list gets the height that
    // remains above, and in a low window the editors take theirs first.
    auto block = right.removeFromBottom (juce::jmin (180, right.getHeight()));
    right.removeFromBottom (juce::jmin (8, right.getHeight()));
    songList.setBounds (right);
    const std::array<std::pair<juce::Label*, juce::Component*>, 5> rows{{{&titleLabel, &titleField},
                                                                         {&artistLabel, &artistField},
                                                                         {&presetLabel, &presetChoice},
                                                                         {&moveLabel, &moveChoice},
                                                                         {&addLabel, &addChoice}}};
    for (const auto& [label, control] : rows)
    {
        // When height runs out the lower rows collapse to nothing: a block of 100 fits three rows,
        // and the fourth and fifth get zero height.
        auto row = block.removeFromTop (juce::jmin (28, block.getHeight()));
        block.removeFromTop (juce::jmin (8, block.getHeight()));
        label->setBounds (row.removeFromLeft (juce::jmin (116, row.getWidth())));
        control->setBounds (row);
    }
}
