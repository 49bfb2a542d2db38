#pragma once

#include <juce_core/juce_core.h>

#include <functional>
#include <vector>

// The periodic work of one timer as named steps in a fixed order. Each tick walks the steps from
// the first: a job runs every period-th time the tick reaches it, a gate ends the tick when it
// answers true, and a started wait ends the tick at its place for its count of ticks and then
// calls its end. Steps after the end of a tick do not count that tick. Message thread only.
class TickSchedule
{
public:
    void every (const char* name, int period, std::function<void()> job);
    void stopWhen (const char* name, std::function<bool()> gate);
    void waitStep (const char* name, std::function<void()> ended);

    // Starts (or starts again) the named wait; ticks <= 0 cancels it without calling its end.
    void startWait (const char* name, int ticks);
    bool isWaiting (const char* name) const;

    void tick();

private:
    struct Step
    {
        const char* name = "";
        int period = 1, count = 0, waitLeft = 0;
        std::function<void()> job;
        std::function<bool()> gate;
        std::function<void()> waitEnded;
        bool isWait = false;
    };
    Step* find (const char* name);
    const Step* find (const char* name) const;
    std::vector<Step> steps;
};
