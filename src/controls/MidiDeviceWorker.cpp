/*
 * Each scan lists the MIDI inputs, shows the list to the owner, closes the ports it did not keep
 * and opens the new ones. The thread repeats this until it is told to exit, and messages from the
 * ports reach the owner under ownerLock, the same lock that detaching takes. The list of open
 * ports has no lock, so scanning and closing must not overlap on two threads; stopWithin therefore
 * closes them after the thread has ended.
 */
#include "controls/MidiDeviceWorker.h"

MidiDeviceWorker::MidiDeviceWorker (Owner& o, std::shared_ptr<MidiInputs> i)
    : juce::Thread ("MIDI devices"), owner (&o), inputs (std::move (i))
{
}

MidiDeviceWorker::~MidiDeviceWorker()
{
    closeInputs();
}

void MidiDeviceWorker::run()
{
    while (!threadShouldExit())
    {
        scan();
        wait (2000);
    }

    // After a normal stop stopWithin closes the ports. Once detached, nobody waits for this thread
    // any more, so it closes them itself.
    bool detached;
    {
        const juce::ScopedLock lock (ownerLock);
        detached = owner == nullptr;
    }
    if (detached)
        closeInputs();
}

void MidiDeviceWorker::scanNow()
{
    scan();
}

bool MidiDeviceWorker::stopWithin (int milliseconds)
{
    signalThreadShouldExit();
    notify();
    if (waitForThreadToExit (milliseconds))
    {
        closeInputs();
        return true;
    }
    const juce::ScopedLock lock (ownerLock);
    owner = nullptr;
    return false;
}

void MidiDeviceWorker::closeInputs()
{
    // Ports stop delivering before any of them is gone.
    for (auto& input : open)
        input.port.reset();
    open.clear();
}

void MidiDeviceWorker::scan()
{
    const auto available = inputs->list();
    // Listing may have blocked past the stop request, so the owner is not asked for a scan that is
    // no longer wanted.
    if (threadShouldExit())
        return;

    juce::StringArray keep;
    {
        const juce::ScopedLock lock (ownerLock);
        if (owner == nullptr)
            return;
        keep = owner->midiDevicesAvailable (available);
    }

    open.erase (std::remove_if (open.begin(), open.end(),
                                [&] (const OpenInput& input) { return !keep.contains (input.identifier); }),
                open.end());

    for (const auto& identifier : keep)
    {
        if (threadShouldExit())
            break;
        const auto isOpen =
            std::any_of (open.begin(), open.end(),
                         [&] (const OpenInput& input) { return input.identifier == identifier; });
        if (isOpen)
            continue;
        // Failures are retried at the next scan.
        if (auto port = inputs->open (identifier, [this, identifier] (const juce::MidiMessage& message)
                                      { received (identifier, message); }))
            open.push_back ({identifier, std::move (port)});
    }
}

void MidiDeviceWorker::received (const juce::String& identifier, const juce::MidiMessage& message)
{
    // Held during the call, so a detaching stopWithin waits for a delivery in progress.
    const juce::ScopedLock lock (ownerLock);
    if (owner != nullptr)
        owner->midiReceived (identifier, message);
}
