#include "core/ThreadContracts.h"

#include <juce_events/juce_events.h>

#include <atomic>
#include <cstdio>
#include <cstdlib>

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

juce::String describeCurrentThread()
{
    if (insideAudioCallback)
        return "the audio callback";
    auto* manager = juce::MessageManager::getInstanceWithoutCreating();
    if (manager != nullptr && manager->isThisTheMessageThread())
        return "the message thread";
    auto* thread = juce::Thread::getCurrentThread();
    const auto id = juce::String::toHexString ((juce::pointer_sized_int)juce::Thread::getCurrentThreadId());
    if (thread == nullptr)
        return "thread 0x" + id + " (not a juce::Thread, not the message thread)";
    return "thread \"" + thread->getThreadName() + "\" (0x" + id + ")";
}

void breach (const char* function, const char* contract)
{
#if TONVIK_THREAD_CONTRACTS
    // Written straight to stderr before the stop, so the test's output shows it.
    std::fprintf (stderr, "Thread contract broken: %s %s, but ran on %s\n", function, contract,
                  describeCurrentThread().toRawUTF8());
    std::fflush (stderr);
    std::abort();
#else
    juce::ignoreUnused (function, contract);
    jassertfalse;
#endif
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
