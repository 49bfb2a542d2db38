/*
 * Two counters-and-flags checks cross over: the audio side announces itself in inUse before
 * rereading mutating, while the mutating side raises mutating before it waits for inUse to reach
 * zero, so at least one side notices the other.
 */
#include "tools/BufferGuard.h"

#include "core/ThreadContracts.h"

bool BufferGuard::tryEnter() noexcept
{
    if (mutating.load())
        return false;
    inUse.fetch_add (1);
    if (mutating.load())
    {
        inUse.fetch_sub (1);
        return false;
    }
    return true;
}

void BufferGuard::exit() noexcept
{
    inUse.fetch_sub (1);
}

bool BufferGuard::beginMutation (bool waitWithoutLimit)
{
    TONVIK_ASSERT_NOT_AUDIO_THREAD();
    mutationLock.enter();
    // The lock is recursive, so a depth above zero here means this thread already holds the
    // mutation.
    if (mutationDepth >= 1)
    {
        ++mutationDepth;
        return true;
    }
    mutating.store (true);
    for (int sleeps = 0; inUse.load() != 0; ++sleeps)
    {
        if (!waitWithoutLimit && sleeps >= 250)
        {
            mutating.store (false);
            mutationLock.exit();
            return false;
        }
        juce::Thread::sleep (1);
    }
    mutationDepth = 1;
    return true;
}

void BufferGuard::endMutation()
{
    if (--mutationDepth == 0)
        mutating.store (false);
    mutationLock.exit();
}
