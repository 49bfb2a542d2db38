// Live slot scenes and scene switching: the per-slot snapshots beside the live guitar chain, and
// the switch that gives new state only to the slots whose scenes differ.
#include "main/MainComponent.h"

#include "core/Log.h"
#include "look/ComponentIds.h"
#include "look/ThemedDialogs.h"

MainComponent::LiveSlotScenes* MainComponent::recordFor (int slot)
{
    return juce::isPositiveAndBelow (slot, (int)liveSlotScenes.size()) ? &liveSlotScenes[(size_t)slot]
                                                                       : nullptr;
}

void MainComponent::ensureSlotSceneCount()
{
    while ((int)liveSlotScenes.size() < guitarChain().getNumPlugins())
        liveSlotScenes.emplace_back();
}

void MainComponent::copyPluginParameters (int slot, juce::Array<float>& out) const
{
    out.clearQuick();
    if (chainMutationTicks > 0)
        return;
    if (auto* plugin = audioEngine.getPluginChain().getPlugin (slot))
        for (auto* parameter : plugin->getParameters())
            if (parameter->isAutomatable())
                out.add (parameter->getValue());
}

void MainComponent::captureSlotSceneFromLive (int slot, int scene)
{
    auto* record = recordFor (slot);
    if (!juce::isPositiveAndBelow (scene, 4) || record == nullptr || !record->followsScenes ||
        chainMutationTicks > 0)
        return;
    const auto s = (size_t)scene;
    guitarChain().getPluginState (slot, record->sceneState[s]);
    record->sceneBypassed[s] = guitarChain().isBypassed (slot);
    copyPluginParameters (slot, record->sceneParams[s]);
    record->captureStamp = paramChangeCounter.load();
}

bool MainComponent::isSceneShownOnMainUi (int scene) const
{
    auto names = sceneNames;
    while (names.size() < 4)
        names.add ({});
    return juce::isPositiveAndBelow (scene, 4) && RigPreset::isScenePopulated (names[scene], scene);
}

int MainComponent::firstSceneIndex() const
{
    for (int i = 0; i < 4; ++i)
        if (isSceneShownOnMainUi (i))
            return i;
    return 0;
}

bool MainComponent::scenesDiffer (const LiveSlotScenes& record, int a, int b) const
{
    const auto sa = (size_t)a, sb = (size_t)b;
    if (record.sceneState[sa] != record.sceneState[sb] ||
        record.sceneBypassed[sa] != record.sceneBypassed[sb])
        return true;
    const auto& pa = record.sceneParams[sa];
    const auto& pb = record.sceneParams[sb];
    return !pa.isEmpty() && !pb.isEmpty() && pa != pb;
}

bool MainComponent::slotHasDistinctScenes (int slot) const
{
    if (!juce::isPositiveAndBelow (slot, (int)liveSlotScenes.size()))
        return false;
    const auto& record = liveSlotScenes[(size_t)slot];
    if (!record.followsScenes)
        return false;
    int shown = 0;
    for (int i = 0; i < 4; ++i)
        shown += isSceneShownOnMainUi (i) ? 1 : 0;
    if (shown < 2)
        return false;
    const auto first = firstSceneIndex();
    for (int i = first + 1; i < 4; ++i)
        if (isSceneShownOnMainUi (i) && scenesDiffer (record, first, i))
            return true;
    return false;
}

bool MainComponent::slotSceneHasOwnSettings (int slot, int scene) const
{
    if (!juce::isPositiveAndBelow (scene, 4) ||
        !juce::isPositiveAndBelow (slot, (int)liveSlotScenes.size()) || !isSceneShownOnMainUi (scene))
        return false;
    const auto& record = liveSlotScenes[(size_t)slot];
    const auto first = firstSceneIndex();
    return record.followsScenes && scene != first && scenesDiffer (record, first, scene);
}

void MainComponent::seedEquivalentSceneParameters (LiveSlotScenes& record)
{
    const auto active = (size_t)activeScene;
    if (record.sceneParams[active].isEmpty() || record.sceneState[active].isEmpty())
        return;
    for (size_t s = 0; s < 4; ++s)
        if (s != active && record.sceneParams[s].isEmpty() &&
            record.sceneState[s] == record.sceneState[active])
            record.sceneParams[s] = record.sceneParams[active];
}

void MainComponent::ensureNamedSceneSnapshots()
{
    ensureSlotSceneCount();
    const auto count = juce::jmin ((int)liveSlotScenes.size(), guitarChain().getNumPlugins());
    const auto first = firstSceneIndex();
    for (int slot = 0; slot < count; ++slot)
    {
        auto& record = liveSlotScenes[(size_t)slot];
        if (!record.followsScenes)
            continue;
        std::array<bool, 4> missing{};
        bool anyMissing = false;
        for (size_t s = 0; s < 4; ++s)
        {
            missing[s] = isSceneShownOnMainUi ((int)s) && record.sceneState[s].isEmpty() &&
                         record.sceneParams[s].isEmpty();
            anyMissing = anyMissing || missing[s];
        }
        if (!anyMissing)
            continue;

        juce::MemoryBlock state;
        juce::Array<float> params;
        bool bypass = false;
        const auto f = (size_t)first;
        if (first != activeScene && (!record.sceneState[f].isEmpty() || !record.sceneParams[f].isEmpty()))
        {
            state = record.sceneState[f];
            params = record.sceneParams[f];
            bypass = record.sceneBypassed[f];
        }
        else
        {
            guitarChain().getPluginState (slot, state);
            copyPluginParameters (slot, params);
            bypass = guitarChain().isBypassed (slot);
        }
        if (state.isEmpty() && params.isEmpty())
            continue;
        for (size_t s = 0; s < 4; ++s)
        {
            if (!missing[s])
                continue;
            record.sceneState[s] = state;
            record.sceneParams[s] = params;
            record.sceneBypassed[s] = bypass;
            if ((int)s == activeScene)
                record.captureStamp = paramChangeCounter.load();
        }
    }
}

void MainComponent::syncActiveSceneFromLive (bool seed)
{
    const auto count = juce::jmin ((int)liveSlotScenes.size(), guitarChain().getNumPlugins());
    const auto s = (size_t)activeScene;
    const auto now = juce::Time::getMillisecondCounter();
    for (int slot = 0; slot < count; ++slot)
    {
        auto& record = liveSlotScenes[(size_t)slot];
        if (!record.followsScenes)
            continue;
        juce::Array<float> live;
        copyPluginParameters (slot, live);
        const auto counter = paramChangeCounter.load();
        const bool editing = isSlotUnderEdit (record, slot, now);

        if (record.sceneState[s].isEmpty())
            captureSlotSceneFromLive (slot, activeScene);
        else if (seed)
        {
            record.sceneParams[s] = live;
            record.sceneBypassed[s] = guitarChain().isBypassed (slot);
            record.captureStamp = counter;
        }
        else if (editing || record.captureStamp != counter || live != record.sceneParams[s])
            captureSlotSceneFromLive (slot, activeScene);
        else
            record.sceneBypassed[s] = guitarChain().isBypassed (slot);

        if (seed)
            seedEquivalentSceneParameters (record);
    }
}

bool MainComponent::isSlotUnderEdit (const LiveSlotScenes& record, int slot, juce::uint32 now) const
{
    return guitarChainPanel.hasOpenEditor (slot) || now < record.editGraceUntilMs;
}

MainComponent::SceneFadeScope::~SceneFadeScope()
{
    if (owner.sceneFadeActive)
    {
        owner.guitarChain().endStateChangeFade();
        owner.sceneFadeActive = false;
    }
}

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
        if (live != stored)
        {
            juce::PluginDescription description;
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
    guitarChain().setBypassed (slot, record->sceneBypassed[(size_t)scene]);
    return true;
}

void MainComponent::switchToScene (int scene)
{
    if (backgroundLoading)
    {
        if (juce::isPositiveAndBelow (scene, 4))
            pendingScene = scene;
        return;
    }
    if (!juce::isPositiveAndBelow (scene, 4) || scene == activeScene)
    {
        updateSceneButtons();
        return;
    }

    // Whatever way the switch ends, a fade begun here ends here.
    const SceneFadeScope fadeGuard{*this};

    const auto count = juce::jmin ((int)liveSlotScenes.size(), guitarChain().getNumPlugins());
    const auto now = juce::Time::getMillisecondCounter();
    const auto from = activeScene;
    const auto a = (size_t)from, t = (size_t)scene;

    for (int slot = 0; slot < count; ++slot)
    {
        const auto& record = liveSlotScenes[(size_t)slot];
        if (record.followsScenes && record.watchBaselineTaken && isSlotUnderEdit (record, slot, now))
            markUserEditIfChanged (slot, true);
    }
    const bool wasDirty = presetDirty;

    juce::Array<int> applied;
    for (int slot = 0; slot < count; ++slot)
    {
        auto& record = liveSlotScenes[(size_t)slot];
        if (!record.followsScenes)
            continue;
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
        const bool keep = !underEdit && !liveParamChanged.load() && chainMutationTicks == 0 &&
                          record.captureStamp == paramChangeCounter.load() &&
                          !record.sceneState[a].isEmpty() && record.sceneState[a] == record.sceneState[t] &&
                          live == record.sceneParams[a] &&
                          (record.sceneParams[t].isEmpty() || record.sceneParams[t] == live);
        bool ok;
        ++listenerMute;
        if (keep)
        {
            record.sceneBypassed[a] = guitarChain().isBypassed (slot);
            ok = applySlotScene (slot, scene, true);
        }
        else
        {
            if (presetDirty && recentlyEdited)
                captureSlotSceneFromLive (slot, from);
            ok = applySlotScene (slot, scene, false);
        }
        --listenerMute;
        applied.add (slot);

        if (!ok)
        {
            juce::StringArray notRestored;
            ++listenerMute;
            for (auto done : applied)
                if (!applySlotScene (done, from, false))
                    notRestored.add (guitarChain().getPluginName (done));
            --listenerMute;
            for (auto done : applied)
            {
                auto& doneRecord = liveSlotScenes[(size_t)done];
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

        if (record.sceneParams[t].isEmpty())
            copyPluginParameters (slot, record.sceneParams[t]);
        record.captureStamp = paramChangeCounter.load();
        record.editedInScene = false;
        if (underEdit)
        {
            record.watchSceneState = record.sceneState[t];
            record.watchSceneParams = record.sceneParams[t];
            record.watchSceneBypass = record.sceneBypassed[t];
            record.scenesDivergedAtWatchStart = record.scenesDiverged;
            record.dirtyAtWatchStart = presetDirty || editLatched;
            record.watchBaselineTaken = false;
        }
    }

    activeScene = scene;
    ++sceneRevision;
    pollNotBeforeMs = juce::Time::getMillisecondCounter() + 500;
    updateSceneButtons();

    if (wasDirty)
        refreshDirtyState();
    else
    {
        baselineFingerprint = fingerprintCurrentState (-1);
        if (presetDirty)
        {
            presetDirty = false;
            updateSaveGlow();
        }
    }

    juce::WeakReference<MainComponent> weak (this);
    juce::MessageManager::callAsync (
        [weak]
        {
            if (weak != nullptr)
                weak->persistSceneSelection();
        });
}

void MainComponent::persistSceneSelection()
{
    if (presetDirty || startupPending || loadingPreset)
    {
        persistSession();
        return;
    }
    if (sessionFileProtected)
        return;
    const auto scene = activeScene;
    juce::WeakReference<MainComponent> weak (this);
    auto* store = &presetManager;
    sessionWriter.writeSceneSelection (
        [store, scene, weak]
        {
            if (store->saveLastSceneSelection (scene))
                return;
            juce::MessageManager::callAsync (
                [weak]
                {
                    if (weak != nullptr)
                        weak->persistSession();
                });
        });
}
