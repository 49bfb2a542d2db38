#include "engine/rig/PluginChain.h"
#include "engine/rig/PluginRetirement.h"
#include "RigFixturePlugins.h"
#include "support/TestSupport.h"

#include <cstdlib>
#include <functional>

using namespace rigtest;

namespace
{
constexpr int block = 128;
constexpr const char* guitarixCabinet = "http://guitarix.sourceforge.net/plugins/gx_cabinet#CABINET";

void playBlock (PluginChain& chain, int samples = block)
{
    juce::AudioBuffer<float> buffer (2, samples);
    fillSine (buffer, 220.0, 0.3f, 0);
    juce::MidiBuffer midi;
    chain.process (buffer, midi, nullptr);
}

// Plays the companion chain, whose LV2 blocks hand out the worker's replies, until the retirement
// has deleted everything it kept.
bool playUntilRetirementIsEmpty (PluginChain& companion, PluginRetirement& retirement)
{
    return tonvik::test::pumpUntil (
        [&]
        {
            playBlock (companion);
            return retirement.getNumWaiting() == 0;
        },
        5000);
}

// Ways a played LV2 instance leaves the audio thread, right after the block that queued its work.
// Blocks played afterwards have the size the chain was last prepared for, as a device's have.
struct Departure
{
    const char* name;
    std::function<void (std::unique_ptr<PluginChain>& live)> leave;
    int blockAfter = block;
};

const Departure departures[] = {
    {"Removed", [] (auto& live) { live->removePlugin (0); }},
    {"UnloadedToAPlaceholder", [] (auto& live) { live->unloadToPlaceholder (0, "Unavailable"); }},
    {"Cleared", [] (auto& live) { live->clear(); }},
    {"ReplacedTwiceInARow",
     [] (auto& live)
     {
         // The second rig arrives while the first crossfade runs: the amp leaves with it.
         for (int n = 0; n < 2; ++n)
         {
             PluginChain incoming;
             incoming.configureLike (*live);
             if (incoming.addPlugin (systemLv2 (mdaDelay), formats(), {}, false, -1).isNotEmpty())
                 std::_Exit (6);
             live->swapSlotsWith (incoming);
             incoming.clear();
         }
     }},
    {"DeviceRestarted",
     [] (auto& live)
     {
         live->releaseResources();
         live->prepare (48000.0, block, 2);
     }},
    {"DeviceSettingsChanged",
     [] (auto& live)
     {
         live->releaseResources();
         live->prepare (44100.0, 2 * block, 2);
     },
     2 * block},
    {"ChainDeleted", [] (auto& live) { live.reset(); }},
};

class PluginRetirementCrash : public ::testing::TestWithParam<Departure>
{
};

// Guitarix's amp queues work on JUCE's shared LV2 worker from its first block. The companion keeps
// that worker alive, so the work still runs after the amp goes, and freed memory is scribbled over
// so that running it on a deleted instance crashes at once.
TEST_P (PluginRetirementCrash, AnAmpThatQueuedWorkLeavesWithoutCrashingTheHost)
{
    GTEST_FLAG_SET (death_test_style, "threadsafe");
    ::setenv ("MALLOC_PERTURB_", "165", 1);
    EXPECT_EXIT (
        {
            juce::SharedResourcePointer<PluginRetirement> retirement;
            PluginChain companion;
            companion.prepare (48000.0, block, 2);
            if (companion.addPlugin (systemLv2 (mdaDelay), formats(), {}, false, -1).isNotEmpty())
                std::_Exit (2);
            // Fresh cabinets queue their slow first work ahead of the amp's; a different number
            // each round moves the amp's work onto the moment it leaves.
            for (int cabinets = 0; cabinets < 4; ++cabinets)
            {
                PluginChain busy;
                busy.prepare (48000.0, block, 2);
                for (int n = 0; n < cabinets; ++n)
                    if (busy.addPlugin (systemLv2 (guitarixCabinet), formats(), {}, false, -1).isNotEmpty())
                        std::_Exit (3);
                auto live = std::make_unique<PluginChain>();
                live->prepare (48000.0, block, 2);
                if (live->addPlugin (systemLv2 (guitarixAmp), formats(), {}, false, -1).isNotEmpty())
                    std::_Exit (4);
                playBlock (busy);
                playBlock (*live);
                GetParam().leave (live);
                for (int n = 0; n < 4 && live != nullptr; ++n)
                    playBlock (*live, GetParam().blockAfter);
                live.reset();
                busy.clear();
                if (!playUntilRetirementIsEmpty (companion, *retirement))
                    std::_Exit (5);
            }
            std::_Exit (0);
        },
        ::testing::ExitedWithCode (0), "");
    ::unsetenv ("MALLOC_PERTURB_");
}

INSTANTIATE_TEST_SUITE_P (Departures, PluginRetirementCrash, ::testing::ValuesIn (departures),
                          [] (const auto& info) { return std::string (info.param.name); });
} // namespace

TEST (PluginRetirement, KeepsAPlayedLv2InstanceUntilItsWorkRanAndALaterBlockTookTheReplies)
{
    juce::SharedResourcePointer<PluginRetirement> retirement;
    PluginChain companion;
    companion.prepare (48000.0, block, 2);
    ASSERT_EQ (companion.addPlugin (systemLv2 (mdaDelay), formats(), {}, false, -1), "");
    ASSERT_TRUE (playUntilRetirementIsEmpty (companion, *retirement)) << "what earlier tests left";

    PluginChain live;
    live.prepare (48000.0, block, 2);
    ASSERT_EQ (live.addPlugin (systemLv2 (guitarixAmp), formats(), {}, false, -1), "");
    ASSERT_EQ (live.addPlugin (testFx ("VST3"), formats(), {}, false, -1), "");
    ASSERT_EQ (live.addPlugin (systemLv2 (lspLimiter), formats(), {}, false, -1), "");
    playBlock (live);
    // Added after the block: it never played.
    ASSERT_EQ (live.addPlugin (systemLv2 (mdaDelay), formats(), {}, false, -1), "");

    live.clear();
    EXPECT_EQ (retirement->getNumWaiting(), 2) << "only the played LV2 instances wait";

    // Without an LV2 block the replies are never taken, however long it waits.
    tonvik::test::pumpMessages ((int)PluginRetirement::workGraceMs + 200);
    EXPECT_EQ (retirement->getNumWaiting(), 2);

    EXPECT_TRUE (playUntilRetirementIsEmpty (companion, *retirement));
}

TEST (PluginRetirement, ADeviceRestartWithTheSameSettingsKeepsTheLv2InstanceAndItsEchoes)
{
    PluginChain chain;
    chain.prepare (48000.0, block, 2);
    ASSERT_EQ (chain.addPlugin (systemLv2 (mdaDelay), formats(), {}, false, -1), "");

    juce::AudioBuffer<float> buffer (2, block);
    juce::MidiBuffer midi;
    buffer.clear();
    buffer.setSample (0, 0, 1.0f);
    buffer.setSample (1, 0, 1.0f);
    chain.process (buffer, midi, nullptr);

    chain.releaseResources();
    chain.prepare (48000.0, block, 2);

    float echo = 0.0f;
    for (int n = 0; n < 400 && echo == 0.0f; ++n)
    {
        buffer.clear();
        chain.process (buffer, midi, nullptr);
        echo = buffer.getMagnitude (0, block);
    }
    EXPECT_GT (echo, 0.0f) << "the restart rebuilt the delay and lost what it held";
}
