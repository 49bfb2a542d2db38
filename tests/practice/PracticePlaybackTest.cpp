// The player's audio side, driven block by block as the engine drives it: clip hand-over, seeks,
// the A/B loop, the end of the track, channel layout, level and the monitor copy.
#include "audio_bus/Transport.h"
#include "practice/PracticeAudioFiles.h"
#include "practice/PracticePlayer.h"
#include "support/TestSupport.h"

namespace
{
class PracticePlaybackTest : public TempHomeTest
{
protected:
    static constexpr double rate = 1000.0; // small clips, whole-sample positions

    // Loads a constant stereo track and waits until its clip is delivered and taken.
    void loadTrack (double seconds, double speed = 1.0, float left = 0.25f, float right = -0.5f)
    {
        const auto file = home().getChildFile ("track" + juce::String (tracks++) + ".wav");
        ASSERT_TRUE (tonvik::test::writeConstantWav (file, rate, seconds, left, right));
        player.load (file, speed, 0);
        ASSERT_TRUE (tonvik::test::pumpUntil ([&] { return player.poll(); }, 10000));
        ASSERT_EQ (player.error, "");
        player.poll(); // frees whatever the audio thread gave back
        mix (1);       // the audio side takes the clip
    }

    // One block into a fresh output of the given channels; answers the output.
    juce::AudioBuffer<float> mix (int samples, int channels = 2)
    {
        juce::AudioBuffer<float> out (channels, samples);
        out.clear();
        player.mixInto (out.getArrayOfWritePointers(), channels, samples, transport);
        return out;
    }

    void SetUp() override
    {
        TempHomeTest::SetUp();
        player.prepare (rate, 64, 2);
    }

    PracticePlayer player;
    Transport transport;
    int tracks = 0;
};
} // namespace

TEST_F (PracticePlaybackTest, PlaysSilenceUntilTheRenderIsDeliveredThenTheTrackWithItsLevel)
{
    const auto file = home().getChildFile ("t.wav");
    ASSERT_TRUE (tonvik::test::writeConstantWav (file, rate, 2.0, 0.25f, -0.5f));
    player.load (file, 1.0, 0);
    player.playing = true;
    EXPECT_EQ (mix (32).getMagnitude (0, 32), 0.0f);
    EXPECT_FALSE (player.producedAudio());
    ASSERT_TRUE (tonvik::test::pumpUntil ([&] { return player.poll(); }, 10000));
    EXPECT_EQ (player.durationSeconds.load(), 2.0);
    EXPECT_FALSE (player.loading);

    player.playing = true;
    player.gain = 0.5f;
    const auto out = mix (32);
    EXPECT_FLOAT_EQ (out.getSample (0, 10), 0.125f);
    EXPECT_FLOAT_EQ (out.getSample (1, 10), -0.25f);
    EXPECT_TRUE (player.producedAudio());
    EXPECT_FLOAT_EQ (player.getMonitorChannels()[0][10], 0.125f);
    EXPECT_EQ (player.getMonitorChannels()[2], nullptr);

    // At -48 dB and below the level is 0: silent, yet still playing.
    player.gain = 0.0f;
    EXPECT_EQ (mix (32).getMagnitude (0, 32), 0.0f);
    EXPECT_TRUE (player.producedAudio());
    EXPECT_FLOAT_EQ (player.getMonitorChannels()[0][5], 0.0f);
}

TEST_F (PracticePlaybackTest, SeeksAreInSourceSecondsWhateverTheTempo)
{
    loadTrack (40.0, 0.5);
    struct Case
    {
        double seek, expectedPosition;
    };
    // A seek past the end lands on it; negative seeks other than "none" are ignored.
    for (const auto& c : {Case{30.0, 30.0}, Case{1e9, 40.0}, Case{-5.0, 40.0}, Case{0.0, 0.0}})
    {
        player.seekSeconds = c.seek;
        mix (1);
        EXPECT_DOUBLE_EQ (player.positionSeconds.load(), c.expectedPosition) << c.seek;
    }

    // Playing at half speed, one device second moves half a source second.
    player.seekSeconds = 30.0;
    player.playing = true;
    mix (1000);
    EXPECT_NEAR (player.positionSeconds.load(), 30.5, 1e-9);
}

TEST_F (PracticePlaybackTest, LoopFoldsThePlayHeadBetweenAAndB)
{
    loadTrack (20.0);
    struct Case
    {
        double from, loopStart, loopEnd;
        bool on;
        double expected; // after one sample
    };
    const double sample = 1.0 / rate;
    const Case cases[] = {
        {5.0, 10.0, 12.0, true, 10.0 + sample},  // before A: jumps to A
        {15.0, 10.0, 12.0, true, 11.0 + sample}, // past B: same phase inside the loop
        {11.5, 10.0, 12.0, true, 11.5 + sample},
        {15.0, 12.0, 10.0, true, 15.0 + sample}, // B before A: no loop
        {15.0, 10.0, 12.0, false, 15.0 + sample},
        {15.0, 30.0, 40.0, true, 15.0 + sample}, // both past the end: clamped, inactive
    };
    for (const auto& c : cases)
    {
        player.setLoop (c.loopStart, c.loopEnd, c.on);
        EXPECT_EQ (player.looping.load(), c.on && c.loopEnd > c.loopStart);
        player.seekSeconds = c.from;
        player.playing = true;
        mix (1);
        EXPECT_NEAR (player.positionSeconds.load(), c.expected, 1e-9)
            << c.from << " " << c.loopStart << "-" << c.loopEnd;
    }

    // Played across B, the head wraps and keeps playing.
    player.setLoop (10.0, 12.0, true);
    player.seekSeconds = 11.99;
    mix (100);
    EXPECT_TRUE (player.playing);
    EXPECT_NEAR (player.positionSeconds.load(), 10.09, 1e-9);
}

TEST_F (PracticePlaybackTest, EndOfTrackStopsInsideTheBlock)
{
    loadTrack (1.0);
    player.seekSeconds = 0.99;
    player.playing = true;
    const auto out = mix (64);
    EXPECT_FALSE (player.playing);
    EXPECT_DOUBLE_EQ (player.positionSeconds.load(), player.durationSeconds.load());
    EXPECT_NE (out.getSample (0, 9), 0.0f);
    EXPECT_EQ (out.getSample (0, 10), 0.0f);

    // A stretched clip ends less than 1.5 source samples short, never beyond.
    loadTrack (1.0, 0.7);
    player.seekSeconds = 0.9;
    player.playing = true;
    mix (200);
    EXPECT_FALSE (player.playing);
    EXPECT_LE (player.positionSeconds.load(), 1.0);
    EXPECT_GT (player.positionSeconds.load(), 1.0 - 1.5 / rate);
}

TEST_F (PracticePlaybackTest, ClipRateAndChannelLayoutFollowTheDevice)
{
    // A 1000 Hz clip on a 1088.4 Hz device steps by the same 0.91875 as 44.1 kHz on 48 kHz.
    player.prepare (1088.4353741496598, 64, 4);
    loadTrack (5.0);
    player.playing = true;
    const auto out = mix (64, 4);
    EXPECT_NEAR (player.positionSeconds.load(), 64 * 0.91875 / rate, 1e-9);
    EXPECT_FLOAT_EQ (out.getSample (0, 3), 0.7f * 0.25f);
    for (int c = 1; c < 4; ++c)
        EXPECT_FLOAT_EQ (out.getSample (c, 3), 0.7f * -0.5f) << c;
    EXPECT_EQ (player.getNumMonitorChannels(), 2);
    EXPECT_FLOAT_EQ (player.getMonitorChannels()[1][3], 0.7f * -0.5f);

    // A mono device gets the left side, and so does its one monitor channel.
    player.prepare (rate, 64, 1);
    EXPECT_EQ (player.getNumMonitorChannels(), 1);
    const auto mono = mix (8, 1);
    EXPECT_FLOAT_EQ (mono.getSample (0, 3), 0.7f * 0.25f);
}

TEST_F (PracticePlaybackTest, NewClipWaitsWhileTheUsedOneIsNotFreedYet)
{
    loadTrack (3.0, 1.0, 0.25f, 0.25f);
    // Two deliveries between two polls: the second waits in the slot until a poll frees the
    // first used clip, and the audio side keeps the clip it has meanwhile.
    const auto second = home().getChildFile ("second.wav");
    ASSERT_TRUE (tonvik::test::writeConstantWav (second, rate, 2.0, 0.5f, 0.5f));
    player.load (second, 1.0, 0);
    mix (1); // the load's empty clip is taken; the first clip waits to be freed
    player.load (second, 1.0, 0);
    player.playing = true;
    mix (4); // the newer empty clip waits too: nothing plays, nothing is freed here
    EXPECT_FALSE (player.producedAudio());

    ASSERT_TRUE (tonvik::test::pumpUntil ([&] { return player.poll(); }, 10000));
    mix (1); // a poll freed the used clip, so the delivered one comes in
    player.playing = true;
    const auto out = mix (4);
    EXPECT_FLOAT_EQ (out.getSample (0, 2), 0.7f * 0.5f);

    player.unload();
    EXPECT_FALSE (player.playing);
    EXPECT_EQ (player.durationSeconds.load(), 0.0);
    mix (4);
    EXPECT_FALSE (player.producedAudio());
}
