/*
 * Holds four snapshots per guitar slot of plug-in state, parameters and bypass, and decides
 * whether the rig still matches its preset. Dirtiness comes from comparing a fingerprint of the
 * rig with a stored baseline; refreshDirtyState does this unless a latch, a pause or a settling
 * countdown takes precedence. An editor watch starts with beginWatchingSlotEditor, is checked by
 * pollLiveSceneChanges and ends with finishWatchingSlotEditor. Edits found on the way go into the
 * active scene's snapshot, which the fingerprint then reads. Chain mutation suspends most reads of
 * the live plug-ins.
 */
#include "engine/LiveSceneTracker.h"

#include "engine/rig/RigPreset.h"

namespace
{
// Xors each byte in before multiplying, with the product wrapping at 64 bits. An empty block
// returns the starting value, so it still has a stable digest.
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

// The count goes first so that neighbouring lists cannot run together: {1},{2,3} and {1,2},{3}
// hold the same floats but give different bytes.
void writeFloats (juce::MemoryOutputStream& stream, const juce::Array<float>& values)
{
    stream.writeInt (values.size());
    for (auto value : values)
        stream.writeFloat (value);
}
} // namespace

LiveSceneTracker::LiveSceneTracker (PluginChain& guitarChain, PluginChain& keysChain)
    : guitar (guitarChain), keys (keysChain)
{
}

// All timing in this class reads this clock, so installing the hook moves the settling delay, the
// grace time and the poll's hold-off together.
juce::uint32 LiveSceneTracker::now() const
{
    return hooks.now ? hooks.now() : juce::Time::getMillisecondCounter();
}

void LiveSceneTracker::tellDirtyChanged() const
{
    if (hooks.dirtyChanged)
        hooks.dirtyChanged();
}

void LiveSceneTracker::tellSlotScenesChanged() const
{
    if (hooks.slotScenesChanged)
        hooks.slotScenesChanged();
}

// The counter is shared by all slots and compared with each record's captureStamp, so one change
// makes every older stamp stale and syncActiveSceneFromLive captures those slots again. Changes
// made while listenerMute is above zero leave no trace here.
void LiveSceneTracker::noteLiveChange()
{
    if (listenerMute.load() > 0)
        return;
    ++paramChangeCounter;
    liveParamChanged = true;
}

// ---- Slot records and scenes

LiveSceneTracker::SlotScenes* LiveSceneTracker::recordFor (int slot)
{
    // Null for a negative slot or one past the records. The pointer reaches into the list, so
    // fetch it again after anything that may add records.
    return juce::isPositiveAndBelow (slot, (int)records.size()) ? &records[(size_t)slot] : nullptr;
}

// Only grows the list. Records can therefore outnumber the plug-ins, which is why the loops over
// slots stop at the smaller of the two counts.
void LiveSceneTracker::ensureSlotSceneCount()
{
    while ((int)records.size() < guitar.getNumPlugins())
        records.emplace_back();
}

// An empty result means that nothing was read or that the plug-in has no automatable parameter;
// scenesDiffer treats an empty list as unknown, not as different.
void LiveSceneTracker::copyPluginParameters (int slot, juce::Array<float>& out) const
{
    out.clearQuick();
    if (chainMutationTicks > 0)
        return;
    if (auto* plugin = guitar.getPlugin (slot))
        for (auto* parameter : plugin->getParameters())
            if (parameter->isAutomatable())
                out.add (parameter->getValue());
}

// Overwrites one scene's snapshot with what the plug-in holds now. With a bad index, a slot that
// does not follow scenes or a chain in mutation, the old snapshot stays whole.
void LiveSceneTracker::captureSlotSceneFromLive (int slot, int scene)
{
    auto* record = recordFor (slot);
    if (!juce::isPositiveAndBelow (scene, 4) || record == nullptr || !record->followsScenes ||
        chainMutationTicks > 0)
        return;
    const auto s = (size_t)scene;
    guitar.getPluginState (slot, record->sceneState[s]);
    record->sceneBypassed[s] = guitar.isBypassed (slot);
    copyPluginParameters (slot, record->sceneParams[s]);
    // Marks the snapshot as up to date with the changes counted so far; without it the next sync
    // would capture the slot again.
    record->captureStamp = paramChangeCounter.load();
}

bool LiveSceneTracker::isSceneShown (int scene) const
{
    // Pads a copy, because the name list may hold fewer than four entries and the lookup below
    // needs all of them; names itself stays as it is.
    auto list = names;
    while (list.size() < 4)
        list.add ({});
    return juce::isPositiveAndBelow (scene, 4) && RigPreset::isScenePopulated (list[scene], scene);
}

int LiveSceneTracker::firstSceneIndex() const
{
    for (int i = 0; i < 4; ++i)
        if (isSceneShown (i))
            return i;
    // With no scene shown, callers still get a valid index.
    return 0;
}

// State and bypass decide first. Parameters count only when both scenes have a list: with equal
// states, {0.5} against {0.6} differs, while {0.5} against an empty list does not.
bool LiveSceneTracker::scenesDiffer (const SlotScenes& record, int a, int b) const
{
    const auto sa = (size_t)a, sb = (size_t)b;
    if (record.sceneState[sa] != record.sceneState[sb] ||
        record.sceneBypassed[sa] != record.sceneBypassed[sb])
        return true;
    const auto& pa = record.sceneParams[sa];
    const auto& pb = record.sceneParams[sb];
    return !pa.isEmpty() && !pb.isEmpty() && pa != pb;
}

bool LiveSceneTracker::slotHasDistinctScenes (int slot) const
{
    if (!juce::isPositiveAndBelow (slot, (int)records.size()))
        return false;
    const auto& record = records[(size_t)slot];
    if (!record.followsScenes)
        return false;
    int shown = 0;
    for (int i = 0; i < 4; ++i)
        shown += isSceneShown (i) ? 1 : 0;
    // A single shown scene has nothing to differ from, whatever the hidden ones store.
    if (shown < 2)
        return false;
    // Each later shown scene is compared with the first shown one, not with its neighbours. With
    // scenes 1 and 3 shown, the loop skips 2 and compares 1 with 3.
    const auto first = firstSceneIndex();
    for (int i = first + 1; i < 4; ++i)
        if (isSceneShown (i) && scenesDiffer (record, first, i))
            return true;
    return false;
}

// The first shown scene is the reference for the others, so it never counts as having settings of
// its own.
bool LiveSceneTracker::slotSceneHasOwnSettings (int slot, int scene) const
{
    if (!juce::isPositiveAndBelow (scene, 4) || !juce::isPositiveAndBelow (slot, (int)records.size()) ||
        !isSceneShown (scene))
        return false;
    const auto& record = records[(size_t)slot];
    const auto first = firstSceneIndex();
    return record.followsScenes && scene != first && scenesDiffer (record, first, scene);
}

// Copies the active scene's parameters to scenes that hold the same state but no list yet. Without
// a list, a later parameter edit in the active scene would not show up in scenesDiffer.
void LiveSceneTracker::seedEquivalentSceneParameters (SlotScenes& record)
{
    const auto a = (size_t)active;
    if (record.sceneParams[a].isEmpty() || record.sceneState[a].isEmpty())
        return;
    for (size_t s = 0; s < 4; ++s)
        if (s != a && record.sceneParams[s].isEmpty() && record.sceneState[s] == record.sceneState[a])
            record.sceneParams[s] = record.sceneParams[a];
}

// True once a following slot with a plug-in position has neither state nor parameters in all four
// scenes; one filled scene is enough to pass.
bool LiveSceneTracker::anyFollowingSlotWithoutSnapshots() const
{
    for (size_t slot = 0; slot < records.size() && (int)slot < guitar.getNumPlugins(); ++slot)
    {
        const auto& record = records[slot];
        if (!record.followsScenes)
            continue;
        bool empty = true;
        for (size_t s = 0; s < 4; ++s)
            empty = empty && record.sceneState[s].isEmpty() && record.sceneParams[s].isEmpty();
        if (empty)
            return true;
    }
    return false;
}

// Gives each shown scene without a snapshot a starting one, so that it has something to recall and
// to fingerprint. Existing snapshots are not touched.
void LiveSceneTracker::ensureNamedSceneSnapshots()
{
    ensureSlotSceneCount();
    const auto count = juce::jmin ((int)records.size(), guitar.getNumPlugins());
    const auto first = firstSceneIndex();
    for (int slot = 0; slot < count; ++slot)
    {
        auto& record = records[(size_t)slot];
        if (!record.followsScenes)
            continue;
        std::array<bool, 4> missing{};
        bool anyMissing = false;
        for (size_t s = 0; s < 4; ++s)
        {
            missing[s] =
                isSceneShown ((int)s) && record.sceneState[s].isEmpty() && record.sceneParams[s].isEmpty();
            anyMissing = anyMissing || missing[s];
        }
        if (!anyMissing)
            continue;

        juce::MemoryBlock state;
        juce::Array<float> params;
        bool bypass = false;
        const auto f = (size_t)first;
        // The first shown scene is the model for the others. Its stored snapshot is used only when
        // it is not active; when it is active, or has nothing stored, the live plug-in supplies
        // the values.
        if (first != active && (!record.sceneState[f].isEmpty() || !record.sceneParams[f].isEmpty()))
        {
            state = record.sceneState[f];
            params = record.sceneParams[f];
            bypass = record.sceneBypassed[f];
        }
        else
        {
            guitar.getPluginState (slot, state);
            copyPluginParameters (slot, params);
            bypass = guitar.isBypassed (slot);
        }
        // Nothing could be read, so the scenes stay missing and a later call can try again.
        if (state.isEmpty() && params.isEmpty())
            continue;
        for (size_t s = 0; s < 4; ++s)
        {
            if (!missing[s])
                continue;
            record.sceneState[s] = state;
            record.sceneParams[s] = params;
            record.sceneBypassed[s] = bypass;
            // The stamp relates the live plug-in to the active scene alone, so filling another
            // scene must leave it as it is.
            if ((int)s == active)
                record.captureStamp = paramChangeCounter.load();
        }
    }
}

// Brings the active scene's snapshots up to date. Seeding accepts the live values as what the
// stored state produces; otherwise a slot is captured in full only when something suggests it has
// changed.
void LiveSceneTracker::syncActiveSceneFromLive (bool seed)
{
    const auto count = juce::jmin ((int)records.size(), guitar.getNumPlugins());
    const auto s = (size_t)active;
    const auto time = now();
    for (int slot = 0; slot < count; ++slot)
    {
        auto& record = records[(size_t)slot];
        if (!record.followsScenes)
            continue;
        juce::Array<float> live;
        copyPluginParameters (slot, live);
        const auto counter = paramChangeCounter.load();
        const bool editing = isSlotUnderEdit (record, slot, time);

        // With no stored state there is nothing to keep, so both modes take a full capture.
        if (record.sceneState[s].isEmpty())
            captureSlotSceneFromLive (slot, active);
        else if (seed)
        {
            // The stored state is kept and only its parameter values are taken, so that the values
            // a plug-in reports after recall do not count as a change.
            record.sceneParams[s] = live;
            record.sceneBypassed[s] = guitar.isBypassed (slot);
            record.captureStamp = counter;
        }
        else if (editing || record.captureStamp != counter || live != record.sceneParams[s])
            captureSlotSceneFromLive (slot, active);
        else
            record.sceneBypassed[s] = guitar.isBypassed (slot);

        if (seed)
            seedEquivalentSceneParameters (record);
    }
}

// The grace time keeps a slot under edit for a while after its editor has closed;
// finishWatchingSlotEditor sets it.
bool LiveSceneTracker::isSlotUnderEdit (const SlotScenes& record, int slot, juce::uint32 time) const
{
    return (hooks.hasOpenEditor && hooks.hasOpenEditor (slot)) || time < record.editGraceUntilMs;
}

// ---- Dirty state

void LiveSceneTracker::appendSceneFingerprint (juce::MemoryOutputStream& stream, int slot, int scene)
{
    auto* record = recordFor (slot);
    if (record == nullptr)
    {
        // Same layout as a real scene: bypass, digest and an empty parameter list.
        stream.writeBool (false);
        stream.writeInt64 (0);
        stream.writeInt (0);
        return;
    }
    const auto s = (size_t)scene;
    stream.writeBool (record->sceneBypassed[s]);

    // Scenes that share a state share its digest, so a large state is hashed once.
    const auto& state = record->sceneState[s];
    auto& source = record->digestSource[s];
    // A digest is valid only for the bytes it was made from, so the kept copy is compared with the
    // current state; any difference forces a new lookup or hash.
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
            // Keeps its own copy, since the scene's state may be overwritten later while other
            // scenes still share this one.
            source = std::make_shared<juce::MemoryBlock> (state);
            record->sceneDigest[s] = fnv1a (state);
        }
    }
    stream.writeInt64 ((juce::int64)record->sceneDigest[s]);
    writeFloats (stream, record->sceneParams[s]);
}

// Writes everything that counts as part of the preset in a fixed order, so equal bytes mean an
// unchanged rig. Slot exclude adds only its identity, name and icon, which lets an editor watch
// ask whether anything else moved; -1 excludes nothing.
juce::MemoryBlock LiveSceneTracker::fingerprint (int exclude)
{
    const auto controls = hooks.readControls ? hooks.readControls() : RigControls{};
    juce::MemoryOutputStream stream;
    stream.writeDouble (controls.inputGain);
    stream.writeDouble (controls.outputGain);
    auto list = names;
    RigPreset::ensureSceneNameList (list);
    stream.writeString (list.joinIntoString ("/"));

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
        // A following slot is judged by its stored snapshots, so a live change in it counts only
        // once it has been captured or marked as an edit.
        const bool follows = record != nullptr && record->followsScenes;
        stream.writeBool (follows);
        stream.writeBool (follows && record->scenesDiverged);
        stream.writeBool (guitar.isMidiRouted (slot));
        juce::Array<float> params;
        if (follows)
        {
            stream.writeBool (record->sceneBypassed[(size_t)active]);
            bool anyNamed = false;
            for (int scene = 0; scene < 4; ++scene)
                if (RigPreset::isScenePopulated (list[scene], scene))
                {
                    anyNamed = true;
                    // The index is written too, so the same settings under scene 0 and under scene
                    // 2 give different bytes.
                    stream.writeInt (scene);
                    appendSceneFingerprint (stream, slot, scene);
                }
            // With no shown scene there is no snapshot to write, so the live parameters stand in
            // and edits are still noticed.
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

    // A constant, so it never makes two fingerprints differ.
    stream.writeDouble (0.0);
    stream.writeBool (!controls.guitarPathOn);
    stream.writeDouble (controls.instrumentLevel);
    stream.writeBool (controls.keysPathOn);
    stream.writeString (controls.keysMidiInput);
    stream.writeInt (controls.keysMidiChannel);

    stream.writeInt (keys.getNumPlugins());
    // The keys chain is read live, with all parameters and not just the automatable ones.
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

void LiveSceneTracker::setDirty (bool value)
{
    if (dirty == value)
        return;
    dirty = value;
    tellDirtyChanged();
}

// Takes the present rig as the preset. For the next 30 unpaused refreshes the baseline is taken
// anew, so values that plug-ins still move after a load become part of it. The hook fires even if
// the rig was clean already.
void LiveSceneTracker::markClean()
{
    baseline = fingerprint (-1);
    dirty = false;
    editLatched = false;
    settleTicks = 30;
    tellDirtyChanged();
}

// Ignored during a load and the settling that follows, when changes come from the preset itself,
// and when there is no preset to differ from.
void LiveSceneTracker::markDirty()
{
    if (isLoadingPreset() || settleTicks > 0 || !hasPreset())
        return;
    tunerSettleTicks = 0;
    setDirty (true);
}

// Opens a window of 45 refreshes in which changes are not reported; the last one takes them into
// the baseline. A rig that is already dirty gets no window, or the user's edit would be absorbed
// with them.
void LiveSceneTracker::absorbTunerSideEffects()
{
    if (!isLoadingPreset() && !dirty && hasPreset())
        tunerSettleTicks = 45;
}

// Meant to be called repeatedly, as each call moves at most one countdown by one step. The order
// of the tests is their precedence: pause, latch, no preset, settling, tuner window, and only then
// the comparison.
void LiveSceneTracker::refreshDirtyState()
{
    if (dirtyRefreshPause > 0)
    {
        --dirtyRefreshPause;
        return;
    }
    // A latched edit stays dirty even when the values return to the baseline, because the
    // fingerprint is not consulted.
    if (editLatched)
    {
        setDirty (true);
        return;
    }
    if (!hasPreset())
    {
        settleTicks = 0;
        tunerSettleTicks = 0;
        setDirty (false);
        return;
    }
    if (settleTicks > 0)
    {
        --settleTicks;
        baseline = fingerprint (-1);
        setDirty (false);
        return;
    }
    if (tunerSettleTicks > 0)
    {
        --tunerSettleTicks;
        // An edit marked during the window ends it, and the comparison below decides at once.
        if (dirty)
            tunerSettleTicks = 0;
        else
        {
            if (tunerSettleTicks == 0)
                baseline = fingerprint (-1);
            return;
        }
    }
    setDirty (fingerprint (-1) != baseline);
}

// Ends both countdowns and compares now. The latch takes the result, so undoing a chain change
// back to the baseline also releases an earlier latch.
void LiveSceneTracker::reassessAfterChainChange()
{
    settleTicks = 0;
    tunerSettleTicks = 0;
    setDirty (fingerprint (-1) != baseline);
    editLatched = dirty;
}

// Dirty at once but not latched: the next refresh compares again and can return to clean if the
// keys chain matches the baseline.
void LiveSceneTracker::keysChainChanged()
{
    settleTicks = 0;
    if (isLoadingPreset() || !hasPreset())
        return;
    tunerSettleTicks = 0;
    setDirty (true);
}

// Writes dirty directly, so the hook does not fire here. Clearing the countdown keeps a settling
// refresh from taking the edit into the baseline.
void LiveSceneTracker::latchEdit()
{
    settleTicks = 0;
    editLatched = true;
    dirty = true;
}

// Later refreshes compare with the given fingerprint, so the rig turns clean by itself once it
// matches, unless an edit is latched.
void LiveSceneTracker::markDirtyAgainst (const juce::MemoryBlock& savedFingerprint)
{
    baseline = savedFingerprint;
    settleTicks = 0;
    dirty = true;
}

// Unlike markClean, this starts no settling, leaves the latch alone and notifies only when the
// dirty state changes.
void LiveSceneTracker::acceptLiveAsBaseline()
{
    baseline = fingerprint (-1);
    setDirty (false);
}

void LiveSceneTracker::forgetBaseline()
{
    dirty = false;
    baseline.reset();
}

// ---- Editor watches

bool LiveSceneTracker::readLiveSlot (int slot, juce::MemoryBlock& state, juce::Array<float>& params,
                                     bool& bypass, bool withState)
{
    auto* plugin = guitar.getPlugin (slot);
    // On failure the caller's variables are left untouched, so the result must be checked before
    // they are used.
    if (chainMutationTicks > 0 || plugin == nullptr)
        return false;
    if (withState)
        guitar.getPluginState (slot, state);
    params.clearQuick();
    for (auto* parameter : plugin->getParameters())
        params.add (parameter->getValue());
    bypass = guitar.isBypassed (slot);
    return true;
}

// Records the slot's scene, flags and surroundings so that finishWatchingSlotEditor can put them
// back if the user changed nothing.
void LiveSceneTracker::beginWatchingSlotEditor (int slot)
{
    ensureSlotSceneCount();
    auto* record = recordFor (slot);
    if (record == nullptr)
        return;
    const auto s = (size_t)active;
    record->scenesDivergedAtWatchStart = record->scenesDiverged;
    record->dirtyAtWatchStart = dirty || editLatched;
    // Leaves this slot's settings out, to tell later whether the rest of the rig changed during
    // the watch.
    record->watchStartFingerprint = fingerprint (slot);
    record->watchSceneState = record->sceneState[s];
    record->watchSceneParams = record->sceneParams[s];
    record->watchSceneBypass = record->sceneBypassed[s];
    record->watchStartMs = now();
    record->editGraceUntilMs = 0;
    // The comparison values are not read here but by the first check after the settling delay.
    record->watchBaselineTaken = false;
}

// For a watch begun at 1000 ms, a check at 1150 does nothing, one at 1210 takes the baseline and
// one at 1300 compares with it. Without compareState, only parameters and bypass are compared,
// which spares fetching the whole state on every poll.
void LiveSceneTracker::markUserEditIfChanged (int slot, bool compareState)
{
    auto* record = recordFor (slot);
    if (record == nullptr)
        return;
    // An editor's first moments are the plug-in settling, not the user.
    if (record->watchStartMs != 0 && now() - record->watchStartMs < 200)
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
    const auto s = (size_t)active;
    // The scene already holds these values from an earlier check, so marking them again would only
    // repeat the notifications.
    if (record->scenesDiverged && params == record->sceneParams[s] && bypass == record->sceneBypassed[s])
        return;
    markSlotUserEdited (slot, nullptr, params, bypass);
}

// Also true when no baseline was taken, as with an editor closed within the settling delay, or
// when the slot cannot be read; the caller then restores the scene.
bool LiveSceneTracker::editorSessionUnchanged (int slot)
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

// Ends a watch with one of two results: the scene from before it is restored, or the edit stays
// and the slot remains under poll for another 1500 ms.
void LiveSceneTracker::finishWatchingSlotEditor (int slot)
{
    auto* record = recordFor (slot);
    if (record == nullptr)
        return;
    // This last check includes the full state, which catches edits that no parameter shows.
    markUserEditIfChanged (slot, true);
    // Marking an edit may have added records, which can move them, so the pointer is fetched
    // again.
    record = recordFor (slot);
    if (record == nullptr)
        return;
    // Turning a knob from 0.5 to 0.7 and back to 0.5 ends here, although the poll had stored 0.7
    // in the scene.
    if (editorSessionUnchanged (slot))
    {
        // Nothing the user did stayed: the scene and the dirty state go back to the watch's start.
        const auto s = (size_t)active;
        record->editGraceUntilMs = 0;
        record->scenesDiverged = record->scenesDivergedAtWatchStart;
        record->sceneState[s] = record->watchSceneState;
        record->sceneParams[s] = record->watchSceneParams;
        record->sceneBypassed[s] = record->watchSceneBypass;
        tellSlotScenesChanged();
        const bool wasDirty = dirty;
        // If the rig was clean and nothing outside this slot changed, what remains is the
        // plug-in's own settling, and the baseline takes it in. Otherwise the usual comparison
        // decides.
        if (fingerprint (slot) == record->watchStartFingerprint && !record->dirtyAtWatchStart && !editLatched)
        {
            baseline = fingerprint (-1);
            dirty = false;
        }
        else
            dirty = editLatched || fingerprint (-1) != baseline;
        if (wasDirty != dirty)
            tellDirtyChanged();
        return;
    }
    // A plug-in may still write the user's last change after its editor closed.
    record->editGraceUntilMs = now() + 1500;
}

// Stores a user's edit in the active scene and marks the rig dirty. A null state means that only
// parameters and bypass were read, and the stored state stays.
void LiveSceneTracker::markSlotUserEdited (int slot, const juce::MemoryBlock* state,
                                           const juce::Array<float>& params, bool bypass)
{
    ensureSlotSceneCount();
    auto* record = recordFor (slot);
    if (record == nullptr)
        return;
    // Without scenes there is no snapshot to update, so the latch alone carries the edit.
    if (!record->followsScenes)
    {
        if (hasPreset())
            editLatched = true;
        markDirty();
        return;
    }
    const auto s = (size_t)active;
    // Runs before the active scene is overwritten, so that scenes sharing its state keep the old
    // values. If scenes 0 and 1 share a state and only 0 has {0.5}, an edit to 0.7 leaves 0.5 in
    // scene 1 and puts 0.7 in scene 0.
    for (size_t other = 0; other < 4; ++other)
        if (other != s && record->sceneParams[other].isEmpty() && !record->sceneState[other].isEmpty() &&
            record->sceneState[other] == record->sceneState[s])
            record->sceneParams[other] = record->sceneParams[s];
    record->scenesDiverged = true;
    record->editedInScene = true;
    // During a chain mutation the edit is still flagged, but the snapshots are not written.
    if (chainMutationTicks == 0)
    {
        if (state != nullptr)
            record->sceneState[s] = *state;
        record->sceneParams[s] = params;
        record->sceneBypassed[s] = bypass;
    }
    tellSlotScenesChanged();
    markDirty();
}

void LiveSceneTracker::pollLiveSceneChanges()
{
    const auto time = now();
    if (chainMutationTicks > 0 || time < pollNotBeforeMs)
        return;
    // Cleared before the slots are read, so a change noted during the poll sets it again.
    liveParamChanged = false;
    ensureSlotSceneCount();
    const auto count = juce::jmin ((int)records.size(), guitar.getNumPlugins());
    // Slots without an open editor or grace time are skipped, so a plug-in that moves its own
    // parameters is not taken for the user.
    for (int slot = 0; slot < count; ++slot)
        if (isSlotUnderEdit (records[(size_t)slot], slot, time))
            markUserEditIfChanged (slot, false);
}
