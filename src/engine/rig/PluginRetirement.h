#pragma once

#include <juce_audio_processors/juce_audio_processors.h>

#include <atomic>
#include <cstdint>
#include <memory>
#include <vector>

// JUCE's LV2 host runs the work an instance queues from its blocks on one thread that all LV2
// instances share, and hands the replies to whichever LV2 instance plays next; neither step checks
// that the instance still exists, and deleting the last instance of a plug-in unloads its code.
// An LV2 instance that has played is therefore kept here after it leaves the audio thread until
// its queued work has had its time and an LV2 block has taken the replies, and only then deleted.
// One per process while anything holds it (juce::SharedResourcePointer); the last holder to go
// waits out the youngest instance's grace and deletes the rest.
class PluginRetirement : private juce::Timer
{
public:
    // How long the shared worker is given for the work an instance queued in its last block.
    static constexpr double workGraceMs = 500.0;

    PluginRetirement() = default;
    ~PluginRetirement() override;

    static bool isLv2 (const juce::AudioPluginInstance& plugin);

    // Message thread. An instance that never played, or is not LV2, is deleted at once; a prepared
    // one is released just before it is deleted, so that it stays active while its work runs.
    void retire (std::unique_ptr<juce::AudioPluginInstance> plugin, bool played, bool prepared);

    // Audio thread: an LV2 instance finished a block, and with it took the worker's queued replies.
    void noteLv2Block() noexcept;

    // Any thread but the audio thread: sleeps until the work queued by the last LV2 block can have
    // run, before a played LV2 instance is prepared again (JUCE then replaces its inner instance).
    void waitForQueuedWork() const;

    int getNumWaiting() const { return (int)waiting.size(); }

private:
    struct Waiting
    {
        std::unique_ptr<juce::AudioPluginInstance> plugin;
        bool prepared = false;
        double retiredAtMs = 0.0;
        // The LV2 block count when the grace ended; deleted once a whole block followed it.
        int64_t blocksAtGraceEnd = -1;
    };

    // Message thread: deletes every instance whose work and replies are through.
    void deleteFinished();
    void timerCallback() override { deleteFinished(); }

    std::vector<Waiting> waiting;
    std::atomic<int64_t> lv2Blocks{0};
    std::atomic<double> lastLv2BlockMs{0.0};
};
