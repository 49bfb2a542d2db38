#include "engine/AudioEngine.h"
#include "engine/JackTestClient.h"
#include "support/TestSupport.h"
#include "tools/AudioRecorder.h"

#include <cmath>

namespace
{
using tonvik::test::JackTestClient;

class RecorderOnJackTest : public TempHomeTest
{
};

// The engine records a 440 Hz sine that a JACK client feeds it: the take saved to disk is that
// sine, unbroken, at the fed level; its playback comes back 6 dB down.
TEST_F (RecorderOnJackTest, TakeHoldsWhatWasFedAndPlaysBackSixDecibelsDown)
{
    TONVIK_REQUIRE_JACK();
    JackTestClient interface (440.0f, 0.25f, 2);
    ASSERT_TRUE (interface.isOpen());

    AudioEngine engine;
    ASSERT_TRUE (interface.startEngine (engine));
    engine.setOutputMuted (false);
    auto& recorder = engine.getAudioRecorder();
    // The device start prepares the recorder's buffers; a restart would end a take armed before.
    ASSERT_TRUE (tonvik::test::pumpUntil ([&] { return recorder.getCapacity() > 0; }, 5000));

    auto* device = engine.getDeviceManager().getCurrentAudioDevice();
    ASSERT_NE (device, nullptr);
    const auto xrunsBefore = device->getXRunCount();
    // A device restart while the engine settles ends a take (it becomes the take so far); arm
    // again until one runs for half a second.
    auto recorded = false;
    for (int attempt = 0; attempt < 3 && !recorded; ++attempt)
    {
        recorder.armRecording (0, false, {});
        recorded = tonvik::test::pumpUntil (
                       [&] {
                           return recorder.getRecordingElapsedSeconds() >= 0.5 ||
                                  recorder.getState() == AudioRecorder::State::idle;
                       },
                       5000) &&
                   recorder.getRecordingElapsedSeconds() >= 0.5;
    }
    ASSERT_TRUE (recorded);
    recorder.stopRecording();
    ASSERT_TRUE (recorder.hasTake());
    // A loaded machine can make the dummy server miss cycles; each such xrun may break the sine
    // once, and nothing else may.
    const auto xruns = device->getXRunCount() - xrunsBefore;

    const auto file = recorder.getRecordingsDirectory().getChildFile ("fed.wav");
    ASSERT_TRUE (recorder.writeTakeToFile (file, AudioRecorder::mix));
    std::unique_ptr<juce::AudioFormatReader> reader (
        juce::WavAudioFormat().createReaderFor (new juce::FileInputStream (file), true));
    ASSERT_NE (reader, nullptr);
    EXPECT_EQ (reader->bitsPerSample, 32u);
    EXPECT_EQ (reader->sampleRate, interface.getSampleRate());
    juce::AudioBuffer<float> take (2, (int)reader->lengthInSamples);
    reader->read (&take, 0, take.getNumSamples(), 0, true, true);
    ASSERT_GE (take.getNumSamples(), 24000);

    // A sine of the fed level and frequency, with no block lost or repeated: no step between
    // two samples is larger than the sine's own steepest one, but where the server missed a cycle.
    const auto rate = interface.getSampleRate();
    const auto steepest = 0.25 * juce::MathConstants<double>::twoPi * 440.0 / rate;
    int upwardCrossings = 0, breaks = 0;
    for (int i = 1; i < take.getNumSamples(); ++i)
    {
        const auto previous = take.getSample (0, i - 1), current = take.getSample (0, i);
        breaks += std::abs (current - previous) > steepest * 1.01 ? 1 : 0;
        upwardCrossings += previous < 0.0f && current >= 0.0f ? 1 : 0;
    }
    EXPECT_LE (breaks, xruns);
    EXPECT_NEAR (take.getMagnitude (0, 0, take.getNumSamples()), 0.25f, 0.0025f);
    EXPECT_NEAR (upwardCrossings, 440.0 * take.getNumSamples() / rate, 1.0 + xruns);

    // Playback alone (the rig silenced) at -6 dB.
    engine.setInputGain (-100.0f);
    recorder.setLooping (true);
    recorder.startPlayback();
    // The audio thread takes the start with its next cycle.
    ASSERT_TRUE (interface.waitForAudio (100));
    ASSERT_TRUE (interface.record (300));
    EXPECT_NEAR (interface.peak (0, 2400), 0.25f * 0.50118721f, 0.003f);
    engine.shutdown();
}
} // namespace
