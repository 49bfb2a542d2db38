#pragma once

#include <juce_core/juce_core.h>

#include <array>
#include <cstdint>

// A looper command as the message thread posts it: what to do and its arguments.
struct LooperCommand
{
    enum Type : uint8_t
    {
        startRecording,
        beginOverdub,
        captureWhenReached,
        cancelPendingCapture,
        spaceAction,
        play,
        stop,
        undoLastDub,
        clearSection,
        clearAllSections,
        setPlayMode,
        setActiveSection,
        setSectionBEnabled,
        setSectionArmed,
        setBars,
        keepSamples,
        setLooping,
        seek
    };

    Type type = stop;
    int section = 0;
    int value = 0;
    float position = 0.0f;
    uint32_t id = 0;
};

// Single producer (the message side), single consumer (whoever applies the looper's commands):
// neither side locks, waits or allocates.
class LooperCommandQueue
{
public:
    bool push (const LooperCommand& command) noexcept
    {
        const auto scope = fifo.write (1);
        if (scope.blockSize1 < 1)
            return false;
        slots[(size_t)scope.startIndex1] = command;
        return true;
    }

    bool pop (LooperCommand& command) noexcept
    {
        const auto scope = fifo.read (1);
        if (scope.blockSize1 < 1)
            return false;
        command = slots[(size_t)scope.startIndex1];
        return true;
    }

private:
    static constexpr int capacity = 32;
    juce::AbstractFifo fifo{capacity};
    std::array<LooperCommand, capacity> slots{};
};
