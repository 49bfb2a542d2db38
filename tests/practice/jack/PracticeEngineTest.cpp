// The backing track in the real audio engine on the JACK dummy server (48 kHz): a 44.1 kHz
// track at its own pitch, the A/B loop wrapping, and the copy the take recorder keeps.
#include "engine/AudioEngine.h"
#include "engine/JackTestClient.h"
#include "practice/PracticeAudioFiles.h"
#include "practice/PracticePlayer.h"
#include "support/TestSupport.h"
#include "support/Waits.h"
#include "tools/AudioRecorder.h"

namespace
{
class PracticeEngineTest : public TempHomeTest
{
protected:
    // Starts the engine on the test's JACK client and delivers a 441 Hz track to the player.
    void startWithTrack (AudioEngine& engine, tonvik::test::JackTestClient& interface)
    {
        const auto settings = AudioEngine::getAudioSettingsFile();
        settings.getParentDirectory().createDirectory();
        ASSERT_TRUE (settings.replaceWithText (interface.settingsXml()));
        const auto track = home().getChildFile ("backing.wav");
        ASSERT_TRUE (
            tonvik::test::writeWav (track, 44100.0, 2, 44100 * 3,
                                    [] (int c, int i)
                                    {
                                        return c == 0 ? 0.5f * std::sin (juce::MathConstants<float>::twoPi *
                                                                         441.0f * (float)i / 44100.0f)
                                                      : 0.25f;
                                    }));
        engine.initialise();
        ASSERT_TRUE (tonvik::test::pumpUntil ([&] { return engine.isDeviceRunning(); },
                                              tonvik::test::deviceStartWaitMs));
        engine.setOutputMuted (false);
        engine.practicePlayer.load (track, 1.0, 0);
        ASSERT_TRUE (tonvik::test::pumpUntil ([&] { return engine.practicePlayer.poll(); }, 10000));
        ASSERT_EQ (engine.practicePlayer.durationSeconds.load(), 3.0);
    }
};
} // namespace

TEST_F (PracticeEngineTest, TrackOfAnotherRatePlaysAtItsPitchAndTheRecorderKeepsItsCopy)
{
    TONVIK_REQUIRE_JACK();
    tonvik::test::JackTestClient interface (220.0f, 0.0f);
    ASSERT_TRUE (interface.isOpen());
    ASSERT_EQ (interface.getSampleRate(), 48000.0);
    AudioEngine engine;
    startWithTrack (engine, interface);

    auto& recorder = engine.getAudioRecorder();
    recorder.armRecording (0, false, "Backing");
    engine.practicePlayer.playing = true;
    ASSERT_TRUE (interface.record (1000));
    recorder.stopRecording();
    ASSERT_TRUE (tonvik::test::pumpUntil ([&] { return recorder.hasTake(); }, 2000));

    const auto& left = interface.channel (0);
    const int count = interface.getNumRecorded();
    // Played without the rate change it would sound at 480 Hz; a dummy server skipping a cycle on a
    // loaded machine moves the count a little.
    EXPECT_NEAR (tonvik::test::measuredFrequency (left.data() + count / 2, count - count / 2, 48000.0), 441.0,
                 8.0);
    EXPECT_NEAR (interface.peak (0, count / 2), 0.7f * 0.5f, 0.02f);
    EXPECT_NEAR (interface.channel (1)[(size_t)count - 10], 0.7f * 0.25f, 0.01f);

    // The take holds the rig (silent here); the practice copy beside it holds what the player added.
    EXPECT_TRUE (recorder.hasPracticeCapture());
    const auto take = recorder.copyTake();
    EXPECT_LT (take.getMagnitude (0, 0, take.getNumSamples()), 0.01f);
    const auto saved = home().getChildFile ("with-backing.wav");
    ASSERT_TRUE (recorder.writeTakeToFile (saved, AudioRecorder::practiceMix));
    juce::AudioFormatManager formats;
    formats.registerBasicFormats();
    std::unique_ptr<juce::AudioFormatReader> reader (formats.createReaderFor (saved));
    ASSERT_NE (reader, nullptr);
    juce::AudioBuffer<float> practice (2, (int)reader->lengthInSamples);
    reader->read (&practice, 0, practice.getNumSamples(), 0, true, true);
    ASSERT_GT (practice.getNumSamples(), 24000);
    EXPECT_NEAR (practice.getMagnitude (0, 0, practice.getNumSamples()), 0.35f, 0.02f);
    EXPECT_NEAR (
        tonvik::test::measuredFrequency (practice.getReadPointer (0), practice.getNumSamples(), 48000.0),
        441.0, 2.0);
    EXPECT_NEAR (practice.getSample (1, practice.getNumSamples() / 2), 0.175f, 0.01f);
    engine.shutdown();
}

TEST_F (PracticeEngineTest, LoopKeepsThePlayHeadBetweenAAndB)
{
    TONVIK_REQUIRE_JACK();
    tonvik::test::JackTestClient interface (220.0f, 0.0f);
    ASSERT_TRUE (interface.isOpen());
    AudioEngine engine;
    startWithTrack (engine, interface);
    auto& player = engine.practicePlayer;
    player.setLoop (1.0, 1.2, true);
    player.seekSeconds = 2.5; // past B: folds back into the loop
    player.playing = true;

    double lowest = 10.0, highest = 0.0;
    bool wrapped = false;
    double previous = -1.0;
    const auto end = juce::Time::getMillisecondCounter() + 1000;
    while (juce::Time::getMillisecondCounter() < end)
    {
        const auto position = player.positionSeconds.load();
        if (position > 0.0)
        {
            lowest = juce::jmin (lowest, position);
            highest = juce::jmax (highest, position);
            wrapped = wrapped || position < previous;
            previous = position;
        }
        juce::Thread::sleep (2);
    }
    EXPECT_TRUE (player.playing);
    EXPECT_TRUE (wrapped);
    EXPECT_GE (lowest, 1.0);
    EXPECT_LE (highest, 1.2);
    engine.shutdown();
}
