/*
 * Edits an ordered chain of hosted plug-ins and gets each one ready to play. A new instance is
 * created, given a bus layout, prepared and handed its state while still outside the slot list, so
 * that the chain lock covers little more than moving pointers. That matters because the audio
 * thread passes a block dry when it finds the lock held. Instances taken from the list go to the
 * shared retirement after the lock is released. Failures to open or prepare come back as text, and
 * a slot without an instance serves as a placeholder that can be reloaded later.
 */
#include "engine/rig/PluginChain.h"

#include "core/ThreadContracts.h"

namespace
{
const juce::String failedWhileOpening = "The plugin failed while opening";

// A channel set of n channels for a main bus: the plug-in's own set when it already has n
// channels (JUCE's LV2 host declares unlabelled ports as discrete channels and accepts only
// those), else JUCE's canonical set.
juce::AudioChannelSet mainBusSet (const juce::AudioChannelSet& current, int channels)
{
    return current.size() == channels ? current : juce::AudioChannelSet::canonicalChannelSet (channels);
}

// One main-bus layout attempt; side-chain and auxiliary buses always end up disabled.
bool tryLayout (juce::AudioPluginInstance& plugin, int in, int out)
{
    const auto current = plugin.getBusesLayout();
    // An output bus is required in any case, an input bus only when input channels are asked for,
    // so an instrument without inputs can pass with in at 0.
    if (current.outputBuses.isEmpty() || (in != 0 && current.inputBuses.isEmpty()))
        return false;

    // Starting from a copy keeps the number of buses unchanged, which JUCE requires of a layout it
    // is asked to apply.
    auto layout = current;
    for (auto& bus : layout.inputBuses)
        bus = juce::AudioChannelSet::disabled();
    for (auto& bus : layout.outputBuses)
        bus = juce::AudioChannelSet::disabled();
    layout.outputBuses.getReference (0) = mainBusSet (current.outputBuses.getReference (0), out);
    if (in != 0)
        layout.inputBuses.getReference (0) = mainBusSet (current.inputBuses.getReference (0), in);

    return plugin.checkBusesLayoutSupported (layout) && plugin.setBusesLayout (layout);
}

// Returns the agreed channel count of the main output, or 0 when no attempt was accepted.
int negotiateLayout (juce::AudioPluginInstance& plugin, bool instrument, int chainChannels)
{
    if (!instrument)
    {
        // An effect gets equal input and output widths: a chain of 2 or more channels tries 2 in
        // and 2 out, then falls back to 1 and 1.
        const auto m = juce::jmin (chainChannels, 2);
        if (m > 0 && tryLayout (plugin, m, m))
            return m;
        return tryLayout (plugin, 1, 1) ? 1 : 0;
    }

    // Input widths to try for an instrument, in order of preference: none, the width it has now,
    // then 2 and 1. One with a mono input bus gives 0, 1, 2.
    juce::Array<int> candidates{0};
    if (plugin.getBusCount (true) > 0)
    {
        const auto current = plugin.getChannelCountOfBus (true, 0);
        if (current == 1 || current == 2)
            candidates.addIfNotAlreadyThere (current);
    }
    candidates.addIfNotAlreadyThere (2);
    candidates.addIfNotAlreadyThere (1);

    // Stereo output is tried with each input width before mono output is considered, so a stereo
    // layout with an input wins over a mono one without.
    for (auto c : candidates)
        if (c <= 2 && tryLayout (plugin, c, 2))
            return 2;
    // A mono output is paired with 0 or 1 input channels, never with 2.
    for (auto c : candidates)
        if (c <= 1 && tryLayout (plugin, c, 1))
            return 1;
    return 0;
}

} // namespace

void PluginChain::releaseSlot (Slot& slot)
{
    // An instance that was never prepared, or was already released, is left alone, so calling this
    // twice is harmless.
    if (slot.instance == nullptr || !slot.prepared)
        return;
    try
    {
        slot.instance->releaseResources();
    }
    catch (...)
    {
        juce::Logger::writeToLog ("Plugin chain: " + slot.pluginName + " failed while releasing resources");
    }
    // Cleared after a throw as well, so a failed release is not attempted again.
    slot.prepared = false;
}

void PluginChain::retireSlot (Slot& slot)
{
    // The played and prepared flags go along with the instance, so they must still describe it
    // here; prepared is cleared afterwards, and the slot no longer owns an instance.
    retirement->retire (std::move (slot.instance), slot.played.load(), slot.prepared);
    slot.prepared = false;
}

PluginChain::PluginChain (bool isInstrumentChain) : instrumentChain (isInstrumentChain) {}

PluginChain::~PluginChain()
{
    // A rig that was still fading out is retired along with the live one.
    for (auto* list : {&slots, &outgoingSlots})
        for (auto& slot : *list)
            retireSlot (*slot);
}

PluginChain::Slot* PluginChain::slotAt (int index) const
{
    // Null for a negative or too large index, which lets callers check the index and fetch the
    // slot in one step.
    return juce::isPositiveAndBelow (index, (int)slots.size()) ? slots[(size_t)index].get() : nullptr;
}

juce::String PluginChain::createInstance (const juce::PluginDescription& description,
                                          juce::AudioPluginFormatManager& formatManager,
                                          std::unique_ptr<juce::AudioPluginInstance>& instance) const
{
    // Before the audio settings are known both values are 0, so the instance is created with
    // stand-by figures of 48000 and 128. prepareSlot leaves it unprepared until a real rate is
    // set.
    const auto rate = sampleRate.load() > 0.0 ? sampleRate.load() : 48000.0;
    const auto block = blockSize.load() > 0 ? blockSize.load() : 128;
    juce::String error;
    try
    {
        instance = formatManager.createPluginInstance (description, rate, block, error);
    }
    catch (...)
    {
        instance.reset();
        return failedWhileOpening;
    }
    if (instance == nullptr)
        return error.isNotEmpty() ? error : juce::String ("Could not create plugin");
    return {};
}

int PluginChain::insertionIndex (const Slot& slot, int requested) const
{
    // An instrument goes to the front whatever was asked for. For others an index from 0 to the
    // size is taken as it is, and anything else, such as -1, appends.
    if (slot.instrument)
        return 0;
    if (requested >= 0 && requested <= (int)slots.size())
        return requested;
    return (int)slots.size();
}

void PluginChain::insertSlot (std::unique_ptr<Slot> slot, int index)
{
    // The insertion can reallocate the vector or shift its elements, so the audio thread must not
    // be walking it.
    const juce::ScopedLock lock (chainLock);
    const auto position = insertionIndex (*slot, index);
    slots.insert (slots.begin() + position, std::move (slot));
}

juce::String PluginChain::addPlugin (const juce::PluginDescription& description,
                                     juce::AudioPluginFormatManager& formatManager,
                                     const juce::MemoryBlock& state, bool bypassed, int index)
{
    TONVIK_ASSERT_MESSAGE_THREAD();
    if (instrumentChain)
    {
        // A placeholder for an instrument counts as the instrument here, so effects can be added
        // behind one that is not loaded.
        const auto needsInstrument = !hasInstrumentPlugin();
        if (description.isInstrument && !needsInstrument)
            return "Add audio effects after the instrument";
        if (!description.isInstrument && needsInstrument)
            return "Choose an instrument for the first slot";
    }

    auto slot = std::make_unique<Slot>();
    if (auto error = createInstance (description, formatManager, slot->instance); error.isNotEmpty())
        return error;

    // A plug-in that throws while it opens or restores must never take the host down with it.
    try
    {
        slot->bypassed = bypassed;
        slot->instrument = instrumentChain && description.isInstrument;
        slot->pluginName = slot->instance->getName();
        slot->description = slot->instance->getPluginDescription();
        slot->lv2 = PluginRetirement::isLv2 (*slot->instance);
        // Kept before the plug-in sees it, so getPluginState has something to return if a later
        // read throws.
        slot->savedState = state;

        // Preparing comes before the state. JUCE's LV2 host replaces the inner instance in
        // prepareToPlay, so this order gives the state to the instance that will play. Without a
        // known sample rate this succeeds without preparing, and the state is still restored.
        if (auto error = prepareSlot (*slot); error.isNotEmpty())
            return error;

        if (!state.isEmpty())
            slot->instance->setStateInformation (state.getData(), (int)state.getSize());
    }
    catch (...)
    {
        juce::Logger::writeToLog ("Plugin chain: " + description.name + " threw while opening");
        // Has an effect only if the throw came after preparing, for instance from
        // setStateInformation.
        releaseSlot (*slot);
        return failedWhileOpening;
    }

    insertSlot (std::move (slot), index);
    return {};
}

void PluginChain::addMissingPlugin (const juce::PluginDescription& description,
                                    const juce::MemoryBlock& state, bool bypassed, const juce::String& reason,
                                    int index)
{
    TONVIK_ASSERT_MESSAGE_THREAD();
    // No instance is created, so this cannot fail on the plug-in's account; the description and
    // state are what reloadPlaceholder later works from.
    auto slot = std::make_unique<Slot>();
    slot->bypassed = bypassed;
    slot->instrument = instrumentChain && description.isInstrument;
    slot->pluginName = description.name;
    slot->description = description;
    slot->savedState = state;
    slot->missingReason = reason.isNotEmpty() ? reason : juce::String ("Unavailable");
    insertSlot (std::move (slot), index);
}

void PluginChain::unloadToPlaceholder (int index, const juce::String& reason)
{
    TONVIK_ASSERT_MESSAGE_THREAD();
    auto* old = slotAt (index);
    if (old == nullptr)
        return;

    // The slot is a placeholder already, so its state and flags stay and just the reason changes.
    if (old->instance == nullptr)
    {
        old->missingReason = reason;
        return;
    }

    auto placeholder = std::make_unique<Slot>();
    // Must run while the old instance is still in the list, because the state is looked up by
    // index. If the plug-in throws, this yields its last saved state.
    getPluginState (index, placeholder->savedState);
    placeholder->bypassed = old->bypassed.load();
    placeholder->midiRouted = old->midiRouted.load();
    placeholder->instrument = old->instrument;
    placeholder->displayName = old->displayName;
    placeholder->icon = old->icon;
    placeholder->pluginName = old->pluginName;
    try
    {
        // The instance is asked first, and the description stored in the slot serves when it
        // throws.
        placeholder->description = old->instance->getPluginDescription();
    }
    catch (...)
    {
        placeholder->description = old->description;
    }
    if (placeholder->pluginName.isEmpty())
        placeholder->pluginName = placeholder->description.name;
    placeholder->missingReason = reason.isNotEmpty() ? reason : juce::String ("Unavailable");

    // Declared outside the locked block so that the old slot outlives it: retiring the instance
    // then happens without holding up the audio thread.
    std::unique_ptr<Slot> taken;
    {
        const juce::ScopedLock lock (chainLock);
        taken = std::move (slots[(size_t)index]);
        slots[(size_t)index] = std::move (placeholder);
    }
    retireSlot (*taken);
}

juce::String PluginChain::reloadPlaceholder (int index, juce::AudioPluginFormatManager& formatManager)
{
    TONVIK_ASSERT_MESSAGE_THREAD();
    auto* placeholder = slotAt (index);
    // An empty result also covers a bad index and a slot that is already loaded, so it does not
    // prove that anything was reloaded.
    if (placeholder == nullptr || placeholder->instance != nullptr)
        return {};

    // The placeholder stays in the list untouched until the new slot is complete, so each error
    // return below leaves it available for another attempt.
    auto slot = std::make_unique<Slot>();
    if (auto error = createInstance (placeholder->description, formatManager, slot->instance);
        error.isNotEmpty())
        return error;

    try
    {
        // The user's choices and the instrument role come from the placeholder, while the name and
        // description are read afresh from the new instance.
        slot->bypassed = placeholder->bypassed.load();
        slot->midiRouted = placeholder->midiRouted.load();
        slot->instrument = placeholder->instrument;
        slot->displayName = placeholder->displayName;
        slot->icon = placeholder->icon;
        slot->pluginName = slot->instance->getName();
        slot->description = slot->instance->getPluginDescription();
        slot->lv2 = PluginRetirement::isLv2 (*slot->instance);
        slot->savedState = placeholder->savedState;

        if (auto error = prepareSlot (*slot); error.isNotEmpty())
            return error;

        if (!slot->savedState.isEmpty())
            slot->instance->setStateInformation (slot->savedState.getData(), (int)slot->savedState.getSize());
    }
    catch (...)
    {
        juce::Logger::writeToLog ("Plugin chain: " + placeholder->pluginName + " threw while reopening");
        releaseSlot (*slot);
        return failedWhileOpening;
    }

    // Receives the placeholder, which is destroyed after the lock is released. It owns no
    // instance, so there is nothing to retire.
    std::unique_ptr<Slot> taken;
    {
        const juce::ScopedLock lock (chainLock);
        taken = std::move (slots[(size_t)index]);
        slots[(size_t)index] = std::move (slot);
    }
    return {};
}

void PluginChain::removePlugin (int index)
{
    TONVIK_ASSERT_MESSAGE_THREAD();
    if (slotAt (index) == nullptr)
        return;

    // The slot leaves the list under the lock but is retired after it.
    std::unique_ptr<Slot> taken;
    {
        const juce::ScopedLock lock (chainLock);
        taken = std::move (slots[(size_t)index]);
        slots.erase (slots.begin() + index);
    }
    retireSlot (*taken);
}

void PluginChain::movePlugin (int from, int to)
{
    TONVIK_ASSERT_MESSAGE_THREAD();
    if (slotAt (from) == nullptr)
        return;
    // With an instrument in the chain, slot 0 is fixed: it can be neither moved away nor chosen as
    // a destination.
    if (hasInstrumentPlugin() && (from == 0 || to == 0))
        return;

    const juce::ScopedLock lock (chainLock);
    to = juce::jlimit (0, (int)slots.size() - 1, to);
    if (to == from)
        return;
    // The target counts positions after the removal: in A B C D, moving 0 to 2 first leaves B C D
    // and then gives B C A D.
    auto slot = std::move (slots[(size_t)from]);
    slots.erase (slots.begin() + from);
    slots.insert (slots.begin() + to, std::move (slot));
}

void PluginChain::clear()
{
    TONVIK_ASSERT_MESSAGE_THREAD();
    // Both lists are emptied under one lock, so no block can find one cleared and the other not.
    // The locals keep the instances until they can be retired outside it.
    SlotList takenLive, takenOutgoing;
    {
        const juce::ScopedLock lock (chainLock);
        takenLive.swap (slots);
        takenOutgoing.swap (outgoingSlots);
        // Nothing is left to fade out, so the crossfade counts as done.
        outgoingFinished = true;
    }
    for (auto& slot : takenLive)
        retireSlot (*slot);
    for (auto& slot : takenOutgoing)
        retireSlot (*slot);
}

bool PluginChain::hasInstrumentPlugin() const
{
    if (!instrumentChain)
        return false;
    // Goes by the slot's flag, not by a loaded instance, so an instrument's placeholder keeps its
    // claim on the first slot.
    for (auto& slot : slots)
        if (slot->instrument)
            return true;
    return false;
}

int PluginChain::getNumPlugins() const
{
    return (int)slots.size();
}

int PluginChain::getNumLoadedPlugins() const
{
    int count = 0;
    for (auto& slot : slots)
        if (slot->instance != nullptr)
            ++count;
    return count;
}

bool PluginChain::isMissing (int index) const
{
    auto* slot = slotAt (index);
    return slot != nullptr && slot->instance == nullptr;
}

juce::String PluginChain::getMissingReason (int index) const
{
    auto* slot = slotAt (index);
    // A loaded slot gives an empty text, as does an index out of range.
    return slot != nullptr && slot->instance == nullptr ? slot->missingReason : juce::String();
}

juce::AudioPluginInstance* PluginChain::getPlugin (int index) const
{
    auto* slot = slotAt (index);
    return slot != nullptr ? slot->instance.get() : nullptr;
}

juce::AudioProcessor* PluginChain::getPluginForListenerCleanup (int index) const
{
    return getPlugin (index);
}

bool PluginChain::getPluginDescription (int index, juce::PluginDescription& out) const
{
    auto* slot = slotAt (index);
    if (slot == nullptr)
        return false;
    // A loaded plug-in describes itself; a placeholder answers from its stored description, and
    // only if that names a file or identifier.
    if (slot->instance != nullptr)
    {
        out = slot->instance->getPluginDescription();
        return true;
    }
    if (slot->description.fileOrIdentifier.isEmpty())
        return false;
    out = slot->description;
    return true;
}

void PluginChain::getPluginState (int index, juce::MemoryBlock& out)
{
    // Emptied first, so that an index out of range gives an empty state and not the caller's old
    // data.
    out.reset();
    auto* slot = slotAt (index);
    if (slot == nullptr)
        return;
    if (slot->instance == nullptr)
    {
        out = slot->savedState;
        return;
    }
    try
    {
        // A bypassed or silenced LV2 plug-in may not yet have taken the latest values written to
        // it. They have to reach it before the read, or the state would lack them.
        if (slot->lv2 && slot->prepared && (slot->bypassed.load() || slot->invalidOutput.load()))
            handWritesBeforeStateRead (*slot);
        slot->instance->getStateInformation (out);
        // Each successful read renews the copy that the next failed read falls back on.
        slot->savedState = out;
    }
    catch (...)
    {
        juce::Logger::writeToLog ("Plugin chain: " + slot->pluginName + " failed while saving its state");
        // A plug-in that threw may have written part of its state to out, so the last complete
        // copy replaces it.
        out = slot->savedState;
    }
}

bool PluginChain::setPluginState (int index, const juce::MemoryBlock& state)
{
    auto* slot = slotAt (index);
    // An empty state is refused, so it cannot wipe the saved one.
    if (slot == nullptr || state.isEmpty())
        return false;
    if (slot->instance != nullptr)
    {
        try
        {
            slot->instance->setStateInformation (state.getData(), (int)state.getSize());
        }
        catch (...)
        {
            juce::Logger::writeToLog ("Plugin chain: " + slot->pluginName +
                                      " failed while restoring its state");
            // Leaves savedState at its earlier value, as the new state was not accepted.
            return false;
        }
    }
    // For a placeholder this is all that happens; reloadPlaceholder hands the state to the plug-in
    // once it opens.
    slot->savedState = state;
    return true;
}

void PluginChain::setBypassed (int index, bool on)
{
    auto* slot = slotAt (index);
    if (slot == nullptr)
        return;
    // Notes held at this moment would otherwise never see their note-off. The slot's flag marks
    // where they are owed, and the chain's flag makes the engine run even a bypassed chain once.
    // Both are set before the bypass, so a block that sees the bypass finds the requests too.
    if (on)
    {
        slot->pendingNotesOff = true;
        midiPanicRequested = true;
    }
    slot->bypassed = on;
    // Toggling the bypass is how a slot silenced for invalid output comes back.
    if (slot->invalidOutput.exchange (false))
        slot->invalidOutputNoticed = false;
}

bool PluginChain::isBypassed (int index) const
{
    auto* slot = slotAt (index);
    return slot != nullptr && slot->bypassed.load();
}

void PluginChain::setMidiRouted (int index, bool on)
{
    auto* slot = slotAt (index);
    if (slot == nullptr)
        return;
    // Only a change from routed to not routed can leave routed notes hanging, so repeating the
    // same setting asks for nothing.
    if (!on && slot->midiRouted.load())
    {
        slot->pendingNotesOff = true;
        midiPanicRequested = true;
    }
    slot->midiRouted = on;
}

bool PluginChain::isMidiRouted (int index) const
{
    auto* slot = slotAt (index);
    return slot != nullptr && slot->midiRouted.load();
}

void PluginChain::requestMidiPanic()
{
    midiPanicRequested = true;
}

juce::String PluginChain::getPluginName (int index) const
{
    auto* slot = slotAt (index);
    if (slot == nullptr)
        return {};
    // The user's name wins, then the loaded plug-in's own, then the name stored for a placeholder.
    if (slot->displayName.isNotEmpty())
        return slot->displayName;
    return slot->instance != nullptr ? slot->instance->getName() : slot->pluginName;
}

juce::String PluginChain::getPluginDisplayName (int index) const
{
    auto* slot = slotAt (index);
    return slot != nullptr ? slot->displayName : juce::String();
}

void PluginChain::setPluginDisplayName (int index, const juce::String& name)
{
    // A name of nothing but spaces becomes empty, which brings back the plug-in's own name in
    // getPluginName.
    if (auto* slot = slotAt (index))
        slot->displayName = name.trim();
}

juce::String PluginChain::getPluginIcon (int index) const
{
    auto* slot = slotAt (index);
    return slot != nullptr ? slot->icon : juce::String();
}

void PluginChain::setPluginIcon (int index, const juce::String& icon)
{
    if (auto* slot = slotAt (index))
        slot->icon = icon;
}

bool PluginChain::takeInvalidOutputNotice (juce::StringArray& names)
{
    // The flag is taken down before the slots are scanned, so one raised during the scan survives
    // for the next call.
    if (!invalidOutputPending.exchange (false))
        return false;

    bool appended = false;
    for (auto& slot : slots)
    {
        if (!slot->invalidOutput.load() || slot->invalidOutputNoticed)
            continue;
        // Each silenced slot is reported once; setBypassed clears this mark together with the
        // silencing, so a new failure is reported again.
        slot->invalidOutputNoticed = true;
        names.add (slot->displayName.isNotEmpty()  ? slot->displayName
                   : slot->pluginName.isNotEmpty() ? slot->pluginName
                                                   : juce::String ("A plugin"));
        appended = true;
    }
    return appended;
}

bool PluginChain::isCrashed (int) const
{
    return false;
}

bool PluginChain::takeCrashNotice (juce::StringArray&)
{
    return false;
}

void PluginChain::setPlayHead (juce::AudioPlayHead* newPlayHead)
{
    playHead = newPlayHead;
    // Slots prepared later receive the play head in prepareSlotUnguarded, from the stored pointer.
    for (auto& slot : slots)
        if (slot->instance != nullptr)
            slot->instance->setPlayHead (playHead);
}

void PluginChain::configureLike (const PluginChain& other)
{
    // Copies the settings without preparing any slot already here, so call it before adding
    // plug-ins.
    sampleRate = other.sampleRate.load();
    blockSize = other.blockSize.load();
    numChannels = other.numChannels.load();
    playHead = other.playHead;
}

juce::String PluginChain::prepareSlot (Slot& slot) const
{
    try
    {
        return prepareSlotUnguarded (slot);
    }
    catch (...)
    {
        // The throw may have come at any stage, so the slot must not count as ready to process or
        // to release.
        slot.prepared = false;
        return "Plugin failed while preparing to play";
    }
}

juce::String PluginChain::prepareSlotUnguarded (Slot& slot) const
{
    // A placeholder has nothing to prepare, which counts as success.
    if (slot.instance == nullptr)
        return {};

    auto& plugin = *slot.instance;
    plugin.setPlayHead (playHead);

    const auto rate = sampleRate.load();
    // Before a rate is known this is success too, but prepared stays false and the layout is not
    // negotiated.
    if (rate <= 0.0)
        return {};

    // The layout has to be settled before prepareToPlay, as JUCE expects bus changes on a
    // processor that is not prepared. reprepareLoadedSlot therefore releases the slot first.
    const auto agreed = negotiateLayout (plugin, slot.instrument, numChannels.load());
    if (agreed == 0)
        return "Plugin does not support a compatible mono or stereo main-bus layout";

    slot.busChannels = agreed;
    plugin.setRateAndBufferSizeDetails (rate, blockSize.load());
    plugin.prepareToPlay (rate, blockSize.load());
    plugin.reset();
    slot.prepared = true;
    slot.preparedRate = rate;
    slot.preparedBlockSize = blockSize.load();
    // The chain's width is recorded, not the agreed one, because reprepareLoadedSlot compares it
    // with numChannels. A mono plug-in in a stereo chain has busChannels 1 and preparedChannels 2;
    // storing 1 here would make an LV2 slot look changed each time and rebuild it needlessly.
    slot.preparedChannels = numChannels.load();
    return {};
}

// Device restarts and swaps re-prepare a loaded slot; a slot that cannot be prepared again is
// bypassed (its audio passes through) but stays. JUCE's LV2 host replaces the inner instance in
// prepareToPlay, so an LV2 slot already prepared with these settings is left as it is, and a
// played one first waits for the work its last blocks queued.
void PluginChain::reprepareLoadedSlot (Slot& slot) const
{
    if (slot.lv2 && slot.prepared && slot.preparedRate == sampleRate.load() &&
        slot.preparedBlockSize == blockSize.load() && slot.preparedChannels == numChannels.load())
        return;
    releaseSlot (slot);
    // The exchange stands first so that played is cleared for every format, since the instance has
    // not run since its new preparation; the wait itself is for LV2 alone.
    if (slot.played.exchange (false) && slot.lv2)
        retirement->waitForQueuedWork();
    // A throw inside the plug-in also arrives here as text, through prepareSlot.
    if (prepareSlot (slot).isNotEmpty())
        slot.bypassed = true;
}
