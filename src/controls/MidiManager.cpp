/*
 * Keeps the known MIDI devices and the control mappings, stores both in midi_settings.xml, and
 * passes MIDI to the audio thread through one queue for the plug-ins and one for the instrument. A
 * MidiDeviceWorker reports the inputs it finds, and the answer given here decides which of them
 * stay open. Devices, mappings and routing are guarded by one lock; edits change them under it,
 * then release it before saving, rescanning and notifying. The audio thread drains the queues
 * without that lock.
 */
#include "controls/MidiManager.h"

#include "core/AtomicFile.h"
#include "core/Log.h"
#include "core/ThreadContracts.h"
#include "core/XmlFile.h"
#include "storage/UserProfileManager.h"

namespace
{
// The position of a word is the MessageType value: readMapping casts the index to the type and
// writeMapping indexes with the type. Reordering one without the other changes the meaning of
// saved files.
const char* const typeWords[] = {"cc", "pc", "note", "mmc"};
const char* const triggerWords[] = {"press", "release", "change", "hold"};

// Reads one MAPPING element, or answers nothing if it cannot be used. An unknown type or command,
// an empty device, or a channel or number out of range drops the mapping. Smaller errors are
// repaired: the set is clamped to 0..2 and an unknown trigger becomes press.
std::optional<MidiManager::Mapping> readMapping (const juce::XmlElement& element)
{
    MidiManager::Mapping mapping;
    mapping.device = element.getStringAttribute ("device");
    mapping.channel = element.getIntAttribute ("channel", 1);
    mapping.number = element.getIntAttribute ("number", -1);

    const auto type = element.getStringAttribute ("type");
    auto typeIndex = -1;
    for (int i = 0; i < 4; ++i)
        if (type == typeWords[i])
            typeIndex = i;
    if (typeIndex < 0)
        return {};
    mapping.type = (MidiManager::MessageType)typeIndex;
    mapping.set = juce::jlimit (0, 2, element.getIntAttribute ("set", 0));

    const auto trigger = element.getStringAttribute ("trigger");
    mapping.trigger = trigger == "release"  ? MidiManager::release
                      : trigger == "change" ? MidiManager::change
                      : trigger == "hold"   ? MidiManager::hold
                                            : MidiManager::press;

    const auto command = element.getStringAttribute ("command");
    if (command == "preset")
    {
        mapping.command.kind = 1;
        mapping.command.preset = element.getStringAttribute ("preset");
        if (mapping.command.preset.isEmpty())
            return {};
    }
    else if (command == "bypass")
    {
        mapping.command.kind = 2;
        mapping.command.slot = element.getIntAttribute ("slot", -1);
        if (mapping.command.slot < 0)
            return {};
    }
    else if (command == "shortcut")
    {
        mapping.command.action = ShortcutManager::actionForId (element.getStringAttribute ("action"));
        if (mapping.command.action == ShortcutManager::none)
            return {};
    }
    else
    {
        return {};
    }

    // Hold is kept for controllers alone, the same rule that setMappingTrigger applies.
    if (mapping.trigger == MidiManager::hold && mapping.type != MidiManager::cc)
        mapping.trigger = MidiManager::press;
    // Machine control mappings must carry channel 0. The channel defaults to 1 when the attribute
    // is absent, so an mmc element without one is dropped here, while a cc element without one
    // lands on channel 1.
    const auto channelOk = mapping.type == MidiManager::mmc ? mapping.channel == 0
                                                            : mapping.channel >= 1 && mapping.channel <= 16;
    if (mapping.device.isEmpty() || !channelOk || mapping.number < 0 || mapping.number > 127)
        return {};
    return mapping;
}

void writeMapping (juce::XmlElement& element, const MidiManager::Mapping& mapping)
{
    element.setAttribute ("device", mapping.device);
    element.setAttribute ("channel", mapping.channel);
    element.setAttribute ("type", typeWords[mapping.type]);
    element.setAttribute ("number", mapping.number);
    element.setAttribute ("trigger", triggerWords[mapping.trigger]);
    // Set 0 is not written, because readMapping takes a missing attribute as 0.
    if (mapping.set != 0)
        element.setAttribute ("set", mapping.set);
    switch (mapping.command.kind)
    {
    case 1:
        element.setAttribute ("command", "preset");
        element.setAttribute ("preset", mapping.command.preset);
        break;
    case 2:
        element.setAttribute ("command", "bypass");
        element.setAttribute ("slot", mapping.command.slot);
        break;
    default:
        element.setAttribute ("command", "shortcut");
        element.setAttribute ("action", ShortcutManager::getActionId (mapping.command.action));
        break;
    }
}
} // namespace

// System messages have no channel, so getChannel answers 0 and they fail the test. The limit of
// three bytes also bounds what Queue::push copies into an entry.
bool MidiManager::isChannelMessage (const juce::MidiMessage& message)
{
    const auto size = message.getRawDataSize();
    return size >= 1 && size <= 3 && message.getChannel() >= 1 && message.getChannel() <= 16;
}

// Hold counts as a control of its own: a press and a hold mapping on the same controller are
// different, while press, release and change on it are the same. The set is not compared;
// sharesSet answers that separately.
bool MidiManager::sameControl (const Mapping& a, const Mapping& b)
{
    return a.device == b.device && a.channel == b.channel && a.type == b.type && a.number == b.number &&
           (a.trigger == MidiManager::hold) == (b.trigger == MidiManager::hold);
}

// Set 0 belongs to both sets, so it overlaps with everything; sets 1 and 2 do not overlap with
// each other.
bool MidiManager::sharesSet (const Mapping& a, const Mapping& b)
{
    return a.set == 0 || b.set == 0 || a.set == b.set;
}

void MidiManager::resetRuntime (Mapping& mapping)
{
    mapping.haveLast = false;
    mapping.holdFired = false;
}

// Records what a device has sounding, one bit for each note of each channel: note 60 on channel 2
// is bit 1 * 128 + 60 = 188, and the last is 15 * 128 + 127 = 2047. JUCE reports a note-on with
// velocity 0 as a note-off, so it clears the bit. The message must have a channel from 1 to 16, as
// there is no check here.
void MidiManager::trackForwarded (const juce::MidiMessage& message, std::bitset<2048>& notes,
                                  std::bitset<16>& sustain)
{
    const auto channel = message.getChannel();
    if (message.isNoteOn())
        notes.set ((size_t)((channel - 1) * 128 + message.getNoteNumber()));
    else if (message.isNoteOff())
        notes.reset ((size_t)((channel - 1) * 128 + message.getNoteNumber()));
    else if (message.isControllerOfType (64))
        sustain.set ((size_t)(channel - 1), message.getControllerValue() >= 64);
}

// Tells whether the message ends a note or a sustain pedal that was recorded as down by
// trackForwarded. A pedal value below 64 is a release, matching the threshold used there.
bool MidiManager::releasesHeld (const juce::MidiMessage& message, const std::bitset<2048>& notes,
                                const std::bitset<16>& sustain)
{
    const auto channel = message.getChannel();
    // Channel 0 would turn into a huge bit index, and bitset::test throws for an index out of
    // range.
    if (channel < 1 || channel > 16)
        return false;
    if (message.isNoteOff())
        return notes.test ((size_t)((channel - 1) * 128 + message.getNoteNumber()));
    return message.isControllerOfType (64) && message.getControllerValue() < 64 &&
           sustain.test ((size_t)(channel - 1));
}

bool MidiManager::Command::operator== (const Command& other) const
{
    return kind == other.kind && action == other.action && preset == other.preset && slot == other.slot;
}

// ---- the queues to the audio thread

bool MidiManager::Queue::push (const juce::MidiMessage& message)
{
    // Refused messages do not count as an overflow, so the waiting ones stay valid.
    if (!isChannelMessage (message))
        return false;

    const auto scope = fifo.write (1);
    if (scope.blockSize1 + scope.blockSize2 != 1)
    {
        // Lost: drop everything still waiting too and let the next block silence what sounds.
        generation.fetch_add (1);
        flag.store (true);
        return false;
    }
    auto& entry = entries[(size_t)(scope.blockSize1 == 1 ? scope.startIndex1 : scope.startIndex2)];
    const auto size = message.getRawDataSize();
    std::memcpy (entry.bytes, message.getRawData(), (size_t)size);
    entry.size = (uint8_t)size;
    entry.generation = generation.load();
    return true;
}

// Empties the queue but adds just the entries stamped with the current generation. Raising the
// generation therefore discards everything waiting without the writer touching the read side of
// the fifo. The events are all placed at sample 0 of the block.
void MidiManager::Queue::popCurrentInto (juce::MidiBuffer& buffer)
{
    const auto current = generation.load();
    const auto scope = fifo.read (fifo.getNumReady());
    auto take = [&] (int start, int count)
    {
        for (int i = start; i < start + count; ++i)
        {
            const auto& entry = entries[(size_t)i];
            if (entry.generation == current)
                buffer.addEvent (entry.bytes, entry.size, 0);
        }
    };
    take (scope.startIndex1, scope.blockSize1);
    take (scope.startIndex2, scope.blockSize2);
}

void MidiManager::Queue::reset (bool raiseFlag)
{
    generation.fetch_add (1);
    if (raiseFlag)
        flag.store (true);
}

// The fifo allows one writer at a time, and MIDI can be queued from several threads, so writers
// take the lock. The reader, drain, does not need it.
bool MidiManager::queueForPlugins (const juce::MidiMessage& message)
{
    TONVIK_ASSERT_NOT_AUDIO_THREAD();
    const juce::ScopedLock sl (lock);
    return pluginQueue.push (message);
}

bool MidiManager::queueForInstrument (const juce::MidiMessage& message)
{
    TONVIK_ASSERT_NOT_AUDIO_THREAD();
    const juce::ScopedLock sl (lock);
    return instrumentQueue.push (message);
}

// Needs no lock: it just raises the generation and the flag, both atomic, and writes nothing into
// the fifo.
void MidiManager::requestInstrumentReset()
{
    instrumentQueue.reset (true);
}

// Answers true when the plug-ins have to be silenced. The buffer gets no messages for that here,
// unlike in drainInstrument, so the caller must act on the answer.
bool MidiManager::drain (juce::MidiBuffer& buffer)
{
    TONVIK_ASSERT_AUDIO_THREAD();
    const auto panic = pluginQueue.takeFlag();
    pluginQueue.popCurrentInto (buffer);
    return panic;
}

bool MidiManager::drainInstrument (juce::MidiBuffer& buffer)
{
    TONVIK_ASSERT_AUDIO_THREAD();
    const auto reset = instrumentQueue.takeFlag();
    if (reset)
    {
        // The silencing messages go in ahead of the waiting ones, so notes queued after the reset
        // are not cut off. Controller 64 at 0 lifts the sustain pedal and 121 resets the
        // controllers.
        for (int channel = 1; channel <= 16; ++channel)
        {
            buffer.addEvent (juce::MidiMessage::controllerEvent (channel, 64, 0), 0);
            buffer.addEvent (juce::MidiMessage::allSoundOff (channel), 0);
            buffer.addEvent (juce::MidiMessage::allNotesOff (channel), 0);
            buffer.addEvent (juce::MidiMessage::controllerEvent (channel, 121, 0), 0);
        }
    }
    instrumentQueue.popCurrentInto (buffer);
    return reset;
}

// ---- lifecycle

MidiManager::MidiManager() : inputs (MidiInputs::system())
{
    worker = makeWorker();
}

// The worker calls back into this object, so it is stopped and destroyed before the other members
// go.
MidiManager::~MidiManager()
{
    stop();
    worker.reset();
}

// To be called before start. A worker keeps the inputs it was made with, so a new one is needed
// for the new inputs.
void MidiManager::setInputs (std::shared_ptr<MidiInputs> newInputs)
{
    jassert (!started);
    inputs = std::move (newInputs);
    worker = makeWorker();
}

std::unique_ptr<MidiDeviceWorker> MidiManager::makeWorker()
{
    return std::make_unique<MidiDeviceWorker> (static_cast<MidiDeviceWorker::Owner&> (*this), inputs);
}

void MidiManager::startWorker()
{
    started = true;
    worker->startThread();
    startTimer (holdWatchMilliseconds);
}

void MidiManager::start()
{
    if (started)
        return;
    load();
    startWorker();
}

// Does not hold the lock while waiting for the worker, since a scan in progress takes that lock in
// midiDevicesAvailable and the wait would run into its time-out.
void MidiManager::stop()
{
    if (!started)
        return;
    stopTimer();
    started = false;

    if (!worker->stopWithin (4000))
    {
        // A driver call that never returns must not hold up the shutdown: leave it behind.
        CrashReporter::note ("MIDI device thread stuck in a driver call; detached it");
        // Deleting it would join the stuck thread. It stays listed for the rest of the process,
        // so the memory is kept on purpose rather than lost.
        static auto* leftBehind = new std::vector<MidiDeviceWorker*>();
        leftBehind->push_back (worker.release());
        // Other methods use the worker without a null check, and a later start needs one that is
        // not stuck.
        worker = makeWorker();
    }

    // Comes after the worker has ended or been detached, because a scan could otherwise trigger
    // another update.
    cancelPendingUpdate();
    const juce::ScopedLock sl (lock);
    // Nothing queued for the plug-ins before a stop plays after the next start.
    pluginQueue.reset (false);
    commands.clear();
    learn.active = false;
    learn.candidate.reset();
    resetInstrumentLocked();
}

// Reads the settings again from the current profile's directory. The worker stays stopped during
// load, which replaces the device list and would wipe out what a scan had just put there. A
// manager that was not running is started as well, as stop then returns at once.
void MidiManager::reload()
{
    stop();
    load();
    startWorker();
    notifyStateChanged();
}

juce::File MidiManager::settingsFile()
{
    return UserProfileManager::currentDirectory().getChildFile ("midi_settings.xml");
}

// Replaces devices and mappings with the file's contents, or with empty lists when it is missing
// or unreadable. The file is read before the lock is taken, so MIDI traffic does not wait for the
// disk.
void MidiManager::load()
{
    const auto file = settingsFile();
    std::unique_ptr<juce::XmlElement> document;
    const auto result = XmlFile::read (file, maxFileBytes, document);

    const auto rightRoot = document != nullptr && document->hasTagName ("MIDI_SETTINGS");
    // A file with a higher version than this program knows counts as unreadable. That leaves
    // writable false, so save cannot overwrite settings it does not understand. A missing file is
    // writable, as there is nothing to lose.
    const auto readable = rightRoot && document->getIntAttribute ("version", 1) <= fileVersion;
    writable.store (result == XmlFile::ReadResult::missing || readable);
    if (result != XmlFile::ReadResult::missing && !readable)
        CrashReporter::note ("midi_settings.xml could not be read; MIDI settings are not saved in this run");

    std::vector<Device> readDevices;
    std::vector<Mapping> readMappings;
    if (readable)
    {
        for (auto* element : document->getChildWithTagNameIterator ("DEVICE"))
        {
            Device device;
            device.id = element->getStringAttribute ("id");
            if (device.id.isEmpty())
                continue;
            device.name = element->getStringAttribute ("name");
            device.host = element->getBoolAttribute ("host", false);
            device.plugin = element->getBoolAttribute ("plugin", false);
            device.setupOffered = element->getBoolAttribute ("setupOffered", false);
            readDevices.push_back (std::move (device));
        }
        for (auto* element : document->getChildWithTagNameIterator ("MAPPING"))
            if (auto mapping = readMapping (*element))
                readMappings.push_back (std::move (*mapping));
    }

    const juce::ScopedLock sl (lock);
    devices = std::move (readDevices);
    mappings = std::move (readMappings);
}

bool MidiManager::save()
{
    if (!writable.load())
    {
        saveFailed.store (true);
        return false;
    }

    // Works on copies so that the lock is not held during the disk write. Callers must have
    // released their own lock as well for this to help.
    std::vector<Device> deviceCopy;
    std::vector<Mapping> mappingCopy;
    {
        const juce::ScopedLock sl (lock);
        deviceCopy = devices;
        mappingCopy = mappings;
    }

    juce::XmlElement root ("MIDI_SETTINGS");
    root.setAttribute ("version", fileVersion);
    for (const auto& device : deviceCopy)
    {
        auto* element = root.createNewChildElement ("DEVICE");
        element->setAttribute ("id", device.id);
        element->setAttribute ("name", device.name);
        element->setAttribute ("host", device.host ? 1 : 0);
        element->setAttribute ("plugin", device.plugin ? 1 : 0);
        if (device.setupOffered)
            element->setAttribute ("setupOffered", 1);
    }
    for (const auto& mapping : mappingCopy)
        writeMapping (*root.createNewChildElement ("MAPPING"), mapping);

    const auto file = settingsFile();
    const auto written =
        file.getParentDirectory().createDirectory() && AtomicFile::replaceWithText (file, root.toString());
    saveFailed.store (!written);
    if (!written)
        CrashReporter::note ("Could not write midi_settings.xml; the MIDI change holds for this run only");
    return written;
}

void MidiManager::notifyStateChanged()
{
    if (onStateChanged != nullptr)
        onStateChanged();
}

// ---- devices

std::vector<MidiManager::Device> MidiManager::getDevices() const
{
    const juce::ScopedLock sl (lock);
    return devices;
}

std::vector<MidiManager::Mapping> MidiManager::getMappings() const
{
    const juce::ScopedLock sl (lock);
    return mappings;
}

// The lock must be held by the caller. The pointer goes into the devices vector, so it is valid
// until a device is added or the list is replaced.
MidiManager::Device* MidiManager::findDevice (const juce::String& id)
{
    for (auto& device : devices)
        if (device.id == id)
            return &device;
    return nullptr;
}

// An empty source stands for every device. The lock must be held.
bool MidiManager::isInstrumentSource (const Device& device) const
{
    return instrumentEnabled && (instrumentSource.isEmpty() || instrumentSource == device.id);
}

void MidiManager::resetMappingsOf (const juce::String& deviceId)
{
    for (auto& mapping : mappings)
        if (mapping.device == deviceId)
            resetRuntime (mapping);
}

// Silences the plug-ins on the channels where this device still holds a note or the pedal, and
// leaves other channels alone. It is used when the device's own note-offs can no longer arrive or
// be forwarded. The lock must be held, because this writes to the queue.
void MidiManager::releaseForwardedNotes (Device& device)
{
    for (int channel = 1; channel <= 16; ++channel)
    {
        auto held = device.pluginSustain.test ((size_t)(channel - 1));
        for (int note = 0; note < 128 && !held; ++note)
            held = device.pluginNotes.test ((size_t)((channel - 1) * 128 + note));
        if (!held)
            continue;
        pluginQueue.push (juce::MidiMessage::controllerEvent (channel, 64, 0));
        pluginQueue.push (juce::MidiMessage::allSoundOff (channel));
        pluginQueue.push (juce::MidiMessage::allNotesOff (channel));
    }
    device.pluginNotes.reset();
    device.pluginSustain.reset();
}

// Discards what waits for the instrument, asks the next block to silence it, and forgets the held
// notes of all devices, which no longer sound after that. The lock must be held.
void MidiManager::resetInstrumentLocked()
{
    instrumentQueue.reset (true);
    for (auto& device : devices)
    {
        device.instrumentNotes.reset();
        device.instrumentSustain.reset();
    }
}

// Called by the worker after each scan. It works in order: carry replugged devices over to their
// new identifiers, update the connected states, add devices not seen before, then answer the ones
// in use. Carrying over must come first, or a replugged device would be added as a new one without
// its mappings.
juce::StringArray MidiManager::midiDevicesAvailable (const std::vector<MidiInputs::Info>& available)
{
    auto changed = false;
    juce::StringArray keep;
    {
        const juce::ScopedLock sl (lock);
        auto listed = [&] (const juce::String& id)
        {
            return std::any_of (available.begin(), available.end(),
                                [&] (const MidiInputs::Info& input) { return input.identifier == id; });
        };

        // ALSA numbers a replugged device anew: a known device that is gone and has the name and
        // port number of a new input is that device, and keeps its switches and mappings.
        for (const auto& input : available)
        {
            if (findDevice (input.identifier) != nullptr)
                continue;
            for (auto& device : devices)
            {
                if (device.name != input.name || listed (device.id) ||
                    MidiInputs::alsaPortOf (device.id) != MidiInputs::alsaPortOf (input.identifier))
                    continue;
                for (auto& mapping : mappings)
                    if (mapping.device == device.id)
                        mapping.device = input.identifier;
                if (instrumentSource == device.id)
                    instrumentSource = input.identifier;
                // Older identifiers are pointed at the newest one, so a lookup takes a single
                // step: after a became b and b became c, both a and b lead to c.
                for (auto& replaced : replacedIds)
                    if (replaced.second == device.id)
                        replaced.second = input.identifier;
                replacedIds[device.id] = input.identifier;
                // Changed last, because the mappings, the source and the older replacements above
                // are all found by the old identifier.
                device.id = input.identifier;
                changed = true;
                break;
            }
        }

        for (auto& device : devices)
        {
            const auto wasConnected = device.connected;
            device.connected = false;
            for (const auto& input : available)
                if (input.identifier == device.id)
                {
                    device.connected = true;
                    device.name = input.name;
                }
            // A device that just vanished cannot send its note-offs, so its held notes are
            // released here and its mappings forget their last state.
            if (wasConnected && !device.connected)
            {
                releaseForwardedNotes (device);
                if (isInstrumentSource (device))
                {
                    instrumentQueue.reset (true);
                    device.instrumentNotes.reset();
                    device.instrumentSustain.reset();
                }
                resetMappingsOf (device.id);
            }
            changed = changed || wasConnected != device.connected;
        }

        for (const auto& input : available)
            if (findDevice (input.identifier) == nullptr)
            {
                Device device;
                device.id = input.identifier;
                device.name = input.name;
                device.connected = true;
                devices.push_back (std::move (device));
                changed = true;
            }

        // A device that serves neither the mappings, the plug-ins nor the instrument is not kept,
        // so the worker closes its port. It still stays in the list.
        for (const auto& input : available)
            if (const auto* device = findDevice (input.identifier))
                if (device->host || device->plugin || isInstrumentSource (*device))
                    keep.addIfNotAlreadyThere (input.identifier);
    }

    // The scan runs on the worker's thread or, through scanNow, on the caller's. On the message
    // thread the callback is called directly, otherwise it is left to the async update. Either way
    // the lock has been released by now.
    if (changed)
    {
        if (juce::MessageManager::existsAndIsCurrentThread())
            notifyStateChanged();
        else
        {
            devicesChanged.store (true);
            triggerAsyncUpdate();
        }
    }
    return keep;
}

void MidiManager::setDeviceModes (const juce::String& deviceId, bool host, bool plugin)
{
    {
        const juce::ScopedLock sl (lock);
        if (auto* device = findDevice (deviceId))
        {
            // Once forwarding is off the matching note-offs would not reach the plug-ins, so held
            // notes are ended now.
            if (device->plugin && !plugin)
                releaseForwardedNotes (*device);
            device->host = host;
            device->plugin = plugin;
            if (!host)
                resetMappingsOf (deviceId);
        }
    }
    save();
    refreshDevices();
    notifyStateChanged();
}

void MidiManager::markSetupOffered (const juce::String& deviceId)
{
    {
        const juce::ScopedLock sl (lock);
        for (auto& device : devices)
            if (device.id == deviceId)
                device.setupOffered = true;
    }
    save();
}

// Must not be called with the lock held. A scan takes the worker's owner lock first and this lock
// inside it, so scanning on this thread in the opposite order could deadlock with a scan or
// delivery on another thread.
void MidiManager::refreshDevices()
{
    if (worker->isThreadRunning())
        worker->notify();
    else
        worker->scanNow();
}

// Chooses the device and channel that play the instrument. The routing is not part of what save
// writes, so nothing is saved here. The rescan afterwards opens or closes ports to suit the new
// source.
void MidiManager::setInstrumentRouting (const juce::String& deviceId, int channel, bool enabled)
{
    channel = juce::jlimit (0, 16, channel);
    {
        const juce::ScopedLock sl (lock);
        // A preset may name the device by an identifier it had before it was replugged.
        auto source = deviceId;
        if (const auto replaced = replacedIds.find (source);
            findDevice (source) == nullptr && replaced != replacedIds.end())
            source = replaced->second;
        // Compared after the identifier has been translated, so setting the same routing again
        // under an old identifier does not cut off sounding notes.
        if (source == instrumentSource && channel == instrumentChannel && enabled == instrumentEnabled)
            return;
        instrumentSource = source;
        instrumentChannel = channel;
        instrumentEnabled = enabled;
        resetInstrumentLocked();
    }
    refreshDevices();
}

// ---- mappings and control sets

void MidiManager::removeMapping (int index)
{
    {
        const juce::ScopedLock sl (lock);
        if (index < 0 || index >= (int)mappings.size())
            return;
        mappings.erase (mappings.begin() + index);
    }
    save();
    notifyStateChanged();
}

void MidiManager::setMappingTrigger (int index, Trigger trigger)
{
    {
        const juce::ScopedLock sl (lock);
        if (index < 0 || index >= (int)mappings.size())
            return;
        if (trigger == hold && mappings[(size_t)index].type != cc)
            return;
        auto& changedMapping = mappings[(size_t)index];
        changedMapping.trigger = trigger;
        resetRuntime (changedMapping);
        // A copy, because erasing shifts the vector and changedMapping would then refer to a
        // different element.
        const auto kept = changedMapping;
        for (size_t i = mappings.size(); i-- > 0;)
            if ((int)i != index && sameControl (mappings[i], kept))
            {
                mappings.erase (mappings.begin() + (long)i);
                // Erasing an earlier element moves the changed mapping down by one, so the index
                // follows it; otherwise the loop could take the mapping for another one and erase
                // it.
                if ((int)i < index)
                    --index;
            }
    }
    save();
    notifyStateChanged();
}

int MidiManager::getControlSet() const
{
    const juce::ScopedLock sl (lock);
    return controlSet;
}

// Any value other than 2 selects set 1. The set being left is 3 minus the new one: choosing 2
// resets set 1. Its mappings start afresh when it comes back, while those of set 0 work in both
// and keep their state.
void MidiManager::setControlSet (int set)
{
    const juce::ScopedLock sl (lock);
    controlSet = set == 2 ? 2 : 1;
    const auto leftSet = 3 - controlSet;
    for (auto& mapping : mappings)
        if (mapping.set == leftSet)
            resetRuntime (mapping);
}

bool MidiManager::usesControlSets() const
{
    const juce::ScopedLock sl (lock);
    return std::any_of (mappings.begin(), mappings.end(),
                        [] (const Mapping& mapping) {
                            return mapping.command.kind == 0 &&
                                   mapping.command.action == ShortcutManager::switchControlSet;
                        });
}

void MidiManager::mergeUnusedControlSets()
{
    if (usesControlSets())
        return;
    {
        const juce::ScopedLock sl (lock);
        for (auto& mapping : mappings)
            if (mapping.set == 1)
                mapping.set = 0;
        controlSet = 1;
    }
    save();
    notifyStateChanged();
}

// ---- texts

juce::String MidiManager::describe (const Mapping& mapping)
{
    // Machine control texts leave the channel out, as those mappings carry channel 0.
    const auto channel = " | ch " + juce::String (mapping.channel);
    switch (mapping.type)
    {
    case cc:
        return "CC " + juce::String (mapping.number) + channel;
    case pc:
        return "Program " + juce::String (mapping.number) + channel;
    case note:
        return "Note " + juce::String (mapping.number) + channel;
    case mmc:
        return "MMC " + machineControlName (mapping.number);
    }
    return {};
}

juce::String MidiManager::machineControlName (int command)
{
    switch (command)
    {
    case 1:
        return "Stop";
    case 2:
        return "Play";
    case 3:
        return "Play (deferred)";
    case 4:
        return "Fast forward";
    case 5:
        return "Rewind";
    case 6:
        return "Record";
    case 7:
        return "Record exit";
    case 9:
        return "Pause";
    // A command without a name here is shown by its number, so 8 gives "MMC 8" in describe.
    default:
        return juce::String (command);
    }
}

juce::String MidiManager::commandName (const Command& command)
{
    switch (command.kind)
    {
    case 0:
        return ShortcutManager::getActionName (command.action);
    case 1:
        return "Load preset: " + command.preset;
    case 2:
        // Slots count from 0 inside and from 1 on screen: slot 0 reads "Bypass slot 1".
        return "Bypass slot " + juce::String (command.slot + 1);
    default:
        return {};
    }
}

// Windows names the further ports of a device like "MIDIIN2 (Name)"; this answers "Name". It cuts
// at the first opening and the last closing bracket, so brackets within the name survive. Other
// names are just trimmed.
juce::String MidiManager::physicalDeviceName (const juce::String& name)
{
    if (name.startsWithIgnoreCase ("MIDIIN") && name.containsChar ('(') && name.endsWithChar (')'))
        return name.fromFirstOccurrenceOf ("(", false, false).upToLastOccurrenceOf (")", false, false).trim();
    return name.trim();
}

juce::String MidiManager::displayDeviceName (const juce::String& name)
{
    Device device;
    device.name = name;
    return displayDeviceName (device, {});
}

// Finds which physical device a port belongs to and its place among that device's ports. With ALSA
// identifiers the ports are grouped by client number; otherwise the name is all there is to go by.
MidiManager::PortPlace MidiManager::portPlace (const Device& device, const std::vector<Device>& devices)
{
    const auto client = MidiInputs::alsaClientOf (device.id);
    const auto port = MidiInputs::alsaPortOf (device.id);
    if (client < 0 || port < 0)
    {
        PortPlace place;
        place.physicalName = physicalDeviceName (device.name);
        place.deviceKey = "name:" + place.physicalName;
        // Reads the number after the six letters of "MIDIIN": "MIDIIN3 (Name)" gives 3. Without a
        // number the value is 0, which is raised to 2, as the plain name is the first port.
        if (place.physicalName != device.name.trim())
            place.port = juce::jmax (2, device.name.substring (6).getIntValue());
        return place;
    }

    // ALSA gives a gone device's client number to the next device plugged in, so the ports
    // remembered from a gone device never join the ports of a present one.
    const Device* first = &device;
    // Counts the ports up to this one, so gaps in the numbering do not show: with ports 0, 1 and
    // 3, port 3 gets rank 3. The lowest port found on the way gives the device its name and key.
    auto rank = 1;
    for (const auto& other : devices)
    {
        if (other.id == device.id || other.connected != device.connected ||
            MidiInputs::alsaClientOf (other.id) != client)
            continue;
        const auto otherPort = MidiInputs::alsaPortOf (other.id);
        if (otherPort < 0 || otherPort > port)
            continue;
        ++rank;
        if (otherPort < MidiInputs::alsaPortOf (first->id))
            first = &other;
    }
    PortPlace place;
    place.physicalName = first->name.trim();
    place.deviceKey = "alsa:" + first->id + (device.connected ? "" : ":gone");
    place.port = rank;
    return place;
}

juce::String MidiManager::displayDeviceName (const Device& device, const std::vector<Device>& devices)
{
    const auto place = portPlace (device, devices);
    if (place.isExtra())
        return place.physicalName + " (Port " + juce::String (place.port) + ")";
    if (device.name.trim().equalsIgnoreCase ("FBV Express Mk II"))
        return "FBV Express Mk II (Port 1)";
    return device.name;
}

// Translates an identifier from before a replug into the present one. A listed device wins over
// the replacements, since its identifier may have been used by another device earlier. An unknown
// identifier comes back unchanged.
juce::String MidiManager::currentIdOf (const juce::String& deviceId) const
{
    const juce::ScopedLock sl (lock);
    if (std::any_of (devices.begin(), devices.end(),
                     [&] (const Device& device) { return device.id == deviceId; }))
        return deviceId;
    const auto replaced = replacedIds.find (deviceId);
    return replaced != replacedIds.end() ? replaced->second : deviceId;
}
