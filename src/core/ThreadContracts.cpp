/*
 * Answers which kind of thread is running from two thread-local marks, a count of running devices
 * and the message manager, and handles a call made on the wrong one. A breach either aborts at
 * once or travels through one claimed slot to reportPendingBreach, which logs it and calls the
 * listener. The scoped classes set the thread-local marks for as long as they live.
 */
#include "core/ThreadContracts.h"

#include "core/Log.h"

#include <juce_events/juce_events.h>

#include <atomic>
#include <cstdio>
#include <cstdlib>

namespace
{
// A count, not a flag: each caller has to pair its +1 with one -1, or onAudioThread answers
// wrongly from then on.
std::atomic<int> runningDevices{0};
// Plain, constant-initialised thread-local storage: no allocation on first use in the executable.
thread_local bool insideAudioCallback = false;
thread_local bool insideOfflineRender = false;

#if TONVIK_THREAD_CONTRACTS
std::atomic<bool> stopOnBreach{true};
#else
std::atomic<bool> stopOnBreach{false};
#endif

// The first breach of a run that goes on: its claimant fills the fields, then sets pending; the
// message thread takes it from there. Function and contract texts are string literals.
std::atomic<bool> breachClaimed{false};
std::atomic<bool> breachPending{false};
const char* pendingFunction = "";
const char* pendingContract = "";
char pendingThread[192] = {};
std::function<void (const juce::String&)> breachListener;

void copyThreadText (const char* text) noexcept
{
    // Stops at 191 bytes so the terminator fits; a longer thread name is cut.
    size_t i = 0;
    for (; text[i] != 0 && i + 1 < sizeof (pendingThread); ++i)
        pendingThread[i] = text[i];
    pendingThread[i] = 0;
}

juce::String breachMessage (const char* function, const char* contract, const char* thread)
{
    return juce::String ("Thread contract broken: ") + function + " " + contract + ", but ran on " +
           juce::String::fromUTF8 (thread);
}
} // namespace

namespace ThreadContracts
{
bool onMessageThread()
{
    // Asks without creating, since a mere check must not bring a message manager into being on the
    // wrong thread.
    auto* manager = juce::MessageManager::getInstanceWithoutCreating();
    return manager == nullptr || manager->isThisTheMessageThread();
}

bool onAudioThread()
{
    return insideAudioCallback || insideOfflineRender || runningDevices.load (std::memory_order_relaxed) == 0;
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
    if (stopOnBreach.load())
    {
        // Written straight to stderr before the stop, so the test's output shows it.
        std::fprintf (stderr, "%s\n",
                      breachMessage (function, contract, describeCurrentThread().toRawUTF8()).toRawUTF8());
        std::fflush (stderr);
        std::abort();
    }
    jassertfalse;
    // The claim is never given back, so one thread at most ever writes the pending fields and they
    // need no lock.
    if (breachClaimed.exchange (true))
        return;
    pendingFunction = function;
    pendingContract = contract;
    if (insideAudioCallback)
        copyThreadText ("the audio callback");
    else
        copyThreadText (describeCurrentThread().toRawUTF8());
    // The release store pairs with the acquire exchange in reportPendingBreach: whoever sees the
    // flag also sees the three texts filled in above.
    breachPending.store (true, std::memory_order_release);
    // The callback mark is tested first, so the callback neither looks up the message manager nor
    // builds a message here.
    if (!insideAudioCallback && onMessageThread())
        reportPendingBreach();
}

bool breachStops()
{
    return stopOnBreach.load();
}

void setBreachStops (bool stops)
{
    stopOnBreach.store (stops);
}

void setBreachListener (std::function<void (const juce::String&)> listener)
{
    breachListener = std::move (listener);
}

void reportPendingBreach()
{
    // The exchange takes the flag down as it reads it, so repeated calls report the breach once.
    if (!breachPending.exchange (false, std::memory_order_acquire))
        return;
    const auto message = breachMessage (pendingFunction, pendingContract, pendingThread);
    CrashReporter::note (message);
    if (breachListener)
        breachListener (message);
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

// Keeps the previous mark, so leaving a nested render does not end the outer one on the same
// thread.
ScopedOfflineRender::ScopedOfflineRender() noexcept : outer (insideOfflineRender)
{
    insideOfflineRender = true;
}

ScopedOfflineRender::~ScopedOfflineRender() noexcept
{
    insideOfflineRender = outer;
}
} // namespace ThreadContracts
