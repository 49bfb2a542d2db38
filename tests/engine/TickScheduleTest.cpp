#include "engine/TickSchedule.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace
{
// A schedule shaped like the main window's: work on every tick, a gate, periodic jobs after it, a
// wait, and the polling that runs only when nothing stopped the tick.
struct Recorded
{
    TickSchedule schedule;
    std::vector<std::string> ran;
    bool gateClosed = false;

    Recorded()
    {
        schedule.every ("always", 1, [this] { ran.push_back ("always"); });
        schedule.stopWhen ("gate", [this] { return gateClosed; });
        schedule.every ("third", 3, [this] { ran.push_back ("third"); });
        schedule.waitStep ("settle", [this] { ran.push_back ("settled"); });
        schedule.every ("poll", 1, [this] { ran.push_back ("poll"); });
    }

    std::vector<std::string> tick()
    {
        ran.clear();
        schedule.tick();
        return ran;
    }
};
using Steps = std::vector<std::string>;
} // namespace

TEST (TickSchedule, JobsRunInOrderOnTheirPeriodsAndAGateStopsWhatFollows)
{
    Recorded r;
    EXPECT_EQ (r.tick(), (Steps{"always", "poll"}));
    EXPECT_EQ (r.tick(), (Steps{"always", "poll"}));
    EXPECT_EQ (r.tick(), (Steps{"always", "third", "poll"}));

    // Ticks that a gate stops do not count for the jobs behind it.
    r.gateClosed = true;
    for (int i = 0; i < 5; ++i)
        EXPECT_EQ (r.tick(), (Steps{"always"}));
    r.gateClosed = false;
    EXPECT_EQ (r.tick(), (Steps{"always", "poll"}));
    EXPECT_EQ (r.tick(), (Steps{"always", "poll"}));
    EXPECT_EQ (r.tick(), (Steps{"always", "third", "poll"}));
}

TEST (TickSchedule, AWaitHoldsTheStepsBehindItForItsTicksAndEndsOnce)
{
    Recorded r;
    r.schedule.startWait ("settle", 2);
    EXPECT_TRUE (r.schedule.isWaiting ("settle"));
    EXPECT_EQ (r.tick(), (Steps{"always"}));
    EXPECT_EQ (r.tick(), (Steps{"always", "settled"})) << "the last tick of a wait is still held";
    EXPECT_FALSE (r.schedule.isWaiting ("settle"));
    EXPECT_EQ (r.tick(), (Steps{"always", "third", "poll"}));

    // Started again while it runs, a wait counts from the new start; cancelled, it never ends.
    r.schedule.startWait ("settle", 2);
    r.tick();
    r.schedule.startWait ("settle", 2);
    EXPECT_EQ (r.tick(), (Steps{"always"}));
    r.schedule.startWait ("settle", 0);
    EXPECT_EQ (r.tick(), (Steps{"always", "third", "poll"}));
}
