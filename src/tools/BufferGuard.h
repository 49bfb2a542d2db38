#pragma once

#include <juce_core/juce_core.h>

#include <atomic>

// Keeps the audio thread out of preallocated buffers while the message thread replaces or
// rewrites them, without ever making the audio thread wait: the audio side only tries to enter
// and skips its block when a mutation runs; the mutating side waits for the audio side to leave.
// Mutations nest on the thread that holds one.
class BufferGuard
{
public:
    // Audio thread: false while a mutation runs; a true answer must be followed by exit().
    bool tryEnter() noexcept;
    void exit() noexcept;

    // Message thread: waits for the audio side to leave, at most 250 ms unless told to wait
    // without limit; false when it gave up. A true answer must be followed by endMutation().
    bool beginMutation (bool waitWithoutLimit);
    void endMutation();

private:
    std::atomic<bool> mutating{false};
    std::atomic<int> inUse{0};
    juce::CriticalSection mutationLock;
    int mutationDepth = 0;
};
