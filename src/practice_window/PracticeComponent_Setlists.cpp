/*
 * Builds the menus that put songs into setlists, move them between setlists and take them out,
 * plus the menu of a single song. Choices that add or move a song end up in assignSetlist, while
 * removals go straight to the manager. Setlists are passed along by name and turned into an index
 * just before use. After a change, onSetlistSongsChanged runs if it is set, followed by
 * syncSharedSongs. Callbacks decode item ids against copies captured when the menu was built, so
 * later changes to the lists can't shift their meaning.
 */
#include "look/ComponentIds.h"
#include "look/ThemedDialogs.h"
#include "practice_window/PracticeComponentParts.h"

#include <algorithm>

namespace
{
// Ids of the song menu, which also holds web loop and routine items, so a new id must not clash
// with theirs.
constexpr int favoriteItem = 4, addToSetlistItem = 1, moveToSetlistItem = 2, deleteItem = 3;
// Bases for one id per membership. The two ranges stay apart for up to 90 memberships, 10 to 99
// and 100 upwards.
constexpr int moveFromFirstItem = 10, removeFromFirstItem = 100;

// Copies the fields that the library and the setlists have in common. The id matters most, since
// memberships and removals are looked up by it.
SetlistManager::Song sharedFields (const PracticeSong& song)
{
    SetlistManager::Song shared;
    shared.band = song.artist;
    shared.name = song.title;
    shared.preset = song.preset;
    shared.id = song.id;
    shared.tuning = song.tuning;
    shared.catalogId = song.catalogId;
    return shared;
}

// Opens the menu under the target, or with default placement if the target is null, in which case
// minimumWidth has no effect. It returns at once; the handler runs later and gets 0 if nothing was
// picked.
void showAt (juce::PopupMenu& menu, juce::Component* target, std::function<void (int)> handler,
             int minimumWidth = 0)
{
    auto options = juce::PopupMenu::Options();
    if (target != nullptr)
        options = options.withTargetComponent (target).withMinimumWidth (minimumWidth);
    menu.showMenuAsync (options, std::move (handler));
}
} // namespace

// Connects the panel to a shared setlist store. Only a pointer is kept, so the manager has to stay
// alive while it is bound.
void PracticeComponent::bindSetlists (SetlistManager& manager)
{
    // Unregisters from the previous manager first, so that rebinding doesn't leave this panel
    // listening to two stores.
    if (setlistManager != nullptr)
        setlistManager->removeChangeListener (this);
    setlistManager = &manager;
    setlistManager->addChangeListener (this);
    // With a manager bound, membership is changed through the button's menu, so the text field is
    // locked and hidden.
    setlistEditor.setReadOnly (true);
    setlistEditor.setVisible (false);
    setlistButton.getProperties().set (PropertyKeys::dropdown, true);
    setlistButton.getProperties().set (PropertyKeys::nameDropdown, true);
    setlistButton.setTooltip (
        "Setlists this song is in. Pick one to add or remove it, or create a new setlist.");
    syncSharedSongs();
}

// Opens the menu behind the setlist button. With a manager bound that is the membership dropdown;
// otherwise it is a list of songs to load, grouped by setlist.
void PracticeComponent::showSetlistEntries()
{
    if (setlistManager != nullptr)
    {
        showSetlistDropdown();
        return;
    }
    // Without the shared store the button lists the owner's setlists; picking a song selects it.
    const auto setlists = getSetlists ? getSetlists() : std::vector<SetlistManager::Setlist>();
    juce::PopupMenu menu;
    // Ids run on across the submenus instead of restarting. With setlists of two and three songs,
    // id 4 is the second song of the second list.
    int id = 1;
    for (const auto& setlist : setlists)
    {
        juce::PopupMenu sub;
        for (const auto& entry : setlist.songs)
        {
            auto text = SetlistManager::formatSongTitle (entry);
            // An entry with neither title nor preset still needs visible text to be pickable.
            if (text.isEmpty())
                text = entry.preset.isNotEmpty() ? entry.preset : juce::String ("Untitled song");
            sub.addItem (id++, text);
        }
        if (setlist.songs.isEmpty())
            sub.addItem (-1, "No songs in this setlist", false);
        menu.addSubMenu (setlist.name, sub);
    }
    if (setlists.empty())
        menu.addItem (-1, "No setlists yet", false);
    juce::Component::SafePointer<PracticeComponent> self (this);
    showAt (menu, &setlistButton,
            [self, setlists] (int result)
            {
                // Repeats the numbering used to build the menu, over the captured copy. The
                // increment must stay first in the condition so that it counts every entry passed.
                // Counting starts at 1, so a dismissed menu's 0 matches nothing.
                int number = 1;
                for (const auto& setlist : setlists)
                    for (const auto& entry : setlist.songs)
                        if (number++ == result && self != nullptr)
                        {
                            self->loadSetlistEntry (setlist.name, entry);
                            return;
                        }
            });
}

// Lists the setlists with a tick on those that contain the current song. Picking one flips the
// membership through toggleSetlist.
void PracticeComponent::showSetlistDropdown()
{
    const auto* s = song();
    if (setlistManager == nullptr || s == nullptr)
        return;
    const auto memberships = setlistManager->memberships (s->id);
    juce::PopupMenu menu;
    menu.addSectionHeader ("SETLISTS");
    juce::StringArray names;
    for (int i = 0; i < setlistManager->getNumSetlists(); ++i)
    {
        names.add (setlistManager->getSetlistName (i));
        // Ids are the index plus one, because 0 is what a dismissed menu returns.
        menu.addItem (i + 1, names[i], true, memberships.contains (names[i]));
    }
    if (names.isEmpty())
        menu.addItem (-1, "No setlists yet", false);
    menu.addSeparator();
    // Takes the first id after the setlists: with three lists they use 1 to 3 and this one is 4.
    menu.addItem (names.size() + 1, "New Setlist...");
    juce::Component::SafePointer<PracticeComponent> self (this);
    // Captured by id, so the choice applies to the song the menu was opened for, even if another
    // one is selected by then.
    const auto songId = s->id;
    showAt (
        menu, &setlistButton,
        [self, songId, names] (int result)
        {
            if (self == nullptr || result <= 0)
                return;
            if (result <= names.size())
                self->toggleSetlist (songId, names[result - 1]);
            else if (result == names.size() + 1)
                self->promptNewSetlist (songId, {});
        },
        setlistButton.getWidth());
}

// Asks for a destination setlist. With move set, the song leaves fromSetlist once it has been
// added; otherwise it keeps its other memberships.
void PracticeComponent::chooseSetlist (const juce::String& songId, bool move, const juce::String& fromSetlist,
                                       juce::Component* target)
{
    if (setlistManager == nullptr)
        return;
    const auto memberships = setlistManager->memberships (songId);
    juce::PopupMenu menu;
    juce::StringArray names;
    for (int i = 0; i < setlistManager->getNumSetlists(); ++i)
    {
        names.add (setlistManager->getSetlistName (i));
        const bool member = memberships.contains (names[i]);
        // A move may go to a list that already holds the song, just not to its source. An add is
        // offered only where the song isn't a member yet. The tick shows membership in both modes.
        menu.addItem (i + 1, names[i], move ? names[i] != fromSetlist : !member, member);
    }
    menu.addSeparator();
    menu.addItem (names.size() + 1, "New Setlist...");
    juce::Component::SafePointer<PracticeComponent> self (this);
    // An empty source tells assignSetlist not to remove the song from anywhere.
    const auto from = move ? fromSetlist : juce::String();
    showAt (menu, target,
            [self, songId, names, from] (int result)
            {
                if (self == nullptr || result <= 0)
                    return;
                if (result > names.size())
                    self->promptNewSetlist (songId, from);
                else
                    self->assignSetlist (songId, names[result - 1], from);
            });
}

// Adds a song to a setlist, creating the list if no such name exists, and completes a move when
// fromSetlist is given. A blank name or unknown song id changes nothing in the setlists.
void PracticeComponent::assignSetlist (const juce::String& songId, const juce::String& setlistName,
                                       const juce::String& fromSetlist)
{
    const auto name = setlistName.trim();
    if (setlistManager == nullptr || name.isEmpty())
        return;
    auto found = std::find_if (library.songs.begin(), library.songs.end(),
                               [&] (const PracticeSong& s) { return s.id == songId; });
    // A song picked from the catalog may not be in the library yet. Assigning it to a setlist is
    // what adds it, and clearing the flag keeps it from being added twice.
    if (found == library.songs.end() && hasPendingCatalogSong && pendingCatalogSong.id == songId)
    {
        library.songs.push_back (pendingCatalogSong);
        hasPendingCatalogSong = false;
        // push_back can invalidate iterators, so the position is taken anew.
        found = library.songs.end() - 1;
    }
    if (found == library.songs.end())
        return;
    const auto shared = sharedFields (*found);
    int index = setlistManager->findSetlistIndex (name);
    if (index < 0)
        index = setlistManager->addSetlist (name);
    // Leaving here comes before any removal, so a failed creation doesn't cost the song its place
    // in the source list.
    if (index < 0)
        return;
    setlistManager->addSongToSetlist (index, shared);
    // The source goes last, and its index is looked up after the target list may have been
    // created. Skipping equal names keeps a move onto itself from deleting the song just added.
    if (fromSetlist.isNotEmpty() && fromSetlist != name)
        setlistManager->removeSongFromSetlist (setlistManager->findSetlistIndex (fromSetlist), songId);
    if (onSetlistSongsChanged)
        onSetlistSongsChanged();
    syncSharedSongs();
    statusLabel.setText ("Added to " + name, juce::dontSendNotification);
    if (explorerShown)
        songExplorer.statusLine.setText ("Added to " + name, juce::dontSendNotification);
}

// Removes the song if the setlist contains it and otherwise adds it through assignSetlist, which
// sends its own notifications and status text.
void PracticeComponent::toggleSetlist (const juce::String& songId, const juce::String& setlistName)
{
    if (setlistManager == nullptr)
        return;
    if (setlistManager->memberships (songId).contains (setlistName))
    {
        setlistManager->removeSongFromSetlist (setlistManager->findSetlistIndex (setlistName), songId);
        if (onSetlistSongsChanged)
            onSetlistSongsChanged();
        syncSharedSongs();
        statusLabel.setText ("Removed from " + setlistName, juce::dontSendNotification);
        return;
    }
    assignSetlist (songId, setlistName, {});
}

// Asks for a name and passes it on unchecked, since assignSetlist trims it and ignores a blank
// one. An existing name reuses that setlist. A non-empty fromSetlist makes this the last step of a
// move.
void PracticeComponent::promptNewSetlist (const juce::String& songId, const juce::String& fromSetlist)
{
    auto* window = new juce::AlertWindow ("New Setlist", {}, juce::MessageBoxIconType::NoIcon, this);
    window->addTextEditor ("name", {}, "SETLIST NAME");
    window->addButton ("Create", 1, juce::KeyPress (juce::KeyPress::returnKey));
    window->addButton ("Cancel", 0, juce::KeyPress (juce::KeyPress::escapeKey));
    ThemedDialogs::compactForm (*window, 320);
    juce::Component::SafePointer<PracticeComponent> self (this);
    // JUCE deletes the window after the callback has run, so the text can still be read there.
    window->enterModalState (true,
                             juce::ModalCallbackFunction::create (
                                 [self, window, songId, fromSetlist] (int result)
                                 {
                                     if (result == 1 && self != nullptr)
                                         self->assignSetlist (songId, window->getTextEditorContents ("name"),
                                                              fromSetlist);
                                 }),
                             true);
}

// Builds the menu for one library song and does nothing if the id isn't found. Setlist items
// appear only with a manager bound.
void PracticeComponent::showSongMenu (const juce::String& songId, juce::Component* target)
{
    const auto found = std::find_if (library.songs.begin(), library.songs.end(),
                                     [&] (const PracticeSong& s) { return s.id == songId; });
    if (found == library.songs.end())
        return;
    const auto memberships =
        setlistManager != nullptr ? setlistManager->memberships (songId) : juce::StringArray();
    // Settles which list a move starts from: the one being filtered on, or the song's only
    // membership. If it stays empty and there are several memberships, the menu asks for the
    // source in a submenu; with none, no move is offered.
    juce::String currentSetlist = filterSetlistName();
    if (currentSetlist.isEmpty() && memberships.size() == 1)
        currentSetlist = memberships[0];

    juce::PopupMenu menu;
    menu.addItem (favoriteItem, found->favorite ? "Remove from favorites" : "Add to favorites");
    if (setlistManager != nullptr)
    {
        menu.addSeparator();
        menu.addItem (addToSetlistItem, "Add to another setlist...");
        if (currentSetlist.isNotEmpty())
            menu.addItem (moveToSetlistItem, "Move to setlist...");
        else if (memberships.size() > 1)
        {
            juce::PopupMenu move;
            for (int i = 0; i < memberships.size(); ++i)
                move.addItem (moveFromFirstItem + i, "From " + memberships[i] + "...");
            menu.addSubMenu ("Move to setlist", move);
        }
        juce::PopupMenu remove;
        for (int i = 0; i < memberships.size(); ++i)
            remove.addItem (removeFromFirstItem + i, memberships[i]);
        menu.addSubMenu ("Remove from setlist", remove, !memberships.isEmpty());
        menu.addSeparator();
    }
    addWebLoopMenuItems (menu, songId);
    addRoutineItems (menu);
    menu.addItem (deleteItem, "Delete song...");
    // memberships and currentSetlist travel with the callback because the ids of the submenus are
    // positions in that exact list.
    juce::Component::SafePointer<PracticeComponent> self (this);
    showAt (menu, target,
            [self, songId, memberships, currentSetlist] (int result)
            {
                if (self != nullptr && result > 0)
                    self->applySongMenuResult (result, songId, memberships, currentSetlist);
            });
}

// Decodes a song menu id. memberships must be the list the menu was built from, or the offsets
// would name the wrong setlists.
void PracticeComponent::applySongMenuResult (int result, const juce::String& songId,
                                             const juce::StringArray& memberships,
                                             const juce::String& currentSetlist)
{
    // Both handlers see the id first and return true if it was theirs, which ends the processing
    // here.
    if (applyRoutineMenuResult (result, songId) || handleWebLoopMenu (result, songId))
        return;
    if (result == deleteItem)
    {
        promptDeleteSong (songId);
        return;
    }
    if (result == favoriteItem)
    {
        toggleFavorite (songId);
        return;
    }
    if (setlistManager == nullptr)
        return;
    // Id 12 means moving from memberships[2], while id 101 means removal from memberships[1]. The
    // upper bounds keep the subtraction inside the list.
    if (result == addToSetlistItem || result == moveToSetlistItem)
        chooseSetlist (songId, result == moveToSetlistItem, currentSetlist, &songList);
    else if (result >= moveFromFirstItem && result < moveFromFirstItem + memberships.size())
        chooseSetlist (songId, true, memberships[result - moveFromFirstItem], &songList);
    else if (result >= removeFromFirstItem && result < removeFromFirstItem + memberships.size())
    {
        setlistManager->removeSongFromSetlist (
            setlistManager->findSetlistIndex (memberships[result - removeFromFirstItem]), songId);
        if (onSetlistSongsChanged)
            onSetlistSongsChanged();
        // Needed here because a removal doesn't pass through assignSetlist, which otherwise does
        // this.
        syncSharedSongs();
    }
}
