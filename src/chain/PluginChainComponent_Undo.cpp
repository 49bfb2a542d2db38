/*
 * Keeps a bounded history of chain edits and reverses the newest one that still applies. An entry
 * pairs a plug-in instance with an optional record of what the edit took out, and undoLastEdit
 * chooses from the two whether to remove, to restore or to swap. recordSlot captures a live slot
 * and restoreRecord turns such a record back into one. Instances are matched by pointer, so
 * entries for an instance have to be pruned or rewritten when it stops being the one in the chain.
 */
#include "chain/PluginChainComponent.h"

#include "engine/rig/PluginChain.h"
#include "engine/PluginManager.h"

namespace
{
// With 20 entries held, a 21st push drops the one at the front, which is the oldest.
constexpr size_t maxUndoEntries = 20;
}

void PluginChainComponent::pushUndoEntry (UndoEntry entry)
{
    undoStack.push_back (std::move (entry));
    if (undoStack.size() > maxUndoEntries)
        undoStack.erase (undoStack.begin());
    if (onUndoEntryPushed)
        onUndoEntryPushed();
}

// The null check matters: without it, a call with no instance would erase entries whose own
// instance is null.
void PluginChainComponent::pruneUndoEntriesFor (juce::AudioPluginInstance* instance)
{
    if (instance == nullptr)
        return;
    undoStack.erase (std::remove_if (undoStack.begin(), undoStack.end(),
                                     [instance] (const UndoEntry& e) { return e.instance == instance; }),
                     undoStack.end());
}

// Gives an empty pointer when the slot has no live plug-in. The state is read from the running
// instance, so this has to be called before the plug-in is removed.
std::shared_ptr<PluginChainComponent::RemovedPlugin> PluginChainComponent::recordSlot (int slot)
{
    auto* instance = chain.getPlugin (slot);
    if (instance == nullptr)
        return {};
    auto record = std::make_shared<RemovedPlugin>();
    record->description = instance->getPluginDescription();
    chain.getPluginState (slot, record->state);
    record->displayName = chain.getPluginDisplayName (slot);
    record->icon = chain.getPluginIcon (slot);
    record->bypassed = chain.isBypassed (slot);
    record->midiRouted = chain.isMidiRouted (slot);
    record->index = slot;
    if (onCaptureSlotScenes)
        record->sceneToken = onCaptureSlotScenes (slot);
    return record;
}

bool PluginChainComponent::undoLastEdit()
{
    while (!undoStack.empty())
    {
        // The entry leaves the stack before the chain is touched, so changes to the stack during
        // the calls below cannot invalidate it. The paths that fail a replace push it back.
        auto entry = std::move (undoStack.back());
        undoStack.pop_back();

        const auto newSlot = indexOfPlugin (entry.instance);
        if (entry.removed == nullptr)
        {
            // The added plug-in is already gone, so this entry has nothing to undo and the next
            // older one is tried.
            if (newSlot < 0)
                continue;
            removePlugin (newSlot, false);
            return true;
        }

        if (newSlot < 0)
        {
            if (restoreRemovedPlugin (*entry.removed))
                return true;
            continue;
        }

        // Undoing a replace: the old plug-in goes back before the new one leaves, so a restore
        // that fails leaves the chain, and this entry, as they were.
        const auto swapsInstrument = chain.isInstrumentChain() && entry.removed->description.isInstrument;
        if (!swapsInstrument)
        {
            if (!restoreRemovedPlugin (*entry.removed))
            {
                undoStack.push_back (std::move (entry));
                return false;
            }
            // Restoring the old plug-in can shift the slots, so newSlot may be out of date and the
            // instance is looked up again.
            if (const auto slot = indexOfPlugin (entry.instance); slot >= 0)
                removePlugin (slot, false);
            return true;
        }

        // An instrument chain holds one instrument, so the new one must leave first; when the old
        // one cannot come back, the new one is put back in its place.
        const auto newRecord = recordSlot (newSlot);
        removePlugin (newSlot, false);
        if (restoreRemovedPlugin (*entry.removed))
            return true;
        restoreOrKeepAsPlaceholder (*newRecord);
        // Putting the new plug-in back creates another instance, so the entry takes what slot 0
        // holds now; the old pointer would no longer match.
        entry.instance = chain.getPlugin (0);
        undoStack.push_back (std::move (entry));
        return false;
    }
    return false;
}

bool PluginChainComponent::restoreRemovedPlugin (const RemovedPlugin& record)
{
    return restoreRecord (record, false);
}

void PluginChainComponent::restoreOrKeepAsPlaceholder (const RemovedPlugin& record)
{
    restoreRecord (record, true);
}

bool PluginChainComponent::restoreRecord (const RemovedPlugin& record, bool keepAsPlaceholder)
{
    // The upper limit is the plug-in count itself, so a record can go back at the end: index 5 in
    // a chain of 3 becomes 3.
    const auto index = juce::jlimit (0, chain.getNumPlugins(), record.index);
    if (onBeforeSlotInserted)
        onBeforeSlotInserted (index);

    bool restored = true;
    // A disabled plug-in comes back as a placeholder and still counts as restored, so the undo
    // reports success.
    if (manager.isDisabled (record.description))
    {
        chain.addMissingPlugin (record.description, record.state, record.bypassed, "Disabled", index);
    }
    else if (const auto error = chain.addPlugin (record.description, manager.getFormatManager(), record.state,
                                                 record.bypassed, index);
             error.isNotEmpty())
    {
        if (!keepAsPlaceholder)
        {
            showWarning ("Could not restore plugin", error);
            return false;
        }
        // It would not open again: it stays in the chain as a placeholder with everything it had.
        chain.addMissingPlugin (record.description, record.state, record.bypassed, "Could not load", index);
        restored = false;
    }

    // An instrument in an instrument chain sits in slot 0 whatever index was recorded, so its
    // name, icon, MIDI routing and scenes must go there.
    const auto slot = (record.description.isInstrument && chain.isInstrumentChain()) ? 0 : index;
    chain.setPluginDisplayName (slot, record.displayName);
    chain.setPluginIcon (slot, record.icon);
    chain.setMidiRouted (slot, record.midiRouted);
    if (onSlotScenesRestored)
        onSlotScenesRestored (slot, record.sceneToken);
    rebuildRows();
    chainChanged();
    restoreKeyboardFocus();
    return restored;
}
