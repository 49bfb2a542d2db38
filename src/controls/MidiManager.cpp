#include "controls/MidiManager.h"

#include "core/Log.h"
#include "core/ThreadContracts.h"

// The device worker: opens and polls MIDI devices off the message thread (device handling comes
// with the MIDI settings; until then it only waits to be stopped).
class MidiManager::Worker : public juce::Thread
{
public:
    Worker() : juce::Thread ("MIDI devices") {}
    void run() override
    {
        while (!threadShouldExit())
            wait (100);
    }
};

// Holds controller changes for 25 ms before they are applied (filled in with the mappings).
class MidiManager::HoldTimer : public juce::Timer
{
public:
    void timerCallback() override {}
};

bool MidiManager::Queue::push (const juce::MidiMessage& message, uint32_t generation)
{
    const auto size = message.getRawDataSize();
    if (size < 1 || size > 3)
        return false;

    const juce::SpinLock::ScopedLockType lock (writerLock);
    const auto scope = fifo.write (1);
    if (scope.blockSize1 + scope.blockSize2 != 1)
        return false;
    auto& entry = entries[(size_t)(scope.blockSize1 == 1 ? scope.startIndex1 : scope.startIndex2)];
    std::memcpy (entry.bytes, message.getRawData(), (size_t)size);
    entry.size = (uint8_t)size;
    entry.generation = generation;
    return true;
}

void MidiManager::Queue::popCurrentInto (juce::MidiBuffer& buffer, uint32_t generation)
{
    const auto scope = fifo.read (fifo.getNumReady());
    auto take = [&] (int start, int count)
    {
        for (int i = start; i < start + count; ++i)
        {
            const auto& entry = entries[(size_t)i];
            if (entry.generation == generation)
                buffer.addEvent (entry.bytes, entry.size, 0);
        }
    };
    take (scope.startIndex1, scope.blockSize1);
    take (scope.startIndex2, scope.blockSize2);
}

MidiManager::MidiManager() = default;

MidiManager::~MidiManager()
{
    stop();
}

void MidiManager::start()
{
    if (running)
        return;
    running = true;
    if (worker == nullptr)
        worker = std::make_unique<Worker>();
    worker->startThread();
    holdTimer = std::make_unique<HoldTimer>();
    holdTimer->startTimer (25);
}

void MidiManager::stop()
{
    if (!running)
        return;
    running = false;
    holdTimer.reset();

    if (worker != nullptr && !worker->stopThread (4000))
    {
        // A driver call that never returns must not hold up the shutdown: leave it behind.
        CrashReporter::note ("MIDI device thread stuck in a driver call; detached it");
        (void)worker.release();
    }
    worker.reset();

    // Queued messages of the old generation are dropped by the reader.
    generation.fetch_add (1);
}

bool MidiManager::postToPlugins (const juce::MidiMessage& message)
{
    TONVIK_ASSERT_NOT_AUDIO_THREAD();
    return pluginQueue.push (message, generation.load());
}

bool MidiManager::postToInstrument (const juce::MidiMessage& message)
{
    TONVIK_ASSERT_NOT_AUDIO_THREAD();
    return instrumentQueue.push (message, generation.load());
}

bool MidiManager::drain (juce::MidiBuffer& buffer)
{
    TONVIK_ASSERT_AUDIO_THREAD();
    pluginQueue.popCurrentInto (buffer, generation.load());
    return pluginPanicRequested.exchange (false);
}

bool MidiManager::drainInstrument (juce::MidiBuffer& buffer)
{
    TONVIK_ASSERT_AUDIO_THREAD();
    const auto panic = instrumentPanicRequested.exchange (false);
    if (panic)
    {
        for (int channel = 1; channel <= 16; ++channel)
        {
            buffer.addEvent (juce::MidiMessage::controllerEvent (channel, 64, 0), 0);
            buffer.addEvent (juce::MidiMessage::allSoundOff (channel), 0);
            buffer.addEvent (juce::MidiMessage::allNotesOff (channel), 0);
            buffer.addEvent (juce::MidiMessage::controllerEvent (channel, 121, 0), 0);
        }
    }
    instrumentQueue.popCurrentInto (buffer, generation.load());
    return panic;
}
