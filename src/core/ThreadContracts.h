#pragma once

#include <juce_core/juce_core.h>

// Checks the thread that a function's comment names. A breach is an assertion in debug builds;
// where the build turns the contracts on (the CMake option TONVIK_THREAD_CONTRACTS, on in the test
// build), it stops the process in every build type with a message naming the function and the
// thread it ran on. A function of the
// message thread may also run while no message manager exists (a headless tool driving the
// stores from its only thread); a function of the audio thread may also run while no audio
// device of the engine is running (tests and offline renders stand in for the device).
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
// the contracts are on, else asserts (debug builds only).
void breach (const char* function, const char* contract);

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
