#pragma once

#include <juce_core/juce_core.h>

#include <deque>
#include <functional>

// The background thread on which the last-session and last-scene files are written and
// background preset saves run, one job at a time in the order given. A newer session or scene
// write replaces an older one that has not started, so a burst of changes ends in one write.
class SessionWriter : public juce::Thread
{
public:
    struct Job
    {
        enum Kind
        {
            session = 0,
            sceneSelection = 1,
            inOrder = 2
        };

        int kind = inOrder;
        std::function<void()> work;
        // Runs after work on the same thread, also when work threw, so that a caller waiting for
        // the job is always released.
        std::function<void()> finished;
    };

    explicit SessionWriter (bool synchronous);
    ~SessionWriter() override;

    void writeSession (std::function<void()> work);
    void writeSceneSelection (std::function<void()> work);
    void writeInOrder (std::function<void()> work, std::function<void()> finished = {});
    void enqueue (Job job);
    // Blocks until the queue is empty and no job runs (returns at once when synchronous).
    void flush();

    void run() override;

private:
    static void runJob (Job& job);

    const bool synchronous;
    juce::CriticalSection lock;
    std::deque<Job> queue;
    bool busy = false;
    juce::WaitableEvent wakeUp;

    JUCE_DECLARE_NON_COPYABLE (SessionWriter)
};
