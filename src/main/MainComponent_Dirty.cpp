// Dirty state: a fingerprint of everything a preset stores that the user can change, compared
// with the one taken at the last load or save, plus editor watches that tell a plug-in's own
// state changes from the user's edits.
#include "main/MainComponent.h"

#include "look/ComponentIds.h"

namespace
{
juce::uint64 fnv1a (const juce::MemoryBlock& block)
{
    juce::uint64 hash = 14695981039346656037ull;
    const auto* bytes = static_cast<const juce::uint8*> (block.getData());
    for (size_t i = 0; i < block.getSize(); ++i)
    {
        hash ^= bytes[i];
        hash *= 1099511628211ull;
    }
    return hash;
}

void writeFloats (juce::MemoryOutputStream& stream, const juce::Array<float>& values)
{
    stream.writeInt (values.size());
    for (auto value : values)
        stream.writeFloat (value);
}

void setGlow (juce::Button& button, bool glow)
{
    if ((bool)button.getProperties()[PropertyKeys::glow] == glow)
        return;
    button.getProperties().set (PropertyKeys::glow, glow);
    button.repaint();
}
} // namespace

void MainComponent::appendSceneFingerprint (juce::MemoryOutputStream& stream, int slot, int scene)
{
    auto* record = recordFor (slot);
    if (record == nullptr)
    {
        stream.writeBool (false);
        stream.writeInt64 (0);
        stream.writeInt (0);
        return;
    }
    const auto s = (size_t)scene;
    stream.writeBool (record->sceneBypassed[s]);

    const auto& state = record->sceneState[s];
    auto& source = record->digestSource[s];
    if (source == nullptr || *source != state)
    {
        source.reset();
        for (size_t other = 0; other < 4 && source == nullptr; ++other)
            if (other != s && record->digestSource[other] != nullptr && *record->digestSource[other] == state)
            {
                source = record->digestSource[other];
                record->sceneDigest[s] = record->sceneDigest[other];
            }
        if (source == nullptr)
        {
            source = std::make_shared<juce::MemoryBlock> (state);
            record->sceneDigest[s] = fnv1a (state);
        }
    }
    stream.writeInt64 ((juce::int64)record->sceneDigest[s]);
    writeFloats (stream, record->sceneParams[s]);
}

juce::MemoryBlock MainComponent::fingerprintCurrentState (int exclude)
{
    juce::MemoryOutputStream stream;
    stream.writeDouble (inputGainKnob.getValue());
    stream.writeDouble (outputGainKnob.getValue());
    auto names = sceneNames;
    RigPreset::ensureSceneNameList (names);
    stream.writeString (names.joinIntoString ("/"));

    auto& guitar = guitarChain();
    stream.writeInt (guitar.getNumPlugins());
    for (int slot = 0; slot < guitar.getNumPlugins(); ++slot)
    {
        auto* plugin = guitar.getPlugin (slot);
        if (plugin == nullptr)
        {
            stream.writeString (guitar.getPluginDisplayName (slot));
            stream.writeString (guitar.getPluginIcon (slot));
            continue;
        }
        stream.writeString (plugin->getPluginDescription().createIdentifierString());
        stream.writeString (guitar.getPluginDisplayName (slot));
        stream.writeString (guitar.getPluginIcon (slot));
        if (slot == exclude)
            continue;
        const auto* record = recordFor (slot);
        const bool follows = record != nullptr && record->followsScenes;
        stream.writeBool (follows);
        stream.writeBool (follows && record->scenesDiverged);
        stream.writeBool (guitar.isMidiRouted (slot));
        juce::Array<float> params;
        if (follows)
        {
            stream.writeBool (record->sceneBypassed[(size_t)activeScene]);
            bool anyNamed = false;
            for (int scene = 0; scene < 4; ++scene)
                if (RigPreset::isScenePopulated (names[scene], scene))
                {
                    anyNamed = true;
                    stream.writeInt (scene);
                    appendSceneFingerprint (stream, slot, scene);
                }
            if (!anyNamed)
            {
                copyPluginParameters (slot, params);
                writeFloats (stream, params);
            }
        }
        else
        {
            stream.writeBool (guitar.isBypassed (slot));
            copyPluginParameters (slot, params);
            writeFloats (stream, params);
        }
    }

    stream.writeDouble (0.0);
    stream.writeBool (!guitarPathOn);
    stream.writeDouble (instrumentLevelKnob.getValue());
    stream.writeBool (keysPathOn);
    stream.writeString (keysMidiInput);
    stream.writeInt (keysMidiChannel);

    auto& keys = keysChain();
    stream.writeInt (keys.getNumPlugins());
    for (int slot = 0; slot < keys.getNumPlugins(); ++slot)
        if (auto* plugin = keys.getPlugin (slot))
        {
            stream.writeString (plugin->getPluginDescription().createIdentifierString());
            stream.writeString (keys.getPluginDisplayName (slot));
            stream.writeString (keys.getPluginIcon (slot));
            stream.writeBool (keys.isBypassed (slot));
            stream.writeBool (keys.isMidiRouted (slot));
            juce::Array<float> all;
            for (auto* parameter : plugin->getParameters())
                all.add (parameter->getValue());
            writeFloats (stream, all);
        }
    return stream.getMemoryBlock();
}

void MainComponent::markCleanFromCurrentState()
{
    baselineFingerprint = fingerprintCurrentState (-1);
    presetDirty = false;
    editLatched = false;
    settleTicks = 30;
    updateSaveGlow();
}

void MainComponent::markDirty()
{
    if (loadingPreset || settleTicks > 0 || currentPresetIndex < 0)
        return;
    tunerSettleTicks = 0;
    if (!presetDirty)
    {
        presetDirty = true;
        updateSaveGlow();
    }
}

void MainComponent::absorbTunerSideEffects()
{
    if (!loadingPreset && !presetDirty && currentPresetIndex >= 0)
        tunerSettleTicks = 45;
}

void MainComponent::refreshDirtyState()
{
    auto setDirty = [this] (bool dirty)
    {
        if (presetDirty == dirty)
            return;
        presetDirty = dirty;
        updateSaveGlow();
    };
    if (dirtyRefreshPause > 0)
    {
        --dirtyRefreshPause;
        return;
    }
    if (editLatched)
    {
        setDirty (true);
        return;
    }
    if (currentPresetIndex < 0)
    {
        settleTicks = 0;
        tunerSettleTicks = 0;
        setDirty (false);
        return;
    }
    if (settleTicks > 0)
    {
        --settleTicks;
        baselineFingerprint = fingerprintCurrentState (-1);
        setDirty (false);
        return;
    }
    if (tunerSettleTicks > 0)
    {
        --tunerSettleTicks;
        if (presetDirty)
            tunerSettleTicks = 0;
        else
        {
            if (tunerSettleTicks == 0)
                baselineFingerprint = fingerprintCurrentState (-1);
            return;
        }
    }
    setDirty (fingerprintCurrentState (-1) != baselineFingerprint);
}

void MainComponent::updateSaveGlow()
{
    const bool glow = presetWriteTask == nullptr && presetDirty;
    setGlow (savePresetButton, glow);
    setGlow (revertPresetButton, glow);
    auto text = presetNameButton.getButtonText();
    while (text.endsWithChar ('*'))
        text = text.dropLastCharacters (1);
    if (glow && text != "No Preset" && text != "No Song")
        text << "*";
    if (text != presetNameButton.getButtonText())
        presetNameButton.setButtonText (text);
}

void MainComponent::updatePresetNameButton()
{
    const auto* setlist = setlistManager.getSetlist (currentSetlistIndex);
    juce::String name;
    const SetlistManager::Song* song = nullptr;
    if (!setlistMode)
        name = juce::isPositiveAndBelow (currentPresetIndex, presetManager.getNumPresets())
                   ? presetManager.getPresetName (currentPresetIndex)
                   : juce::String ("No Preset");
    else if (setlist != nullptr && juce::isPositiveAndBelow (currentSongIndex, setlist->songs.size()))
    {
        song = &setlist->songs.getReference (currentSongIndex);
        name = song->name.isNotEmpty() ? song->name : SetlistManager::formatSongTitle (*song);
        if (name.isEmpty())
            name = "Untitled";
    }
    else
        name = "No Song";

    const auto detail = setlistMode && setlist != nullptr ? setlist->name : juce::String();
    if (setlistModeButton.getProperties()[PropertyKeys::detail].toString() != detail)
    {
        setlistModeButton.getProperties().set (PropertyKeys::detail, detail);
        setlistModeButton.repaint();
        if (!getBounds().isEmpty())
            resized();
    }
    setlistModeButton.setTitle (setlistMode && detail.isNotEmpty() ? "SETLIST: " + detail
                                                                   : juce::String ("SETLIST"));
    presetNameButton.setButtonText (name);

    juce::String subtitle;
    if (setlistMode && song != nullptr)
    {
        const auto linked = song->preset.trim();
        subtitle = linked.isNotEmpty() ? "Preset: " + linked : juce::String ("No preset linked");
        if (song->band.isNotEmpty() && song->name.isNotEmpty())
            subtitle = song->band + "  \xc2\xb7  " + subtitle;
    }
    presetNameButton.getProperties().set (PropertyKeys::subtitle, subtitle);
    presetNameButton.getProperties().set (PropertyKeys::subtitleWarn, false);
    presetNameButton.getProperties().set (PropertyKeys::accentSuffix, juce::String());
    presetNameButton.repaint();

    revertPresetButton.setEnabled (
        juce::isPositiveAndBelow (currentPresetIndex, presetManager.getNumPresets()));
    savePresetButton.setTooltip (setlistMode              ? "Save preset for this song"
                                 : currentPresetIndex < 0 ? "Save as new preset"
                                                          : "Save to current preset");
    revertPresetButton.setTooltip ("Revert changes since this preset was loaded");
    browsePresetsButton.setTooltip (setlistMode ? "Open Setlist Manager" : "Open Preset Manager");
    setlistExpandButton.setTooltip (setlistExpanded ? "Collapse setlist" : "Expand setlist");

    const auto songs = setlist != nullptr ? setlist->songs.size() : 0;
    previousSongButton.setVisible (setlistMode);
    nextSongButton.setVisible (setlistMode);
    setlistExpandButton.setVisible (setlistMode);
    previousSongButton.setEnabled (setlistMode && songs >= 2);
    nextSongButton.setEnabled (setlistMode && songs >= 2);
    setlistExpandButton.setEnabled (setlistMode && songs >= 1);
    setlistExpandButton.setToggleState (setlistMode && setlistExpanded, juce::dontSendNotification);
    setlistSongList.setVisible (setlistMode && setlistExpanded);
    updateSaveGlow();
    if (setlistMode)
        resized();
}

bool MainComponent::readLiveSlot (int slot, juce::MemoryBlock& state, juce::Array<float>& params,
                                  bool& bypass, bool withState)
{
    auto* plugin = guitarChain().getPlugin (slot);
    if (chainMutationTicks > 0 || plugin == nullptr)
        return false;
    if (withState)
        guitarChain().getPluginState (slot, state);
    params.clearQuick();
    for (auto* parameter : plugin->getParameters())
        params.add (parameter->getValue());
    bypass = guitarChain().isBypassed (slot);
    return true;
}

void MainComponent::beginWatchingSlotEditor (int slot)
{
    ensureSlotSceneCount();
    auto* record = recordFor (slot);
    if (record == nullptr)
        return;
    const auto s = (size_t)activeScene;
    record->scenesDivergedAtWatchStart = record->scenesDiverged;
    record->dirtyAtWatchStart = presetDirty || editLatched;
    record->watchStartFingerprint = fingerprintCurrentState (slot);
    record->watchSceneState = record->sceneState[s];
    record->watchSceneParams = record->sceneParams[s];
    record->watchSceneBypass = record->sceneBypassed[s];
    record->watchStartMs = juce::Time::getMillisecondCounter();
    record->editGraceUntilMs = 0;
    record->watchBaselineTaken = false;
    attachPluginParamListeners();
}

void MainComponent::markUserEditIfChanged (int slot, bool compareState)
{
    auto* record = recordFor (slot);
    if (record == nullptr)
        return;
    if (record->watchStartMs != 0 && juce::Time::getMillisecondCounter() - record->watchStartMs < 200)
        return;
    juce::MemoryBlock state;
    juce::Array<float> params;
    bool bypass = false;
    if (!readLiveSlot (slot, state, params, bypass, compareState || !record->watchBaselineTaken))
        return;
    if (!record->watchBaselineTaken)
    {
        record->watchBaselineState = state;
        record->watchBaselineParams = params;
        record->watchBaselineBypass = bypass;
        record->watchBaselineTaken = true;
        return;
    }
    if (params == record->watchBaselineParams && (!compareState || state == record->watchBaselineState) &&
        bypass == record->watchBaselineBypass)
        return;
    if (compareState)
    {
        markSlotUserEdited (slot, &state, params, bypass);
        return;
    }
    const auto s = (size_t)activeScene;
    if (record->scenesDiverged && params == record->sceneParams[s] && bypass == record->sceneBypassed[s])
        return;
    markSlotUserEdited (slot, nullptr, params, bypass);
}

bool MainComponent::editorSessionUnchanged (int slot)
{
    auto* record = recordFor (slot);
    if (record == nullptr || !record->watchBaselineTaken)
        return true;
    juce::MemoryBlock state;
    juce::Array<float> params;
    bool bypass = false;
    if (!readLiveSlot (slot, state, params, bypass, true))
        return true;
    return params == record->watchBaselineParams && bypass == record->watchBaselineBypass &&
           state == record->watchBaselineState;
}

void MainComponent::finishWatchingSlotEditor (int slot)
{
    auto* record = recordFor (slot);
    if (record == nullptr)
        return;
    markUserEditIfChanged (slot, true);
    record = recordFor (slot);
    if (record == nullptr)
        return;
    if (editorSessionUnchanged (slot))
    {
        const auto s = (size_t)activeScene;
        record->editGraceUntilMs = 0;
        record->scenesDiverged = record->scenesDivergedAtWatchStart;
        record->sceneState[s] = record->watchSceneState;
        record->sceneParams[s] = record->watchSceneParams;
        record->sceneBypassed[s] = record->watchSceneBypass;
        guitarChainPanel.refreshSceneUi();
        const bool wasDirty = presetDirty;
        if (fingerprintCurrentState (slot) == record->watchStartFingerprint && !record->dirtyAtWatchStart &&
            !editLatched)
        {
            baselineFingerprint = fingerprintCurrentState (-1);
            presetDirty = false;
        }
        else
            presetDirty = editLatched || fingerprintCurrentState (-1) != baselineFingerprint;
        if (wasDirty != presetDirty)
            updateSaveGlow();
        return;
    }
    record->editGraceUntilMs = juce::Time::getMillisecondCounter() + 1500;
}

void MainComponent::markSlotUserEdited (int slot, const juce::MemoryBlock* state,
                                        const juce::Array<float>& params, bool bypass)
{
    ensureSlotSceneCount();
    auto* record = recordFor (slot);
    if (record == nullptr)
        return;
    if (!record->followsScenes)
    {
        if (currentPresetIndex >= 0)
            editLatched = true;
        markDirty();
        return;
    }
    const auto s = (size_t)activeScene;
    for (size_t other = 0; other < 4; ++other)
        if (other != s && record->sceneParams[other].isEmpty() && !record->sceneState[other].isEmpty() &&
            record->sceneState[other] == record->sceneState[s])
            record->sceneParams[other] = record->sceneParams[s];
    record->scenesDiverged = true;
    record->editedInScene = true;
    if (chainMutationTicks == 0)
    {
        if (state != nullptr)
            record->sceneState[s] = *state;
        record->sceneParams[s] = params;
        record->sceneBypassed[s] = bypass;
    }
    guitarChainPanel.refreshSceneUi();
    markDirty();
}

void MainComponent::pollLiveSceneChanges()
{
    const auto now = juce::Time::getMillisecondCounter();
    if (chainMutationTicks > 0 || now < pollNotBeforeMs)
        return;
    liveParamChanged = false;
    ensureSlotSceneCount();
    const auto count = juce::jmin ((int)liveSlotScenes.size(), guitarChain().getNumPlugins());
    for (int slot = 0; slot < count; ++slot)
        if (isSlotUnderEdit (liveSlotScenes[(size_t)slot], slot, now))
            markUserEditIfChanged (slot, false);
}

void MainComponent::beginChainMutation()
{
    chainMutationTicks = 4;
    guitarChainPanel.setHeavyUpdatesSuspended (true);
}

void MainComponent::flushPendingChainWork()
{
    if (chainMutationTicks > 0)
        return;
    guitarChainPanel.setHeavyUpdatesSuspended (false);
    attachPluginParamListeners();
    ensureNamedSceneSnapshots();
    guitarChainPanel.refreshSceneUi();
    if (std::exchange (sessionPersistPending, false))
        persistSession();
    if (std::exchange (fitPending, false))
        fitToChainContent();
}
