#pragma once

#include <juce_audio_basics/juce_audio_basics.h>
#include <juce_events/juce_events.h>

#include <array>
#include <atomic>
#include <cstdint>
#include <memory>

// The MIDI hub as the audio engine sees it: started and stopped with the engine, and two
// lock-free hand-overs of MIDI to the audio thread, one for the guitar rig's plug-ins and one for
// the keys instrument, each with its panic request.
class MidiManager
{
public:
    static constexpr int queueCapacity = 1024;

    MidiManager();
    ~MidiManager();

    // The first call starts the device worker thread and the 25 ms hold timer; later calls do
    // nothing until stop.
    void start();
    // Stops the timer and the worker (waiting at most 4 s; a worker stuck in a driver call is
    // left behind and replaced) and drops every queued message.
    void stop();
    bool isRunning() const { return running; }

    // Any thread but the audio thread: queue a short message for the plug-ins or the keys
    // instrument; false when the queue is full or the message is longer than 3 bytes.
    bool postToPlugins (const juce::MidiMessage& message);
    bool postToInstrument (const juce::MidiMessage& message);
    void requestPanic() { pluginPanicRequested.store (true); }
    void requestInstrumentPanic() { instrumentPanicRequested.store (true); }

    // Audio thread, lock-free: appends every current queued message at sample 0; answers whether
    // a panic was requested since the last call.
    bool drain (juce::MidiBuffer& buffer);
    // Audio thread, lock-free: a pending panic first puts sustain off, all sound off, all notes
    // off and reset controllers for channels 1 to 16 in front; answers whether one was pending.
    bool drainInstrument (juce::MidiBuffer& buffer);

private:
    struct Entry
    {
        uint8_t bytes[3]{};
        uint8_t size = 0;
        uint32_t generation = 0;
    };

    // Many writers (behind a writer lock the audio thread never takes), one reader.
    class Queue
    {
    public:
        bool push (const juce::MidiMessage& message, uint32_t generation);
        void popCurrentInto (juce::MidiBuffer& buffer, uint32_t generation);

    private:
        // JUCE's FIFO keeps one slot free, so it gets one more to hold the full 1024.
        juce::SpinLock writerLock;
        juce::AbstractFifo fifo{queueCapacity + 1};
        std::array<Entry, queueCapacity + 1> entries{};
    };

    class Worker;
    class HoldTimer;

    Queue pluginQueue, instrumentQueue;
    std::atomic<uint32_t> generation{1};
    std::atomic<bool> pluginPanicRequested{false};
    std::atomic<bool> instrumentPanicRequested{false};
    bool running = false;
    std::unique_ptr<Worker> worker;
    std::unique_ptr<HoldTimer> holdTimer;
};
