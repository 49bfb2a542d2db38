// Preset loading: whole-rig swaps, background loads with their pacing, and the preset bar's
// notion of the current preset across reloads of the library file.
#include "main/MainComponent.h"

#include "core/Log.h"
#include "engine/rig/RigChainLoader.h"
#include "main/AppModes.h"
#include "look/ComponentIds.h"
#include "look/ThemedDialogs.h"

namespace
{
// A preset loads in one go through loadPreset, or in the background, where the same swap first
// leaves placeholders and a timer then opens the plug-ins one by one. Placeholders still to be
// opened are recognised by this exact text, and a failed slot gets another reason so that it is
// not tried again. Each swap raises loadGeneration, which lets callbacks of an older load see that
// they are out of date. Listeners on the guitar plug-ins report edits to the scene tracker, so
// they come off while a load changes the plug-ins. The current preset is held as index and name
// together, and the name finds it again after the library reloads.
const juce::String loadingReason ("Loading...");

juce::String pluginLabel (const juce::PluginDescription& description)
{
    return description.name + " (" + description.fileOrIdentifier + ")";
}

// Tells the crash reporter what is being done for as long as the object lives, and also clears it
// when an exception leaves the scope. It clears the text and does not restore an earlier one, so
// scopes should not be nested.
struct ScopedActivity
{
    explicit ScopedActivity (const juce::String& text) { CrashReporter::setActivity (text); }
    ~ScopedActivity() { CrashReporter::setActivity ({}); }
};
} // namespace

// An index alone is not enough, since a reloaded library may hold another preset at that place. An
// empty name never matches.
bool MainComponent::presetIndexStillNames (int index, const juce::String& name) const
{
    return juce::isPositiveAndBelow (index, presetSession.presets().getNumPresets()) && name.isNotEmpty() &&
           presetSession.presets().getPresetName (index) == name;
}

void MainComponent::loadPreset (int index)
{
    if (presetSession.isSaving())
    {
        // A request during a save is kept by name, because the index may mean another preset
        // afterwards. A later request replaces it, and an invalid index leaves an empty name.
        deferredLoadName = juce::isPositiveAndBelow (index, presetSession.presets().getNumPresets())
                               ? presetSession.presets().getPresetName (index)
                               : juce::String();
        // Keeps the kind of load too, so that a postponed background request can still be told
        // from a direct one.
        deferredLoadInBackground = backgroundLoadRequested;
        return;
    }
    // Unlike a request during a save, one that arrives during another load is dropped.
    if (loadingPreset)
        return;
    const auto* preset = presetSession.presets().getPreset (index);
    if (preset == nullptr)
        return;
    // A copy is loaded because the pointer reaches into the library, whose contents may change
    // during the long swap.
    const RigPreset copy = *preset;

    CrashReporter::note ("Loading preset " + copy.name);
    loadingPreset = true;
    juce::StringArray unavailable;
    replaceChainFromPreset (copy, unavailable);
    if (!unavailable.isEmpty())
        CrashReporter::note ("Unavailable plugins: " + unavailable.joinIntoString ("; "));

    applyRigGains (copy);

    setCurrentPresetIndex (index);
    loadingPreset = false;
    // The rig is marked clean only after the swap, gains and index are final; earlier, the load
    // itself could look like an edit.
    markCleanFromCurrentState();
    persistSession();
    fitToChainContent();
    presetSession.presets().addRecent (index);
    // The message waits until the new rig is in place and the session is stored.
    if (!unavailable.isEmpty())
        showUnavailableBox (unavailable);
}

void MainComponent::applyRigGains (const RigPreset& rig)
{
    // A slider limits a value to its range and step, so the engine is given what the knobs then
    // hold. What is shown and what is applied stay the same.
    inputGainKnob.setValue (rig.inputGainDb, juce::dontSendNotification);
    outputGainKnob.setValue (rig.outputGainDb, juce::dontSendNotification);
    audioEngine.setInputGain ((float)inputGainKnob.getValue());
    audioEngine.setOutputGain ((float)outputGainKnob.getValue());
}

void MainComponent::showUnavailableBox (const juce::StringArray& messages)
{
    ThemedDialogs::showMessage (
        juce::MessageBoxIconType::WarningIcon, "Some plugins are unavailable",
        messages.joinIntoString ("\n") +
            "\n\nThey stay in the chain, greyed out, and keep their settings when you "
            "save. Reinstall them and load the preset again, or remove them.",
        this, nullptr);
}

// Builds each new chain beside the live one and swaps it in when complete, then takes scenes,
// gains and routing from the preset. Plug-ins that cannot be opened add a message to unavailable
// but do not stop the load. The caller sets loadingPreset around this call and the current index
// after it.
void MainComponent::replaceChainFromPreset (const RigPreset& preset, juce::StringArray& unavailable)
{
    // Background steps still queued for the old rig compare this number and do nothing.
    ++loadGeneration;
    // A direct load ends a background load in progress, which also makes the panels clickable
    // again. A new background load leaves that state on.
    if (backgroundLoading && !backgroundLoadRequested)
        setBackgroundPresetLoading (false);

    guitarChainPanel.closeAllEditors();
    detachPluginParamListeners();

    RigChainLoader::Options options;
    options.isDisabled = [this] (const juce::PluginDescription& d) { return pluginManager.isDisabled (d); };
    // During start-up or a background load the slots are appended without opening their plug-ins;
    // queueBackgroundPlugin works through them later.
    options.deferLoad = startupPending || backgroundLoadRequested;
    auto& formats = pluginManager.getFormatManager();

    PluginChain incoming;
    incoming.configureLike (guitarChain());
    sceneTracker.slots().clear();
    chainUndoOrder.clear();
    // There are four scenes, so a stored number outside 0 to 3 is pulled to the nearest: 7 becomes
    // 3.
    sceneTracker.setActiveScene (juce::jlimit (0, 3, preset.activeScene));
    sceneTracker.sceneNames() = preset.sceneNames;
    RigPreset::ensureSceneNameList (sceneTracker.sceneNames());
    sceneTracker.setRevision (0);

    for (const auto& slot : preset.slots)
    {
        const ScopedActivity activity ("Loading plugin " + pluginLabel (slot.description));
        // The slot starts with the state and bypass of the active scene; the record below keeps
        // those of all four.
        const auto result = RigChainLoader::appendSlot (
            incoming, formats, slot, slot.stateForScene (sceneTracker.activeScene()),
            slot.bypassedForScene (sceneTracker.activeScene()), options);
        if (result.message.isNotEmpty())
            unavailable.add (result.message);

        LiveSlotScenes record;
        record.followsScenes = true;
        for (size_t s = 0; s < 4; ++s)
        {
            record.sceneState[s] = slot.sceneStates[s];
            record.sceneBypassed[s] = slot.sceneBypassed[s];
        }
        // Compares each pair of scenes, skipping empty states. With states A, empty, A, B, the
        // pair 0 and 3 differs, so the scenes have diverged; with A, empty, A, A they have not.
        for (size_t a = 0; a < 4 && !record.scenesDiverged; ++a)
            for (size_t b = a + 1; b < 4; ++b)
                if (!record.sceneState[a].isEmpty() && !record.sceneState[b].isEmpty() &&
                    record.sceneState[a] != record.sceneState[b])
                    record.scenesDiverged = true;
        // Added even when the plug-in is unavailable, so the records keep the order of the
        // preset's slots.
        sceneTracker.slots().push_back (std::move (record));
    }
    guitarChain().swapSlotsWith (incoming);
    // After the swap this holds the old slots, so the old plug-ins are released only when the live
    // chain already has the new ones.
    incoming.clear();

    ensureNamedSceneSnapshots();
    syncActiveSceneFromLive (true);
    // Listeners go on last, so that changes caused by the scene steps above are not taken for
    // edits by the user.
    attachPluginParamListeners();
    guitarChainPanel.refresh();

    keysChainPanel.closeAllEditors();
    PluginChain incomingKeys (true);
    incomingKeys.configureLike (keysChain());
    for (const auto& slot : preset.instrumentSlots)
    {
        const ScopedActivity activity ("Loading keys plugin " + pluginLabel (slot.description));
        // Keys slots have one state and one bypass value, not one per scene.
        const auto result =
            RigChainLoader::appendSlot (incomingKeys, formats, slot, slot.state, slot.bypassed, options);
        if (result.message.isNotEmpty())
            unavailable.add (result.message);
        const auto appended = incomingKeys.getNumPlugins() - 1;
        // The first keys slot is MIDI routed whatever the preset says; later slots follow the
        // preset.
        if (appended >= 0)
            incomingKeys.setMidiRouted (appended, appended == 0 || slot.midiRouted);
    }
    keysChain().swapSlotsWith (incomingKeys);
    incomingKeys.clear();
    keysChainPanel.refresh();
    refreshOpenMidiDevicesPage();

    // The keys path stays off when its chain is empty, even if the preset enables it.
    keysPathOn = preset.instrumentEnabled && keysChain().getNumPlugins() > 0;
    // Remembered apart from the engine's gain, which may be held at -100 dB during a background
    // load and is later set back from this value.
    guitarGainDb = preset.guitarGainDb;
    keysMidiInput = preset.instrumentDevice;
    keysMidiChannel = preset.instrumentChannel;

    instrumentLevelKnob.setValue (preset.instrumentGainDb, juce::dontSendNotification);
    inputGainKnob.setValue (preset.inputGainDb, juce::dontSendNotification);
    outputGainKnob.setValue (preset.outputGainDb, juce::dontSendNotification);
    audioEngine.setInputGain (preset.inputGainDb);
    audioEngine.setOutputGain (preset.outputGainDb);
    audioEngine.setInstrumentGain (preset.instrumentGainDb);
    audioEngine.setGuitarGain (backgroundLoading ? -100.0f : preset.guitarGainDb);

    guitarPathOn = !preset.guitarBypassed;
    audioEngine.setGuitarBypassed (preset.guitarBypassed);
    requestAlignmentReset();
    updateRigViewUi();
    updateInstrumentRouting();
    updateSceneButtons();

    if (startupPending || !unavailable.isEmpty())
    {
        // The output is muted during start-up and whenever a plug-in is unavailable, since the rig
        // is then not complete.
        audioEngine.setOutputMuted (true);
        if (!unavailable.isEmpty())
            clearAutomaticMutes();
    }
    updateMuteButton();
}

// Swaps the rig in with placeholders, then starts the queue that opens the plug-ins. During
// start-up, or for an index without a preset, it hands over to loadPreset.
void MainComponent::loadPresetInBackground (int index)
{
    if (startupPending || presetSession.presets().getPreset (index) == nullptr)
    {
        loadPreset (index);
        return;
    }
    {
        // The flag is true only for this one call and is reset at the end of the block, also when
        // loadPreset returns early.
        const juce::ScopedValueSetter<bool> requested (backgroundLoadRequested, true);
        loadPreset (index);
    }

    if (anySlotLoading())
    {
        backgroundLoadCursor = 0;
        backgroundLoadFailures.clear();
        // A scene requested while the previous rig was loading must not be applied to this one.
        pendingScene = -1;
        setBackgroundPresetLoading (true);
        queueBackgroundPlugin (loadGeneration);
    }
    else if (backgroundLoading)
        setBackgroundPresetLoading (false);
}

void MainComponent::setPanelsLoading (bool loading)
{
    // Both values are cleared so that neither the panel nor the slots inside it take clicks while
    // the chains are changing.
    for (auto* panel : {&guitarChainPanel, &keysChainPanel})
        panel->setInterceptsMouseClicks (!loading, !loading);
    muteLedButton.getProperties().set (PropertyKeys::loading, loading);
    // Setting a property does not redraw the button by itself.
    muteLedButton.repaint();
}

void MainComponent::setBackgroundPresetLoading (bool on)
{
    backgroundLoading = on;
    audioEngine.setGuitarGain (on ? -100.0f : guitarGainDb);
    setPanelsLoading (on);
}

// Looks for the next waiting slot and schedules it, or schedules the finish. The cursor counts
// through both chains as one row, guitar first: with 3 guitar slots, cursor 4 is keys slot 1.
void MainComponent::queueBackgroundPlugin (int generation)
{
    const auto guitarCount = guitarChain().getNumPlugins();
    const auto total = guitarCount + keysChain().getNumPlugins();
    while (backgroundLoadCursor < total)
    {
        const bool keys = backgroundLoadCursor >= guitarCount;
        auto& chain = keys ? keysChain() : guitarChain();
        const auto slot = keys ? backgroundLoadCursor - guitarCount : backgroundLoadCursor;
        // Slots that are already open or marked unavailable are passed over.
        if (chain.getMissingReason (slot) == loadingReason)
            break;
        ++backgroundLoadCursor;
    }

    juce::WeakReference<MainComponent> weak (this);
    // Progress is shown only at start-up: cursor 2 of 6 slots reads "(3/6)".
    if (startupRestoring)
    {
        juce::PluginDescription next;
        const bool keys = backgroundLoadCursor >= guitarCount;
        if (backgroundLoadCursor < total &&
            (keys ? keysChain() : guitarChain())
                .getPluginDescription (keys ? backgroundLoadCursor - guitarCount : backgroundLoadCursor,
                                       next))
            setStatusText ("Loading " + next.name + "... (" + juce::String (backgroundLoadCursor + 1) + "/" +
                           juce::String (total) + ")");
        else
            setStatusText ("Finishing your rig...");
    }
    if (backgroundLoadCursor >= total)
    {
        // The finish is posted, not called, so the current step can return first. By then another
        // load may have started, hence the checks.
        juce::MessageManager::callAsync (
            [weak, generation]
            {
                if (weak != nullptr && weak->loadGeneration == generation && weak->backgroundLoading)
                    weak->finishBackgroundPresetLoad();
            });
        return;
    }
    const bool keys = backgroundLoadCursor >= guitarCount;
    const auto slot = keys ? backgroundLoadCursor - guitarCount : backgroundLoadCursor;
    // The identifier goes along so that the step can tell whether the slot still holds the same
    // plug-in.
    juce::PluginDescription queued;
    (keys ? keysChain() : guitarChain()).getPluginDescription (slot, queued);
    // The pause between plug-ins lets the message thread handle input and painting, as each one is
    // opened on that thread.
    juce::Timer::callAfterDelay (backgroundStepMs,
                                 [weak, generation, slot, keys, queued = queued.fileOrIdentifier]
                                 {
                                     if (weak != nullptr && weak->loadGeneration == generation)
                                         weak->runBackgroundStep (slot, keys, queued);
                                 });
}

bool MainComponent::anySlotLoading()
{
    for (auto* chain : {&guitarChain(), &keysChain()})
        for (int i = 0; i < chain->getNumPlugins(); ++i)
            if (chain->getMissingReason (i) == loadingReason)
                return true;
    return false;
}

void MainComponent::runBackgroundStep (int slot, bool keys, const juce::String& queued)
{
    auto& chain = keys ? keysChain() : guitarChain();
    juce::PluginDescription description;
    // The slot may have changed in the 35 ms since it was queued: the queue looks again.
    if (chain.getMissingReason (slot) != loadingReason || !chain.getPluginDescription (slot, description) ||
        description.fileOrIdentifier != queued)
    {
        // The cursor has not moved, so the queue tests the same place again and carries on from
        // there.
        queueBackgroundPlugin (loadGeneration);
        return;
    }
    {
        const ScopedActivity activity ("Loading plugin " + pluginLabel (description));
        juce::String error;
        const auto started = juce::Time::getMillisecondCounterHiRes();
        // An exception thrown by a plug-in becomes an error text, so the remaining slots are still
        // loaded.
        try
        {
            error = chain.reloadPlaceholder (slot, pluginManager.getFormatManager());
        }
        catch (...)
        {
            error = "The plugin failed while opening";
        }
        if (startupRestoring)
            CrashReporter::note (
                "Loaded " + description.name + " in " +
                juce::String (juce::roundToInt (juce::Time::getMillisecondCounterHiRes() - started)) + " ms" +
                (error.isNotEmpty() ? " (unavailable)" : ""));
        if (error.isNotEmpty())
        {
            const auto reason =
                RigChainLoader::unavailableReason (description, error, pluginManager.getFormatManager());
            // The new reason replaces the loading one. Otherwise anySlotLoading would still count
            // this slot, and start-up would try it again without end.
            chain.unloadToPlaceholder (slot, reason);
            backgroundLoadFailures.add (RigChainLoader::describeUnavailable (description, reason, error));
        }
    }
    // Moves on after a failure as well as a success.
    ++backgroundLoadCursor;
    (keys ? keysChainPanel : guitarChainPanel).refresh();
    queueBackgroundPlugin (loadGeneration);
}

// Rebuilds the scene snapshots now that real plug-ins have replaced the placeholders. The
// listeners are off meanwhile, so this does not register as an edit.
void MainComponent::refreshScenesAfterLoad()
{
    detachPluginParamListeners();
    ensureNamedSceneSnapshots();
    syncActiveSceneFromLive (true);
    attachPluginParamListeners();
    guitarChainPanel.refresh();
    keysChainPanel.refresh();
}

void MainComponent::finishBackgroundPresetLoad()
{
    // A slot that still waits after the start-up pass (the chain changed under it) gets
    // another pass before start-up may end.
    if (startupRestoring && anySlotLoading())
    {
        backgroundLoadCursor = 0;
        queueBackgroundPlugin (loadGeneration);
        return;
    }
    refreshScenesAfterLoad();
    updateInstrumentRouting();
    requestAlignmentReset();
    // The guitar gain returns and the panels open only after scenes and routing match the loaded
    // plug-ins.
    setBackgroundPresetLoading (false);
    // The slots were placeholders while the page was last rebuilt; now they hold their plug-ins.
    refreshOpenMidiDevicesPage();

    if (startupRestoring)
    {
        // Start-up has its own ending, so the steps below belong to ordinary background loads.
        finishStartupRestoration();
        return;
    }

    markCleanFromCurrentState();
    updateSceneButtons();
    // Taken and cleared in one step, so the request is used once. The switch follows the clean
    // mark, which therefore describes the rig as loaded.
    const auto scene = std::exchange (pendingScene, -1);
    if (scene >= 0)
        switchToScene (scene);
    if (!backgroundLoadFailures.isEmpty())
    {
        CrashReporter::note ("Unavailable plugins: " + backgroundLoadFailures.joinIntoString ("; "));
        clearAutomaticMutes();
        // Failures are known only now, so the mute that a direct load applies during the swap
        // comes here.
        setOutputMute (true);
        showUnavailableBox (backgroundLoadFailures);
    }
}

void MainComponent::listenToSlot (int slot)
{
    auto* plugin = guitarChain().getPlugin (slot);
    // A slot without an open plug-in has nothing to listen to, and one already in the list must
    // not be registered twice.
    if (plugin == nullptr || listenedProcessors.contains (plugin))
        return;
    plugin->addListener (this);
    for (auto* parameter : plugin->getParameters())
        parameter->addListener (this);
    listenedProcessors.add (plugin);
}

void MainComponent::stopListeningToSlot (int slot)
{
    auto* plugin = guitarChain().getPluginForListenerCleanup (slot);
    if (plugin == nullptr)
        return;
    plugin->removeListener (this);
    for (auto* parameter : plugin->getParameters())
        parameter->removeListener (this);
    listenedProcessors.removeFirstMatchingValue (plugin);
}

void MainComponent::attachPluginParamListeners()
{
    // Taking the old listeners off first allows repeated calls after the chain changes, without
    // double registration.
    detachPluginParamListeners();
    for (int i = 0; i < guitarChain().getNumPlugins(); ++i)
        listenToSlot (i);
}

void MainComponent::detachPluginParamListeners()
{
    for (int i = 0; i < guitarChain().getNumPlugins(); ++i)
        stopListeningToSlot (i);
    // Processors that left the chain without notice were released with it; only forget them.
    listenedProcessors.clear();
}

void MainComponent::setCurrentPresetIndex (int index)
{
    // Index and name change together: an index outside the library gives -1 and an empty name.
    if (juce::isPositiveAndBelow (index, presetSession.presets().getNumPresets()))
    {
        currentPresetIndex = index;
        currentPresetName = presetSession.presets().getPresetName (index);
    }
    else
    {
        currentPresetIndex = -1;
        currentPresetName.clear();
    }
    updatePresetNameButton();
}

// Finds the current preset again by name after the library has changed. If it moved from place 3
// to 5, the index becomes 5; if the name is gone, the selection is cleared. The loaded rig is not
// touched.
void MainComponent::reconcileCurrentPresetSelection()
{
    if (currentPresetName.isEmpty())
    {
        setCurrentPresetIndex (-1);
        return;
    }
    for (int i = 0; i < presetSession.presets().getNumPresets(); ++i)
        if (presetSession.presets().getPresetName (i) == currentPresetName)
        {
            currentPresetIndex = i;
            updatePresetNameButton();
            return;
        }
    setCurrentPresetIndex (-1);
}

void MainComponent::reloadPresetLibraryIfChangedOnDisk()
{
    if (!presetSession.presets().changedOnDisk())
        return;
    presetSession.presets().reloadFromDisk();
    // Must follow the reload, as the stored index still refers to the old order.
    reconcileCurrentPresetSelection();
    noteLibraryReloaded();
    refreshJamPresetChoices();
    CrashReporter::note ("Preset library changed on disk; reloaded");
}

void MainComponent::refreshJamSceneChoices()
{
    // The mode pages may not exist yet when this is called.
    if (appModes != nullptr)
        appModes->refreshJamSceneChoices();
}

void MainComponent::refreshJamPresetChoices()
{
    if (appModes != nullptr)
        appModes->refreshJamPresetChoices();
}

// Plug-ins may report parameter changes from the audio thread, so this callback must stay short
// and leave the interface alone.
void MainComponent::audioProcessorParameterChanged (juce::AudioProcessor*, int, float)
{
    sceneTracker.noteLiveChange();
}

void MainComponent::audioProcessorChanged (juce::AudioProcessor*, const ChangeDetails& details)
{
    // Other reports, such as a changed latency, do not alter what a scene stores and are not
    // counted as edits.
    if (details.programChanged || details.nonParameterStateChanged)
        sceneTracker.noteLiveChange();
}

void MainComponent::parameterValueChanged (int, float)
{
    sceneTracker.noteLiveChange();
}

void MainComponent::parameterGestureChanged (int, bool)
{
    // The start or end of a gesture counts as a change even if the value did not move. The
    // arguments are placeholders, as the method called ignores them.
    parameterValueChanged (0, 0.0f);
}
