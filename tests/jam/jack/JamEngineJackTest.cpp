// The looper inside the real audio engine on the JACK dummy server: a JACK client plays a sine
// into the rig, the looper records a bar of it after a count-in and goes on playing it.
#include "engine/AudioEngine.h"
#include "engine/JackTestClient.h"
#include "support/TestSupport.h"

#include <cmath>

namespace
{
using tonvik::test::JackTestClient;
using R = RiffRecorder;

} // namespace

TEST_F (TempHomeTest, LooperRecordsTheRigAfterACountInAndPlaysItOn)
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

    // The part plays on after the take.
    juce::Thread::sleep (200);
    EXPECT_EQ (looper.getMode(), R::playing);
    EXPECT_EQ (looper.getPlayingSection(), R::sectionA);
    engine.shutdown();
}
