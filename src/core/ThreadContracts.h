#pragma once

#include <juce_core/juce_core.h>

// Checks, in debug builds, the thread that a function's comment names. A function of the
// message thread may also run while no message manager exists (a headless tool driving the
// stores from its only thread); a function of the audio thread may also run while no audio
// device of the engine is running (tests and offline renders stand in for the device).
namespace ThreadContracts
{
bool onMessageThread();
bool onAudioThread();
// False only inside the engine's audio callback.
bool offAudioThread();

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

#define TONVIK_ASSERT_MESSAGE_THREAD() jassert (ThreadContracts::onMessageThread())
#define TONVIK_ASSERT_AUDIO_THREAD() jassert (ThreadContracts::onAudioThread())
#define TONVIK_ASSERT_NOT_AUDIO_THREAD() jassert (ThreadContracts::offAudioThread())
