// The audio block driven directly, sample by sample, with a device that only answers what the
// engine asks at start: the order of the block's steps decides what each consumer gets.
#include "engine/AudioEngine.h"
#include "engine/RigFixturePlugins.h"
#include "support/FakeAudioDevice.h"
#include "support/TestSupport.h"
#include "tools/AudioRecorder.h"
#include "tools/Tuner.h"

#include <cstdlib>

namespace
{
// One engine on a fake device, with input and output buffers of its block size.
struct Rig
{
    Rig (int inputs, int outputs, int blockSize = 128)
        : device (inputs, outputs, blockSize), in (juce::jmax (1, inputs), blockSize),
          out (outputs, blockSize)
    {
        // Initialised against a JACK server nobody serves (and no sound card): no device opens,
        // the aux sources are registered, and the test plays the device.
        const juce::String previous = std::getenv ("JACK_DEFAULT_SERVER");
        ::setenv ("JACK_DEFAULT_SERVER", "tonvik-callback-test-no-server", 1);
        engine.initialise();
        ::setenv ("JACK_DEFAULT_SERVER", previous.toRawUTF8(), 1);
        engine.audioDeviceAboutToStart (&device);
        engine.setOutputMuted (false);
        in.clear();
    }

    ~Rig() { engine.audioDeviceStopped(); }

    void run (int numSamples, int inputs = -1)
    {
        out.clear();
        engine.audioDeviceIOCallbackWithContext (
            in.getArrayOfReadPointers(), inputs < 0 ? in.getNumChannels() : inputs,
            out.getArrayOfWritePointers(), out.getNumChannels(), numSamples, {});
    }

    AudioEngine engine;
    tonvik::test::FakeAudioDevice device;
    juce::AudioBuffer<float> in, out;
};

void fill (juce::AudioBuffer<float>& buffer, int channel, float from, float step)
{
    for (int i = 0; i < buffer.getNumSamples(); ++i)
        buffer.setSample (channel, i, from + step * (float)i);
}
} // namespace

class AudioCallbackTest : public TempHomeTest
{
};

TEST_F (AudioCallbackTest, MonoInputFeedsBothSidesAndTheTuner)
{
    Rig rig (1, 2);
    fill (rig.in, 0, 0.0f, 0.001f);
    rig.engine.setInputGain (6.0f);
    rig.run (128);

    const auto gain = AudioEngine::gainFactor (6.0f);
    for (int i = 0; i < 128; i += 17)
    {
        EXPECT_FLOAT_EQ (rig.out.getSample (0, i), gain * 0.001f * (float)i);
        EXPECT_FLOAT_EQ (rig.out.getSample (1, i), rig.out.getSample (0, i));
    }
    EXPECT_FLOAT_EQ (rig.engine.getInputLevel (0), 0.127f); // before the input gain
    EXPECT_EQ (rig.engine.getInputLevel (1), 0.0f);
    EXPECT_NEAR (rig.engine.getOutputLevel (0), gain * 0.127f, 1.0e-6f);
    ASSERT_EQ (rig.engine.getTuner().availableSamples(), 128);
    EXPECT_FLOAT_EQ (rig.engine.getTuner().getRing()[100], gain * 0.1f);
}

TEST_F (AudioCallbackTest, TunerHearsTheLouderSideAfterTheInputGain)
{
    Rig rig (2, 2);
    fill (rig.in, 0, 0.1f, 0.0f);
    fill (rig.in, 1, -0.3f, 0.0f);
    rig.engine.setInputGain (-6.0f);
    rig.run (64);
    EXPECT_FLOAT_EQ (rig.engine.getInputLevel (1), 0.3f);
    ASSERT_EQ (rig.engine.getTuner().availableSamples(), 64);
    EXPECT_FLOAT_EQ (rig.engine.getTuner().getRing()[0], -0.3f * AudioEngine::gainFactor (-6.0f));
}

TEST_F (AudioCallbackTest, MutesSilenceTheOutputsButNotTheRecorders)
{
    Rig rig (1, 2);
    fill (rig.in, 0, 0.5f, 0.0f);
    auto& recorder = rig.engine.getAudioRecorder();
    recorder.armRecording (0, false, {});

    rig.engine.setOutputMuted (true);
    rig.engine.getTuner().setToneEnabled (true);
    rig.run (128);
    EXPECT_EQ (rig.out.getMagnitude (0, 128), 0.0f);
    EXPECT_EQ (rig.engine.getOutputLevel (0), 0.0f);
    EXPECT_EQ (recorder.getRecordedSamples(), 128);

    // The tuner mute leaves only the reference tone, which starts from silence.
    rig.engine.setOutputMuted (false);
    rig.engine.setTunerMuteActive (true);
    rig.run (128);
    rig.run (128);
    EXPECT_GT (rig.out.getMagnitude (0, 128), 0.1f);
    EXPECT_LT (rig.out.getMagnitude (0, 128), 0.3f); // not the 0.5 of the rig
    recorder.stopRecording();
    const auto take = recorder.copyTake();
    ASSERT_EQ (take.getNumSamples(), 384);
    EXPECT_FLOAT_EQ (take.getSample (0, 0), 0.5f);
    EXPECT_FLOAT_EQ (take.getSample (1, 383), 0.5f);
}

TEST_F (AudioCallbackTest, BlockLongerThanPreparedIsSilentAndStopsTheClock)
{
    Rig rig (1, 2, 512);
    fill (rig.in, 0, 0.5f, 0.0f);
    rig.run (512);
    const auto position = rig.engine.getTransport().getPpqPosition();
    EXPECT_GT (position, 0.0);

    juce::AudioBuffer<float> bigIn (1, 600), bigOut (2, 600);
    bigIn.clear();
    bigOut.clear();
    juce::FloatVectorOperations::fill (bigOut.getWritePointer (0), 1.0f, 600);
    rig.engine.audioDeviceIOCallbackWithContext (bigIn.getArrayOfReadPointers(), 1,
                                                 bigOut.getArrayOfWritePointers(), 2, 600, {});
    EXPECT_EQ (bigOut.getMagnitude (0, 600), 0.0f);
    EXPECT_EQ (rig.engine.getOutputLevel (0), 0.0f);
    EXPECT_EQ (rig.engine.getTransport().getPpqPosition(), position);
}

TEST_F (AudioCallbackTest, SpectrumTapIsWrittenOnlyWhileEnabled)
{
    Rig rig (2, 2, 64);
    fill (rig.in, 0, 0.2f, 0.0f);
    fill (rig.in, 1, 0.4f, 0.0f);
    auto& tap = rig.engine.spectrumTap;

    rig.run (64);
    EXPECT_EQ (tap.writeIndices[0].load(), 0);
    EXPECT_EQ (tap.rings[0][0], 0.0f);

    tap.enabled.store (true);
    rig.engine.setOutputGain (-6.0f);
    rig.run (64);
    rig.run (64);
    EXPECT_EQ (tap.writeIndices[0].load(), 128);
    EXPECT_EQ (tap.writeIndices[1].load(), 128); // the keys ring gets silence while keys are off
    EXPECT_FLOAT_EQ (tap.rings[0][100], 0.5f * AudioEngine::gainFactor (-6.0f) * (0.2f + 0.4f));
    EXPECT_EQ (tap.rings[1][100], 0.0f);
    EXPECT_EQ (tap.sampleRate.load(), 48000.0);
}

TEST_F (AudioCallbackTest, SlowerKeysRigDelaysTheGuitarUntilKeysAreSwitchedOff)
{
    // The keys rig: an instrument and an effect reporting 512 samples of latency.
    Rig rig (1, 2, 128);
    ASSERT_EQ (rig.engine.keysChain.addPlugin (rigtest::testSynth(), rigtest::formats(), {}, false, 0), "");
    ASSERT_EQ (rig.engine.keysChain.addPlugin (rigtest::testFx(), rigtest::formats(),
                                               rigtest::fxState (1.0f, rigtest::reportsLatency), false, -1),
               "");
    rig.engine.audioDeviceAboutToStart (&rig.device); // prepares the plug-ins just added
    ASSERT_TRUE (
        tonvik::test::pumpUntil ([&] { return rig.engine.keysChain.getTotalLatencySamples() == 512; }, 3000));
    rig.engine.setInstrumentEnabled (true);

    // An impulse at the start of the first block comes out 512 samples later.
    rig.in.setSample (0, 0, 1.0f);
    std::vector<float> heard;
    for (int block = 0; block < 6; ++block)
    {
        rig.run (128);
        rig.in.clear();
        heard.insert (heard.end(), rig.out.getReadPointer (0), rig.out.getReadPointer (0) + 128);
    }
    const auto loudest = std::max_element (heard.begin(), heard.end()) - heard.begin();
    EXPECT_EQ (loudest, 512);
    EXPECT_FLOAT_EQ (heard[512], 1.0f);

    // Keys off: no compensation, the guitar passes at once.
    rig.engine.setInstrumentEnabled (false);
    rig.in.setSample (0, 0, 1.0f);
    rig.run (128);
    EXPECT_FLOAT_EQ (rig.out.getSample (0, 0), 1.0f);
}
