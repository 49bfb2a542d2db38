// The session: the live rig captured as a preset and written in the background as the last
// session (its restoration is in MainComponent_Restore.cpp).
#include "main/MainComponent.h"

#include "core/Log.h"
#include "main/AppModes.h"
#include "practice_window/PracticeComponent.h"

// Reads the live chains and controls without changing them. The index i is the chain's, not that
// of rig.slots: a plug-in without a description is skipped, so the captured list can be shorter
// than the chain.
RigPreset MainComponent::captureSession() const
{
    auto& guitar = audioEngine.getPluginChain();
    auto& keys = audioEngine.keysChain;
    RigPreset rig;
    rig.inputGainDb = (float)inputGainKnob.getValue();
    rig.outputGainDb = (float)outputGainKnob.getValue();
    rig.guitarGainDb = guitarGainDb;
    rig.guitarBypassed = !guitarPathOn;
    rig.instrumentGainDb = (float)instrumentLevelKnob.getValue();
    rig.instrumentEnabled = keysPathOn;
    rig.instrumentDevice = keysMidiInput;
    rig.instrumentChannel = keysMidiChannel;
    rig.sceneNames = sceneTracker.sceneNames();
    rig.activeScene = sceneTracker.activeScene();
    // Runs before named is worked out, so that the test sees the names the rig will store.
    RigPreset::ensureSceneNames (rig);
    const bool named = RigPreset::hasPopulatedSceneNames (rig);
    // While the chain is mutating no plug-in is asked for its state: live stays empty, and the
    // slot keeps its description, icon and routing.
    const bool settled = !sceneTracker.isChainMutating();
    // What every slot keeps of its chain slot; false for a slot without a description.
    auto describe = [] (PluginChain& chain, int index, RigPreset::Slot& slot)
    {
        if (!chain.getPluginDescription (index, slot.description))
            return false;
        slot.displayName = chain.getPluginDisplayName (index);
        slot.icon = chain.getPluginIcon (index);
        slot.bypassed = chain.isBypassed (index);
        slot.midiRouted = chain.isMidiRouted (index);
        return true;
    };

    for (int i = 0; i < guitar.getNumPlugins(); ++i)
    {
        RigPreset::Slot slot;
        if (!describe (guitar, i, slot))
            continue;
        juce::MemoryBlock live;
        if (settled)
            guitar.getPluginState (i, live);
        // The tracker's records run parallel to the guitar chain by index, but may be fewer; a
        // plug-in past their end follows scenes and takes the live state.
        if (juce::isPositiveAndBelow (i, (int)sceneTracker.slots().size()))
        {
            const auto& record = sceneTracker.slots()[(size_t)i];
            slot.scenesEnabled = record.followsScenes;
            if (named)
            {
                for (size_t s = 0; s < 4; ++s)
                {
                    slot.sceneStates[s] = record.sceneState[s];
                    slot.sceneBypassed[s] = record.sceneBypassed[s];
                }
                const auto& activeState = record.sceneState[(size_t)rig.activeScene];
                // A slot that follows scenes stores the active scene's saved state. With scene 2
                // active and sceneState[2] empty, the live state is stored instead.
                slot.state = record.followsScenes && !activeState.isEmpty() ? activeState : live;
                // Overrides the live bypass that describe() read.
                if (record.followsScenes)
                    slot.bypassed = record.sceneBypassed[(size_t)rig.activeScene];
            }
            else
                slot.state = live;
        }
        else
        {
            slot.scenesEnabled = true;
            slot.state = live;
        }
        rig.slots.add (std::move (slot));
    }

    // The keys chain has no scene records, so its state and bypass come straight from the chain.
    for (int i = 0; i < keys.getNumPlugins(); ++i)
    {
        RigPreset::Slot slot;
        if (!describe (keys, i, slot))
            continue;
        if (settled)
            keys.getPluginState (i, slot.state);
        rig.instrumentSlots.add (std::move (slot));
    }
    return rig;
}

void MainComponent::persistSession()
{
    const bool rigEmpty =
        audioEngine.getPluginChain().getNumPlugins() == 0 && audioEngine.keysChain.getNumPlugins() == 0;
    if (!presetSession.claimSessionWrite (startupPending || loadingPreset, rigEmpty))
        return;
    // While the fallback mute is in force the output is muted by the program. The mute from before
    // it is written, or the forced one would be stored as the user's choice.
    const bool muted = usingFallbackDevice && fallbackMute ? muteBeforeFallback : audioEngine.isOutputMuted();
    sessionWrittenModified = presetModifiedForSession();
    presetSession.writeSession (captureSession(), muted, presetSession.presetNameAt (currentPresetIndex),
                                sessionWrittenModified);
}

// Saves the practice data, session, preferences, plug-in list and setlists to disk, and waits for
// the queued session write last.
void MainComponent::persistActiveProfile()
{
    if (appModes != nullptr)
        if (auto* practice = appModes->practiceContent())
            practice->save();
    persistSession();
    saveMetronomePreferences();
    audioEngine.persistAudioSettings();
    pluginManager.persistPluginList();
    presetSession.setlists().saveToDisk();
    // The files are backed up or replaced next: a session write still queued would land later.
    presetSession.writer().flush();
}
