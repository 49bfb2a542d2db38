// The callbacks the main component sets on its chain panels, once, in its constructor.
#include "main/MainComponent.h"

#include "look/CorvaleLookAndFeel.h"

void MainComponent::wireGuitarChainPanel()
{
    auto& panel = guitarChainPanel;
    panel.onChainChanged = [this]
    {
        requestAlignmentReset();
        settleTicks = 0;
        tunerSettleTicks = 0;
        sessionPersistPending = true;
        fitPending = true;
        beginChainMutation();
        const bool wasDirty = presetDirty;
        presetDirty = fingerprintCurrentState (-1) != baselineFingerprint;
        editLatched = presetDirty;
        if (wasDirty != presetDirty)
            updateSaveGlow();
    };
    panel.onPluginAdded = [this]
    {
        syncActiveSceneFromLive (false);
        const auto slots = (size_t)guitarChain().getNumPlugins();
        while (!liveSlotScenes.empty() && liveSlotScenes.size() >= slots)
            liveSlotScenes.pop_back();
        liveSlotScenes.emplace_back();
        listenToSlot ((int)slots - 1);
        beginChainMutation();
    };
    panel.onBeforeDuplicate = [this] (int) { syncActiveSceneFromLive (false); };
    panel.onPluginDuplicated = [this] (int from, int to)
    {
        LiveSlotScenes copy;
        if (juce::isPositiveAndBelow (from, (int)liveSlotScenes.size()))
            copy = liveSlotScenes[(size_t)from];
        copy.watchStartMs = 0;
        copy.watchStartFingerprint.reset();
        const auto at = juce::jlimit (0, (int)liveSlotScenes.size(), to);
        liveSlotScenes.insert (liveSlotScenes.begin() + at, std::move (copy));
        listenToSlot (to);
        beginChainMutation();
    };
    panel.onUndoEntryPushed = [this] { chainUndoOrder.push_back (&guitarChainPanel); };
    panel.onPluginRemoved = [this] (int slot)
    {
        if (juce::isPositiveAndBelow (slot, (int)liveSlotScenes.size()))
            liveSlotScenes.erase (liveSlotScenes.begin() + slot);
        while (liveSlotScenes.size() > (size_t)guitarChain().getNumPlugins())
            liveSlotScenes.pop_back();
        if (guitarChain().getNumPlugins() == 0)
            liveSlotScenes.shrink_to_fit();
    };
    panel.onSlotInstanceChanged = [this] (int)
    {
        attachPluginParamListeners();
        if (!presetDirty)
            markCleanFromCurrentState();
    };
    panel.onBeforeSlotUnloaded = [this] (int slot) { stopListeningToSlot (slot); };
    panel.onCaptureSlotScenes = [this] (int slot) -> PluginChainComponent::SceneToken
    {
        if (!juce::isPositiveAndBelow (slot, (int)liveSlotScenes.size()))
            return {};
        auto copy = std::make_shared<LiveSlotScenes> (liveSlotScenes[(size_t)slot]);
        copy->watchStartMs = 0;
        copy->watchStartFingerprint.reset();
        return copy;
    };
    panel.onBeforeSlotInserted = [this] (int) { syncActiveSceneFromLive (false); };
    panel.onSlotScenesRestored = [this] (int slot, PluginChainComponent::SceneToken token)
    {
        LiveSlotScenes record;
        if (token != nullptr)
            record = *std::static_pointer_cast<LiveSlotScenes> (token);
        const auto at = juce::jlimit (0, (int)liveSlotScenes.size(), slot);
        liveSlotScenes.insert (liveSlotScenes.begin() + at, std::move (record));
        listenToSlot (slot);
        beginChainMutation();
    };
    panel.onPluginMoved = [this] (int from, int to)
    {
        const auto count = (int)liveSlotScenes.size();
        if (from == to || !juce::isPositiveAndBelow (from, count) || !juce::isPositiveAndBelow (to, count))
            return;
        auto record = std::move (liveSlotScenes[(size_t)from]);
        liveSlotScenes.erase (liveSlotScenes.begin() + from);
        liveSlotScenes.insert (liveSlotScenes.begin() + to, std::move (record));
    };
    panel.onBypassToggled = [this] (int slot)
    {
        requestAlignmentReset();
        if (auto* record = recordFor (slot); record != nullptr && record->followsScenes)
        {
            record->sceneBypassed[(size_t)activeScene] = guitarChain().isBypassed (slot);
            record->editedInScene = true;
            guitarChainPanel.refreshSceneUi();
        }
    };
    panel.hasDistinctScenes = [this] (int slot) { return slotHasDistinctScenes (slot); };
    panel.sceneDiffersForSlot = [this] (int slot, int scene)
    { return slotSceneHasOwnSettings (slot, scene); };
    panel.isSceneShown = [this] (int scene) { return isSceneShownOnMainUi (scene); };
    panel.getActiveScene = [this] { return activeScene; };
    panel.sceneNameFor = [this] (int scene)
    {
        auto names = sceneNames;
        RigPreset::ensureSceneNameList (names);
        return juce::isPositiveAndBelow (scene, names.size()) ? RigPreset::sanitiseSceneName (names[scene])
                                                              : juce::String();
    };
    panel.onSceneLetterClicked = [this] (int, int scene) { switchToScene (scene); };
    panel.onEditorShown = [this] (int slot) { beginWatchingSlotEditor (slot); };
    panel.onEditorClosed = [this] (int slot) { finishWatchingSlotEditor (slot); };
    panel.onEditorTouched = [this] (int slot)
    {
        auto* record = recordFor (slot);
        if (record == nullptr)
            return;
        if (record->watchStartMs != 0 && juce::Time::getMillisecondCounter() < record->watchStartMs + 80)
            return;
        markUserEditIfChanged (slot, false);
    };
}

void MainComponent::wireKeysChainPanel()
{
    auto& panel = keysChainPanel;
    panel.onPluginAdded = [this]
    {
        if (keysChain().getNumPlugins() == 1)
            keysPathOn = true;
    };
    panel.onUndoEntryPushed = [this] { chainUndoOrder.push_back (&keysChainPanel); };
    panel.onChainChanged = [this]
    {
        requestAlignmentReset();
        updateInstrumentRouting();
        settleTicks = 0;
        if (!loadingPreset && currentPresetIndex >= 0)
        {
            tunerSettleTicks = 0;
            if (!presetDirty)
            {
                presetDirty = true;
                updateSaveGlow();
            }
        }
        persistSession();
        updateRigViewUi();
        fitToChainContent();
    };
    panel.onEditorTouched = [this] (int) { markDirty(); };
}
