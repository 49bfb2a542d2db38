#pragma once

#include "platform/MidiInputs.h"

#include <juce_core/juce_core.h>

#include <memory>
#include <vector>

// Lists, opens and closes MIDI inputs on its own thread, because those driver calls can block:
// a rescan every 2 s or when woken. Its owner decides which inputs stay open and receives their
// messages; an owner that gives up on a stuck worker detaches it and nothing reaches it again.
class MidiDeviceWorker : public juce::Thread
{
public:
    class Owner
    {
    public:
        virtual ~Owner() = default;
        // The inputs found by a scan; answers the identifiers to keep open.
        virtual juce::StringArray midiDevicesAvailable (const std::vector<MidiInputs::Info>& inputs) = 0;
        // On the driver's MIDI thread, under the worker's owner lock.
        virtual void midiReceived (const juce::String& identifier, const juce::MidiMessage& message) = 0;
    };

    MidiDeviceWorker (Owner& owner, std::shared_ptr<MidiInputs> inputs);
    ~MidiDeviceWorker() override;

    void run() override;
    // One scan on the calling thread, for an owner whose worker thread is not running.
    void scanNow();
    // Asks the thread to exit and waits; on time-out detaches the owner and answers false (the
    // thread then closes its inputs itself when it finally returns).
    bool stopWithin (int milliseconds);
    void closeInputs();

private:
    struct OpenInput
    {
        juce::String identifier;
        std::unique_ptr<MidiInputs::Port> port;
    };

    void scan();
    void received (const juce::String& identifier, const juce::MidiMessage& message);

    juce::CriticalSection ownerLock;
    Owner* owner;
    const std::shared_ptr<MidiInputs> inputs;
    std::vector<OpenInput> open;
};
