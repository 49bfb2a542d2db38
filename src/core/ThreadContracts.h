#pragma once

#include <juce_core/juce_core.h>

#include <functional>

// Checks the thread that a function's comment names. Where the build turns the contracts on (the
// CMake option TONVIK_THREAD_CONTRACTS, on in the test build), a breach stops the process in every
// build type with a message naming the function and the thread it ran on. The build users run
// notes the first breach of the run in the log and the crash context instead, and goes on. A
// function of the message thread may also run while no message manager exists (a headless tool
// driving the stores from its only thread); a function of the audio thread may also run while no
// audio device of the engine is running (tests stand in for the device), and inside an offline
// render, which drives its own objects on whatever thread renders.
namespace ThreadContracts
{
bool onMessageThread();
bool onAudioThread();
// False only inside the engine's audio callback.
bool offAudioThread();

// Describes the calling thread for a contract's message ("the message thread", "the audio
// callback", or the thread's name and id).
juce::String describeCurrentThread();
// A function ran on a thread its contract does not allow: stops the process with a message when
// the contracts are on; else keeps the first breach of the run for the log (at once on the
// message thread, at the next reportPendingBreach elsewhere) and returns. Never allocates or
// locks inside the audio callback.
void breach (const char* function, const char* contract);

// Whether a breach stops the process; the build's setting unless a test chose otherwise.
bool breachStops();
void setBreachStops (bool stops);
// Given the breach's message, once per run, after it has been noted in the log. Set once at
// start-up on the message thread; called on the message thread.
void setBreachListener (std::function<void (const juce::String& message)> listener);
// Notes a breach that happened away from the message thread. Message thread; called regularly.
void reportPendingBreach();

// The engine marks its device's life and each callback block with these.
void setAudioDeviceRunning (bool running);
class ScopedAudioCallback
{
public:
    ScopedAudioCallback() noexcept;
    ~ScopedAudioCallback() noexcept;
    ScopedAudioCallback (const ScopedAudioCallback&) = delete;
    ScopedAudioCallback& operator= (const ScopedAudioCallback&) = delete;
};

// Marks the calling thread as rendering offline for its lifetime: the audio thread's functions,
// called there on objects of the render's own, are within their contract while a device runs.
class ScopedOfflineRender
{
public:
    ScopedOfflineRender() noexcept;
    ~ScopedOfflineRender() noexcept;
    ScopedOfflineRender (const ScopedOfflineRender&) = delete;
    ScopedOfflineRender& operator= (const ScopedOfflineRender&) = delete;

private:
    bool outer;
};
} // namespace ThreadContracts

// The check itself is cheap; what a breach does is chosen where ThreadContracts.cpp is built.
#define TONVIK_THREAD_CONTRACT(holds, contract)                                                              \
    do                                                                                                       \
    {                                                                                                        \
        if (!(holds))                                                                                        \
            ThreadContracts::breach (__PRETTY_FUNCTION__, contract);                                         \
    } while (false)

#define TONVIK_ASSERT_MESSAGE_THREAD()                                                                       \
    TONVIK_THREAD_CONTRACT (ThreadContracts::onMessageThread(), "runs on the message thread")
#define TONVIK_ASSERT_AUDIO_THREAD()                                                                         \
    TONVIK_THREAD_CONTRACT (ThreadContracts::onAudioThread(), "runs on the audio thread")
#define TONVIK_ASSERT_NOT_AUDIO_THREAD()                                                                     \
    TONVIK_THREAD_CONTRACT (ThreadContracts::offAudioThread(), "never runs on the audio thread")
