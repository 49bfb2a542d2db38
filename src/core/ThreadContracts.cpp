#include "core/ThreadContracts.h"

#include <juce_events/juce_events.h>

#include <atomic>

namespace
{
std::atomic<int> runningDevices{0};
// Plain, constant-initialised thread-local storage: no allocation on first use in the executable.
thread_local bool insideAudioCallback = false;
} // namespace

namespace ThreadContracts
{
bool onMessageThread()
{
    auto* manager = juce::MessageManager::getInstanceWithoutCreating();
    return manager == nullptr || manager->isThisTheMessageThread();
}

bool onAudioThread()
{
    return insideAudioCallback || runningDevices.load (std::memory_order_relaxed) == 0;
}

bool offAudioThread()
{
    return !insideAudioCallback;
}

void setAudioDeviceRunning (bool running)
{
    runningDevices.fetch_add (running ? 1 : -1, std::memory_order_relaxed);
}

ScopedAudioCallback::ScopedAudioCallback() noexcept
{
    insideAudioCallback = true;
}

ScopedAudioCallback::~ScopedAudioCallback() noexcept
{
    insideAudioCallback = false;
}
} // namespace ThreadContracts
