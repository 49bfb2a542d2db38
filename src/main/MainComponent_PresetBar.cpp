// The preset bar's wiring, and its setlist songs: the PRESET and SETLIST modes, stepping
// through songs and presets, the expanded song list, and loading the preset a song links to.
#include "main/MainComponent.h"
#include "main/AppModes.h"
#include "practice_window/PracticeComponent.h"

#include "look/CorvaleLookAndFeel.h"
#include "main/PresetBarDialogs.h"
#include "look/PopupClick.h"

namespace
{
// Selecting a song and loading its rig come together in loadSong: stepping, list clicks, lookups
// by id and setlist selection lead there. It stores the two current indices, records them in the
// setlist store, then loads the linked preset, warns that it is missing, or empties the guitar
// chain. The indices can outlive the list they point into, so songs are looked up with a bounds
// check at the time of use, and null means no such song. The returned pointer reaches into the
// store, so copy what you need before a call that may change the lists.
const SetlistManager::Song* songAt (const SetlistManager& store, int setlist, int song)
{
    const auto* list = store.getSetlist (setlist);
    return list != nullptr && juce::isPositiveAndBelow (song, list->songs.size())
               ? &list->songs.getReference (song)
               : nullptr;
}

// Steps an index through n entries, wrapping; from none, forward starts at the first.
int stepIndex (int current, int delta, int n)
{
    // With no current entry, stepping back starts at the last one: for n = 5, a delta of -1 gives
    // 4.
    if (current < 0)
        return delta > 0 ? 0 : n - 1;
    // The remainder of a negative number is negative in C++, hence the second wrap. With n = 5,
    // current 0 and delta -7, the inner result is -2, and adding 5 gives 3. n must be above zero,
    // which both callers check first.
    return ((n + delta + current) % n + n) % n;
}
// Opens a context menu on a popup click on any component it listens to.
class PopupClickHook : public juce::MouseListener
{
public:
    ~PopupClickHook() override
    {
        // Components deleted earlier have already turned their SafePointer null. The survivors
        // must drop this listener, or they would call a destroyed object.
        for (auto& component : watched)
            if (component != nullptr)
                component->removeMouseListener (this);
    }

    void listen (juce::Component& component, std::function<void()> onPopup)
    {
        // With false, clicks on nested child components are not delivered here.
        component.addMouseListener (this, false);
        watched.emplace_back (&component);
        actions.push_back (std::move (onPopup));
    }

    void mouseDown (const juce::MouseEvent& event) override
    {
        // Ordinary clicks pass by, so the component's own click handling is unaffected.
        if (!PopupClick::is (event.mods))
            return;
        for (size_t i = 0; i < watched.size(); ++i)
            if (watched[i] == event.eventComponent)
                actions[i]();
    }

private:
    // Entry i here belongs to entry i of the actions, so the two vectors must grow together.
    std::vector<juce::Component::SafePointer<juce::Component>> watched;
    std::vector<std::function<void()>> actions;
};
} // namespace

// Feeds the expanded song list straight from the setlist store and keeps no rows of its own, so
// the list box has to be told through refreshSetlistSongBox when songs or the selection change.
class MainComponent::SetlistSongListModel : public juce::ListBoxModel
{
public:
    explicit SetlistSongListModel (MainComponent& owner) : main (owner) {}

    int getNumRows() override
    {
        const auto* setlist = main.presetSession.setlists().getSetlist (main.currentSetlistIndex);
        return setlist != nullptr ? setlist->songs.size() : 0;
    }

    void paintListBoxItem (int row, juce::Graphics& g, int width, int height, bool selected) override
    {
        // A repaint can arrive for a row that no longer exists after the setlist shrank, so the
        // row is checked again.
        const auto* song = songAt (main.presetSession.setlists(), main.currentSetlistIndex, row);
        if (song == nullptr)
            return;
        auto title = SetlistManager::formatSongTitle (*song);
        if (title.isEmpty())
            title = "Untitled";
        auto presetText = song->preset.isNotEmpty() ? song->preset : juce::String ("no preset");
        // Only the selected song can have a pending preset, one that is loaded but not linked. Its
        // row shows the linked name followed by the loaded one.
        const auto pending = row == main.currentSongIndex ? main.getPendingSongPresetName() : juce::String();
        if (pending.isNotEmpty())
            presetText << juce::String::fromUTF8 ("  \xe2\x86\x92  ") << pending;
        // Row numbers are shown from 1, so row 0 is drawn as "1".
        CorvaleLookAndFeel::drawMenuRow (g, {0, 0, width, height}, title, presetText, selected,
                                         row == main.currentSongIndex, juce::String (row + 1),
                                         pending.isNotEmpty(), true, juce::Colour(), false);
    }

    void listBoxItemClicked (int row, const juce::MouseEvent&) override
    {
        // Clicking the song that is already selected loads it again, as loadSong does not compare
        // with the current selection.
        main.loadSong (main.currentSetlistIndex, row);
    }

private:
    MainComponent& main;
};

void MainComponent::loadSong (int setlist, int song)
{
    const auto* chosen = songAt (presetSession.setlists(), setlist, song);
    if (chosen == nullptr)
        return;
    // These are copies because the steps below may change the lists that the chosen song lives in.
    const auto songName = chosen->name;
    const auto linked = chosen->preset;
    // The selection moves before any preset loads and stays moved when the preset is missing or
    // the user declines to empty the chain.
    currentSetlistIndex = setlist;
    currentSongIndex = song;
    presetSession.setlists().setSelection (setlist, song);
    // In PRACTICE the Practice page selects the same song (copies: selecting may change the lists).
    if (auto* practice = appModes->practiceContent(); practice != nullptr && appMode == AppMode::Practice)
    {
        const auto entry = *chosen;
        const auto setlistName = presetSession.setlists().getSetlistName (setlist);
        practice->loadSetlistEntry (setlistName, entry);
    }

    const auto index = presetSession.presets().findPreset (linked);
    updatePresetNameButton();
    refreshSetlistSongBox();
    if (linked.isNotEmpty() && index >= 0)
        loadPreset (index);
    else if (linked.isNotEmpty())
        PresetBarDialogs::warn (
            "Missing preset",
            "Song \"" + songName + "\" links to preset \"" + linked + "\", which was not found.", this);
    else if (!rigHasUnsavedChanges())
        emptyGuitarChainForSong();
    else
    {
        // Emptying the chain would lose unsaved edits: ask first, as the empty-rig command does.
        juce::Component::SafePointer<MainComponent> weak (this);
        // The question does not block: this method returns at once, with the new song selected and
        // the old rig still loaded until the callback runs.
        PresetBarDialogs::confirm (
            juce::MessageBoxIconType::QuestionIcon, "Discard unsaved rig changes?",
            "This song links no preset, so the guitar chain will be emptied. You will lose "
            "your unsaved rig changes.",
            this,
            [weak, setlist, song]
            {
                // By the time of the answer another song may be selected. The chain is then left
                // alone, since the question was about this song only.
                if (weak != nullptr && weak->currentSetlistIndex == setlist && weak->currentSongIndex == song)
                    weak->emptyGuitarChainForSong();
            });
    }
}

// Clears the guitar chain and its scenes for a song without a linked preset. The keys chain and
// the gain knobs are not touched, unlike in startEmptyRig.
void MainComponent::emptyGuitarChainForSong()
{
    if (loadingPreset || presetSession.isSaving())
        return;
    // While this flag is set, loadPreset returns at once, so nothing can load a rig into the
    // half-cleared chain.
    loadingPreset = true;
    guitarChainPanel.closeAllEditors();
    // Listeners are found through the chain's slots, so they must come off before the chain is
    // cleared.
    detachPluginParamListeners();
    guitarChain().clear();
    resetSceneBank();
    guitarChainPanel.refresh();
    refreshOpenMidiDevicesPage();
    updateSceneButtons();
    setCurrentPresetIndex (-1);
    loadingPreset = false;
    // Comes after the chain, scenes and preset index have settled, so that emptying the rig does
    // not itself count as an unsaved edit.
    markCleanFromCurrentState();
    persistSession();
    fitToChainContent();
}

// Looks a song up by setlist name and song id. Setlists may share a name, so the search goes on to
// the next match when the id is not in the first. True means the song was found, not that its
// preset could be loaded.
bool MainComponent::loadSongById (const juce::String& setlistName, const juce::String& songId)
{
    for (int s = 0; s < presetSession.setlists().getNumSetlists(); ++s)
    {
        const auto* setlist = presetSession.setlists().getSetlist (s);
        if (setlist->name != setlistName)
            continue;
        for (int i = 0; i < setlist->songs.size(); ++i)
            if (setlist->songs.getReference (i).id == songId)
            {
                loadSong (s, i);
                return true;
            }
    }
    return false;
}

// Choosing a setlist that has songs immediately loads its first song. An empty setlist leaves the
// rig as it is and selects no song, stored as -1.
void MainComponent::selectSetlist (int setlist)
{
    const auto* list = presetSession.setlists().getSetlist (setlist);
    if (list == nullptr)
        return;
    currentSetlistIndex = setlist;
    if (!list->songs.isEmpty())
    {
        loadSong (setlist, 0);
        return;
    }
    currentSongIndex = -1;
    presetSession.setlists().setSelection (setlist, -1);
    updatePresetNameButton();
}

void MainComponent::stepSong (int delta)
{
    const auto* setlist = presetSession.setlists().getSetlist (currentSetlistIndex);
    if (setlist == nullptr || setlist->songs.isEmpty())
        return;
    // From the last of five songs, index 4, a step forward gives (5 + 1 + 4) % 5 = 0, the first.
    loadSong (currentSetlistIndex, stepIndex (currentSongIndex, delta, setlist->songs.size()));
}

void MainComponent::stepPresetOrSong (int delta)
{
    // SETLIST mode steps songs only. With an empty setlist nothing happens, and it does not fall
    // back to stepping presets.
    if (setlistMode)
    {
        stepSong (delta);
        return;
    }
    const auto n = presetSession.presets().getNumPresets();
    // An index outside the library counts as none. With 8 presets and a stored index of 9,
    // stepping forward loads preset 0.
    if (n > 0)
        loadPreset (
            stepIndex (juce::isPositiveAndBelow (currentPresetIndex, n) ? currentPresetIndex : -1, delta, n));
}

// Brings the rig in line with the selected song when SETLIST mode is entered. It stays silent when
// there is no song, no link or no such preset, where loadSong would warn or empty the chain.
void MainComponent::loadCurrentSongPresetIfClean()
{
    const auto* song = songAt (presetSession.setlists(), currentSetlistIndex, currentSongIndex);
    if (song == nullptr || sceneTracker.isDirty())
        return;
    const auto linked = song->preset.trim();
    // Skipping the preset that is already current avoids reopening its plug-ins.
    if (linked.isEmpty() || linked == currentPresetName)
        return;
    if (const auto index = presetSession.presets().findPreset (linked); index >= 0)
        loadPreset (index);
}

void MainComponent::resetSceneBank()
{
    sceneTracker.slots().clear();
    sceneTracker.setActiveScene (0);
    sceneTracker.sceneNames().clear();
    RigPreset::ensureSceneNameList (sceneTracker.sceneNames());
    // The revision moves on instead of returning to 0, so a number remembered from before the
    // reset no longer matches.
    sceneTracker.setRevision (sceneTracker.revision() + 1);
}

void MainComponent::setSetlistMode (bool on)
{
    setlistMode = on;
    saveFlag (Flags::setlistMode, on);
    // The song list may be expanded only in SETLIST mode; setSetlistExpanded keeps the same rule.
    if (!on)
        setlistExpanded = false;
    updateModeButtons();
    updatePresetNameButton();
    fitToChainContent();
}

void MainComponent::setSetlistExpanded (bool expanded)
{
    setlistExpanded = expanded && setlistMode;
    // Sets the button to the state really in force, which differs from its own toggle outside
    // SETLIST mode, without notifying its listeners.
    presetBar.setlistExpandButton.setToggleState (setlistExpanded, juce::dontSendNotification);
    updatePresetNameButton();
    refreshSetlistSongBox();
    fitToChainContent();
}

void MainComponent::refreshSetlistSongBox()
{
    // The row count has to be current before a row is selected. The first true below keeps the
    // list from scrolling, and the repaint covers changed text in an unchanged number of rows.
    presetBar.setlistSongList.updateContent();
    if (currentSongIndex >= 0)
        presetBar.setlistSongList.selectRow (currentSongIndex, true, true);
    else
        presetBar.setlistSongList.deselectAllRows();
    presetBar.setlistSongList.repaint();
}

// Names the loaded preset when it differs from the selected song's link, and is empty when nothing
// is pending. With "Clean" linked and "Lead" loaded it returns "Lead".
juce::String MainComponent::getPendingSongPresetName() const
{
    const auto* song = songAt (presetSession.setlists(), currentSetlistIndex, currentSongIndex);
    if (!setlistMode || currentPresetName.isEmpty() || song == nullptr)
        return {};
    return currentPresetName != song->preset.trim() ? currentPresetName : juce::String();
}

void MainComponent::wirePresetBar()
{
    setlistSongListModel = std::make_unique<SetlistSongListModel> (*this);
    // The list box keeps a plain pointer and does not own the model, so the member must hold it
    // for as long as the list uses it.
    presetBar.setlistSongList.setModel (setlistSongListModel.get());

    presetBar.presetModeButton.onClick = [this] { setSetlistMode (false); };
    presetBar.setlistModeButton.onClick = [this]
    {
        // The mode is read before it is changed, so pressing SETLIST while already in that mode
        // does not load a preset.
        const bool wasPresetMode = !setlistMode;
        setSetlistMode (true);
        if (wasPresetMode)
            loadCurrentSongPresetIfClean();
    };
    presetBar.previousSongButton.onClick = [this] { stepSong (-1); };
    presetBar.nextSongButton.onClick = [this] { stepSong (1); };
    presetBar.setlistExpandButton.onClick = [this]
    { setSetlistExpanded (presetBar.setlistExpandButton.getToggleState()); };
    presetBar.presetNameButton.onClick = [this]
    {
        if (setlistMode)
            showSetlistBrowser();
        else
            showPresetBrowser (nullptr);
    };
    presetBar.savePresetButton.onClick = [this] { saveToCurrentPreset(); };
    presetBar.revertPresetButton.onClick = [this] { revertCurrentPreset(); };
    presetBar.browsePresetsButton.onClick = [this] { openLibraryManager (setlistMode ? 1 : 0); };
    presetBar.addSceneButton.onClick = [this] { promptToAddScene(); };

    auto hook = std::make_unique<PopupClickHook>();
    hook->listen (presetBar.presetNameButton, [this] { showPresetSelectorContextMenu(); });
    for (int scene = 0; scene < 4; ++scene)
        hook->listen (presetBar.sceneButtons[(size_t)scene], [this, scene] { showSceneContextMenu (scene); });
    // Moving the pointer does not move the hook, so the listener addresses registered above stay
    // valid. A hook held from before is destroyed here and unregisters itself.
    popupClickHook = std::move (hook);
    refreshSetlistSongBox();
    wirePresetShortcuts();
}

// Fills the dispatch table, indexed by action number, with handlers that use the same methods as
// the bar's buttons. They return true even when there was nothing to step to or load.
void MainComponent::wirePresetShortcuts()
{
    auto& actions = shortcutDispatch.actions;
    auto set = [&actions] (ShortcutManager::Action action, std::function<bool()> handler)
    { actions[(size_t)action] = std::move (handler); };
    set (ShortcutManager::previousPreset,
         [this]
         {
             stepPresetOrSong (-1);
             return true;
         });
    set (ShortcutManager::nextPreset,
         [this]
         {
             stepPresetOrSong (1);
             return true;
         });
    set (ShortcutManager::savePreset,
         [this]
         {
             saveToCurrentPreset();
             return true;
         });
    set (ShortcutManager::presetBrowser,
         [this]
         {
             if (setlistMode)
                 showSetlistBrowser();
             else
                 showPresetBrowser (nullptr);
             return true;
         });
    shortcutDispatch.loadPresetNamed = [this] (const juce::String& name)
    {
        // A name that is not in the library is ignored without a message.
        if (const auto index = presetSession.presets().findPreset (name); index >= 0)
            loadPreset (index);
    };
}
