// The callbacks the main component sets on its chain panels, once, in its constructor.
#include "main/MainComponent.h"

#include "look/CorvaleLookAndFeel.h"
#include "main/AppModes.h"
#include "tool_panels/MetronomeComponent.h"

// Lets the tracker read the live controls and the preset state through functions, and tells the
// main component when the dirty state or a slot's scenes change.
void MainComponent::wireSceneTracker()
{
    auto& hooks = sceneTracker.hooks;
    // Read afresh at each call. These are values captureSession() stores as well.
    hooks.readControls = [this]
    {
        LiveSceneTracker::RigControls controls;
        controls.inputGain = inputGainKnob.getValue();
        controls.outputGain = outputGainKnob.getValue();
        controls.instrumentLevel = instrumentLevelKnob.getValue();
        controls.guitarPathOn = guitarPathOn;
        controls.keysPathOn = keysPathOn;
        controls.keysMidiInput = keysMidiInput;
        controls.keysMidiChannel = keysMidiChannel;
        return controls;
    };
    hooks.hasOpenEditor = [this] (int slot) { return guitarChainPanel.hasOpenEditor (slot); };
    // A negative index means that no preset is selected.
    hooks.hasPreset = [this] { return currentPresetIndex >= 0; };
    hooks.isLoadingPreset = [this] { return loadingPreset; };
    hooks.dirtyChanged = [this] { updateSaveGlow(); };
    hooks.slotScenesChanged = [this]
    {
        guitarChainPanel.refreshSceneUi();
        // An edit in a scene marks it unsaved on the Jam page too.
        if (jamWindowVisible)
            refreshJamSceneChoices();
    };
}

// Keeps the scene records in step with the guitar chain: record i belongs to plug-in i. Adding,
// duplicating, removing, restoring and moving a plug-in each make the same change to
// sceneTracker.slots(), or scene settings would end up on the wrong plug-in.
void MainComponent::wireGuitarChainPanel()
{
    auto& panel = guitarChainPanel;
    panel.onChainChanged = [this]
    {
        requestAlignmentReset();
        refreshOpenMidiDevicesPage();
        // The write waits until the chain has settled, because captureSession() leaves the plug-in
        // states empty while the chain is mutating.
        presetSession.writeSessionAfterChainSettles();
        fitPending = true;
        beginChainMutation();
        sceneTracker.reassessAfterChainChange();
    };
    panel.onPluginAdded = [this]
    {
        // Brings the active scene's record up to date before the list of records changes.
        syncActiveSceneFromLive (false);
        const auto slots = (size_t)guitarChain().getNumPlugins();
        // The new plug-in is already in the chain, so the records are cut to one fewer than the
        // plug-ins before its own is added. With 3 plug-ins and 3 records, one is dropped and a
        // fresh one takes index 2.
        while (!sceneTracker.slots().empty() && sceneTracker.slots().size() >= slots)
            sceneTracker.slots().pop_back();
        sceneTracker.slots().emplace_back();
        listenToSlot ((int)slots - 1);
        beginChainMutation();
    };
    panel.onBeforeDuplicate = [this] (int) { syncActiveSceneFromLive (false); };
    panel.onPluginDuplicated = [this] (int from, int to)
    {
        LiveSlotScenes copy;
        // A source without a record gives the copy a default one.
        if (juce::isPositiveAndBelow (from, (int)sceneTracker.slots().size()))
            copy = sceneTracker.slots()[(size_t)from];
        // The watch belongs to the source's editor, so the copy starts without one.
        copy.watchStartMs = 0;
        copy.watchStartFingerprint.reset();
        // Limits the position to the end of the list, since inserting past it is undefined: with 2
        // records, a target of 5 becomes 2.
        const auto at = juce::jlimit (0, (int)sceneTracker.slots().size(), to);
        sceneTracker.slots().insert (sceneTracker.slots().begin() + at, std::move (copy));
        listenToSlot (to);
        beginChainMutation();
    };
    panel.onUndoEntryPushed = [this] { chainUndoOrder.push_back (&guitarChainPanel); };
    panel.onPluginRemoved = [this] (int slot)
    {
        if (juce::isPositiveAndBelow (slot, (int)sceneTracker.slots().size()))
            sceneTracker.slots().erase (sceneTracker.slots().begin() + slot);
        // Drops any surplus at the end, so that there are never more records than plug-ins after a
        // removal.
        while (sceneTracker.slots().size() > (size_t)guitarChain().getNumPlugins())
            sceneTracker.slots().pop_back();
        if (guitarChain().getNumPlugins() == 0)
            sceneTracker.slots().shrink_to_fit();
    };
    panel.onSlotInstanceChanged = [this] (int)
    {
        attachPluginParamListeners();
        // A replaced instance is not an edit by the user. If the rig was clean, the current state
        // becomes the new reference; if it was dirty, it stays so.
        if (!sceneTracker.isDirty())
            markCleanFromCurrentState();
    };
    panel.onBeforeSlotUnloaded = [this] (int slot) { stopListeningToSlot (slot); };
    // Copies the slot's scenes into a token that the panel can hand back to onSlotScenesRestored.
    // Being a copy, it is not changed by later edits or by the removal of the record.
    panel.onCaptureSlotScenes = [this] (int slot) -> PluginChainComponent::SceneToken
    {
        if (!juce::isPositiveAndBelow (slot, (int)sceneTracker.slots().size()))
            return {};
        auto copy = std::make_shared<LiveSlotScenes> (sceneTracker.slots()[(size_t)slot]);
        copy->watchStartMs = 0;
        copy->watchStartFingerprint.reset();
        return copy;
    };
    panel.onBeforeSlotInserted = [this] (int) { syncActiveSceneFromLive (false); };
    panel.onSlotScenesRestored = [this] (int slot, PluginChainComponent::SceneToken token)
    {
        LiveSlotScenes record;
        // The cast is not checked at run time, so the token must be one made by
        // onCaptureSlotScenes. A null token gives a default record.
        if (token != nullptr)
            record = *std::static_pointer_cast<LiveSlotScenes> (token);
        const auto at = juce::jlimit (0, (int)sceneTracker.slots().size(), slot);
        sceneTracker.slots().insert (sceneTracker.slots().begin() + at, std::move (record));
        listenToSlot (slot);
        beginChainMutation();
    };
    panel.onPluginMoved = [this] (int from, int to)
    {
        const auto count = (int)sceneTracker.slots().size();
        if (from == to || !juce::isPositiveAndBelow (from, count) || !juce::isPositiveAndBelow (to, count))
            return;
        // The target is the index after the move. Moving 0 to 2 in A B C D leaves B C D after the
        // erase, and inserting at 2 gives B C A D.
        auto record = std::move (sceneTracker.slots()[(size_t)from]);
        sceneTracker.slots().erase (sceneTracker.slots().begin() + from);
        sceneTracker.slots().insert (sceneTracker.slots().begin() + to, std::move (record));
    };
    panel.onBypassToggled = [this] (int slot)
    {
        requestAlignmentReset();
        // For a slot that follows scenes, the bypass belongs to the active scene and the other
        // scenes keep theirs. captureSession() reads it from this record, so it has to be stored
        // here.
        if (auto* record = recordFor (slot); record != nullptr && record->followsScenes)
        {
            record->sceneBypassed[(size_t)sceneTracker.activeScene()] = guitarChain().isBypassed (slot);
            record->editedInScene = true;
            guitarChainPanel.refreshSceneUi();
            if (jamWindowVisible)
                refreshJamSceneChoices();
        }
    };
    panel.hasDistinctScenes = [this] (int slot) { return slotHasDistinctScenes (slot); };
    panel.sceneDiffersForSlot = [this] (int slot, int scene)
    { return slotSceneHasOwnSettings (slot, scene); };
    panel.isSceneShown = [this] (int scene) { return isSceneShownOnMainUi (scene); };
    panel.getActiveScene = [this] { return sceneTracker.activeScene(); };
    panel.sceneNameFor = [this] (int scene)
    {
        // Works on a copy, so filling up the names for display leaves the tracker's list
        // unchanged.
        auto names = sceneTracker.sceneNames();
        RigPreset::ensureSceneNameList (names);
        return juce::isPositiveAndBelow (scene, names.size()) ? RigPreset::sanitiseSceneName (names[scene])
                                                              : juce::String();
    };
    // The slot is ignored, because a scene applies to the whole rig.
    panel.onSceneLetterClicked = [this] (int, int scene) { switchToScene (scene); };
    panel.onEditorShown = [this] (int slot) { beginWatchingSlotEditor (slot); };
    panel.onEditorClosed = [this] (int slot) { finishWatchingSlotEditor (slot); };
    panel.onEditorTouched = [this] (int slot)
    {
        auto* record = recordFor (slot);
        if (record == nullptr)
            return;
        // Touches in the first 80 ms of a watch are not counted: with a start at 5000, one at 5060
        // is ignored and one at 5080 goes on. A start of 0 means no watch is running.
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
        // The first plug-in switches the keys path on. Later ones leave it as the user set it.
        if (keysChain().getNumPlugins() == 1)
            keysPathOn = true;
    };
    panel.onUndoEntryPushed = [this] { chainUndoOrder.push_back (&keysChainPanel); };
    // Unlike the guitar chain, this one has no scene records to adjust, and the session is written
    // and the window fitted at once.
    panel.onChainChanged = [this]
    {
        requestAlignmentReset();
        updateInstrumentRouting();
        refreshOpenMidiDevicesPage();
        sceneTracker.keysChainChanged();
        persistSession();
        updateRigViewUi();
        fitToChainContent();
    };
    // A touch marks the rig as changed without comparing states, as the guitar side does.
    panel.onEditorTouched = [this] (int) { markDirty(); };
}

// Builds the set of functions through which the app modes read and change the main component, then
// creates them with it. The functions capture this, so the main component must outlive appModes.
void MainComponent::createAppModes()
{
    AppModes::Host host;
    host.setMode = [this] (AppMode mode) { appMode = mode; };
    host.setJamShown = [this] (bool shown) { jamWindowVisible = shown; };
    host.setSongSelection = [this] (int setlist, int song)
    {
        currentSetlistIndex = setlist;
        currentSongIndex = song;
    };
    host.syncMetronomePanel = [this]
    {
        // The call does nothing while there is no metronome panel.
        if (metronomeTool != nullptr)
            metronomeTool->syncFromEngine();
    };
    host.updateMetronomeButton = [this] { updateMetronomeButton(); };
    host.setMetronomeClickControlEnabled = [this] (bool enabled)
    {
        if (metronomeTool != nullptr)
            metronomeTool->setClickControlEnabled (enabled);
    };
    // Taken from the shell once, here, so it must be set before this runs. The pinned state below
    // is asked from the shell at each call instead.
    host.mainWindowScale = shell.mainWindowScale;
    host.isPinnedOnTop = [this] { return shell.isPinnedOnTop != nullptr && shell.isPinnedOnTop(); };
    host.loadFlag = [this] (const char* key, bool defaultValue) { return loadFlag (key, defaultValue); };
    host.saveFlag = [this] (const char* key, bool value) { saveFlag (key, value); };
    host.repaintModeStrip = [this] { repaint (modeStripBounds); };
    // Returns the previous value, so that a caller can put it back and nested batches work: an
    // inner call with true gets true, restores true, and the outer batch goes on.
    host.setLayoutBatch = [this] (bool batch) { return std::exchange (layoutBatch, batch); };
    host.docking.isJamShown = [this] { return jamWindowVisible; };
    // From the main window's own record of its place, as the docking reads it.
    host.docking.headerTopOnScreen = [this]
    {
        auto* top = getTopLevelComponent();
        // The window's place on the screen plus the header's offset inside it: a window at 100
        // with the header 30 below its top gives 130.
        return top->getY() + top->getLocalPoint (this, juce::Point<int> (0, headerBounds.getY())).y;
    };
    appModes = std::make_unique<AppModes> (*this, std::move (host), shell.sideWindowPreferences);
}
