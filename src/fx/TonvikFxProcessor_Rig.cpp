/*
 * Puts a rig in place and edits it slot by slot, keeping the plug-in chain and the stored rig in
 * step. loadRig() rebuilds the chain from a preset, emptyRig() leaves it without plug-ins, and the
 * slot methods change one entry at a time. rig.slots, baselineStates, sceneEdited and
 * editorWasShowing run parallel to the chain, so an insert, removal or move must reach all of them
 * at the same index. Loading, clearing and slot edits end by refreshing the stored state and
 * sending a change message, while captureRig() merges live plug-in settings into a copy of the
 * rig.
 */
#include "fx/TonvikFxProcessor.h"

#include "engine/rig/RigChainLoader.h"

namespace
{
juce::String pluginCount (int count)
{
    return juce::String (count) + (count == 1 ? " plugin" : " plugins");
}

bool isTonvikFx (const juce::PluginDescription& description)
{
    return description.name.equalsIgnoreCase ("Tonvik FX");
}

juce::String quoted (const juce::String& text)
{
    return "\"" + text + "\"";
}

template <typename Element> void moveEntry (juce::Array<Element>& list, int from, int to)
{
    if (juce::isPositiveAndBelow (from, list.size()))
        list.move (from, juce::jlimit (0, list.size() - 1, to));
}
} // namespace

void TonvikFxProcessor::setStatus (const juce::String& text, StatusLevel level)
{
    statusText = text;
    statusLevel = level;
}

juce::MemoryBlock TonvikFxProcessor::slotState (int index)
{
    juce::MemoryBlock state;
    if (chain.getPlugin (index) != nullptr)
        chain.getPluginState (index, state);
    return state;
}

void TonvikFxProcessor::loadRig (const RigPreset& preset, const juce::String& sourceName,
                                 juce::uint64 sourceHash)
{
    JUCE_ASSERT_MESSAGE_THREAD
    const juce::ScopedLock lock (processorLock);
    const auto number = "#" + juce::String (instanceNumber);
    const auto title = preset.name.isNotEmpty() ? preset.name : juce::String ("(unnamed rig)");
    log (number + " loading rig " + quoted (title) + " (" + pluginCount (preset.slots.size()) + ")");

    // Windows close before chain.clear() removes the plug-ins they show.
    editorWindows.closeAll();
    // The audio thread takes no lock, so this flag is what silences it while the chain is rebuilt.
    loading = true;
    chain.clear();
    inventory->refresh();

    // Scenes are numbered 0 to 3 for A to D; a preset that says 7 loads scene 3 and one that says
    // -1 loads scene 0.
    const auto scene = juce::jlimit (0, 3, preset.activeScene);
    RigChainLoader::Options options;
    options.isDisabled = [this] (const juce::PluginDescription& d) { return inventory->isDisabled (d); };
    options.unsupportedReason = [] (const juce::PluginDescription& d)
    { return isTonvikFx (d) ? juce::String ("Not supported in Tonvik FX") : juce::String(); };
    options.resolveDescription = [this] (const juce::PluginDescription& d)
    { return inventory->relocate (d); };

    juce::StringArray problems;
    for (const auto& slot : preset.slots)
    {
        const auto& description = slot.description;
        log ("  resolving " + description.name + " (" + description.pluginFormatName + ", " +
             description.fileOrIdentifier + ")");
        const auto& state = slot.stateForScene (scene);
        const auto result = RigChainLoader::appendSlot (chain, formatManager, slot, state,
                                                        slot.bypassedForScene (scene), options);
        if (result.loaded)
        {
            log ("  loaded " + description.name + (state.isEmpty() ? "" : ", state restored"));
        }
        else
        {
            log ("  unavailable: " + description.name + " - " + result.reason +
                 (result.message.isNotEmpty() ? " (" + result.message + ")" : juce::String()));
            // One plug-in that cannot load does not stop the rest; the problems are gathered for a
            // single status at the end. An empty message is taken to mean that the plug-in is
            // disabled.
            problems.add (result.message.isNotEmpty() ? result.message
                                                      : description.name + " is disabled in Tonvik");
        }
    }

    // The whole preset is kept, slots that failed to load included, so a save can give their
    // settings back.
    rig = preset;
    rig.activeScene = scene;
    hasRig = true;
    sourcePreset = sourceName;
    sourceLibraryHash = sourceHash;
    dropPendingStateUnlessApplying();
    applyingState.reset();
    keptState.reset();

    inputGain = juce::Decibels::decibelsToGain (preset.inputGainDb, -100.0f);
    // Decibels add where gains multiply: +3 and -3 make 0 dB, a gain of 1. At -100 dB or less the
    // gain is 0.
    outputGain = juce::Decibels::decibelsToGain (preset.guitarGainDb + preset.outputGainDb, -100.0f);
    chainOff = preset.guitarBypassed;
    // A later state from the host still waits: the chain stays silent until it is in place.
    loading = !pendingState.isEmpty();

    updateLatencyAndTail();
    edited = false;
    resetBaselines();
    computeSceneEdited();
    syncSceneParameter();

    if (!problems.isEmpty())
        setStatus (problems.joinIntoString ("\n"), StatusLevel::warning);
    else if (rig.guitarBypassed)
        setStatus ("This preset has the guitar chain switched off in Tonvik.", StatusLevel::warning);
    else
        setStatus (pluginCount (rig.slots.size()) + " loaded.", StatusLevel::normal);

    refreshLastState();
    log (number + " rig activated: " + quoted (title) + ", " + juce::String (chain.getNumLoadedPlugins()) +
         " of " + juce::String (rig.slots.size()) + " plugins, latency " +
         juce::String (getLatencySamples()) + " samples");
    changes.sendChangeMessage();
}

bool TonvikFxProcessor::loadLibraryPreset (const juce::String& name)
{
    JUCE_ASSERT_MESSAGE_THREAD
    library->refresh (false);
    RigPreset preset;
    // On failure nothing is unloaded: the current rig stays in place and only the status changes.
    if (!library->getPreset (name, preset))
    {
        setStatus (quoted (name) + " is no longer in your Tonvik library.", StatusLevel::error);
        log ("#" + juce::String (instanceNumber) + " preset not found: " + name);
        changes.sendChangeMessage();
        return false;
    }
    loadRig (preset, name, library->getPresetHash (name));
    return true;
}

// Passing an empty block to emptyRig() also drops a project state kept unread, so addPlugin() no
// longer refuses afterwards.
void TonvikFxProcessor::clearRig()
{
    JUCE_ASSERT_MESSAGE_THREAD
    {
        const juce::ScopedLock lock (processorLock);
        emptyRig ({});
        syncSceneParameter();
        refreshLastState();
    }
    setStatus ("Empty rig: audio passes through.", StatusLevel::normal);
    log ("#" + juce::String (instanceNumber) + " rig cleared");
    changes.sendChangeMessage();
}

void TonvikFxProcessor::emptyRig (const juce::MemoryBlock& stateToKeep)
{
    const juce::ScopedLock lock (processorLock);
    editorWindows.closeAll();
    loading = true;
    chain.clear();
    rig = RigPreset();
    hasRig = false;
    sourcePreset = {};
    sourceLibraryHash = 0;
    dropPendingStateUnlessApplying();
    applyingState.reset();
    keptState = stateToKeep;
    keptReason = {};
    // With no plug-ins, unity gains let the audio pass at its own level.
    inputGain = 1.0f;
    outputGain = 1.0f;
    chainOff = false;
    // Silence lasts on only while a later host state waits to be applied.
    loading = !pendingState.isEmpty();
    updateLatencyAndTail();
    edited = false;
    resetBaselines();
    sceneEdited.clear();
}

// Called by loadRig() and emptyRig() before they work out the final value of loading, so a dropped
// state cannot leave the chain silent.
void TonvikFxProcessor::dropPendingStateUnlessApplying()
{
    // The user's choice replaces whatever the host gave; a state being applied leaves a later one the
    // host gave meanwhile, which is applied after it (the last state the host gave wins).
    if (!applyingHostState)
        pendingState.reset();
}

RigPreset TonvikFxProcessor::captureRig() const
{
    // Starts from the stored rig, so what the chain does not hold, such as the preset's gains,
    // comes through as it was.
    auto captured = rig;
    auto& liveChain = const_cast<PluginChain&> (chain);
    const auto active = juce::jlimit (0, 3, rig.activeScene);
    const auto count = juce::jmin (captured.slots.size(), liveChain.getNumPlugins());
    for (int i = 0; i < count; ++i)
    {
        // A missing plug-in has no live settings, so the stored ones stay for when it returns.
        if (liveChain.isMissing (i))
            continue;
        auto& slot = captured.slots.getReference (i);
        juce::MemoryBlock state;
        liveChain.getPluginState (i, state);
        const auto bypassed = liveChain.isBypassed (i);
        if (liveChain.getPlugin (i) != nullptr)
            liveChain.getPluginDescription (i, slot.description);

        slot.state = state;
        slot.bypassed = bypassed;
        // The active scene gets the live settings when the slot already has its own for that scene
        // or the scene has a name. Otherwise they go into the slot's plain state alone.
        if ((slot.scenesEnabled && !slot.sceneStates[(size_t)active].isEmpty()) || sceneIsNamed (active))
        {
            slot.scenesEnabled = true;
            slot.sceneStates[(size_t)active] = state;
            slot.sceneBypassed[(size_t)active] = bypassed;
        }
        for (int k = 0; k < 4; ++k)
        {
            // Gives other named scenes a starting point where the slot has no settings yet. With A
            // active, A and C named and a plug-in just added, A is filled above and C here, while
            // B and D stay empty; settings C already has are left alone.
            if (k == active || !sceneIsNamed (k) || !slot.sceneStates[(size_t)k].isEmpty())
                continue;
            slot.scenesEnabled = true;
            slot.sceneStates[(size_t)k] = state;
            slot.sceneBypassed[(size_t)k] = bypassed;
        }
    }
    return captured;
}

TonvikFxProcessor::SlotInfo TonvikFxProcessor::getSlotInfo (int index) const
{
    SlotInfo info;
    if (!juce::isPositiveAndBelow (index, chain.getNumPlugins()))
        return info;
    juce::PluginDescription description;
    chain.getPluginDescription (index, description);
    info.pluginName = description.name;
    info.name = chain.getPluginDisplayName (index);
    if (info.name.isEmpty())
        info.name = info.pluginName;
    info.bypassed = chain.isBypassed (index);
    if (chain.isMissing (index))
    {
        const auto reason = chain.getMissingReason (index);
        // Compared as text, so this must stay the same word the chain reports as the reason for a
        // disabled plug-in.
        if (reason == "Disabled")
        {
            info.badge = "Disabled";
            info.detail = info.pluginName + " is disabled in Tonvik (Settings > Plugins).";
        }
        else
        {
            info.badge = "Missing Plugin";
            info.detail = info.pluginName + ": " + reason +
                          ". Its settings are kept and return when the plugin is available.";
        }
        return info;
    }
    info.loaded = chain.getPlugin (index) != nullptr;
    return info;
}

juce::Array<juce::PluginDescription> TonvikFxProcessor::getAddablePlugins()
{
    inventory->refresh();
    juce::Array<juce::PluginDescription> addable;
    for (const auto& description : inventory->getKnownPlugins())
    {
        if (description.isInstrument || inventory->isDisabled (description) || isTonvikFx (description))
            continue;
        // A plug-in is offered only when its format is registered here; the break keeps it from
        // being listed twice.
        for (auto* format : formatManager.getFormats())
            if (format->getName() == description.pluginFormatName)
            {
                addable.add (description);
                break;
            }
    }
    addable = PluginInventory::forMenus (addable, inventory->getBothFormats());
    // Sorted by maker, then name, ignoring case; entries equal in both keep the order forMenus()
    // gave them.
    std::stable_sort (addable.begin(), addable.end(),
                      [] (const juce::PluginDescription& a, const juce::PluginDescription& b)
                      {
                          if (const auto byMaker = a.manufacturerName.compareIgnoreCase (b.manufacturerName))
                              return byMaker < 0;
                          return a.name.compareIgnoreCase (b.name) < 0;
                      });
    return addable;
}

// Returns an empty string on success and otherwise the text to show. The refusals come before the
// chain is touched, so they leave the rig as it was.
juce::String TonvikFxProcessor::addPlugin (const juce::PluginDescription& description, int insertIndex)
{
    JUCE_ASSERT_MESSAGE_THREAD
    if (description.isInstrument)
        return "Instruments go in a Keys rig in Tonvik; Tonvik FX plays effects.";
    if (isTonvikFx (description))
        return "Tonvik FX cannot load itself.";

    const juce::ScopedLock lock (processorLock);
    // A rig built now would replace the settings the project keeps unread at its next save.
    if (!keptState.isEmpty())
    {
        const juce::String kept =
            "This project's saved settings are kept until you choose a preset or Empty rig.";
        // Why the settings are kept stays in view with the refusal.
        if (keptReason.isNotEmpty())
            setStatus (keptReason + "\n" + kept, StatusLevel::error);
        else
            setStatus (kept, StatusLevel::warning);
        changes.sendChangeMessage();
        return kept;
    }
    const auto count = chain.getNumPlugins();
    // With three slots, 0 to 3 are taken as given, while -1 or 7 become 3, which appends.
    const auto index = juce::isPositiveAndNotGreaterThan (insertIndex, count) ? insertIndex : count;
    log ("#" + juce::String (instanceNumber) + " adding " + description.name + " (" +
         description.fileOrIdentifier + ")");

    juce::String error;
    // Opening runs third-party code, and an exception from it must not reach the host.
    try
    {
        error = chain.addPlugin (description, formatManager, {}, false, index);
    }
    catch (...)
    {
        error = "The plugin failed while opening";
    }
    if (error.isNotEmpty())
    {
        log ("  could not add " + description.name + ": " + error);
        setStatus (description.name + " could not be added: " + error, StatusLevel::warning);
        changes.sendChangeMessage();
        return error;
    }

    RigPreset::Slot slot;
    chain.getPluginDescription (index, slot.description);
    slot.scenesEnabled = true;
    rig.slots.insert (index, slot);
    // These lists must take the new entry at the chain's index, or later slots would be paired
    // with a neighbour's entries.
    baselineStates.insert (index, slotState (index));
    sceneEdited.insert (index, false);
    editorWasShowing.insert (index, false);
    hasRig = true;
    updateLatencyAndTail();
    edited = true;
    refreshLastState();
    setStatus ("Added " + description.name + ".", StatusLevel::normal);
    changes.sendChangeMessage();
    return {};
}

void TonvikFxProcessor::removeSlot (int index)
{
    JUCE_ASSERT_MESSAGE_THREAD
    if (!juce::isPositiveAndBelow (index, chain.getNumPlugins()))
        return;
    const juce::ScopedLock lock (processorLock);
    // Read before the removal, after which the index means the next slot.
    const auto name = getSlotInfo (index).name;
    // The window shows this plug-in's editor, so it must close before the chain lets the plug-in
    // go.
    if (auto* plugin = chain.getPlugin (index))
        editorWindows.closeFor (plugin);
    chain.removePlugin (index);
    rig.slots.remove (index);
    baselineStates.remove (index);
    sceneEdited.remove (index);
    editorWasShowing.remove (index);
    log ("#" + juce::String (instanceNumber) + " removed " + name);
    updateLatencyAndTail();
    edited = true;
    refreshLastState();
    setStatus ("Removed " + name + ".", StatusLevel::normal);
    changes.sendChangeMessage();
}

void TonvikFxProcessor::renameSlot (int index, const juce::String& name)
{
    JUCE_ASSERT_MESSAGE_THREAD
    const juce::ScopedLock lock (processorLock);
    if (!juce::isPositiveAndBelow (index, chain.getNumPlugins()))
        return;
    const auto trimmed = name.trim();
    // Compared after trimming, so added spaces alone do not mark the rig edited. A blank name is
    // allowed, and getSlotInfo() then shows the plug-in's own.
    if (trimmed == chain.getPluginDisplayName (index))
        return;
    chain.setPluginDisplayName (index, trimmed);
    if (juce::isPositiveAndBelow (index, rig.slots.size()))
        rig.slots.getReference (index).displayName = trimmed;
    edited = true;
    refreshLastState();
    changes.sendChangeMessage();
}

void TonvikFxProcessor::moveSlot (int from, int to)
{
    JUCE_ASSERT_MESSAGE_THREAD
    const auto count = chain.getNumPlugins();
    if (!juce::isPositiveAndBelow (from, count))
        return;
    // A target past the end means the last slot: with four slots, 9 becomes 3, and moving slot 3
    // there changes nothing.
    const auto target = juce::jlimit (0, count - 1, to);
    if (target == from)
        return;
    const juce::ScopedLock lock (processorLock);
    // The chain and the lists get the same clamped target, so entry k still describes slot k
    // afterwards.
    chain.movePlugin (from, target);
    moveEntry (rig.slots, from, target);
    moveEntry (baselineStates, from, target);
    moveEntry (sceneEdited, from, target);
    moveEntry (editorWasShowing, from, target);
    edited = true;
    refreshLastState();
    changes.sendChangeMessage();
}

void TonvikFxProcessor::setSlotBypassed (int index, bool bypassed)
{
    // Setting the value a slot already has returns early, so it neither marks the rig edited nor
    // sends a message.
    JUCE_ASSERT_MESSAGE_THREAD
    if (!juce::isPositiveAndBelow (index, chain.getNumPlugins()) || chain.isBypassed (index) == bypassed)
        return;
    chain.setBypassed (index, bypassed);
    // A bypassed slot no longer counts towards the tail, and the chain's latency may change with
    // it.
    updateLatencyAndTail();
    edited = true;
    markSceneEdited (index);
    refreshLastState();
    changes.sendChangeMessage();
}

juce::String TonvikFxProcessor::showSlotEditor (int index)
{
    JUCE_ASSERT_MESSAGE_THREAD
    auto* plugin = chain.getPlugin (index);
    // A missing plug-in has no editor to open; the refusal is returned without a status change.
    if (plugin == nullptr)
        return "This plugin is not loaded";
    const auto info = getSlotInfo (index);
    log ("#" + juce::String (instanceNumber) + " opening editor: " + info.pluginName);
    const auto reason = editorWindows.show (*plugin, info.name + " - Tonvik FX", getActiveEditor());
    if (reason.isNotEmpty())
    {
        log ("  editor failed: " + info.pluginName + " - " + reason);
        setStatus (info.name + ": " + reason + ".", StatusLevel::warning);
        changes.sendChangeMessage();
    }
    return reason;
}

bool TonvikFxProcessor::isSlotEditorShowing (int index) const
{
    auto* plugin = chain.getPlugin (index);
    // The null test comes first, so a slot without a plug-in counts as not showing.
    return plugin != nullptr && editorWindows.isShowing (plugin);
}
