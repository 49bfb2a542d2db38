#include "engine/rig/PluginRetirement.h"

#include "core/ThreadContracts.h"

#include <cmath>
#include <ctime>

namespace
{
static_assert (std::atomic<double>::is_always_lock_free && std::atomic<int64_t>::is_always_lock_free,
               "the audio thread stores these without a lock");

double nowMs()
{
    return juce::Time::getMillisecondCounterHiRes();
}

#if defined(CLOCK_MONOTONIC_COARSE)
// The audio thread stamps every LV2 block: the coarse clock (the same monotonic time as of the
// last tick) costs a fraction of a full read, and a waiter adds the tick it may lag.
constexpr double blockStampSlackMs = 10.0;

double blockStampMs() noexcept
{
    timespec t;
    clock_gettime (CLOCK_MONOTONIC_COARSE, &t);
    return (double)t.tv_sec * 1000.0 + (double)t.tv_nsec / 1.0e6;
}
#else
constexpr double blockStampSlackMs = 0.0;

double blockStampMs() noexcept
{
    return nowMs();
}
#endif

void sleepUntil (double deadlineMs)
{
    for (auto left = deadlineMs - nowMs(); left > 0.0; left = deadlineMs - nowMs())
        juce::Thread::sleep (juce::jmax (1, (int)std::ceil (left)));
}

void releaseAndDelete (std::unique_ptr<juce::AudioPluginInstance> plugin, bool prepared)
{
    if (prepared)
    {
        try
        {
            plugin->releaseResources();
        }
        catch (...)
        {
            juce::Logger::writeToLog ("Plugin chain: " + plugin->getName() +
                                      " failed while releasing resources");
        }
    }
    plugin.reset();
}
} // namespace

PluginRetirement::~PluginRetirement()
{
    stopTimer();
    // The last holder is gone, so nothing plays and no replies can be handed out any more: only
    // the worker's time for the youngest instance is left to wait for.
    double youngest = 0.0;
    for (const auto& entry : waiting)
        youngest = juce::jmax (youngest, entry.retiredAtMs);
    if (!waiting.empty())
        sleepUntil (youngest + workGraceMs);
    for (auto& entry : waiting)
        releaseAndDelete (std::move (entry.plugin), entry.prepared);
}

bool PluginRetirement::isLv2 (const juce::AudioPluginInstance& plugin)
{
    return plugin.getPluginDescription().pluginFormatName == "LV2";
}

void PluginRetirement::retire (std::unique_ptr<juce::AudioPluginInstance> plugin, bool played, bool prepared)
{
    TONVIK_ASSERT_MESSAGE_THREAD();
    if (plugin == nullptr)
        return;
    if (!played || !isLv2 (*plugin))
    {
        releaseAndDelete (std::move (plugin), prepared);
        return;
    }
    waiting.push_back ({std::move (plugin), prepared, nowMs()});
    if (!isTimerRunning())
        startTimer (50);
}

void PluginRetirement::noteLv2Block() noexcept
{
    lastLv2BlockMs.store (blockStampMs(), std::memory_order_relaxed);
    lv2Blocks.fetch_add (1, std::memory_order_release);
}

void PluginRetirement::waitForQueuedWork() const
{
    TONVIK_ASSERT_NOT_AUDIO_THREAD();
    sleepUntil (lastLv2BlockMs.load (std::memory_order_relaxed) + workGraceMs + blockStampSlackMs);
}

void PluginRetirement::deleteFinished()
{
    TONVIK_ASSERT_MESSAGE_THREAD();
    const auto now = nowMs();
    const auto blocks = lv2Blocks.load (std::memory_order_acquire);
    std::vector<Waiting> finished;
    for (auto it = waiting.begin(); it != waiting.end();)
    {
        if (now < it->retiredAtMs + workGraceMs)
        {
            ++it;
        }
        else if (it->blocksAtGraceEnd < 0)
        {
            it->blocksAtGraceEnd = blocks;
            ++it;
        }
        // A block under way when the grace ended may have taken the replies before they came.
        else if (blocks < it->blocksAtGraceEnd + 2)
        {
            ++it;
        }
        else
        {
            finished.push_back (std::move (*it));
            it = waiting.erase (it);
        }
    }
    if (waiting.empty())
        stopTimer();
    // Deleted after the list is settled, in case a plug-in's destructor runs the message loop.
    for (auto& entry : finished)
        releaseAndDelete (std::move (entry.plugin), entry.prepared);
}
