// The preset commands: revert, rename, duplicate, delete, link to the selected song and the
// empty rig. Dialog callbacks find their preset again by name: the library may have been
// reloaded from disk while the dialog was open.
#include "main/MainComponent.h"

#include "core/Log.h"
#include "main/PresetBarDialogs.h"

// Carries out the preset commands on the current preset, which is known by both index and name.
// Each command first checks that a suitable preset or state exists, then opens a dialog that
// returns at once; the work happens in its callback, which may find the component gone or the
// library changed. After a change to the library the callbacks restore the current selection
// before they refresh the views and persist the session. A failed write is reported through this
// message and ends the command.
void MainComponent::showLibraryWriteFailure (const juce::String& title)
{
    PresetBarDialogs::warn (
        title,
        presetSession.presets().isWritable()
            ? "The preset library could not be written (the disk may be full or read-only). "
              "Nothing was changed."
            : "The preset library was written by a newer version of Tonvik or could not be "
              "read, so Tonvik does not change it. Nothing was changed.",
        this);
}

// A rig counts as unsaved when the tracker is dirty or, with no valid current preset, when it
// differs from the tracker's baseline. The second test covers a rig built up without loading a
// preset.
bool MainComponent::rigHasUnsavedChanges()
{
    return sceneTracker.isDirty() ||
           (!juce::isPositiveAndBelow (currentPresetIndex, presetSession.presets().getNumPresets()) &&
            sceneTracker.differsFromBaseline());
}

void MainComponent::revertCurrentPreset()
{
    // In SETLIST mode, reverting means going back to the song's link: with "Clean" linked and
    // "Lead" loaded, "Clean" is loaded. If the song links nothing, loadSong empties the guitar
    // chain instead, asking first when there are unsaved changes.
    if (setlistMode && getPendingSongPresetName().isNotEmpty())
        loadSong (currentSetlistIndex, currentSongIndex);
    else if (presetIndexStillNames (currentPresetIndex, currentPresetName))
        loadPreset (currentPresetIndex);
    else
        PresetBarDialogs::inform ("Revert Preset", "Load a preset before reverting changes.", this);
}

void MainComponent::linkPresetToCurrentSong (const juce::String& presetName)
{
    const auto name = presetName.trim();
    const auto* setlist = presetSession.setlists().getSetlist (currentSetlistIndex);
    if (name.isEmpty() || setlist == nullptr ||
        !juce::isPositiveAndBelow (currentSongIndex, setlist->songs.size()))
        return;
    // The store hands out its list as read-only, so the songs are copied, one link is changed and
    // the whole list is handed back.
    auto songs = setlist->songs;
    songs.getReference (currentSongIndex).preset = name;
    presetSession.setlists().setSongs (currentSetlistIndex, songs);
    // Once the link names the loaded preset, getPendingSongPresetName is empty, so the name button
    // and the song row both need updating.
    updatePresetNameButton();
    refreshSetlistSongBox();
}

void MainComponent::promptToRenamePreset()
{
    if (!presetIndexStillNames (currentPresetIndex, currentPresetName))
    {
        PresetBarDialogs::inform ("Rename Preset", "Load a preset before renaming.", this);
        return;
    }
    auto* window =
        PresetBarDialogs::form ("Rename Preset", "Enter a new name. It must not match another preset.", this);
    window->addTextEditor ("name", currentPresetName, "PRESET NAME");
    juce::Component::SafePointer<MainComponent> weak (this);
    // The old name is captured by value because the current preset may be another one by the time
    // the form closes.
    PresetBarDialogs::show (window, {"Rename"},
                            [weak, oldName = currentPresetName] (int result, juce::AlertWindow& form)
                            {
                                auto* self = weak.getComponent();
                                // Only result 1 goes ahead; any other result, or a closed main
                                // window, drops the rename.
                                if (result != 1 || self == nullptr)
                                    return;
                                auto& library = self->presetSession.presets();
                                const auto index = library.findPreset (oldName);
                                if (index < 0)
                                    return;
                                const auto newName = form.getTextEditorContents ("name").trim();
                                // The returned index is the one to use from here on, and a
                                // negative one means the rename failed. The flag below tells a
                                // failed write from a refused name.
                                const auto renamed = library.renamePreset (index, newName);
                                if (renamed < 0)
                                {
                                    if (library.lastWriteFailed())
                                        self->showLibraryWriteFailure ("Could not rename preset");
                                    else
                                        PresetBarDialogs::warn ("Could not rename preset",
                                                                "Enter a unique non-empty name.", self);
                                    return;
                                }
                                // Links refer to presets by name, so without this step they would
                                // still carry the old one.
                                self->rewritePresetLinks (oldName, newName);
                                // If the renamed preset is still current, its new index and name
                                // are taken over together. Reconciling here would search for the
                                // old name, find nothing and clear the selection. When another
                                // preset is current, only its index may need to be found again.
                                if (self->currentPresetName == oldName)
                                    self->setCurrentPresetIndex (renamed);
                                else
                                    self->reconcileCurrentPresetSelection();
                                self->refreshSetlistSongBox();
                                self->refreshJamPresetChoices();
                                self->persistSession();
                            });
}

// Of the stored preset only the group goes into the copy. The rest comes from
// saveCurrentChainAsPreset, which is given just a name and a group.
void MainComponent::duplicateCurrentPreset()
{
    if (!presetIndexStillNames (currentPresetIndex, currentPresetName))
    {
        PresetBarDialogs::inform ("Duplicate Preset", "Load a preset before duplicating.", this);
        return;
    }
    auto proposal = currentPresetName + " copy";
    // Finds a free name to propose: "Lead copy" first, then "Lead copy 2", "Lead copy 3" and so
    // on.
    for (int n = 2; presetSession.presets().findPreset (proposal) >= 0; ++n)
        proposal = currentPresetName + " copy " + juce::String (n);

    auto* window =
        PresetBarDialogs::form ("Duplicate Preset", "Name the copy. It must not match another preset.", this);
    window->addTextEditor ("name", proposal, "PRESET NAME");
    window->getTextEditor ("name")->selectAll();
    juce::Component::SafePointer<MainComponent> weak (this);
    // The group is read now, while the index is known to be valid, and travels with the callback.
    PresetBarDialogs::show (window, {"Duplicate"},
                            [weak, group = presetSession.presets().getPresetGroup (currentPresetIndex)] (
                                int result, juce::AlertWindow& form)
                            {
                                auto* self = weak.getComponent();
                                if (result != 1 || self == nullptr)
                                    return;
                                const auto name = form.getTextEditorContents ("name").trim();
                                // The proposal was free when the form opened, but the user may
                                // have typed another name or the library may have gained this one
                                // since.
                                if (name.isEmpty() || self->presetSession.presets().findPreset (name) >= 0)
                                {
                                    PresetBarDialogs::warn ("Could not duplicate preset",
                                                            "Enter a unique non-empty name.", self);
                                    return;
                                }
                                self->saveCurrentChainAsPreset (name, group);
                            });
}

void MainComponent::promptToDeletePreset()
{
    if (!presetIndexStillNames (currentPresetIndex, currentPresetName))
    {
        PresetBarDialogs::inform ("Delete Preset", "Load a preset before deleting.", this);
        return;
    }
    juce::Component::SafePointer<MainComponent> weak (this);
    PresetBarDialogs::confirm (juce::MessageBoxIconType::WarningIcon, "Delete Preset",
                               "Delete \"" + currentPresetName + "\"? This cannot be undone.", this,
                               [weak, name = currentPresetName]
                               {
                                   auto* self = weak.getComponent();
                                   if (self == nullptr)
                                       return;
                                   const auto index = self->presetSession.presets().findPreset (name);
                                   // The preset has already gone, so there is nothing left to
                                   // delete or report.
                                   if (index < 0)
                                       return;
                                   if (!self->presetSession.presets().deletePreset (index))
                                   {
                                       self->showLibraryWriteFailure ("Could not delete preset");
                                       return;
                                   }
                                   // Deleting the current preset leaves its rig loaded but without
                                   // a preset. For another preset only the index can be out of
                                   // date: with entry 2 deleted, the current one may move from 5
                                   // to 4.
                                   if (self->currentPresetName == name)
                                   {
                                       self->setCurrentPresetIndex (-1);
                                       self->sceneTracker.forgetBaseline();
                                       self->updateSaveGlow();
                                   }
                                   else
                                       self->reconcileCurrentPresetSelection();
                                   self->refreshJamPresetChoices();
                                   self->persistSession();
                               });
}

void MainComponent::requestEmptyRig()
{
    // The command is dropped, not postponed, while start-up, a save or another load is under way.
    if (startupPending || presetSession.isSaving() || loadingPreset)
        return;
    if (!rigHasUnsavedChanges())
    {
        startEmptyRig();
        return;
    }
    juce::Component::SafePointer<MainComponent> weak (this);
    PresetBarDialogs::confirm (
        juce::MessageBoxIconType::QuestionIcon, "Discard unsaved rig changes?",
        "Start with empty guitar and keys chains? You will lose your unsaved rig changes.", this,
        [weak]
        {
            if (weak != nullptr)
                weak->startEmptyRig();
        });
}

// Loads a preset by name for a song's link. True means only that the preset exists: the load may
// still be running, waiting for an answer, or declined. False means the name is unknown and
// nothing was done.
bool MainComponent::requestPresetLoadNamed (const juce::String& name)
{
    const auto index = presetSession.presets().findPreset (name);
    if (index < 0)
        return false;
    // The preset is already current, so it is not reloaded and edits made to it stay.
    if (currentPresetName == name)
        return true;
    if (!rigHasUnsavedChanges())
    {
        loadPresetInBackground (index);
        return true;
    }
    juce::Component::SafePointer<MainComponent> weak (this);
    PresetBarDialogs::confirm (
        juce::MessageBoxIconType::QuestionIcon, "Discard unsaved rig changes?",
        "Load the preset \"" + name + "\" linked to this song? You will lose your unsaved rig changes.", this,
        [weak, name]
        {
            // The library may have changed while the question was open.
            if (weak == nullptr)
                return;
            if (const auto at = weak->presetSession.presets().findPreset (name); at >= 0)
                weak->loadPresetInBackground (at);
        });
    return true;
}

// Empties both chains by sending a blank preset through the normal swap, so the old plug-ins,
// scenes and routing are taken down as in any other load.
void MainComponent::startEmptyRig()
{
    RigPreset empty;
    // The swap writes the preset's gains to the knobs and the engine, so the present values are
    // copied in to keep the levels from jumping.
    empty.inputGainDb = (float)inputGainKnob.getValue();
    empty.outputGainDb = (float)outputGainKnob.getValue();
    // The previous flag value is put back afterwards, so a caller that had already set it finds it
    // unchanged.
    const auto wasLoading = std::exchange (loadingPreset, true);
    juce::StringArray ignored;
    replaceChainFromPreset (empty, ignored);
    setCurrentPresetIndex (-1);
    loadingPreset = wasLoading;
    markCleanFromCurrentState();
    // Back to PRESET mode, which also collapses the song list.
    setSetlistMode (false);
    persistSession();
}
