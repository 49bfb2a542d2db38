/*
 * Turns the rig into a block for the host and back, follows edits made in plug-in editors and
 * saves the rig to the library. Serialising and restoring happen on the message thread. Calls from
 * other threads are served from cached blocks, or leave a block pending that handleAsyncUpdate
 * applies later. The processor lock guards those blocks, and a save prefers a block still waiting,
 * being applied or kept unread over the rig in place.
 */
#include "fx/TonvikFxProcessor.h"

#include "core/StrictUtf8.h"
#include "core/XmlFile.h"
#include "engine/rig/RigLibraryWriter.h"

#include <limits>

namespace
{
constexpr juce::uint32 binaryXmlMagic = 0x21324356;

bool onMessageThread()
{
    return juce::MessageManager::existsAndIsCurrentThread();
}

// The framework's binary container, read through the shared bounded XML reader: a project is
// outside input, and the framework's own parser hangs on a DOCTYPE.
std::unique_ptr<juce::XmlElement> parseState (const juce::MemoryBlock& block, size_t limit)
{
    const auto size = block.getSize();
    // Eight bytes of header come first: the magic number, then the declared text length, both
    // little-endian. A block of 8 bytes or fewer holds no text.
    if (size <= 8 || size > limit)
        return {};
    const auto* bytes = static_cast<const char*> (block.getData());
    if (juce::ByteOrder::littleEndianInt (bytes) != binaryXmlMagic)
        return {};
    const auto declared = (size_t)juce::ByteOrder::littleEndianInt (bytes + 4);
    // The declared length is not relied on beyond the block's end: a 100-byte block that declares
    // 500 is read as 92 bytes of text at most.
    auto length = juce::jmin (declared, size - 8);
    // The text ends at its terminating zero byte.
    for (size_t i = 0; i < length; ++i)
        if (bytes[8 + i] == 0)
        {
            length = i;
            break;
        }
    if (length == 0 || !StrictUtf8::isValid (bytes + 8, length))
        return {};
    return XmlFile::parse (juce::String::fromUTF8 (bytes + 8, (int)length));
}

juce::String quoted (const juce::String& text)
{
    return "\"" + text + "\"";
}

// A library hash as the project holds it: unsigned decimal digits, any 64-bit value. Text that is
// not such a number is no hash (0), so a damaged value never claims the preset changed.
juce::uint64 readLibraryHash (const juce::String& text)
{
    // The largest 64-bit value has 20 digits, so longer text cannot fit.
    if (text.isEmpty() || text.length() > 20 || !text.containsOnly ("0123456789"))
        return 0;
    juce::uint64 value = 0;
    for (auto c : text)
    {
        const auto digit = (juce::uint64) (c - '0');
        // Tested before multiplying, since unsigned overflow would wrap silently. With value
        // 1844674407370955161 a digit of 5 still fits and gives the maximum; a digit of 6 returns
        // 0.
        if (value > (std::numeric_limits<juce::uint64>::max() - digit) / 10)
            return 0;
        value = value * 10 + digit;
    }
    return value;
}
} // namespace

// The scratch block is thrown away; what counts is that getStateInformation also stores its result
// in lastState. That happens only on the message thread and while no block is pending, being
// applied or kept.
void TonvikFxProcessor::refreshLastState()
{
    juce::MemoryBlock scratch;
    getStateInformation (scratch);
}

void TonvikFxProcessor::getStateInformation (juce::MemoryBlock& destination)
{
    if (!onMessageThread())
    {
        // Makes the timer renew the cached state from now on, even for an unedited rig, as this
        // thread only gets copies. The newest block wins: pending before applying, then kept, then
        // the last one serialised.
        stateRequestedOffThread = true;
        const juce::ScopedLock lock (processorLock);
        destination = !pendingState.isEmpty()    ? pendingState
                      : !applyingState.isEmpty() ? applyingState
                      : !keptState.isEmpty()     ? keptState
                                                 : lastState;
        return;
    }

    const juce::ScopedLock lock (processorLock);
    // Until a received block is applied, the rig in place is still the old one. Serialising it now
    // would make the host save over the state it has just given.
    if (!pendingState.isEmpty() || !applyingState.isEmpty())
    {
        destination = !pendingState.isEmpty() ? pendingState : applyingState;
        return;
    }
    // Saving the project again hands back the unread block as it is, not an empty rig in its
    // place.
    if (!keptState.isEmpty())
    {
        destination = keptState;
        return;
    }

    juce::XmlElement root ("TONVIK_FX");
    root.setAttribute ("stateVersion", 1);
    root.setAttribute ("minReaderVersion", 1);
    root.setAttribute ("version", version);
    // Without a rig the root has no PRESET child, which applyState reads back as an empty rig.
    if (hasRig)
    {
        auto* source = root.createNewChildElement ("SOURCE");
        source->setAttribute ("preset", sourcePreset);
        // Zero stands for no known hash, so the attribute is left out; reading the missing
        // attribute gives 0 again.
        if (sourceLibraryHash != 0)
            source->setAttribute ("libraryHash", juce::String (sourceLibraryHash));
        RigPreset::writeXml (root, captureRig());
    }
    destination.reset();
    copyXmlToBinary (root, destination);
    lastState = destination;

    const auto now = juce::Time::getMillisecondCounter();
    // The timer and scene changes also come through here, so the log line is held to one in 30
    // seconds.
    if (lastStateLogTime == 0 || now - lastStateLogTime > 30000)
    {
        lastStateLogTime = now;
        log ("#" + juce::String (instanceNumber) + " state saved (" +
             juce::String ((juce::int64)destination.getSize()) + " bytes)");
    }
}

void TonvikFxProcessor::setStateInformation (const void* data, int sizeInBytes)
{
    if (data == nullptr || sizeInBytes <= 0)
        return;
    // Copied because a block received off the message thread is applied after this call has
    // returned.
    juce::MemoryBlock block (data, (size_t)sizeInBytes);
    if (onMessageThread())
    {
        applyState (block);
        return;
    }
    {
        const juce::ScopedLock lock (processorLock);
        // Replaces a block still waiting, so of several received in a row only the last is
        // applied.
        pendingState = std::move (block);
        loading = true;
    }
    log ("#" + juce::String (instanceNumber) + " state received off the message thread; restoring shortly");
    triggerAsyncUpdate();
}

bool TonvikFxProcessor::applyState (const juce::MemoryBlock& block)
{
    JUCE_ASSERT_MESSAGE_THREAD
    const auto xml = parseState (block, stateLimit);
    if (xml == nullptr || !xml->hasTagName ("TONVIK_FX"))
    {
        keepStateUnread (
            block, "The saved Tonvik FX settings in this project are damaged. They are kept unchanged.");
        return false;
    }
    // Decides whether this reader may open the block; a missing attribute counts as 1.
    // stateVersion is only logged.
    if (xml->getIntAttribute ("minReaderVersion", 1) >= 2)
    {
        keepStateUnread (block,
                         "This project was saved by a newer Tonvik FX (" +
                             xml->getStringAttribute ("version", "unknown version") +
                             "). Update Tonvik FX to open its rig; the saved settings are kept unchanged.");
        return false;
    }

    auto* presetElement = xml->getChildByName ("PRESET");
    if (presetElement == nullptr)
    {
        clearRig();
        log ("#" + juce::String (instanceNumber) + " state restored (empty rig)");
        return true;
    }
    // Read into a local preset, so a partly read one never reaches loadRig.
    RigPreset preset;
    if (!RigPreset::readXml (*presetElement, preset))
    {
        keepStateUnread (block, "The rig saved in this project is damaged. Its settings are kept unchanged.");
        return false;
    }

    juce::String name;
    juce::uint64 hash = 0;
    // SOURCE is optional. Without it the name stays empty and the hash 0, and
    // isSourceUpdatedInLibrary then answers false.
    if (auto* source = xml->getChildByName ("SOURCE"))
    {
        name = source->getStringAttribute ("preset");
        hash = readLibraryHash (source->getStringAttribute ("libraryHash"));
    }
    loadRig (preset, name, hash);
    log ("#" + juce::String (instanceNumber) + " state restored (stateVersion " +
         xml->getStringAttribute ("stateVersion", "1") + ")");
    return true;
}

void TonvikFxProcessor::keepStateUnread (const juce::MemoryBlock& block, const juce::String& message)
{
    emptyRig (block);
    keptReason = message;
    setStatus (message, StatusLevel::error);
    log ("#" + juce::String (instanceNumber) + " state not restored: " + message);
    changes.sendChangeMessage();
}

void TonvikFxProcessor::handleAsyncUpdate()
{
    // Several triggers can merge into one callback, so both possible jobs are checked here,
    // preparing the chain first.
    if (preparing.load())
        prepareChain();
    juce::MemoryBlock taken;
    {
        const juce::ScopedLock lock (processorLock);
        if (pendingState.isEmpty())
            return;
        // The swap happens under the lock, so a save from another thread finds the block in one
        // place or the other. The copy is what gets applied, since the lock is released meanwhile
        // and applyingState can be emptied during the apply.
        applyingState.swapWith (pendingState);
        taken = applyingState;
    }
    log ("#" + juce::String (instanceNumber) + " restoring the state received off the message thread (" +
         juce::String ((juce::int64)taken.getSize()) + " bytes)");
    // Loading the rig, or keeping the block unread, lets it go in the same hold of the lock that
    // puts the rig in place; this covers an apply that ended otherwise. A state the host gave
    // meanwhile stays pending and is applied next.
    applyingHostState = true;
    applyState (taken);
    applyingHostState = false;
    const juce::ScopedLock lock (processorLock);
    applyingState.reset();
    if (!pendingState.isEmpty())
        triggerAsyncUpdate();
}

void TonvikFxProcessor::timerCallback()
{
    // Takes and clears the request in one step, so an index stored by the host in between is not
    // lost. Scene 0 is valid, hence -1 for none.
    const auto scene = pendingHostScene.exchange (-1);
    if (scene >= 0)
        switchScene (scene);

    ++timerTicks;
    if (timerTicks % 8 == 0)
    {
        // Only tries the lock: if it is taken, the update is left to a later tick instead of
        // holding up the message thread.
        const juce::ScopedTryLock lock (processorLock);
        if (lock.isLocked())
            updateLatencyAndTail();
    }
    if (timerTicks % 30 == 0)
    {
        noticeEditorEdits();
        // Once edited, a hosted plug-in may change in ways the check no longer looks for: the cache
        // follows it, so a host asking from its own thread saves what plays.
        if (stateRequestedOffThread.load() || edited)
            refreshLastState();
    }
}

void TonvikFxProcessor::checkEditorEdits()
{
    if (noticeEditorEdits())
        refreshLastState();
}

// Compares plug-ins with their baselines and returns true if it found a new edit. Baselines are
// left as they are, so the next switchScene still sees the difference and stores the edited state.
bool TonvikFxProcessor::noticeEditorEdits()
{
    const juce::ScopedTryLock lock (processorLock);
    if (!lock.isLocked())
        return false;
    bool noticed = false;
    const auto count = juce::jmin (chain.getNumPlugins(), baselineStates.size(), editorWasShowing.size());
    for (int i = 0; i < count; ++i)
    {
        auto* plugin = chain.getPlugin (i);
        if (plugin != nullptr && editorWindows.isShowing (plugin))
        {
            editorWasShowing.set (i, true);
        }
        else
        {
            // A closed editor gets one last comparison, for changes made just before it closed.
            // Open at one check and closed by the next, it is compared then and skipped
            // afterwards.
            if (!editorWasShowing[i])
                continue;
            editorWasShowing.set (i, false);
        }
        const auto wasSceneEdited = juce::isPositiveAndBelow (i, sceneEdited.size()) && sceneEdited[i];
        // Nothing more to learn about a slot already marked, so fetching its state is spared.
        if (wasSceneEdited && edited)
            continue;
        if (plugin == nullptr || slotState (i) == baselineStates.getReference (i))
            continue;
        const auto wasEdited = edited;
        edited = true;
        noticed = true;
        markSceneEdited (i);
        if (!(wasEdited && wasSceneEdited))
            changes.sendChangeMessage();
    }
    return noticed;
}

juce::String TonvikFxProcessor::saveToLibrary (const juce::String& name, const juce::String& group)
{
    JUCE_ASSERT_MESSAGE_THREAD
    const juce::ScopedLock lock (processorLock);
    // Works on a captured copy, so a failed write leaves the rig, its source and the edited flag
    // as they were.
    auto preset = captureRig();
    preset.name = name.trim();
    preset.group = group.trim();
    RigPreset::ensureSceneNames (preset);

    const auto number = "#" + juce::String (instanceNumber);
    const auto error = RigLibraryWriter::savePreset (preset);
    if (error.isNotEmpty())
    {
        log (number + " could not save " + quoted (preset.name) + " to the Tonvik library: " + error);
        setStatus (error, StatusLevel::error);
        changes.sendChangeMessage();
        return error;
    }

    rig = preset;
    hasRig = true;
    sourcePreset = preset.name;
    edited = false;
    resetBaselines();
    // The library has to be refreshed before it is asked for the hash, and the cached state is
    // renewed last so that it holds the new name and hash.
    library->refresh (true);
    sourceLibraryHash = library->getPresetHash (preset.name);
    refreshLastState();
    const auto count = preset.slots.size();
    log (number + " saved " + quoted (preset.name) + " to the Tonvik library (" + juce::String (count) +
         (count == 1 ? " plugin)" : " plugins)"));
    setStatus ("Saved " + quoted (preset.name) + " to your Tonvik library.", StatusLevel::normal);
    changes.sendChangeMessage();
    return {};
}

bool TonvikFxProcessor::isSourceUpdatedInLibrary() const
{
    if (sourcePreset.isEmpty() || sourceLibraryHash == 0)
        return false;
    const auto hash = library->getPresetHash (sourcePreset);
    // A hash of 0 on either side counts as unknown, so it is never reported as an update.
    return hash != 0 && hash != sourceLibraryHash;
}
