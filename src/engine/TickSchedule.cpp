/*
 * Runs named steps in the order they were registered, all kept in one vector and told apart by
 * their fields: a gate function, the wait flag, or else a counted job. The callbacks run inside
 * the walk over that vector, so they must not register further steps, which could reallocate it.
 */
#include "engine/TickSchedule.h"

#include <cstring>

void TickSchedule::every (const char* name, int period, std::function<void()> job)
{
    jassert (period >= 1 && find (name) == nullptr);
    Step step;
    // The pointer is kept, not the text, so the name must outlive the schedule.
    step.name = name;
    step.period = juce::jmax (1, period);
    step.job = std::move (job);
    steps.push_back (std::move (step));
}

void TickSchedule::stopWhen (const char* name, std::function<bool()> gate)
{
    jassert (find (name) == nullptr);
    Step step;
    step.name = name;
    step.gate = std::move (gate);
    steps.push_back (std::move (step));
}

void TickSchedule::waitStep (const char* name, std::function<void()> ended)
{
    jassert (find (name) == nullptr);
    Step step;
    step.name = name;
    step.isWait = true;
    step.waitEnded = std::move (ended);
    steps.push_back (std::move (step));
}

TickSchedule::Step* TickSchedule::find (const char* name)
{
    for (auto& step : steps)
        if (std::strcmp (step.name, name) == 0)
            return &step;
    return nullptr;
}

const TickSchedule::Step* TickSchedule::find (const char* name) const
{
    return const_cast<TickSchedule*> (this)->find (name);
}

void TickSchedule::startWait (const char* name, int ticks)
{
    // The count is replaced, not added to: starting with 3 while 1 is left gives 3.
    auto* step = find (name);
    jassert (step != nullptr && step->isWait);
    if (step != nullptr)
        step->waitLeft = juce::jmax (0, ticks);
}

bool TickSchedule::isWaiting (const char* name) const
{
    const auto* step = find (name);
    return step != nullptr && step->waitLeft > 0;
}

void TickSchedule::tick()
{
    for (auto& step : steps)
    {
        if (step.gate != nullptr)
        {
            if (step.gate())
                return;
            continue;
        }
        if (step.isWait)
        {
            if (step.waitLeft <= 0)
                continue;
            // After startWait with 2, two ticks end here; the second also calls the end, and later
            // steps resume on the third.
            if (--step.waitLeft == 0 && step.waitEnded != nullptr)
                step.waitEnded();
            return;
        }
        if (++step.count >= step.period)
        {
            step.count = 0;
            if (step.job != nullptr)
                step.job();
        }
    }
}
