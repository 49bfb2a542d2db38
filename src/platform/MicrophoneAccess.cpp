/*
 * Keeps the permission in two atomics: one holds the reported status, the other the answer that a
 * request turns into the next status.
 */
#include "platform/MicrophoneAccess.h"

#include <juce_events/juce_events.h>

#include <atomic>

namespace MicrophoneAccess
{
namespace
{
std::atomic<int> status{granted};
std::atomic<bool> answer{true};
} // namespace

Status current()
{
    return static_cast<Status> (status.load());
}

void request (std::function<void (bool)> onAnswer)
{
    jassert (onAnswer != nullptr);
    const bool allowed = answer.load();
    // Stored before the callback is queued, so current() has already changed when the callback
    // runs.
    status.store (allowed ? granted : denied);
    auto shared = std::make_shared<std::function<void (bool)>> (std::move (onAnswer));
    juce::MessageManager::callAsync (
        [shared, allowed]
        {
            if (*shared)
                (*shared) (allowed);
        });
}

void openSystemSettings() {}

void overrideForTesting (Status newStatus, bool answerGranted)
{
    status.store (newStatus);
    answer.store (answerGranted);
}
} // namespace MicrophoneAccess
