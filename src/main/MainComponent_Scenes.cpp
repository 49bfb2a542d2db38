// Live slot scenes and scene switching: the per-slot snapshots beside the live guitar chain, and
// the switch that gives new state only to the slots whose scenes differ.
#include "main/MainComponent.h"

#include "core/Log.h"
#include "look/ComponentIds.h"
#include "look/ThemedDialogs.h"

void MainComponent::ensureSlotSceneCount()
{
    sceneTracker.ensureSlotSceneCount();
}

void MainComponent::captureSlotSceneFromLive (int slot, int scene)
{
    sceneTracker.captureSlotSceneFromLive (slot, scene);
}

bool MainComponent::isSceneShownOnMainUi (int scene) const
{
    return sceneTracker.isSceneShown (scene);
}

int MainComponent::firstSceneIndex() const
{
    return sceneTracker.firstSceneIndex();
}

bool MainComponent::slotHasDistinctScenes (int slot) const
{
    return sceneTracker.slotHasDistinctScenes (slot);
}

bool MainComponent::slotSceneHasOwnSettings (int slot, int scene) const
{
    return sceneTracker.slotSceneHasOwnSettings (slot, scene);
}

void MainComponent::ensureNamedSceneSnapshots()
{
    sceneTracker.ensureNamedSceneSnapshots();
}

void MainComponent::syncActiveSceneFromLive (bool seed)
{
    sceneTracker.syncActiveSceneFromLive (seed);
}

// Ends a fade only if applySlotScene started one, so a scope in which no plugin needed fading does
// nothing. Being a destructor, it also covers early returns.
MainComponent::SceneFadeScope::~SceneFadeScope()
{
    if (owner.sceneFadeActive)
    {
        owner.guitarChain().endStateChangeFade();
        owner.sceneFadeActive = false;
    }
}

// Loads one slot's stored scene into its live plugin. With keepState true only the bypass is set,
// for callers that know the state already matches. Returns false for a bad scene, a slot without a
// record or a plugin that refuses the state; an empty stored state is no failure and leaves the
// plugin's settings alone.
bool MainComponent::applySlotScene (int slot, int scene, bool keepState)
{
    auto* record = recordFor (slot);
    if (!juce::isPositiveAndBelow (scene, 4) || record == nullptr)
        return false;
    const auto& stored = record->sceneState[(size_t)scene];
    if (!keepState && !stored.isEmpty())
    {
        juce::MemoryBlock live;
        guitarChain().getPluginState (slot, live);
        // Reloading identical state is skipped, which spares the plugin a needless reset.
        if (live != stored)
        {
            juce::PluginDescription description;
            // The fade starts at the first plugin that needs it and is shared by the slots after
            // it. The caller must hold a SceneFadeScope, or the fade would not be ended.
            if (!sceneFadeActive && guitarChain().getPluginDescription (slot, description) &&
                pluginManager.smoothsSceneChanges (description))
            {
                guitarChain().beginStateChangeFade();
                sceneFadeActive = true;
            }
            if (!guitarChain().setPluginState (slot, stored))
                return false;
        }
    }
    // Set only after the state was accepted, so a refusal leaves the slot's bypass as it was.
    guitarChain().setBypassed (slot, record->sceneBypassed[(size_t)scene]);
    return true;
}

// Moves the live chain to another scene, all or nothing: each slot that follows scenes is applied
// in turn, and if one fails, those already done are put back. The active scene index changes only
// after the last slot succeeds.
void MainComponent::switchToScene (int scene)
{
    // While plugins are still loading, the request is only remembered. A later valid request
    // replaces it, and an invalid index leaves it alone.
    if (backgroundLoading)
    {
        if (juce::isPositiveAndBelow (scene, 4))
            pendingScene = scene;
        return;
    }
    // Nothing to switch, but the buttons are refreshed so that their highlight matches the active
    // scene again.
    if (!juce::isPositiveAndBelow (scene, 4) || scene == sceneTracker.activeScene())
    {
        updateSceneButtons();
        return;
    }

    // Whatever way the switch ends, a fade begun here ends here.
    const SceneFadeScope fadeGuard{*this};

    const auto count = juce::jmin ((int)sceneTracker.slots().size(), guitarChain().getNumPlugins());
    const auto now = juce::Time::getMillisecondCounter();
    const auto from = sceneTracker.activeScene();
    const auto a = (size_t)from, t = (size_t)scene;

    // Edits still under way are recorded first, while the old scene is active. This can make the
    // rig dirty, so it must come before wasDirty is read.
    for (int slot = 0; slot < count; ++slot)
    {
        const auto& record = sceneTracker.slots()[(size_t)slot];
        if (record.followsScenes && record.watchBaselineTaken && isSlotUnderEdit (record, slot, now))
            markUserEditIfChanged (slot, true);
    }
    const bool wasDirty = sceneTracker.isDirty();

    juce::Array<int> applied;
    for (int slot = 0; slot < count; ++slot)
    {
        auto& record = sceneTracker.slots()[(size_t)slot];
        if (!record.followsScenes)
            continue;
        // A scene that was never filled takes over the stored settings of the scene being left.
        // Otherwise there would be no state to apply.
        if (record.sceneState[t].isEmpty() && record.sceneParams[t].isEmpty() &&
            (!record.sceneState[a].isEmpty() || !record.sceneParams[a].isEmpty()))
        {
            record.sceneState[t] = record.sceneState[a];
            record.sceneBypassed[t] = record.sceneBypassed[a];
            record.sceneParams[t] = record.sceneParams[a];
        }
        const bool underEdit = isSlotUnderEdit (record, slot, now);
        const bool recentlyEdited = record.editedInScene || underEdit;

        juce::Array<float> live;
        copyPluginParameters (slot, live);
        // The quick path skips loading state. It needs proof that nothing moved: no edit under
        // way, a capture stamp equal to the current change count, equal states in both scenes, and
        // live parameters that match. Any doubt takes the full path.
        const bool keep =
            !underEdit && !sceneTracker.liveChangedSincePoll() && !sceneTracker.isChainMutating() &&
            record.captureStamp == sceneTracker.changeCount() && !record.sceneState[a].isEmpty() &&
            record.sceneState[a] == record.sceneState[t] && live == record.sceneParams[a] &&
            (record.sceneParams[t].isEmpty() || record.sceneParams[t] == live);
        bool ok;
        sceneTracker.muteChanges();
        if (keep)
        {
            // Bypass is not part of the comparison above, so the live value is stored for the old
            // scene before the new one replaces it.
            record.sceneBypassed[a] = guitarChain().isBypassed (slot);
            ok = applySlotScene (slot, scene, true);
        }
        else
        {
            // The old scene is captured only for a plugin that was edited on a dirty rig; others
            // keep the snapshot they have. It must happen before the new state overwrites the live
            // settings.
            if (sceneTracker.isDirty() && recentlyEdited)
                captureSlotSceneFromLive (slot, from);
            ok = applySlotScene (slot, scene, false);
        }
        sceneTracker.unmuteChanges();
        // Added before the result is tested, so the failed slot is rolled back along with the
        // earlier ones.
        applied.add (slot);

        if (!ok)
        {
            juce::StringArray notRestored;
            sceneTracker.muteChanges();
            // The active index still points at the old scene, so its records are loaded again.
            // Plugins that refuse are collected by name for the log note and the message.
            for (auto done : applied)
                if (!applySlotScene (done, from, false))
                    notRestored.add (guitarChain().getPluginName (done));
            sceneTracker.unmuteChanges();
            for (auto done : applied)
            {
                auto& doneRecord = sceneTracker.slots()[(size_t)done];
                // A slot being edited gets its watch values from the restored scene, so the failed
                // attempt is not taken for an edit.
                if (isSlotUnderEdit (doneRecord, done, now))
                {
                    doneRecord.watchSceneState = doneRecord.sceneState[a];
                    doneRecord.watchSceneParams = doneRecord.sceneParams[a];
                    doneRecord.watchSceneBypass = doneRecord.sceneBypassed[a];
                }
            }
            const auto failedName = guitarChain().getPluginName (slot);
            auto note = "Scene change to " + RigPreset::defaultSceneName (scene) + " failed in " + failedName;
            if (!notRestored.isEmpty())
                note << "; could not restore " << notRestored.joinIntoString (", ");
            CrashReporter::note (note);
            updateSceneButtons();
            refreshDirtyState();
            auto message = failedName +
                           " could not load its settings for this scene, so Tonvik stayed on the "
                           "current scene.";
            if (!notRestored.isEmpty())
                message << "\n\n"
                        << notRestored.joinIntoString (", ")
                        << " could not be put back either. Reload the preset before saving it.";
            ThemedDialogs::showMessage (juce::MessageBoxIconType::WarningIcon, "Scene not changed", message,
                                        this, nullptr);
            return;
        }

        // A scene can have state but no parameter list. It is filled from the live plugin now that
        // the state is loaded, so later switches can compare it.
        if (record.sceneParams[t].isEmpty())
            copyPluginParameters (slot, record.sceneParams[t]);
        // Ties the snapshot to the current change count. The quick path trusts it only while that
        // count stays the same.
        record.captureStamp = sceneTracker.changeCount();
        record.editedInScene = false;
        // An open edit now belongs to the new scene, so watching starts again from that scene's
        // values and needs a fresh baseline.
        if (underEdit)
        {
            record.watchSceneState = record.sceneState[t];
            record.watchSceneParams = record.sceneParams[t];
            record.watchSceneBypass = record.sceneBypassed[t];
            record.scenesDivergedAtWatchStart = record.scenesDiverged;
            record.dirtyAtWatchStart = sceneTracker.isDirtyOrLatched();
            record.watchBaselineTaken = false;
        }
    }

    sceneTracker.setActiveScene (scene);
    sceneTracker.setRevision (sceneTracker.revision() + 1);
    sceneTracker.holdPollFor (500);
    updateSceneButtons();

    // On a clean rig the live settings become the new baseline, so switching scenes alone does not
    // mark the preset as changed. A dirty rig is checked again instead, which keeps its edits
    // marked.
    if (wasDirty)
        refreshDirtyState();
    else
    {
        sceneTracker.acceptLiveAsBaseline();
    }

    // Saving is put off until this call has returned, and the weak reference covers the component
    // being destroyed before then.
    juce::WeakReference<MainComponent> weak (this);
    juce::MessageManager::callAsync (
        [weak]
        {
            if (weak != nullptr)
                weak->persistSceneSelection();
        });
}

// Writes just the selected scene when nothing else needs saving. With unsaved edits, or during
// startup or a preset load, the whole session is persisted instead.
void MainComponent::persistSceneSelection()
{
    if (sceneTracker.isDirty() || startupPending || loadingPreset)
    {
        persistSession();
        return;
    }
    juce::WeakReference<MainComponent> weak (this);
    // The callback itself does not touch the component. It posts to the message thread, where the
    // weak reference is tested before use.
    presetSession.writeSceneSelection (sceneTracker.activeScene(),
                                       [weak]
                                       {
                                           juce::MessageManager::callAsync (
                                               [weak]
                                               {
                                                   if (weak != nullptr)
                                                       weak->persistSession();
                                               });
                                       });
}
