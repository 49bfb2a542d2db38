// The looper inside the real audio engine on the JACK dummy server: a JACK client plays a sine
// into the rig, the looper records a bar of it after a count-in and plays it back over the drums.
#include "engine/AudioEngine.h"
#include "engine/JackTestClient.h"
#include "support/TestSupport.h"

#include <cmath>

namespace
{
using tonvik::test::JackTestClient;
using R = RiffRecorder;

// The amplitude of the frequency in the samples (a single-bin Fourier sum).
float amplitudeAt (const std::vector<float>& samples, int from, int count, double frequency, double rate)
{
    double re = 0.0, im = 0.0;
    for (int i = 0; i < count; ++i)
    {
        const auto phase = juce::MathConstants<double>::twoPi * frequency * i / rate;
        re += samples[(size_t)(from + i)] * std::cos (phase);
        im += samples[(size_t)(from + i)] * std::sin (phase);
    }
    return (float)(2.0 * std::sqrt (re * re + im * im) / count);
}
} // namespace

TEST_F (TempHomeTest, LooperRecordsTheRigAfterACountInAndPlaysItOverTheDrums)
{
    TONVIK_REQUIRE_JACK();
    JackTestClient interface (440.0f, 0.25f, 3);
    ASSERT_TRUE (interface.isOpen());
    const auto settings = AudioEngine::getAudioSettingsFile();
    settings.getParentDirectory().createDirectory();
    ASSERT_TRUE (settings.replaceWithText (interface.settingsXml()));

    AudioEngine engine;
    engine.initialise();
    ASSERT_TRUE (tonvik::test::pumpUntil ([&] { return engine.isDeviceRunning(); }, 5000));
    ASSERT_TRUE (tonvik::test::pumpUntil ([&] { return engine.getActiveOutputChannelCount() == 2; }, 3000));
    engine.setOutputMuted (false);
    engine.getTransport().setBpm (240.0); // a bar is one second

    auto& looper = engine.getRiffRecorder();
    looper.setBars (R::sectionA, 1);
    looper.setDrumKit (0); // the synthesised kit repeats exactly, bar by bar
    looper.setCountInBars (1);
    looper.startRecording();
    EXPECT_TRUE (looper.isCountingIn());
    ASSERT_TRUE (tonvik::test::pumpUntil ([&] { return looper.getMode() == R::recording; }, 3000));
    ASSERT_TRUE (tonvik::test::pumpUntil ([&] { return looper.getMode() == R::playing; }, 3000));

    // The take is one bar of the rig: the sine after the (0 dB) gains, whole from its first sample.
    juce::HeapBlock<float> left, right;
    int samples = 0, bars = 0;
    ASSERT_TRUE (looper.copySectionContent (R::sectionA, left, right, samples, bars));
    EXPECT_EQ (samples, 48000);
    EXPECT_EQ (bars, 1);
    float peak = 0.0f;
    for (int i = 0; i < samples; ++i)
        peak = juce::jmax (peak, std::abs (left[i]));
    EXPECT_NEAR (peak, 0.25f, 0.01f);
    EXPECT_GT (std::abs (left[0]) + std::abs (left[1]) + std::abs (left[2]), 0.0f)
        << "no silence at the start";

    // With the player silent, the output holds the loop at its level plus the drums.
    interface.setAmplitude (0.0f);
    juce::Thread::sleep (100);
    ASSERT_TRUE (interface.record (2000));
    const auto loopLevel = 0.25f * std::pow (10.0f, -8.0f / 20.0f);
    EXPECT_NEAR (amplitudeAt (interface.channel (0), 0, 48000, 440.0, 48000.0), loopLevel, 0.2f * loopLevel);
    EXPECT_GT (interface.peak (0), loopLevel * 1.2f) << "the drums play under the loop";

    // On the bar grid: the loop repeats every bar, so one bar later the output is the same loop
    // audio again (the drums repeat their groove bar by bar as well, apart from fills and crashes).
    const auto& out = interface.channel (0);
    double difference = 0.0, energy = 0.0;
    for (int i = 0; i < 12000; ++i)
    {
        const auto a = out[(size_t)(12000 + i)];
        const auto b = out[(size_t)(12000 + 48000 + i)];
        difference += (a - b) * (a - b);
        energy += a * a;
    }
    EXPECT_LT (difference, 0.05 * energy);
    engine.shutdown();
}
