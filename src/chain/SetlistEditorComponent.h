#pragma once

#include "look/RoundedListBox.h"
#include "storage/SetlistManager.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <array>
#include <functional>

class PresetManager;

// A song title without an old-style preset suffix or a trailing "  (...)" part, trimmed.
juce::String sanitizeSongName (const juce::String& title);

// The Setlist Manager page: the setlists, the songs of the chosen one with title, artist and
// linked preset, and the edits of both. Every edit goes straight to the store, which saves
// setlists.xml at once. A song's fields are written only when the user changed them, so
// clicking through songs, or a preset library that could not be read, never rewrites a link.
// The chosen setlist and song are remembered by name and id, and found again after the store
// changes underneath the page.
class SetlistEditorComponent : public juce::Component, public juce::ChangeListener, private juce::Timer
{
public:
    SetlistEditorComponent (SetlistManager& setlists, PresetManager& presets);
    ~SetlistEditorComponent() override;

    // A setlist or its songs were added, renamed, deleted, reordered, edited, moved or added.
    std::function<void()> onSetlistsChanged;

    // The preset library changed: the preset choice list is built again. The page also finds
    // such changes by itself while it is showing.
    void presetsChanged();

    // The title, artist and preset columns of a song row (and of their headings) of this width.
    static std::array<juce::Range<int>, 3> songColumns (int width);

    void resized() override;
    void changeListenerCallback (juce::ChangeBroadcaster*) override;

    // For the window's owner and the tests.
    int getSelectedSetlist() const { return selectedSetlist; }
    int getSelectedSong() const { return selectedSong; }
    juce::ListBox& getSetlistList() { return setlistList; }
    juce::ListBox& getSongList() { return songList; }
    juce::TextEditor& getTitleField() { return titleField; }
    juce::TextEditor& getArtistField() { return artistField; }
    juce::ComboBox& getPresetChoice() { return presetChoice; }
    juce::ComboBox& getMoveChoice() { return moveChoice; }
    juce::ComboBox& getAddChoice() { return addChoice; }
    juce::TextButton& getButton (const juce::String& text);

private:
    struct SetlistListModel : juce::ListBoxModel
    {
        explicit SetlistListModel (SetlistEditorComponent& p) : page (p) {}
        int getNumRows() override;
        void paintListBoxItem (int row, juce::Graphics&, int width, int height, bool selected) override;
        void selectedRowsChanged (int lastRowSelected) override;
        SetlistEditorComponent& page;
    };
    struct SongListModel : juce::ListBoxModel
    {
        explicit SongListModel (SetlistEditorComponent& p) : page (p) {}
        int getNumRows() override;
        void paintListBoxItem (int row, juce::Graphics&, int width, int height, bool selected) override;
        void selectedRowsChanged (int lastRowSelected) override;
        void listBoxItemDoubleClicked (int row, const juce::MouseEvent&) override;
        SetlistEditorComponent& page;
    };

    void timerCallback() override;

    const SetlistManager::Setlist* shownSetlist() const;
    const SetlistManager::Song* shownSong() const;
    void rememberSelection();
    void findSelectionAgain();

    void selectSetlist (int row);
    void selectSong (int row);
    void editSongField (int row, int x, int width);
    void refreshPresetCombo();
    void refreshSetlistBox();
    void refreshSongBox();
    void refreshSetlistChoiceCombos();
    void applySongEditors();
    void loadSelectedSongIntoEditors();
    bool editorsChanged() const;
    void notifyChanged();

    void promptAddSetlist();
    void promptRenameSetlist();
    void deleteSelectedSetlist();
    void addSong();
    void removeSelectedSong();
    void moveSelectedSong (int delta);
    void moveSelectedSongToSetlist (int target);
    void addSelectedSongToSetlist (int target);
    void hideWindow();

    SetlistManager& setlists;
    PresetManager& presets;
    int selectedSetlist = -1;
    int selectedSong = -1;
    juce::String selectedSetlistName, selectedSongId;
    bool listGuard = false;
    // What the song fields showed when they were loaded: only a field that differs is written.
    juce::String loadedTitle, loadedArtist;
    int loadedPresetId = 1;
    // The preset names behind the choice list's ids, as when it was built.
    juce::StringArray presetChoiceNames;
    // The library's revision and size when the choice list was built.
    juce::int64 seenPresetRevision = -1;
    int seenPresetCount = -1;
    // The setlist names behind the MOVE TO and ADD TO lists' ids, as when they were built.
    juce::StringArray setlistChoiceNames;

    SetlistListModel setlistModel{*this};
    SongListModel songModel{*this};
    juce::Label setlistsLabel{{}, "SETLISTS"}, songHeading{{}, "SONG"}, artistHeading{{}, "ARTIST"},
        presetHeading{{}, "PRESET"};
    juce::Label titleLabel{{}, "SONG"}, artistLabel{{}, "ARTIST"}, presetLabel{{}, "PRESET"},
        moveLabel{{}, "MOVE TO SETLIST"}, addLabel{{}, "ADD TO SETLIST"};
    RoundedListBox setlistList{"setlists", &setlistModel};
    RoundedListBox songList{"songs", &songModel};
    juce::TextButton addButton{"ADD"}, renameButton{"RENAME"}, deleteButton{"DELETE"};
    juce::TextButton doneButton{"DONE"}, addSongButton{"ADD SONG"}, removeButton{"REMOVE"};
    juce::TextButton upButton, downButton;
    juce::TextEditor titleField, artistField;
    juce::ComboBox presetChoice, moveChoice, addChoice;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (SetlistEditorComponent)
};
