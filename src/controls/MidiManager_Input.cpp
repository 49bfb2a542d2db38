// Incoming MIDI: mappings and their triggers, learn, the hold timer, the command queue and the
// forwarding to the plug-ins and the keys instrument.
#include "controls/MidiManager.h"

#include "core/ThreadContracts.h"

// Order matters for a note on with velocity 0: isNoteOn() rejects it by default and isNoteOff()
// accepts it, so it comes out as a release. Note velocity is dropped: any press is 127 and any
// release 0, so a soft note of velocity 20 still counts as a full press. Messages outside these
// kinds, such as pitch bend, give an empty result and can never be mapped or learned.
std::optional<MidiManager::Classified> MidiManager::classify (const juce::MidiMessage& message)
{
    if (message.isController())
        return Classified{cc, message.getControllerNumber(), message.getControllerValue()};
    if (message.isProgramChange())
        return Classified{pc, message.getProgramChangeNumber(), 1};
    if (message.isNoteOn())
        return Classified{note, message.getNoteNumber(), 127};
    if (message.isNoteOff())
        return Classified{note, message.getNoteNumber(), 0};
    if (message.isMidiMachineControlMessage())
        return Classified{mmc, (int)message.getMidiMachineControlCommand(), 127};
    return {};
}

// Works on the caller's list and writes the runtime state (last value, press time) back into it,
// so the list must not be copied between messages and the manager's lock must be held when it is
// the live one. A result can be matched without firing, which tells the caller that the control
// belongs to a mapping even though this value triggers nothing.
MidiManager::Match MidiManager::resolve (std::vector<Mapping>& list, const juce::String& deviceId,
                                         const juce::MidiMessage& message, juce::uint32 now, int set)
{
    Match result;
    const auto classified = classify (message);
    if (!classified)
        return result;
    const auto [type, number, value] = *classified;

    Mapping* tap = nullptr;
    Mapping* holdMapping = nullptr;
    for (auto& mapping : list)
    {
        if (mapping.device != deviceId || mapping.channel != message.getChannel() || mapping.type != type ||
            mapping.number != number || (mapping.set != 0 && mapping.set != set))
            continue;
        // One CC may carry a hold mapping and one other mapping, here called the tap. Of several
        // taps the first in the list wins. A hold trigger on anything but a CC is handled as a
        // tap.
        if (type == cc && mapping.trigger == hold)
            holdMapping = &mapping;
        else if (tap == nullptr)
            tap = &mapping;
    }
    if (tap == nullptr && holdMapping == nullptr)
        return result;
    result.matched = true;

    auto fire = [&] (const Mapping& mapping, bool fromHold)
    {
        result.fire = true;
        result.command = mapping.command;
        result.fromHold = fromHold;
    };

    // With a hold mapping present the press cannot fire at once, since it is not yet known whether
    // it will be short or long. The tap's own trigger is ignored and its command waits for the
    // release.
    if (holdMapping != nullptr)
    {
        auto& h = *holdMapping;
        const auto down = h.haveLast && h.lastValue > 63;
        // Only the step from low to high starts the clock; further high values while the switch is
        // down leave pressTime alone.
        if (value >= 64 && !down)
        {
            h.pressTime = now;
            h.holdFired = false;
        }
        else if (value < 64 && down)
        {
            if (!h.holdFired)
            {
                // Usually timerCallback has already fired the hold, but a release can arrive
                // between two of its ticks. Pressed at 1000 and released at 1300 gives 300 ms and
                // fires the tap; released at 3010 gives 2010 ms and fires the hold here. The
                // unsigned subtraction stays right when the millisecond counter wraps.
                if (now - h.pressTime >= holdMilliseconds)
                    fire (h, true);
                else if (tap != nullptr)
                    fire (*tap, false);
            }
            h.holdFired = false;
        }
        h.haveLast = true;
        h.lastValue = value;
        // The tap did not see this value itself, so its history is cleared rather than left stale
        // for a time when the hold mapping is gone.
        if (tap != nullptr)
            tap->haveLast = false;
        return result;
    }

    auto& m = *tap;
    switch (type)
    {
    // These have no release, so every message fires and no last value is kept.
    case pc:
    case mmc:
        fire (m, false);
        return result;
    case note:
        // A second note on without a note off between them does not fire again.
        if (value > 0 && (!m.haveLast || m.lastValue == 0))
            fire (m, false);
        break;
    case cc:
        // Press fires on crossing into 64 and above, or on a repeat of the same high value, for
        // switches that send only 127. A sweep of 60, 70, 80 fires once, at 70, while 127, 127
        // fires twice. Release fires on every value below 64, with no earlier high value needed.
        // Change skips only exact repeats.
        if ((m.trigger == press && value >= 64 &&
             (!m.haveLast || m.lastValue < 64 || value == m.lastValue)) ||
            (m.trigger == release && value < 64) ||
            (m.trigger == change && (!m.haveLast || value != m.lastValue)))
            fire (m, false);
        break;
    }
    m.haveLast = true;
    m.lastValue = value;
    return result;
}

void MidiManager::midiReceived (const juce::String& identifier, const juce::MidiMessage& message)
{
    processIncoming (identifier, message);
}

void MidiManager::processIncoming (const juce::String& deviceId, const juce::MidiMessage& message)
{
    auto wake = false;
    {
        const juce::ScopedLock sl (lock);
        auto* device = findDevice (deviceId);
        // Messages from an input that is not in the device list are dropped.
        if (device == nullptr)
            return;

        // While learning, a Host device's messages go to learnStep alone, so they run no commands
        // and are not forwarded. The exception is the note off of a note the plug-ins still hold,
        // which would otherwise keep sounding. Devices without the Host switch carry on as usual
        // below.
        if (device->host && learn.active)
        {
            wake = learnStep (*device, message);
            if (message.isNoteOff() && releasesHeld (message, device->pluginNotes, {}) &&
                pluginQueue.push (message))
                trackForwarded (message, device->pluginNotes, device->pluginSustain);
        }
        else
        {
            Match match;
            if (device->host)
                match =
                    resolve (mappings, deviceId, message, juce::Time::getMillisecondCounter(), controlSet);
            if (match.fire)
                commands.push_back ({match.command, match.fromHold});
            // A mapped control may start a hold, which the message thread then watches.
            wake = match.fire || match.matched;
            forward (*device, message, match.matched);
        }
    }
    // Called after the lock is released; handleAsyncUpdate then delivers the commands and starts
    // the hold timer on the message thread.
    if (wake)
        triggerAsyncUpdate();
}

// Each path is judged on its own, so one message can reach both, one or neither. A mapped control
// is held back unless it ends something that path started: if note 60 was forwarded and then
// became mapped, its note off still passes. The push comes before the tracking in the condition,
// so a message the queue refused is not recorded as sent.
void MidiManager::forward (Device& device, const juce::MidiMessage& message, bool matched)
{
    if (device.plugin && (!matched || releasesHeld (message, device.pluginNotes, device.pluginSustain)) &&
        pluginQueue.push (message))
        trackForwarded (message, device.pluginNotes, device.pluginSustain);

    const auto channel = message.getChannel();
    // Instrument channel 0 accepts every channel.
    if (isInstrumentSource (device) && (instrumentChannel == 0 || instrumentChannel == channel) &&
        (!matched || releasesHeld (message, device.instrumentNotes, device.instrumentSustain)) &&
        instrumentQueue.push (message))
        trackForwarded (message, device.instrumentNotes, device.instrumentSustain);
}

// ---- learn

void MidiManager::beginLearn (const Command& command, Trigger trigger, bool acceptOnly127, int set)
{
    TONVIK_ASSERT_MESSAGE_THREAD();
    const juce::ScopedLock sl (lock);
    // Nothing may keep sounding while the user works the controls.
    for (auto& device : devices)
        releaseForwardedNotes (device);
    resetInstrumentLocked();

    // The completed flag is left alone, so a learn that has just finished is still saved by the
    // pending update.
    learn.command = command;
    learn.trigger = trigger;
    learn.acceptOnly127 = acceptOnly127;
    learn.set = juce::jlimit (0, 2, set);
    learn.candidate.reset();
    learn.warning = false;
    // A last number of -1 means nothing has been moved yet, which getHoldLearnFeedback shows as
    // its first prompt.
    learn.lastNumber = learn.lastValue = learn.lastChannel = -1;
    learn.active = true;
}

void MidiManager::cancelLearn()
{
    const juce::ScopedLock sl (lock);
    learn.active = false;
    learn.candidate.reset();
}

bool MidiManager::isLearning() const
{
    const juce::ScopedLock sl (lock);
    return learn.active;
}

// Runs under the lock and answers whether the message thread has to be woken. Ordinary triggers
// finish on the first acceptable message; a hold needs a high value and then a low one from the
// same control.
bool MidiManager::learnStep (Device& device, const juce::MidiMessage& message)
{
    const auto classified = classify (message);
    if (!classified)
        return false;
    const auto [type, number, value] = *classified;

    Mapping mapping;
    mapping.device = device.id;
    mapping.channel = message.getChannel();
    mapping.type = type;
    mapping.number = number;
    mapping.command = learn.command;

    if (learn.trigger != hold)
    {
        // Skipping note offs keeps the release of a key that was already down from being learned.
        if ((type == note && value == 0) || (learn.acceptOnly127 && type == cc && value != 127))
            return false;
        // A switch whose press sends a low value is learned as firing on that value.
        mapping.trigger = type == cc && learn.trigger == press && value <= 63 ? release : learn.trigger;
        completeLearn (std::move (mapping));
        return true;
    }

    // Only CCs can be held, as resolve keeps hold timing for them alone.
    if (type != cc)
        return false;
    learn.lastNumber = number;
    learn.lastValue = value;
    learn.lastChannel = mapping.channel;
    learn.feedbackChanged = true;

    // The first high value fixes the candidate. Moving another control afterwards changes only the
    // feedback: after CC 20 = 127, CC 21 = 0 is shown but CC 20 = 0 completes the learn.
    if (!learn.candidate && value >= 64)
    {
        mapping.trigger = hold;
        learn.candidate = mapping;
        learn.candidateTime = juce::Time::getMillisecondCounter();
        learn.warning = false;
    }
    else if (learn.candidate && value <= 63 && learn.candidate->device == mapping.device &&
             learn.candidate->channel == mapping.channel && learn.candidate->number == number)
    {
        completeLearn (*learn.candidate);
    }
    return true;
}

// Taken by value because the caller may pass the stored candidate, which is reset below. Saving is
// left to handleAsyncUpdate through the completed flag, so no file is written under the lock on
// the MIDI thread.
void MidiManager::completeLearn (Mapping learned)
{
    learned.set = learn.set;
    if (learned.set != 0)
        for (auto& mapping : mappings)
            if (mapping.set == 0 && (sameControl (mapping, learned) || mapping.command == learned.command))
                mapping.set = 3 - learned.set;

    // Removing by command as well as by control means that learning a command again moves it to
    // the new control instead of adding a second one.
    mappings.erase (std::remove_if (mappings.begin(), mappings.end(),
                                    [&] (const Mapping& mapping)
                                    {
                                        return sharesSet (mapping, learned) &&
                                               (sameControl (mapping, learned) ||
                                                mapping.command == learned.command);
                                    }),
                    mappings.end());
    mappings.push_back (std::move (learned));

    learn.active = false;
    learn.candidate.reset();
    learn.completed = true;
}

juce::String MidiManager::getHoldLearnFeedback() const
{
    const juce::ScopedLock sl (lock);
    if (!learn.active || learn.trigger != hold)
        return {};
    const auto lastSeen = "CC " + juce::String (learn.lastNumber) + " = " + juce::String (learn.lastValue);
    if (!learn.candidate)
        return learn.lastNumber < 0
                   ? juce::String ("Move a MIDI control: press and release a Momentary CC switch.")
                   : "Move a MIDI control: " + lastSeen + "; waiting for a high value.";

    const auto& candidate = *learn.candidate;
    const auto described =
        "CC " + juce::String (candidate.number) + " ch " + juce::String (candidate.channel);
    if (learn.warning)
        return "Move a MIDI control: no low value for " + described + "; set FBV to Momentary.";
    if (learn.lastNumber == candidate.number && learn.lastChannel == candidate.channel)
        return "Move a MIDI control: " + described + " = " + juce::String (learn.lastValue) +
               "; release the same button.";
    return "Move a MIDI control: waiting for " + described + " low; last " + lastSeen + ".";
}

// ---- message thread: delivery and the hold timer

void MidiManager::handleAsyncUpdate()
{
    // Swapping the queue out lets the handlers run without the lock, so a slow command does not
    // hold up incoming MIDI. Several messages may share one update, so all waiting commands are
    // taken, in order of arrival.
    std::deque<CommandEvent> taken;
    bool completed, feedbackChanged;
    {
        const juce::ScopedLock sl (lock);
        taken.swap (commands);
        completed = std::exchange (learn.completed, false);
        feedbackChanged = std::exchange (learn.feedbackChanged, false);
    }

    if (started && !isTimerRunning())
    {
        const juce::ScopedLock sl (lock);
        if (holdWatchNeededLocked())
            startTimer (holdWatchMilliseconds);
    }

    auto changed = devicesChanged.exchange (false);
    // Saved before the notification, so a page that refreshes sees the outcome of this save.
    if (completed)
        save();
    if (completed || feedbackChanged || changed)
        notifyStateChanged();

    for (const auto& event : taken)
        if (onCommand != nullptr)
            onCommand (event);
}

void MidiManager::timerCallback()
{
    auto fired = false, warned = false;
    {
        const juce::ScopedLock sl (lock);
        const auto now = juce::Time::getMillisecondCounter();
        for (auto& mapping : mappings)
        {
            // Fires while the switch is still down. Setting holdFired stops the next tick from
            // firing again and makes resolve run neither the hold nor the tap on release.
            if (mapping.trigger != hold || !mapping.haveLast || mapping.lastValue <= 63 ||
                mapping.holdFired || now - mapping.pressTime < holdMilliseconds ||
                (mapping.set != 0 && mapping.set != controlSet))
                continue;
            const auto* device = findDevice (mapping.device);
            if (device == nullptr || !device->host)
                continue;
            commands.push_back ({mapping.command, true});
            mapping.holdFired = true;
            fired = true;
        }

        // Warns once when no low value has followed within 3 seconds; the candidate stays, so a
        // late release still completes the learn.
        if (learn.active && learn.candidate && !learn.warning && now - learn.candidateTime >= 3000)
            warned = learn.warning = true;
    }
    if (fired)
        triggerAsyncUpdate();
    if (warned)
        notifyStateChanged();

    const juce::ScopedLock sl (lock);
    // A press that arrives after this check is not missed: its own async update finds the timer
    // stopped and starts it again.
    if (!holdWatchNeededLocked())
        stopTimer();
}

// Once a hold has fired or the learn warning is out, there is nothing left to time.
bool MidiManager::holdWatchNeededLocked() const
{
    for (const auto& mapping : mappings)
        if (mapping.trigger == hold && mapping.haveLast && mapping.lastValue > 63 && !mapping.holdFired)
            return true;
    return learn.active && learn.candidate && !learn.warning;
}
