// The preset bar's menus: the preset browser with favourites, recent presets and groups, the
// setlist browser, and the preset selector's context menu. Results are acted on by name, as
// the library may have been reloaded while a menu was open.
#include "main/MainComponent.h"

#include "look/CorvaleLookAndFeel.h"
#include "main/PresetBarDialogs.h"
#include "main/PresetBrowserItems.h"

namespace
{
// The action IDs are negative so that they can't meet the row IDs, which count up from 1, or 0,
// which JUCE reports when a menu is dismissed.
constexpr int startEmptyId = -1101;
constexpr int presetManagerId = -1102;
constexpr int setlistManagerId = -1103;
// Used for headers and placeholder rows; neither browser's result handler has a branch that tests
// for it.
constexpr int disabledId = 9000;
} // namespace

// Builds the menu in sections, then returns while it is still open; the choice arrives later in
// the callback. A favourite change calls this method again to rebuild the sections. A null target
// anchors the menu to the preset name button.
void MainComponent::showPresetBrowser (juce::Component* target)
{
    auto* anchor = target != nullptr ? target : &presetBar.presetNameButton;
    juce::PopupMenu menu;
    // Holds one name per preset row in the order added, so row ID n belongs to names[n - 1]. A
    // favourite is added again under its group, and both entries lead to the same preset.
    juce::StringArray names;
    juce::Component::SafePointer<MainComponent> weak (this);
    juce::Component::SafePointer<juce::Component> weakTarget (target);

    // The name must be added before the item, because names.size() is then the new row's ID: the
    // first row gets 1, not 0.
    auto addRow = [&] (int index)
    {
        const auto name = presetSession.presets().getPresetName (index);
        names.add (name);
        auto item =
            std::make_unique<PresetStarMenuItem> (presetSession.presets(), name, index == currentPresetIndex);
        // hadTarget records whether a target was given at all. A null weakTarget alone could mean
        // either no target or one deleted since, and the second case must not reopen the menu on
        // the default button.
        item->onFavoriteChanged = [weak, weakTarget, hadTarget = target != nullptr]
        {
            // Deferred to a later message so that the item's own callback has returned before its
            // menu is replaced.
            juce::MessageManager::callAsync (
                [weak, weakTarget, hadTarget]
                {
                    if (weak == nullptr || (hadTarget && weakTarget == nullptr))
                        return;
                    // The open menu windows are collected before the new menu is shown, so the
                    // close call below gets only the old ones. Taken afterwards, the list could
                    // include the replacement too.
                    auto earlier = CorvaleLookAndFeel::openMenuWindows();
                    weak->showPresetBrowser (weakTarget.getComponent());
                    CorvaleLookAndFeel::closeMenuWindowsSoon (std::move (earlier));
                    CorvaleLookAndFeel::raiseOpenMenuSoon();
                });
        };
        item->onFavoriteFailed = [weak]
        {
            if (weak != nullptr)
                weak->showLibraryWriteFailure ("Could not change the favourite");
        };
        menu.addCustomItem (names.size(), std::move (item), nullptr, name);
    };
    auto addHeader = [&menu] (const juce::String& text, bool active)
    { menu.addCustomItem (disabledId, std::make_unique<BrowserMenuHeader> (text, active), nullptr, text); };

    if (presetSession.presets().getNumPresets() > 0)
    {
        const auto favourites = presetSession.presets().getFavoriteIndexes();
        if (!favourites.isEmpty())
        {
            addHeader ("FAVORITES", false);
            for (auto index : favourites)
                addRow (index);
        }
        // Recent presets that are also favourites are left out, as they have a row above. With
        // favourites 2 and 5 and recents 5 and 7, only 7 is listed here.
        juce::Array<int> recent;
        for (auto index : presetSession.presets().getRecentIndexes())
            if (!favourites.contains (index))
                recent.add (index);
        if (!recent.isEmpty())
        {
            addHeader ("RECENT", false);
            for (auto index : recent)
                addRow (index);
        }
        for (int g = 0; g < presetSession.presets().getNumGroups(); ++g)
        {
            const auto group = presetSession.presets().getGroupName (g);
            const auto members = presetSession.presets().getPresetIndexesInGroup (group);
            // A group without presets gets no header either.
            if (members.isEmpty())
                continue;
            addHeader (group, false);
            for (auto index : members)
                addRow (index);
        }
        // Presets fetched with a default group name come last, under the library's own label for
        // them.
        const auto ungrouped = presetSession.presets().getPresetIndexesInGroup ({});
        if (!ungrouped.isEmpty())
        {
            addHeader (presetSession.presets().getUngroupedLabel(), false);
            for (auto index : ungrouped)
                addRow (index);
        }
    }
    else
        menu.addItem (disabledId, "No saved presets", false);

    menu.addSeparator();
    menu.addCustomItem (startEmptyId, std::make_unique<BrowserMenuAction> ("Start empty"), nullptr,
                        "Start empty");
    menu.addCustomItem (presetManagerId, std::make_unique<BrowserMenuAction> ("Preset Manager..."), nullptr,
                        "Preset Manager...");

    // The call doesn't wait for a choice, so the callback holds its own copy of names and a weak
    // pointer to this component, which may be deleted before the menu closes.
    menu.showMenuAsync (juce::PopupMenu::Options()
                            .withTargetComponent (anchor)
                            .withMinimumWidth (anchor->getWidth())
                            .withStandardItemHeight (30),
                        [weak, names] (int result)
                        {
                            auto* self = weak.getComponent();
                            if (self == nullptr)
                                return;
                            // The JUCE helper accepts 0, so the extra test keeps a dismissed menu
                            // from being read as a row. Result 3 reads names[2].
                            if (juce::isPositiveAndNotGreaterThan (result, names.size()) && result > 0)
                            {
                                // A negative index means the name is no longer found, and nothing
                                // is loaded.
                                if (const auto index =
                                        self->presetSession.presets().findPreset (names[result - 1]);
                                    index >= 0)
                                    self->loadPreset (index);
                            }
                            else if (result == startEmptyId)
                                self->requestEmptyRig();
                            else if (result == presetManagerId)
                                self->openLibraryManager (0);
                        });
}

// Lists the songs of every setlist in one menu, under a header for each setlist, and numbers them
// in a single run across setlists so that one result identifies both setlist and song.
void MainComponent::showSetlistBrowser()
{
    // What the callback needs to find a song again without relying on setlist or song positions.
    struct SongChoice
    {
        juce::String setlist, songId;
    };
    std::vector<SongChoice> choices;
    juce::PopupMenu menu;
    if (presetSession.setlists().getNumSetlists() == 0)
        menu.addItem (disabledId, "No setlists", false);
    for (int s = 0; s < presetSession.setlists().getNumSetlists(); ++s)
    {
        const auto* setlist = presetSession.setlists().getSetlist (s);
        menu.addCustomItem (disabledId,
                            std::make_unique<BrowserMenuHeader> (setlist->name, s == currentSetlistIndex),
                            nullptr, setlist->name);
        if (setlist->songs.isEmpty())
            menu.addItem (disabledId + s, "No songs", false);
        for (int i = 0; i < setlist->songs.size(); ++i)
        {
            const auto& song = setlist->songs.getReference (i);
            auto title = SetlistManager::formatSongTitle (song);
            if (title.isEmpty())
                title = "Untitled";
            // Added before the menu item so that the new size is its ID. If the first setlist has
            // two songs, the second setlist's first song gets ID 3 and is read back from
            // choices[2].
            choices.push_back ({setlist->name, song.id});
            menu.addCustomItem (
                (int)choices.size(),
                std::make_unique<SetlistSongMenuItem> (juce::String (i + 1), title, song.preset,
                                                       s == currentSetlistIndex && i == currentSongIndex),
                nullptr, title);
        }
    }
    menu.addSeparator();
    menu.addCustomItem (setlistManagerId, std::make_unique<BrowserMenuAction> ("Setlist Manager..."), nullptr,
                        "Setlist Manager...");

    juce::Component::SafePointer<MainComponent> weak (this);
    menu.showMenuAsync (juce::PopupMenu::Options()
                            .withTargetComponent (&presetBar.presetNameButton)
                            .withMinimumWidth (presetBar.presetNameButton.getWidth())
                            .withStandardItemHeight (30),
                        [weak, choices] (int result)
                        {
                            auto* self = weak.getComponent();
                            if (self == nullptr)
                                return;
                            if (result > 0 && result <= (int)choices.size())
                                self->loadSongById (choices[(size_t)result - 1].setlist,
                                                    choices[(size_t)result - 1].songId);
                            else if (result == setlistManagerId)
                                self->openLibraryManager (1);
                        });
}

// Works out first what the current preset and song allow, then enables the items to match. The
// callback handles the result in two stages, split by whether the action depends on the preset the
// menu was opened for.
void MainComponent::showPresetSelectorContextMenu()
{
    // The index and name must still agree before the items that act on an existing preset are
    // enabled.
    const bool loaded = presetIndexStillNames (currentPresetIndex, currentPresetName);
    juce::String songTitle;
    bool linked = false;
    // With no current setlist, or a song index out of range, songTitle stays empty and the link
    // item keeps its general text and is disabled.
    if (const auto* setlist = presetSession.setlists().getSetlist (currentSetlistIndex);
        setlist != nullptr && juce::isPositiveAndBelow (currentSongIndex, setlist->songs.size()))
    {
        const auto& song = setlist->songs.getReference (currentSongIndex);
        songTitle = SetlistManager::formatSongTitle (song);
        if (songTitle.isEmpty())
            songTitle = "Untitled";
        // Only the song's stored name is trimmed, so a stored " Lead " counts as linked to a
        // preset called "Lead".
        linked = song.preset.trim() == currentPresetName;
    }

    const auto quoted = [] (const juce::String& text) { return "\"" + text + "\""; };
    juce::String linkText ("Link preset to song");
    if (loaded && songTitle.isNotEmpty())
        linkText = linked ? quoted (currentPresetName) + " is linked to " + quoted (songTitle)
                          : "Link " + quoted (currentPresetName) + " to " + quoted (songTitle);

    juce::PopupMenu menu;
    // An existing link shows as a ticked, disabled row, so it can't be made twice.
    menu.addItem (20, linkText, loaded && songTitle.isNotEmpty() && !linked, linked);
    menu.addItem (21, "Set up scenes...", loaded);
    menu.addSeparator();
    menu.addItem (5, "New preset...");
    menu.addItem (6, "Start empty");
    menu.addItem (1, "Save as new preset...");
    menu.addItem (2, "Rename preset...", loaded);
    menu.addItem (3, "Duplicate preset...", loaded);
    menu.addItem (4, "Delete preset...", loaded);
    menu.addSeparator();
    // Each learn item is enabled only when its menu target has been set.
    menu.addItem (10, "Learn keyboard shortcut...", menuTargets.learnKeyboardShortcut != nullptr);
    menu.addItem (11, "Learn MIDI control...", menuTargets.learnMidiControl != nullptr);

    juce::Component::SafePointer<MainComponent> weak (this);
    menu.showMenuAsync (juce::PopupMenu::Options().withTargetComponent (&presetBar.presetNameButton),
                        [weak, kept = currentPresetName] (int result)
                        {
                            auto* self = weak.getComponent();
                            if (self == nullptr)
                                return;
                            // These actions run even if the current preset has changed while the
                            // menu was open.
                            switch (result)
                            {
                            case 1:
                                self->promptToSaveAsNew (false, false);
                                return;
                            case 5:
                                self->promptToSaveAsNew (false, true);
                                return;
                            case 6:
                                self->requestEmptyRig();
                                return;
                            case 10:
                            case 11:
                                // Maps the menu IDs to the values passed on: 10 becomes 1 and 11
                                // becomes 2.
                                self->applyShortcutContextMenuResult (result - 9,
                                                                      ShortcutManager::presetBrowser);
                                return;
                            default:
                                break;
                            }
                            // Past this point the actions concern the preset the menu was opened
                            // for. If another one has become current, the choice is dropped, so
                            // that Delete, for example, isn't applied to a different preset.
                            if (self->currentPresetName != kept)
                                return;
                            switch (result)
                            {
                            case 2:
                                self->promptToRenamePreset();
                                break;
                            case 3:
                                self->duplicateCurrentPreset();
                                break;
                            case 4:
                                self->promptToDeletePreset();
                                break;
                            case 20:
                                self->linkPresetToCurrentSong (kept);
                                break;
                            case 21:
                                self->openSceneSetup();
                                break;
                            default:
                                break;
                            }
                        });
}
