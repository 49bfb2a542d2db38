// The PLAY page on the running JACK server: a test client plays a guitar-like sine into the
// engine and records what comes out while presets load and scenes switch.
#include "MainJackHarness.h"

#include <thread>

using tonvik::test::JackTestClient;
using tonvik::test::pumpMessages;
using tonvik::test::pumpUntil;

namespace
{
class MainAudioTest : public MainJackTest
{
protected:
    void SetUp() override
    {
        MainComponentTest::SetUp();
        if (!tonvik::test::jackAvailable())
            return;
        client = std::make_unique<JackTestClient> (196.0f, 0.25f, 3);
    }

    // Starts the engine on the test client, builds the main component and plays.
    void start()
    {
        ASSERT_TRUE (client->isOpen());
        ASSERT_TRUE (client->startEngine (*engine));
        buildMain();
        engine->setOutputMuted (false);
    }

    // Records while the message thread runs; action runs after delayMs of recording.
    void recordAround (int milliseconds, int delayMs, std::function<void()> action)
    {
        std::atomic<bool> done{false};
        std::thread recorder (
            [&]
            {
                client->record (milliseconds);
                done = true;
            });
        // The recording restarts its count; then the action comes delayMs into it.
        const auto target = (int)(client->getSampleRate() * delayMs / 1000);
        pumpUntil ([&] { return client->getNumRecorded() < target; }, 3000);
        pumpUntil ([&] { return client->getNumRecorded() >= target; }, 3000);
        actionSample = client->getNumRecorded();
        action();
        pumpUntil ([&] { return done.load(); }, milliseconds + 4000);
        recorder.join();
    }

    // The median of the peaks of 128-sample blocks of channel 0 in [from, to): a steady level.
    float steadyLevel (int from, int to) const
    {
        std::vector<float> peaks;
        for (int start = juce::jmax (0, from); start + 128 <= juce::jmin (to, client->getNumRecorded());
             start += 128)
        {
            float peak = 0.0f;
            for (int i = start; i < start + 128; ++i)
                peak = juce::jmax (peak, std::abs (client->channel (0)[(size_t)i]));
            peaks.push_back (peak);
        }
        if (peaks.empty())
            return 0.0f;
        std::nth_element (peaks.begin(), peaks.begin() + (long)peaks.size() / 2, peaks.end());
        return peaks[peaks.size() / 2];
    }

    int actionSample = 0;
};
} // namespace

TEST_F (MainAudioTest, ARigSwapChangesTheSoundWithoutAGapAndTheDelayTailRingsOn)
{
    TONVIK_REQUIRE_DISPLAY();
    TONVIK_REQUIRE_JACK();
    RigPreset echo;
    echo.name = "Echo";
    echo.slots.add (slotOf (
        delay,
        stateWith (
            delay,
            {{"FX Mix", 1.0f}, {"Feedback", 0.9f}, {"L Delay", 0.5f}, {"R Delay", 0.5f}, {"Output", 0.5f}})));
    RigPreset quiet;
    quiet.name = "Quiet";
    quiet.slots.add (slotOf (delay, delayQuiet));
    RigPreset loud;
    loud.name = "Loud";
    loud.slots.add (slotOf (delay, delayLoud));
    savePresets ({echo, quiet, loud});
    start();

    main().loadPreset (indexOf ("Loud"));
    ASSERT_TRUE (client->waitForAudio (300));
    recordAround (900, 300, [this] { main().loadPreset (indexOf ("Quiet")); });
    const auto rate = client->getSampleRate();
    ASSERT_LT (actionSample + (int)(rate * 0.3), client->getNumRecorded());
    const auto before = steadyLevel (0, actionSample);
    const auto after = steadyLevel (actionSample + (int)(rate * 0.3), client->getNumRecorded());
    EXPECT_GT (before, 0.02f);
    EXPECT_LT (after, before * 0.6f) << "the quieter preset is heard";

    // No gap: the level around the swap never drops to silence while the sine plays.
    float quietestBlock = 1.0f;
    for (int startSample = actionSample - 1024; startSample + 256 <= actionSample + (int)(rate * 0.2);
         startSample += 256)
    {
        float peak = 0.0f;
        for (int i = startSample; i < startSample + 256; ++i)
            peak = juce::jmax (peak, std::abs (client->channel (0)[(size_t)i]));
        quietestBlock = juce::jmin (quietestBlock, peak);
    }
    EXPECT_GT (quietestBlock, after * 0.5f) << "a gap at the rig swap";

    // The echo's tail goes on after the next rig takes over.
    main().loadPreset (indexOf ("Echo"));
    ASSERT_TRUE (client->waitForAudio (500));
    client->setAmplitude (0.0f);
    recordAround (900, 20, [this] { main().loadPreset (indexOf ("Quiet")); });
    const auto tailFrom = actionSample + (int)(rate * 0.25);
    EXPECT_GT (client->peak (0, tailFrom), JackTestClient::silenceThreshold * 5) << "the delay tail was cut";
}

TEST_F (MainAudioTest, ASceneSwitchChangesTheSoundAtOnceWithoutAJumpAboveTheSignal)
{
    TONVIK_REQUIRE_DISPLAY();
    TONVIK_REQUIRE_JACK();
    savePresets ({threePluginRig ("Scenes")});
    start();
    main().loadPreset (indexOf ("Scenes"));
    ASSERT_TRUE (client->waitForAudio (1000));

    recordAround (900, 300, [this] { main().switchToScene (1); });
    const auto rate = client->getSampleRate();
    const auto before = steadyLevel (0, actionSample);
    float beforeMax = 0.0f;
    for (int i = 0; i < actionSample; ++i)
        beforeMax = juce::jmax (beforeMax, std::abs (client->channel (0)[(size_t)i]));
    const auto after = steadyLevel (actionSample + (int)(rate * 0.2), client->getNumRecorded());
    EXPECT_EQ (main().getActiveScene(), 1);
    EXPECT_GT (before, 0.02f);
    EXPECT_LT (after, before * 0.6f) << "scene B's quieter delay is heard";
    EXPECT_LE (client->peak (0, actionSample), beforeMax * 1.05f)
        << "a sample jumped above the signal's level";
}
