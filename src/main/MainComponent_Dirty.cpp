// Dirty state: a fingerprint of everything a preset stores that the user can change, compared
// with the one taken at the last load or save, plus editor watches that tell a plug-in's own
// state changes from the user's edits.
#include "main/MainComponent.h"

#include "look/ComponentIds.h"

namespace
{
// Repaints only on a real change, which matters because updateSaveGlow() may run often. A button
// that never had the property reads as false, so a first call with false does nothing.
void setGlow (juce::Button& button, bool glow)
{
    if ((bool)button.getProperties()[PropertyKeys::glow] == glow)
        return;
    button.getProperties().set (PropertyKeys::glow, glow);
    button.repaint();
}
} // namespace

// The tracker owns the dirty state. This method and the four below only forward to it, so a change
// to what counts as dirty belongs there.
juce::MemoryBlock MainComponent::fingerprintCurrentState (int exclude)
{
    return sceneTracker.fingerprint (exclude);
}

void MainComponent::markCleanFromCurrentState()
{
    sceneTracker.markClean();
}

void MainComponent::markDirty()
{
    sceneTracker.markDirty();
}

void MainComponent::absorbTunerSideEffects()
{
    sceneTracker.absorbTunerSideEffects();
}

void MainComponent::refreshDirtyState()
{
    sceneTracker.refreshDirtyState();
}

// Works out one flag and applies it to the save and revert buttons and to the star after the name.
// The session is written only when presetModifiedForSession() differs from sessionWrittenModified,
// so repeated calls with an unchanged state do not touch the file.
void MainComponent::updateSaveGlow()
{
    // A preset loaded in place of the song's own glows too: saving links it, reverting goes back.
    const bool glow =
        !presetSession.isSaving() && (sceneTracker.isDirty() || getPendingSongPresetName().isNotEmpty());
    setGlow (presetBar.savePresetButton, glow);
    setGlow (presetBar.revertPresetButton, glow);
    // The Jam page marks the scenes with unsaved changes.
    if (jamWindowVisible)
        refreshJamSceneChoices();
    auto text = presetBar.presetNameButton.getButtonText();
    // Trailing stars are removed before one is added, so calls do not pile them up: "Lead*"
    // becomes "Lead", then "Lead*" again while the glow is on.
    while (text.endsWithChar ('*'))
        text = text.dropLastCharacters (1);
    // The two placeholder texts stand for no preset and no song, so they get no star.
    if (glow && text != "No Preset" && text != "No Song")
        text << "*";
    if (text != presetBar.presetNameButton.getButtonText())
        presetBar.presetNameButton.setButtonText (text);

    // The session file says whether its rig differs from the preset, so the next start shows it.
    if (!startupPending && !loadingPreset && !presetSession.isSaving() &&
        presetModifiedForSession() != sessionWrittenModified)
        persistSession();
}

// Needs a valid preset index as well as an edit: with index -1, or index 3 among 3 presets, the
// answer is false however much was changed.
bool MainComponent::presetModifiedForSession() const
{
    return sceneTracker.isDirtyOrLatched() &&
           juce::isPositiveAndBelow (currentPresetIndex, presetSession.presets().getNumPresets());
}

void MainComponent::markRestoredSessionBaseline()
{
    markCleanFromCurrentState();
    // The restored rig is the baseline, but edits it held against its preset stay unsaved.
    if (restoredSessionModified &&
        juce::isPositiveAndBelow (currentPresetIndex, presetSession.presets().getNumPresets()))
    {
        // Set after the clean mark, so the new baseline stands and the rig still counts as edited.
        // presetModifiedForSession() picks this up through isDirtyOrLatched().
        sceneTracker.latchEdit();
        updateSaveGlow();
    }
}

// Rebuilds the name button, its subtitle and the buttons around it from the current preset, or in
// setlist mode from the current song. The song pointer stays null in preset mode and for an
// invalid song index, and it is used only within this call.
void MainComponent::updatePresetNameButton()
{
    const auto* setlist = presetSession.setlists().getSetlist (currentSetlistIndex);
    juce::String name;
    const SetlistManager::Song* song = nullptr;
    if (!setlistMode)
        name = juce::isPositiveAndBelow (currentPresetIndex, presetSession.presets().getNumPresets())
                   ? presetSession.presets().getPresetName (currentPresetIndex)
                   : juce::String ("No Preset");
    else if (setlist != nullptr && juce::isPositiveAndBelow (currentSongIndex, setlist->songs.size()))
    {
        song = &setlist->songs.getReference (currentSongIndex);
        // The title falls back in steps: the song's own name, then the formatted title, then
        // "Untitled".
        name = song->name.isNotEmpty() ? song->name : SetlistManager::formatSongTitle (*song);
        if (name.isEmpty())
            name = "Untitled";
    }
    else
        name = "No Song";

    const auto detail = setlistMode && setlist != nullptr ? setlist->name : juce::String();
    // Compared first, because a new setlist name may need a whole new layout.
    if (presetBar.setlistModeButton.getProperties()[PropertyKeys::detail].toString() != detail)
    {
        presetBar.setlistModeButton.getProperties().set (PropertyKeys::detail, detail);
        presetBar.setlistModeButton.repaint();
        // Before the component has a size there is nothing to lay out.
        if (!getBounds().isEmpty())
            resized();
    }
    presetBar.setlistModeButton.setTitle (setlistMode && detail.isNotEmpty() ? "SETLIST: " + detail
                                                                             : juce::String ("SETLIST"));
    // This sets the plain name and so drops any star. updateSaveGlow() near the end puts it back
    // when needed, so it has to run after this line.
    presetBar.presetNameButton.setButtonText (name);

    const auto pending = getPendingSongPresetName();
    juce::String subtitle;
    if (setlistMode && song != nullptr)
    {
        // A pending preset wins over the linked one. With "Lead" linked and "Clean" pending, the
        // subtitle reads "Preset: Clean - not linked to this song".
        const auto linked = song->preset.trim();
        subtitle = pending.isNotEmpty()  ? "Preset: " + pending + " - not linked to this song"
                   : linked.isNotEmpty() ? "Preset: " + linked
                                         : juce::String ("No preset linked");
        // The band is put in front only when the song has its own name; otherwise the button
        // already shows a fallback title.
        if (song->band.isNotEmpty() && song->name.isNotEmpty())
            subtitle = song->band + "  \xc2\xb7  " + subtitle;
    }
    presetBar.presetNameButton.getProperties().set (PropertyKeys::subtitle, subtitle);
    presetBar.presetNameButton.getProperties().set (PropertyKeys::subtitleWarn, pending.isNotEmpty());
    presetBar.presetNameButton.getProperties().set (PropertyKeys::accentSuffix, juce::String());
    presetBar.presetNameButton.repaint();

    // Revert needs something to go back to: a stored preset, or a song whose own preset was
    // replaced by a pending one.
    presetBar.revertPresetButton.setEnabled (
        juce::isPositiveAndBelow (currentPresetIndex, presetSession.presets().getNumPresets()) ||
        pending.isNotEmpty());
    presetBar.savePresetButton.setTooltip (setlistMode              ? "Save preset for this song"
                                           : currentPresetIndex < 0 ? "Save as new preset"
                                                                    : "Save to current preset");
    presetBar.revertPresetButton.setTooltip (pending.isNotEmpty()
                                                 ? "Revert to this song's saved preset"
                                                 : "Revert changes since this preset was loaded");
    presetBar.browsePresetsButton.setTooltip (setlistMode ? "Open Setlist Manager" : "Open Preset Manager");
    presetBar.setlistExpandButton.setTooltip (setlistExpanded ? "Collapse setlist" : "Expand setlist");

    // A missing setlist counts as 0 songs, which disables all three buttons below. Stepping needs
    // at least 2 songs, expanding the list at least 1.
    const auto songs = setlist != nullptr ? setlist->songs.size() : 0;
    presetBar.previousSongButton.setVisible (setlistMode);
    presetBar.nextSongButton.setVisible (setlistMode);
    presetBar.setlistExpandButton.setVisible (setlistMode);
    presetBar.previousSongButton.setEnabled (setlistMode && songs >= 2);
    presetBar.nextSongButton.setEnabled (setlistMode && songs >= 2);
    presetBar.setlistExpandButton.setEnabled (setlistMode && songs >= 1);
    // Without a notification, so that showing the state does not set off the button's listeners.
    presetBar.setlistExpandButton.setToggleState (setlistMode && setlistExpanded, juce::dontSendNotification);
    presetBar.setlistSongList.setVisible (setlistMode && setlistExpanded);
    updateSaveGlow();
    if (setlistMode)
        resized();
}

// Parameter listeners are attached only if the tracker holds a record for the slot after the watch
// has begun.
void MainComponent::beginWatchingSlotEditor (int slot)
{
    sceneTracker.beginWatchingSlotEditor (slot);
    if (sceneTracker.recordFor (slot) != nullptr)
        attachPluginParamListeners();
}

void MainComponent::markUserEditIfChanged (int slot, bool compareState)
{
    sceneTracker.markUserEditIfChanged (slot, compareState);
}

void MainComponent::finishWatchingSlotEditor (int slot)
{
    sceneTracker.finishWatchingSlotEditor (slot);
}

// Opens a chain change. The panel's heavy updates stay suspended until flushPendingChainWork()
// runs with no mutation in progress, so each start needs a later flush.
void MainComponent::beginChainMutation()
{
    sceneTracker.beginChainMutation();
    guitarChainPanel.setHeavyUpdatesSuspended (true);
}

// Catches up on the work held back during a chain change. While the tracker still reports a
// mutation it returns without doing anything, so the suspension stays and a later call has to
// finish the job.
void MainComponent::flushPendingChainWork()
{
    if (sceneTracker.isChainMutating())
        return;
    guitarChainPanel.setHeavyUpdatesSuspended (false);
    attachPluginParamListeners();
    // Comes before the scene display is refreshed, so the panel is drawn after the snapshots have
    // been ensured.
    ensureNamedSceneSnapshots();
    guitarChainPanel.refreshSceneUi();
    if (presetSession.takeWriteAfterChainSettles())
        persistSession();
    // The flag is cleared before the fit runs, so a request made during the fit is kept for the
    // next flush.
    if (std::exchange (fitPending, false))
        fitToChainContent();
}
