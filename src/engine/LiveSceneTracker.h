#pragma once

#include "engine/rig/PluginChain.h"

#include <juce_audio_processors/juce_audio_processors.h>

#include <array>
#include <atomic>
#include <functional>
#include <memory>
#include <vector>

// The scenes of the live guitar chain and the preset's change tracking: per-slot scene snapshots
// kept beside the chain in slot order, a fingerprint of everything a preset stores, and editor
// watches that tell a plug-in's own state changes from the user's edits. It knows no window: its
// owner tells it what the controls hold and which editors are open, and hears when the dirty
// state or a slot's scenes changed. Message thread, apart from noteLiveChange.
class LiveSceneTracker
{
public:
    // The scene snapshots of one guitar slot.
    struct SlotScenes
    {
        bool followsScenes = true;
        bool scenesDiverged = false;
        bool editedInScene = false;
        bool scenesDivergedAtWatchStart = false;
        bool dirtyAtWatchStart = false;
        bool watchBaselineTaken = false;
        juce::uint64 captureStamp = 0;
        juce::uint32 watchStartMs = 0;
        juce::uint32 editGraceUntilMs = 0;
        bool watchBaselineBypass = false;
        bool watchSceneBypass = false;
        juce::MemoryBlock watchBaselineState;
        juce::MemoryBlock watchStartFingerprint;
        juce::MemoryBlock watchSceneState;
        juce::Array<float> watchBaselineParams;
        juce::Array<float> watchSceneParams;
        std::array<juce::MemoryBlock, 4> sceneState;
        std::array<std::shared_ptr<juce::MemoryBlock>, 4> digestSource;
        std::array<juce::uint64, 4> sceneDigest{};
        std::array<bool, 4> sceneBypassed{};
        std::array<juce::Array<float>, 4> sceneParams;
    };

    // The rig's settings outside the chains that a preset stores.
    struct RigControls
    {
        double inputGain = 0.0, outputGain = 0.0, instrumentLevel = 0.0;
        bool guitarPathOn = true, keysPathOn = false;
        juce::String keysMidiInput;
        int keysMidiChannel = 0;
    };

    // Set once by the owner; a hook left empty means: no controls, no editor open, no preset,
    // not loading, nobody to tell, the system's millisecond counter.
    struct Hooks
    {
        std::function<RigControls()> readControls;
        std::function<bool (int slot)> hasOpenEditor;
        std::function<bool()> hasPreset;
        std::function<bool()> isLoadingPreset;
        std::function<void()> dirtyChanged;
        std::function<void()> slotScenesChanged;
        std::function<juce::uint32()> now;
    };

    LiveSceneTracker (PluginChain& guitar, PluginChain& keys);
    Hooks hooks;

    // Slot records, in the guitar chain's slot order.
    std::vector<SlotScenes>& slots() { return records; }
    const std::vector<SlotScenes>& slots() const { return records; }
    SlotScenes* recordFor (int slot);
    void ensureSlotSceneCount();
    // The slot's automatable parameter values (none while the chain is being changed).
    void copyPluginParameters (int slot, juce::Array<float>& out) const;
    void captureSlotSceneFromLive (int slot, int scene);
    bool slotHasDistinctScenes (int slot) const;
    bool slotSceneHasOwnSettings (int slot, int scene) const;
    void seedEquivalentSceneParameters (SlotScenes& record);
    // Every shown scene of a following slot gets a snapshot, from the first scene or the live slot.
    void ensureNamedSceneSnapshots();
    bool anyFollowingSlotWithoutSnapshots() const;
    void syncActiveSceneFromLive (bool seed);
    bool isSlotUnderEdit (const SlotScenes& record, int slot, juce::uint32 now) const;
    juce::uint32 now() const;

    // The scene names and the active scene.
    juce::StringArray& sceneNames() { return names; }
    const juce::StringArray& sceneNames() const { return names; }
    int activeScene() const { return active; }
    void setActiveScene (int scene) { active = scene; }
    bool isSceneShown (int scene) const;
    int firstSceneIndex() const;
    int revision() const { return sceneRevision; }
    void setRevision (int value) { sceneRevision = value; }
    // Live polling waits this long after a scene switch.
    void holdPollFor (juce::uint32 ms) { pollNotBeforeMs = now() + ms; }

    // Plug-in listeners call this from any thread; changes while muted are ours, not the user's.
    void noteLiveChange();
    void muteChanges() { ++listenerMute; }
    void unmuteChanges() { --listenerMute; }
    juce::uint64 changeCount() const { return paramChangeCounter.load(); }
    bool liveChangedSincePoll() const { return liveParamChanged.load(); }

    // A chain edit holds snapshots and polling for a few ticks while the chain settles.
    void beginChainMutation() { chainMutationTicks = 4; }
    bool isChainMutating() const { return chainMutationTicks > 0; }
    // One tick of the settling; true when it has just ended.
    bool tickChainMutation() { return chainMutationTicks > 0 && --chainMutationTicks == 0; }

    // Dirty state against the fingerprint of the last load or save.
    juce::MemoryBlock fingerprint (int exclude);
    bool isDirty() const { return dirty; }
    bool isDirtyOrLatched() const { return dirty || editLatched; }
    bool differsFromBaseline() { return fingerprint (-1) != baseline; }
    bool isSettling() const { return settleTicks > 0 || tunerSettleTicks > 0; }
    void markClean();
    void markDirty();
    void absorbTunerSideEffects();
    void refreshDirtyState();
    void pauseDirtyRefresh (int ticks) { dirtyRefreshPause = ticks; }
    // The guitar chain changed: compared again now, and a difference stays until saved.
    void reassessAfterChainChange();
    // The keys chain changed: dirty at once when a preset is loaded.
    void keysChainChanged();
    // A preset-level edit (scene names): dirty until saved, whatever the fingerprint says.
    void latchEdit();
    // A background save failed: the rig is dirty against what was being saved.
    void markDirtyAgainst (const juce::MemoryBlock& savedFingerprint);
    // A scene switch of a clean rig: what the rig holds now is clean.
    void acceptLiveAsBaseline();
    // No preset stands behind the rig any more.
    void forgetBaseline();

    // Editor watches: a user's edit in an open editor goes into the active scene.
    void beginWatchingSlotEditor (int slot);
    void markUserEditIfChanged (int slot, bool compareState);
    void finishWatchingSlotEditor (int slot);
    void markSlotUserEdited (int slot, const juce::MemoryBlock* state, const juce::Array<float>& params,
                             bool bypass);
    void pollLiveSceneChanges();

private:
    bool scenesDiffer (const SlotScenes& record, int a, int b) const;
    bool readLiveSlot (int slot, juce::MemoryBlock& state, juce::Array<float>& params, bool& bypass,
                       bool withState);
    bool editorSessionUnchanged (int slot);
    void appendSceneFingerprint (juce::MemoryOutputStream& stream, int slot, int scene);
    void setDirty (bool value);
    bool hasPreset() const { return hooks.hasPreset && hooks.hasPreset(); }
    bool isLoadingPreset() const { return hooks.isLoadingPreset && hooks.isLoadingPreset(); }
    void tellDirtyChanged() const;
    void tellSlotScenesChanged() const;

    PluginChain& guitar;
    PluginChain& keys;
    std::vector<SlotScenes> records;
    juce::StringArray names;
    int active = 0;
    int sceneRevision = 0;
    bool dirty = false, editLatched = false;
    int settleTicks = 0, tunerSettleTicks = 0, dirtyRefreshPause = 0;
    juce::MemoryBlock baseline;
    int chainMutationTicks = 0;
    juce::uint32 pollNotBeforeMs = 0;
    std::atomic<juce::uint64> paramChangeCounter{0};
    std::atomic<bool> liveParamChanged{false};
    std::atomic<int> listenerMute{0};

    JUCE_DECLARE_NON_COPYABLE (LiveSceneTracker)
};
