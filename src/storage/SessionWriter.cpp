/*
 * Runs file-writing jobs one after another on a low-priority thread, or directly in the caller
 * when synchronous. Jobs enter a locked queue, where a newer session or scene job removes waiting
 * ones it makes obsolete, and the thread takes them from the front. The queue and the busy flag
 * change under one lock, which flush relies on.
 */
#include "storage/SessionWriter.h"

#include <algorithm>

SessionWriter::SessionWriter (bool runSynchronously) : juce::Thread ("Session writer"), synchronous (runSynchronously)
{
    if (! synchronous)
        startThread (juce::Thread::Priority::low);
}

SessionWriter::~SessionWriter()
{
    // Jobs still waiting are run first, because run looks at the exit signal only when the queue
    // is empty.
    signalThreadShouldExit();
    wakeUp.signal();
    stopThread (-1);
}

void SessionWriter::writeSession (std::function<void()> work)
{
    enqueue ({ Job::session, std::move (work), {} });
}

void SessionWriter::writeSceneSelection (std::function<void()> work)
{
    enqueue ({ Job::sceneSelection, std::move (work), {} });
}

void SessionWriter::writeInOrder (std::function<void()> work, std::function<void()> finished)
{
    enqueue ({ Job::inOrder, std::move (work), std::move (finished) });
}

void SessionWriter::runJob (Job& job)
{
    try
    {
        if (job.work)
            job.work();
    }
    catch (...)
    {
        juce::Logger::writeToLog ("The last session could not be written.");
    }

    // A separate try, so that a throwing work cannot skip finished.
    try
    {
        if (job.finished)
            job.finished();
    }
    catch (...)
    {
        juce::Logger::writeToLog ("The last session could not be written.");
    }
}

void SessionWriter::enqueue (Job job)
{
    if (synchronous)
    {
        runJob (job);
        return;
    }

    {
        const juce::ScopedLock guard (lock);
        if (job.kind != Job::inOrder)
        {
            // A new session also drops waiting scene choices, which belong to the session before
            // it; a new scene choice leaves a waiting session alone. In-order jobs are neither
            // dropped nor drop others.
            const auto superseded = [&job] (const Job& queued)
            {
                if (job.kind == Job::session)
                    return queued.kind == Job::session || queued.kind == Job::sceneSelection;
                return queued.kind == Job::sceneSelection;
            };
            queue.erase (std::remove_if (queue.begin(), queue.end(), superseded), queue.end());
        }
        queue.push_back (std::move (job));
    }
    wakeUp.signal();
}

void SessionWriter::flush()
{
    if (synchronous)
        return;

    for (;;)
    {
        {
            const juce::ScopedLock guard (lock);
            if (queue.empty() && ! busy)
                return;
        }
        wakeUp.signal();
        juce::Thread::sleep (2);
    }
}

void SessionWriter::run()
{
    for (;;)
    {
        Job job;
        bool haveJob = false;
        {
            const juce::ScopedLock guard (lock);
            if (! queue.empty())
            {
                job = std::move (queue.front());
                queue.pop_front();
                // Set under the lock that also covers the pop, so flush cannot see an empty queue
                // while this job is still to run.
                busy = true;
                haveJob = true;
            }
            else
            {
                busy = false;
                if (threadShouldExit())
                    return;
            }
        }

        if (haveJob)
            runJob (job);
        else
            wakeUp.wait (500);
    }
}
