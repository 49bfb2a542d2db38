// Preset saving: into the loaded preset in the background, as a new preset from a form, as a
// new empty preset, and in setlist mode through a question that keeps the song linked.
#include "main/MainComponent.h"

#include "core/Log.h"
#include "main/PresetBarDialogs.h"

namespace
{
const juce::String couldNotSave ("Could not save preset");
const juce::String
    stillUnsaved ("The preset could not be written. Your changes are still unsaved; please retry.");

// One background save: the thread only queues the write on the session writer and waits for
// it; the write goes to a detached snapshot of the library, never to the live one.
class PresetWriteTask : public juce::Thread, private juce::Timer
{
public:
    // Takes over the rig and the snapshot, but only refers to the writer, which has to outlive the
    // task.
    PresetWriteTask (RigPreset rig, std::unique_ptr<PresetManager> snapshotLibrary,
                     SessionWriter& sessionWriter)
        : juce::Thread ("Preset save"), preset (std::move (rig)), snapshot (std::move (snapshotLibrary)),
          writer (sessionWriter)
    {
    }

    // The queued write uses this object's preset, snapshot and result, so destruction waits for
    // the thread without a time limit. Stopping the timer first keeps the handler from being
    // called during that wait.
    ~PresetWriteTask() override
    {
        stopTimer();
        waitForThreadToExit (-1);
        onFinished = nullptr;
    }

    // The thread starts before the timer. The other way round, a tick could find no running thread
    // and report a finished save with result still at -1.
    void begin()
    {
        startThread();
        startTimer (50);
    }

    // Blocks until the writer has run the job and signalled. The event lives on this stack and the
    // job refers to the task, so returning earlier would leave both in use after their end.
    void run() override
    {
        juce::WaitableEvent done;
        writer.writeInOrder (
            [this]
            {
                // savePreset consumes what it is given, so it gets a copy; the original is needed
                // again if the finished handler has to store the preset in the live library.
                auto copy = preset;
                result = snapshot->savePreset (std::move (copy));
            },
            [&done] { done.signal(); });
        done.wait (-1);
    }

    RigPreset preset;
    // The index in the snapshot library, or a negative number if nothing was stored. It is written
    // on the writer's side and read only after the thread has ended.
    int result = -1;
    std::unique_ptr<PresetManager> snapshot;
    SessionWriter& writer;
    std::function<void (PresetWriteTask&)> onFinished;

private:
    // Polls on the message thread every 50 ms, so the handler may touch components and the live
    // library.
    void timerCallback() override
    {
        if (isThreadRunning())
            return;
        // All work on the task is finished before the handler is called, as no member may be used
        // after it.
        stopTimer();
        waitForThreadToExit (-1);
        // The handler deletes this task, so it runs from the stack.
        if (auto finished = std::move (onFinished))
            finished (*this);
    }
};
} // namespace

// Chooses the way to save: setlist mode asks first, a valid index saves over the loaded preset,
// and an index of -1 or one past the end opens the form for a new preset.
void MainComponent::saveToCurrentPreset()
{
    if (setlistMode)
        promptSetlistSave();
    else if (juce::isPositiveAndBelow (currentPresetIndex, presetSession.presets().getNumPresets()))
        saveCurrentPresetInBackground();
    else
        promptToSaveAsNew (false, false);
}

// Captures the rig on the message thread, lets a task write it to a snapshot of the library, and
// brings the result into the live library in the finished handler. The user can go on editing
// meanwhile, so the handler checks what has changed since the capture.
void MainComponent::saveCurrentPresetInBackground()
{
    // Returns quietly while another save or a load is under way, since the rig would be
    // incomplete. It also stops if the index no longer belongs to the current name, as the save
    // would then overwrite a different preset.
    if (presetSession.isSaving() || startupPending || backgroundLoading || loadingPreset ||
        !presetIndexStillNames (currentPresetIndex, currentPresetName))
        return;

    // The scenes are brought up to date before captureSession, so that the captured rig holds the
    // live edits of the active scene.
    syncActiveSceneFromLive (false);
    ensureNamedSceneSnapshots();
    auto rig = captureSession();
    rig.name = currentPresetName;
    rig.group = presetSession.presets().getPresetGroup (currentPresetIndex);

    auto task = std::make_unique<PresetWriteTask> (
        std::move (rig), presetSession.presets().createSaveSnapshot(), presetSession.writer());
    // These three values describe the moment of the capture. The handler compares them with the
    // state at the end: fingerprint and counter for the rig, revision for the library.
    const auto fingerprint = fingerprintCurrentState (-1);
    const auto counter = sceneTracker.changeCount();
    const auto revision = presetSession.presets().getRevision();
    juce::Component::SafePointer<MainComponent> weak (this);
    task->onFinished = [weak, fingerprint, counter, revision] (PresetWriteTask& finished)
    {
        auto* self = weak.getComponent();
        if (self == nullptr)
            return;
        auto& library = self->presetSession.presets();
        int stored = finished.result;
        if (stored >= 0)
        {
            // The snapshot replaces the live library only if that has not changed. With revision 7
            // at the start and still 7 now, it is adopted; at 8, adopting it would lose the other
            // change, so just this preset is saved into the live library, and that result decides
            // about success.
            if (library.getRevision() == revision)
                library.adoptSavedLibrary (*finished.snapshot);
            else
                stored = library.savePreset (finished.preset);
        }
        if (stored >= 0)
        {
            // The index comes from the library, since the preset's position may differ from the
            // one it had before the save.
            self->setCurrentPresetIndex (stored);
            // Both must agree before the rig counts as clean: an edit made during the write is not
            // in the stored preset and has to stay marked as unsaved.
            if (self->sceneTracker.changeCount() == counter &&
                self->fingerprintCurrentState (-1) == fingerprint)
                self->markCleanFromCurrentState();
            else
            {
                // The rig changed after the save began: what was written is the new baseline.
                self->sceneTracker.markDirtyAgainst (fingerprint);
                self->updateSaveGlow();
            }
        }

        // The session has owned the task since beginSave, so finished is not used from here on.
        // The captured values remain valid because timerCallback moved the handler onto its stack.
        self->presetSession.endSave();
        self->presetBar.savePresetButton.setEnabled (true);
        self->updateSaveGlow();
        if (stored >= 0)
            self->persistSession();
        else
        {
            CrashReporter::note ("A background preset save failed");
            PresetBarDialogs::warn ("Save incomplete",
                                    "The preset could not be written. Your changes are still unsaved; "
                                    "please try again.",
                                    self);
        }

        // A load held back under this name is carried out now. The name is cleared first so that
        // it runs once, and it is looked up again because saving can change the indexes; a name
        // that is not found gives -1 and loads nothing.
        const auto name = std::exchange (self->deferredLoadName, juce::String());
        const auto index = name.isEmpty() ? -1 : library.findPreset (name);
        if (index >= 0)
        {
            if (self->deferredLoadInBackground)
                self->loadPresetInBackground (index);
            else
                self->loadPreset (index);
        }
    };

    // The plain pointer is taken before ownership moves to the session. begin() comes last, when
    // the session already holds the task and the button is disabled.
    auto* started = task.get();
    presetSession.beginSave (std::move (task));
    presetBar.savePresetButton.setEnabled (false);
    updateSaveGlow();
    started->begin();
}

// Keeps the group of an existing preset with this name; a name not yet in the library is saved
// without a group.
bool MainComponent::saveCurrentChainAsPreset (const juce::String& name)
{
    const auto index = presetSession.presets().findPreset (name.trim());
    return saveCurrentChainAsPreset (name, index >= 0 ? presetSession.presets().getPresetGroup (index)
                                                      : juce::String());
}

// Saves at once on the calling thread and replaces a preset of the same name without asking, so
// any question belongs to the caller. On false the user has already been told why, and the rig is
// still marked as unsaved.
bool MainComponent::saveCurrentChainAsPreset (const juce::String& name, const juce::String& group)
{
    const auto trimmed = name.trim();
    if (trimmed.isEmpty())
    {
        PresetBarDialogs::warn (couldNotSave, "Enter a name for this preset.", this);
        return false;
    }
    syncActiveSceneFromLive (false);
    ensureNamedSceneSnapshots();
    auto rig = captureSession();
    rig.name = trimmed;
    rig.group = group.trim();
    const auto index = presetSession.presets().savePreset (std::move (rig));
    if (index < 0)
    {
        PresetBarDialogs::warn (couldNotSave, stillUnsaved, this);
        return false;
    }
    // Reached only after a successful write. The index is set before persistSession, so that the
    // stored session refers to the new preset.
    setCurrentPresetIndex (index);
    markCleanFromCurrentState();
    persistSession();
    refreshJamPresetChoices();
    return true;
}

// Unlike saveCurrentChainAsPreset it refuses a name that is taken. The preset is stored first and
// then loaded, so a failed write leaves the live rig as it was.
bool MainComponent::createEmptyPreset (const juce::String& name, const juce::String& group)
{
    const auto trimmed = name.trim();
    if (trimmed.isEmpty())
        return false;
    if (presetSession.presets().findPreset (trimmed) >= 0)
    {
        PresetBarDialogs::warn ("Could not create preset",
                                "A preset called \"" + trimmed + "\" already exists. Choose another name.",
                                this);
        return false;
    }
    // Starts from a default preset and takes over only the two gain knobs, so loading it keeps the
    // present levels.
    RigPreset rig;
    rig.name = trimmed;
    rig.group = group.trim();
    rig.inputGainDb = (float)inputGainKnob.getValue();
    rig.outputGainDb = (float)outputGainKnob.getValue();
    const auto index = presetSession.presets().savePreset (std::move (rig));
    if (index < 0)
    {
        PresetBarDialogs::warn ("Could not create preset", "The preset could not be written. Please retry.",
                                this);
        return false;
    }
    refreshJamPresetChoices();
    loadPreset (index);
    return true;
}

// The name and group arguments fill in the form, which lets it be opened again with what the user
// had typed. linkToSong links the song once the preset is stored; emptyPreset stores a preset
// without plug-ins in place of the current rig.
void MainComponent::promptToSaveAsNew (bool linkToSong, bool emptyPreset, const juce::String& name,
                                       const juce::String& groupChoice, const juce::String& newGroup)
{
    const auto message = emptyPreset ? "Name the new preset and choose a group. It starts with no plugins."
                         : linkToSong
                             ? "Name the new preset and choose a group. It will be linked to this song."
                             : "Name this preset and choose a group.";
    auto* window = PresetBarDialogs::form (emptyPreset ? "New Preset" : "Save As New Preset", message, this);
    window->addTextEditor ("name", name, "PRESET NAME");

    // The ungrouped entry is offered when there are no groups at all or when at least one preset
    // has none; otherwise the list starts with the first group.
    bool anyUngrouped = presetSession.presets().getNumGroups() == 0;
    for (int i = 0; i < presetSession.presets().getNumPresets() && !anyUngrouped; ++i)
        anyUngrouped = presetSession.presets().getPresetGroup (i).isEmpty();
    juce::StringArray groups;
    if (anyUngrouped)
        groups.add (presetSession.presets().getUngroupedLabel());
    for (int i = 0; i < presetSession.presets().getNumGroups(); ++i)
        groups.add (presetSession.presets().getGroupName (i));
    groups.add ("New group...");
    window->addComboBox ("group", groups, "GROUP");
    // A choice that is not in the list gives -1, which is raised to 0 and selects the first entry.
    window->getComboBoxComponent ("group")->setSelectedItemIndex (
        juce::jmax (0, groups.indexOf (groupChoice)), juce::dontSendNotification);
    window->addTextEditor ("newGroup", newGroup, "NEW GROUP NAME (IF CREATING)");

    // Group names in form order, with an empty name for the ungrouped entry.
    juce::StringArray groupNames;
    // Has to follow the same order and condition as the combo box entries, because the selected
    // index is used for both. It is one shorter, lacking the last entry for a new group.
    if (anyUngrouped)
        groupNames.add ({});
    for (int i = 0; i < presetSession.presets().getNumGroups(); ++i)
        groupNames.add (presetSession.presets().getGroupName (i));

    juce::Component::SafePointer<MainComponent> weak (this);
    PresetBarDialogs::show (
        window, {emptyPreset ? "Create" : "Save"},
        [weak, groupNames, linkToSong, emptyPreset] (int result, juce::AlertWindow& form)
        {
            auto* self = weak.getComponent();
            // The first button gives 1; any other result closes the form without saving.
            if (result != 1 || self == nullptr)
                return;
            const auto typed = form.getTextEditorContents ("name");
            const auto chosen = form.getComboBoxComponent ("group")->getText();
            const auto typedGroup = form.getTextEditorContents ("newGroup");
            const auto name = typed.trim();
            if (name.isEmpty())
            {
                PresetBarDialogs::warn (couldNotSave, "Enter a name for this preset.", self);
                return;
            }
            const auto k = form.getComboBoxComponent ("group")->getSelectedItemIndex();
            // With the ungrouped entry and two groups, groupNames has three names: index 0 gives
            // the empty name, 1 and 2 a group, and 3 is the new group entry. No selection gives -1
            // and saves without a group.
            const auto creatingGroup = k >= groupNames.size();
            const auto group = creatingGroup ? typedGroup.trim() : k >= 0 ? groupNames[k] : juce::String();
            if (creatingGroup && group.isEmpty())
            {
                PresetBarDialogs::warn (couldNotSave, "Enter a name for the new group.", self);
                return;
            }

            // May run now or after the question below, when the form is gone, so it holds copies
            // of the texts and checks again that the component exists.
            auto store = [weak, name, group, creatingGroup, linkToSong, emptyPreset]
            {
                auto* owner = weak.getComponent();
                if (owner == nullptr)
                    return;
                auto& library = owner->presetSession.presets();
                // A failed addGroup is accepted if the group can be found, so typing the name of
                // an existing group simply uses it.
                if (creatingGroup && library.addGroup (group) < 0 && library.findGroupIndex (group) < 0)
                {
                    PresetBarDialogs::warn (couldNotSave, "Could not create that group.", owner);
                    return;
                }
                const bool stored = emptyPreset ? owner->createEmptyPreset (name, group)
                                                : owner->saveCurrentChainAsPreset (name, group);
                // The song is linked only to a preset that was really stored.
                if (stored && linkToSong)
                    owner->linkPresetToCurrentSong (name);
            };

            // Saving under another preset's name replaces that preset: the user says so first,
            // and Cancel goes back to the form with nothing saved. The loaded preset's own name
            // saves over it as before; a new empty preset refuses a taken name by itself.
            const auto ownName =
                name == self->currentPresetName &&
                self->presetIndexStillNames (self->currentPresetIndex, self->currentPresetName);
            if (emptyPreset || ownName || self->presetSession.presets().findPreset (name) < 0)
            {
                store();
                return;
            }
            PresetBarDialogs::askCancelFirst (
                "Replace \"" + name + "\"?",
                "Your Tonvik library already has a preset called \"" + name + "\". Replace it with this rig?",
                "Replace", self,
                [weak, store, linkToSong, typed, chosen, typedGroup] (int answer)
                {
                    // Anything but Replace opens the form again with the texts as typed, before
                    // trimming. emptyPreset can be passed as false, since an empty preset never
                    // reaches this question.
                    if (answer == 1)
                        store();
                    else if (auto* owner = weak.getComponent())
                        owner->promptToSaveAsNew (linkToSong, false, typed, chosen, typedGroup);
                });
        });
}

// Chooses the question by the state of the song: no valid song leads to the plain form, a pending
// preset choice to linking it, a missing linked preset to a new one that gets linked, and
// otherwise to updating the linked preset.
void MainComponent::promptSetlistSave()
{
    const auto* setlist = presetSession.setlists().getSetlist (currentSetlistIndex);
    if (setlist == nullptr || !juce::isPositiveAndBelow (currentSongIndex, setlist->songs.size()))
    {
        promptToSaveAsNew (false, false);
        return;
    }

    juce::Component::SafePointer<MainComponent> weak (this);
    const auto pending = getPendingSongPresetName();
    if (pending.isNotEmpty())
    {
        // Read once, so that the button text and the action taken later agree even if the rig
        // changes while the form is open.
        const bool edited = sceneTracker.isDirty();
        auto* window = PresetBarDialogs::form (
            "Save",
            edited
                ? "You have changed the preset linked to this song and edited it. Would you like to update "
                  "the "
                  "selected preset and link it to this song, or create a new preset?"
                : "You have changed the preset linked to this song. Would you like to save with the selected "
                  "preset, or create a new preset?",
            this);
        const auto quoted = "\"" + pending + "\"";
        PresetBarDialogs::show (
            window, {edited ? "Update " + quoted + " and Link" : "Link " + quoted, "Save As New..."},
            [weak, pending, edited] (int result, juce::AlertWindow&)
            {
                auto* self = weak.getComponent();
                if (self == nullptr)
                    return;
                // An unedited preset only needs the link and nothing is written. An edited one is
                // saved first, and a failed save leaves the song's link as it was.
                if (result == 1 && (!edited || self->saveCurrentChainAsPreset (pending)))
                    self->linkPresetToCurrentSong (pending);
                else if (result == 2)
                    self->promptToSaveAsNew (true, false);
            },
            false);
        return;
    }

    const auto linked = setlist->songs.getReference (currentSongIndex).preset.trim();
    // A link to a preset that is no longer in the library is treated like no link at all.
    if (linked.isEmpty() || presetSession.presets().findPreset (linked) < 0)
    {
        promptToSaveAsNew (true, false);
        return;
    }
    auto* window = PresetBarDialogs::form (
        "Save", "Update the linked preset, or create a new preset for this song?", this);
    PresetBarDialogs::show (
        window, {"Update \"" + linked + "\"", "Save As New..."},
        [weak, linked] (int result, juce::AlertWindow&)
        {
            auto* self = weak.getComponent();
            if (self == nullptr)
                return;
            // The name stays the same, so the song's link needs no change after the update.
            if (result == 1)
                self->saveCurrentChainAsPreset (linked);
            else if (result == 2)
                self->promptToSaveAsNew (true, false);
        },
        false);
}
