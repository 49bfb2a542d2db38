/*
 * Drives a LiveSceneTracker by hand over real test plug-ins to pin down when a change counts as
 * the user's edit, when it makes the rig dirty and which scene snapshots it reaches. The tracker
 * reads the knobs, the open editor and the time through hooks bound to fixture members, so a test
 * changes a member or a parameter and then calls the tracker's refresh, poll or tick itself. Tests
 * that expect a dirty rig first run the settling out, because until then changes leave it clean.
 */
#include "engine/LiveSceneTracker.h"
#include "RigFixturePlugins.h"
#include "support/TestSupport.h"

using namespace rigtest;

namespace
{
// A guitar chain of two test effects, tracked with a clock and an editor flag the test moves.
class TrackedRig : public ::testing::Test
{
protected:
    void SetUp() override
    {
        guitar.prepare (48000.0, 128, 2);
        keys.prepare (48000.0, 128, 2);
        ASSERT_EQ (guitar.addPlugin (testFx(), formats(), fxState (0.5f), false, -1), "");
        ASSERT_EQ (guitar.addPlugin (testFx(), formats(), fxState (1.0f), false, -1), "");
        auto& hooks = tracker.hooks;
        hooks.readControls = [this] { return controls; };
        hooks.hasOpenEditor = [this] (int slot) { return slot == openEditor; };
        hooks.hasPreset = [] { return true; };
        hooks.dirtyChanged = [this] { ++dirtyCalls; };
        hooks.now = [this] { return clock; };
        // The names come before the snapshots, since only named scenes get one: here scenes 0 and
        // 1 are filled while 2 and 3 stay empty.
        tracker.sceneNames() = {"Verse", "Chorus", "", ""};
        tracker.ensureSlotSceneCount();
        tracker.ensureNamedSceneSnapshots();
    }

    // Looks the parameter up by name. A missing one fails the test without stopping it, and the
    // first parameter is returned because a reference has to be.
    juce::AudioProcessorParameter& gain (int slot)
    {
        for (auto* parameter : guitar.getPlugin (slot)->getParameters())
            if (parameter->getName (32) == "Gain")
                return *parameter;
        ADD_FAILURE() << "no Gain parameter";
        return *guitar.getPlugin (slot)->getParameters()[0];
    }

    // Loaded and saved: the dirty comparison settles before it compares.
    void markCleanAndSettle()
    {
        tracker.markClean();
        while (tracker.isSettling())
            tracker.refreshDirtyState();
    }

    // The chains are declared before the tracker built on them, so they are constructed first and
    // destroyed last.
    PluginChain guitar, keys{true};
    LiveSceneTracker tracker{guitar, keys};
    LiveSceneTracker::RigControls controls;
    // -1 matches no slot, so every editor counts as closed.
    int openEditor = -1;
    int dirtyCalls = 0;
    // Milliseconds, moved only by the tests. Starting at 10000 keeps times taken from it apart
    // from the 0 that editGraceUntilMs holds when no grace runs.
    juce::uint32 clock = 10000;
};
} // namespace

TEST_F (TrackedRig, DirtyFollowsTheFingerprintOfEverythingAPresetStores)
{
    // A parameter of a slot that follows no scenes, a knob, a keys-path setting: each makes the
    // rig dirty, and putting it back makes it clean again.
    tracker.slots()[1].followsScenes = false;
    markCleanAndSettle();
    EXPECT_FALSE (tracker.isDirty());
    const auto before = gain (1).getValue();
    gain (1).setValue (0.1f);
    tracker.refreshDirtyState();
    EXPECT_TRUE (tracker.isDirty());
    gain (1).setValue (before);
    tracker.refreshDirtyState();
    EXPECT_FALSE (tracker.isDirty());

    controls.outputGain = -6.0;
    tracker.refreshDirtyState();
    EXPECT_TRUE (tracker.isDirty());
    controls.outputGain = 0.0;
    // Set before the next refresh, together with the gain's return to 0, so the channel alone
    // accounts for the dirty rig.
    controls.keysMidiChannel = 3;
    tracker.refreshDirtyState();
    EXPECT_TRUE (tracker.isDirty());
    controls.keysMidiChannel = 0;
    tracker.refreshDirtyState();
    EXPECT_FALSE (tracker.isDirty());
    // The state flips four times: dirty by the parameter, clean, dirty by the output gain, clean.
    // The move from gain to channel stays dirty and adds no flip; settling may add calls, hence
    // the lower bound.
    EXPECT_GE (dirtyCalls, 4);

    // A preset-level edit stays dirty whatever the rig holds, until the next save.
    tracker.latchEdit();
    // All values match the saved ones again here, so only the latch can keep the rig dirty.
    tracker.refreshDirtyState();
    EXPECT_TRUE (tracker.isDirty());
    markCleanAndSettle();
    EXPECT_FALSE (tracker.isDirty());
}

TEST_F (TrackedRig, WhileSettlingTheRigStaysCleanAndTheTunerGetsItsOwnWait)
{
    tracker.slots()[0].followsScenes = false;
    tracker.markClean();
    gain (0).setValue (0.9f);
    tracker.refreshDirtyState();
    EXPECT_FALSE (tracker.isDirty()) << "a plug-in settling after a load is not the user's edit";
    tracker.markDirty();
    EXPECT_FALSE (tracker.isDirty());
    while (tracker.isSettling())
        tracker.refreshDirtyState();

    tracker.absorbTunerSideEffects();
    gain (0).setValue (0.2f);
    tracker.refreshDirtyState();
    EXPECT_FALSE (tracker.isDirty()) << "the tuner's mute moved the plug-in, not the user";
    while (tracker.isSettling())
        tracker.refreshDirtyState();
    // This refresh compares after the settling has ended. It finds the rig clean although the gain
    // went to 0.2, so the moved value has become part of the clean state.
    tracker.refreshDirtyState();
    EXPECT_FALSE (tracker.isDirty());

    // The same call was ignored during settling above; now it takes effect.
    tracker.markDirty();
    EXPECT_TRUE (tracker.isDirty());
}

TEST_F (TrackedRig, AnEditInAnOpenEditorGoesIntoTheActiveSceneOnly)
{
    markCleanAndSettle();
    EXPECT_FALSE (tracker.slotHasDistinctScenes (0));

    openEditor = 0;
    tracker.beginWatchingSlotEditor (0);
    clock += 100;
    tracker.pollLiveSceneChanges();
    EXPECT_FALSE (tracker.slots()[0].watchBaselineTaken) << "the editor's first moments are the plug-in's";
    // The editor has now been open for 300 ms. At 100 ms the baseline was still held back, so the
    // wait ends somewhere between the two.
    clock += 200;
    tracker.pollLiveSceneChanges();
    EXPECT_TRUE (tracker.slots()[0].watchBaselineTaken);

    gain (0).setValue (0.05f);
    tracker.pollLiveSceneChanges();
    const auto& record = tracker.slots()[0];
    EXPECT_TRUE (record.scenesDiverged);
    EXPECT_TRUE (tracker.isDirty());
    EXPECT_TRUE (tracker.slotHasDistinctScenes (0));
    EXPECT_FALSE (tracker.slotSceneHasOwnSettings (0, 0)) << "the first scene is the reference";
    EXPECT_TRUE (tracker.slotSceneHasOwnSettings (0, 1));
    EXPECT_FALSE (tracker.slotHasDistinctScenes (1));

    // After the editor closes, a late write of the plug-in still counts as the user's for a while.
    tracker.finishWatchingSlotEditor (0);
    openEditor = -1;
    // The editor was finished at 10300, so the grace ends at 11800: 11799 is still under edit and
    // 11800 no longer is.
    EXPECT_TRUE (tracker.isSlotUnderEdit (record, 0, clock + 1499));
    EXPECT_FALSE (tracker.isSlotUnderEdit (record, 0, clock + 1500));
}

TEST_F (TrackedRig, AnEditorSessionThatChangedNothingLeavesSceneAndDirtyStateAsTheyWere)
{
    markCleanAndSettle();
    const auto sceneBefore = tracker.slots()[0].sceneParams[0];
    const auto before = gain (0).getValue();

    openEditor = 0;
    tracker.beginWatchingSlotEditor (0);
    clock += 300;
    tracker.pollLiveSceneChanges();
    gain (0).setValue (0.05f);
    tracker.pollLiveSceneChanges();
    EXPECT_TRUE (tracker.isDirty());
    gain (0).setValue (before);
    // No poll follows the gain's return, so finishing has to notice by itself that the values
    // match the baseline, undo the scene's change and skip the grace period.
    tracker.finishWatchingSlotEditor (0);

    const auto& record = tracker.slots()[0];
    EXPECT_FALSE (tracker.isDirty());
    EXPECT_FALSE (record.scenesDiverged);
    EXPECT_EQ (record.sceneParams[0], sceneBefore);
    EXPECT_EQ (record.editGraceUntilMs, 0u);
}

TEST_F (TrackedRig, AChainEditHoldsSnapshotsAndPollingForFourTicks)
{
    juce::Array<float> params;
    tracker.copyPluginParameters (0, params);
    EXPECT_FALSE (params.isEmpty());

    tracker.beginChainMutation();
    // The array still holds the values of the first copy, so an empty result shows that it was
    // cleared and not just left alone.
    tracker.copyPluginParameters (0, params);
    EXPECT_TRUE (params.isEmpty()) << "a chain being changed gives no parameters to snapshot";
    const auto stored = tracker.slots()[0].sceneParams[1];
    gain (0).setValue (0.01f);
    tracker.captureSlotSceneFromLive (0, 1);
    EXPECT_EQ (tracker.slots()[0].sceneParams[1], stored);

    std::vector<bool> ended;
    // The fourth tick alone answers true, marking the end once; the fifth finds no mutation
    // running.
    for (int tick = 0; tick < 5; ++tick)
        ended.push_back (tracker.tickChainMutation());
    EXPECT_EQ (ended, (std::vector<bool>{false, false, false, true, false}));
    EXPECT_FALSE (tracker.isChainMutating());
}

TEST_F (TrackedRig, ChangesMadeWhileMutedAreNotTheUsers)
{
    const auto start = tracker.changeCount();
    tracker.muteChanges();
    tracker.noteLiveChange();
    tracker.unmuteChanges();
    // A change noted while muted is dropped, not held back until the unmute.
    EXPECT_EQ (tracker.changeCount(), start);
    EXPECT_FALSE (tracker.liveChangedSincePoll());
    tracker.noteLiveChange();
    EXPECT_EQ (tracker.changeCount(), start + 1);
    EXPECT_TRUE (tracker.liveChangedSincePoll());
}

TEST_F (TrackedRig, NamedScenesWithoutSnapshotsAreFilledFromTheFirstScene)
{
    EXPECT_FALSE (tracker.anyFollowingSlotWithoutSnapshots());
    // Records and plug-ins are matched by index, so the third plug-in needs a third record. A new
    // record follows scenes and has no snapshots yet.
    tracker.slots().emplace_back();
    ASSERT_EQ (guitar.addPlugin (testFx(), formats(), fxState (0.25f), false, -1), "");
    EXPECT_TRUE (tracker.anyFollowingSlotWithoutSnapshots());

    tracker.ensureNamedSceneSnapshots();
    const auto& record = tracker.slots()[2];
    EXPECT_FALSE (record.sceneState[0].isEmpty());
    EXPECT_EQ (record.sceneState[1], record.sceneState[0]);
    EXPECT_TRUE (record.sceneState[2].isEmpty()) << "an unnamed scene keeps no snapshot";
    EXPECT_FALSE (tracker.anyFollowingSlotWithoutSnapshots());
}
