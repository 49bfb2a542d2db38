// The backing-track render on real WAV files: lengths and channels of the clip, the key change on
// a sine, the length limits on sparse files, cancellation and the bound on render threads.
#include "practice/PracticeAudioFiles.h"
#include "practice/PracticePlayer.h"
#include "support/TestSupport.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <thread>
#include <unistd.h>

namespace
{
// Runs PracticePlayer::decode on files in the test's home folder and checks the clip's length,
// level, pitch and error text. Three outcomes are told apart: a rendered clip, an empty clip
// carrying an error, and a null pointer when the cancel flag was raised. Over-long tracks are bare
// headers on sparse files, so little is really written. The last test drives load and poll of a
// whole player instead, with FIFOs as tracks: a render thread stays blocked in its open until the
// test releases it, which makes the number of running renders predictable.
class PracticeRenderTest : public TempHomeTest
{
protected:
    juce::File track (const juce::String& name) const { return home().getChildFile (name); }

    static std::unique_ptr<PracticePlayer::Clip> render (const juce::File& file, double speed, int semitones)
    {
        std::atomic<bool> cancel{false};
        return PracticePlayer::decode (file, speed, semitones, cancel);
    }
};

// A mono 16-bit WAV header announcing the frames, over a sparse file of the full size.
bool writeSparseWav (const juce::File& file, int sampleRate, juce::int64 frames)
{
    const auto dataBytes = (juce::uint32) (frames * 2);
    juce::MemoryOutputStream header;
    header.write ("RIFF", 4);
    // The size field leaves out the first 8 bytes of the 44-byte header.
    header.writeInt ((int)(36 + dataBytes));
    header.write ("WAVEfmt ", 8);
    header.writeInt (16);
    header.writeShort (1);
    header.writeShort (1);
    header.writeInt (sampleRate);
    header.writeInt (sampleRate * 2);
    header.writeShort (2);
    header.writeShort (16);
    header.write ("data", 4);
    header.writeInt ((int)dataBytes);
    if (!file.replaceWithData (header.getData(), header.getDataSize()))
        return false;
    // Growing the file past its written header leaves a hole that reads as zeros. It must follow
    // replaceWithData, which would replace the grown content.
    return ::truncate (file.getFullPathName().toRawUTF8(), (off_t)(44 + (juce::int64)dataBytes)) == 0;
}
} // namespace

TEST_F (PracticeRenderTest, ClipLengthsFollowTheClampedSpeed)
{
    struct Case
    {
        double fileSeconds, speed;
        int semitones;
        double clipSpeed;
        int expectedSamples;
    };
    const double rate = 44100.0;
    // Expected samples are the file's frames divided by the clamped speed, truncated; the
    // semitones do not enter. For 2 s at 2.0 that is 88200 / 1.5 = 58800.
    const Case cases[] = {
        {10.0, 0.5, 0, 0.5, 882000},          // twice as long; still 10 source seconds
        {10.0, 0.75, -3, 0.75, 588000},       // trunc (441000 / 0.75)
        {2.0, 2.0, 20, 1.5, 58800},           // clamped to 1.5 and +12
        {2.0, 1.0, 12, 1.0, 88200},           // an octave up keeps the length
        {1000.0 / rate, 0.75, 0, 0.75, 1333}, // one window shorter than 2048 samples
        {1.0 / rate, 0.5, 5, 0.5, 2},         // a single sample
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (juce::String (c.fileSeconds) + " s at " + juce::String (c.speed));
        const auto file = track ("case.wav");
        ASSERT_TRUE (tonvik::test::writeConstantWav (file, rate, c.fileSeconds, 0.25f, -0.5f));
        const auto clip = render (file, c.speed, c.semitones);
        ASSERT_NE (clip, nullptr);
        EXPECT_EQ (clip->error, "");
        EXPECT_EQ (clip->buffer.getNumChannels(), 2);
        EXPECT_EQ (clip->buffer.getNumSamples(), c.expectedSamples);
        // sourceSeconds counts frames of the file, not of the stretched clip. The rounding removes
        // any error left by computing 1000 / rate * rate.
        EXPECT_DOUBLE_EQ (clip->sourceSeconds, std::round (c.fileSeconds * rate) / rate);
        EXPECT_DOUBLE_EQ (clip->speed, c.clipSpeed);
        EXPECT_DOUBLE_EQ (clip->sampleRate, rate);
        // The overlap-add is normalised by its weights, so a constant level survives it.
        const int middle = clip->buffer.getNumSamples() / 2;
        EXPECT_NEAR (clip->buffer.getSample (0, middle), 0.25f, 1e-5f);
        EXPECT_NEAR (clip->buffer.getSample (1, middle), -0.5f, 1e-5f);
    }
}

TEST_F (PracticeRenderTest, UnchangedTempoAndKeyGiveTheDecodedSamplesAndMonoFillsBothSides)
{
    const auto stereo = track ("stereo.wav");
    ASSERT_TRUE (tonvik::test::writeWav (stereo, 48000.0, 2, 5000,
                                         [] (int c, int i)
                                         { return std::sin (0.01f * (float)i * (float)(c + 1)); }));
    const auto clip = render (stereo, 1.0, 0);
    ASSERT_NE (clip, nullptr);
    ASSERT_EQ (clip->buffer.getNumSamples(), 5000);
    for (int i = 0; i < 5000; i += 7)
    {
        ASSERT_EQ (clip->buffer.getSample (0, i), std::sin (0.01f * (float)i));
        // 0.02f is exactly twice 0.01f, and doubling a float does not round here, so this equals
        // the value written for channel 1.
        ASSERT_EQ (clip->buffer.getSample (1, i), std::sin (0.02f * (float)i));
    }

    const auto mono = track ("mono.wav");
    ASSERT_TRUE (tonvik::test::writeWav (mono, 48000.0, 1, 3000,
                                         [] (int, int i) { return (float)(i % 100) / 100.0f; }));
    // A changed tempo and key send the mono track through the full stretch: 3000 / 0.8 = 3750
    // samples, and both sides must still come out equal.
    const auto monoClip = render (mono, 0.8, 2);
    ASSERT_NE (monoClip, nullptr);
    ASSERT_EQ (monoClip->buffer.getNumSamples(), 3750);
    for (int i = 0; i < 3750; ++i)
        ASSERT_EQ (monoClip->buffer.getSample (0, i), monoClip->buffer.getSample (1, i));
}

TEST_F (PracticeRenderTest, KeyChangeMovesTheFrequencyAndKeepsTheTempo)
{
    const double rate = 44100.0, frequency = 220.0;
    const auto file = track ("sine.wav");
    ASSERT_TRUE (tonvik::test::writeWav (
        file, rate, 2, 88200,
        [&] (int, int i)
        { return 0.5f * (float)std::sin (juce::MathConstants<double>::twoPi * frequency * i / rate); }));
    for (const int semitones : {5, -7})
    {
        const auto clip = render (file, 1.0, semitones);
        ASSERT_NE (clip, nullptr);
        ASSERT_EQ (clip->buffer.getNumSamples(), 88200);
        const double expected = frequency * std::pow (2.0, semitones / 12.0);
        // 5 semitones up from 220 Hz is about 293.7 Hz, 7 down about 146.8 Hz. One semitone is
        // about 6 %, so the 1 % tolerance would catch a neighbouring key.
        EXPECT_NEAR (tonvik::test::measuredFrequency (clip->buffer.getReadPointer (0), 88200, rate), expected,
                     expected * 0.01)
            << semitones << " semitones";
    }
}

TEST_F (PracticeRenderTest, UnusableFilesGiveTheirTexts)
{
    const juce::String unreadable =
        "Could not read this audio file. Relink a WAV or another supported audio file.";
    const juce::String tooLong =
        "This file is too long. Import a track under 20 minutes (64 million samples).";

    const auto text = track ("notes.wav");
    ASSERT_TRUE (text.replaceWithText ("not audio at all"));
    const auto empty = track ("empty.wav");
    ASSERT_TRUE (writeSparseWav (empty, 44100, 0));
    const auto twentyMinutesAndOne = track ("long.wav");
    // One frame over 20 minutes: 20 * 60 * 44100 = 52920000.
    ASSERT_TRUE (writeSparseWav (twentyMinutesAndOne, 44100, 52920001));
    const auto overSampleLimit = track ("long96.wav");
    // About 11 minutes at 96 kHz, so the sample limit has to reject it, not the time limit.
    ASSERT_TRUE (writeSparseWav (overSampleLimit, 96000, 64000001));

    const std::pair<juce::File, juce::String> cases[] = {
        {track ("missing.wav"), unreadable}, {text, unreadable},         {empty, unreadable},
        {twentyMinutesAndOne, tooLong},      {overSampleLimit, tooLong},
    };
    for (const auto& [file, message] : cases)
    {
        const auto clip = render (file, 0.75, 3);
        ASSERT_NE (clip, nullptr) << file.getFileName();
        EXPECT_EQ (clip->error, message) << file.getFileName();
        EXPECT_EQ (clip->buffer.getNumSamples(), 0);
        EXPECT_EQ (clip->sourceSeconds, 0.0);
    }
}

TEST_F (PracticeRenderTest, CancelledRenderGivesNoClip)
{
    const auto file = track ("long.wav");
    ASSERT_TRUE (tonvik::test::writeConstantWav (file, 44100.0, 60.0, 0.1f, 0.1f));

    std::atomic<bool> cancel{true};
    EXPECT_EQ (PracticePlayer::decode (file, 0.5, 3, cancel), nullptr);

    // Cancelled while it runs: the render notices at its next block or frame and gives up.
    cancel = false;
    // This goes up just before decode is called, so the cancel may land before the render's first
    // step or during it; both must give null. A minute of audio at half speed is enough work to
    // make finishing first unlikely.
    std::atomic<bool> started{false};
    std::unique_ptr<PracticePlayer::Clip> result;
    std::thread worker (
        [&]
        {
            started = true;
            result = PracticePlayer::decode (file, 0.5, 3, cancel);
        });
    while (!started)
        std::this_thread::yield();
    cancel = true;
    worker.join();
    EXPECT_EQ (result, nullptr);
}

// Render threads blocked in opening a FIFO stay running until the test opens the other end.
class BlockedTracks
{
public:
    explicit BlockedTracks (const juce::File& folder) : folder (folder) {}
    ~BlockedTracks()
    {
        // One attempt each, as a FIFO without a reader, like that of a replaced request, would
        // otherwise take the full 400 tries of 5 ms.
        for (int i = 0; i < count; ++i)
            release (i, 1);
    }

    juce::File add()
    {
        const auto file = folder.getChildFile ("blocked" + juce::String (count++) + ".wav");
        ::mkfifo (file.getFullPathName().toRawUTF8(), 0600);
        return file;
    }

    // Lets the reader's open return; it then reads nothing and the render fails or is cancelled.
    void release (int index, int attempts = 400)
    {
        const auto path = folder.getChildFile ("blocked" + juce::String (index) + ".wav").getFullPathName();
        for (int attempt = 0; attempt < attempts; ++attempt)
        {
            // A non-blocking open for writing fails with ENXIO while no reader has the FIFO open
            // or is blocked opening it, so the loop retries until the render thread gets there,
            // for about 2 s at 400 attempts. Once it succeeds, the reader's open returns, and
            // closing this end gives it end of file.
            const int fd = ::open (path.toRawUTF8(), O_WRONLY | O_NONBLOCK);
            if (fd >= 0)
            {
                ::close (fd);
                return;
            }
            if (errno != ENXIO) // no FIFO left
                return;
            juce::Thread::sleep (5);
        }
    }

private:
    juce::File folder;
    int count = 0;
};

// Counts the current job and the abandoned ones whose done flag is not up yet. A finished job
// counts as 0 even while the player still holds it.
int runningRenders (const PracticePlayer& player)
{
    int running = player.job != nullptr && !player.job->done.load() ? 1 : 0;
    for (const auto& state : player.abandonedJobs)
        running += state->done.load() ? 0 : 1;
    return running;
}

TEST_F (PracticeRenderTest, AbandonedRendersHoldBackNewOnesAndTheLatestWaitingRequestWins)
{
    PracticePlayer player;
    BlockedTracks blocked (home()); // released before the player goes
    for (int i = 0; i < 3; ++i)
        player.load (blocked.add(), 1.0, 0);
    EXPECT_EQ (runningRenders (player), 3);
    EXPECT_EQ (player.pendingRequest, nullptr);

    // With three abandoned renders still running, requests wait; the latest replaces the earlier.
    player.load (blocked.add(), 1.0, 0);
    const auto latest = blocked.add();
    // This is track 4. Tracks 0 to 2 are running, and track 3 is the waiting request that this one
    // replaces.
    player.load (latest, 0.5, 2);
    EXPECT_EQ (runningRenders (player), 3);
    // The fourth load gave up the current job as well, so all three running renders are now
    // counted from abandonedJobs.
    EXPECT_EQ (player.job, nullptr);
    ASSERT_NE (player.pendingRequest, nullptr);
    EXPECT_EQ (player.pendingRequest->file, latest);
    EXPECT_FALSE (player.poll());
    EXPECT_TRUE (player.loading);

    // One abandoned render ending lets the next poll start the waiting request.
    blocked.release (0);
    // Waits on runningRenders and not on poll, which would start the waiting request and bring the
    // number back to 3.
    ASSERT_TRUE (tonvik::test::pumpUntil ([&] { return runningRenders (player) == 2; }, 5000));
    // False although this poll starts a render: true is for a delivered one.
    EXPECT_FALSE (player.poll());
    EXPECT_EQ (player.pendingRequest, nullptr);
    ASSERT_NE (player.job, nullptr);
    EXPECT_EQ (runningRenders (player), 3);

    // The started render fails on the empty stream and is delivered with its text.
    blocked.release (4);
    ASSERT_TRUE (tonvik::test::pumpUntil ([&] { return player.poll(); }, 5000));
    EXPECT_FALSE (player.loading);
    EXPECT_EQ (player.error, "Could not read this audio file. Relink a WAV or another supported audio file.");
    EXPECT_EQ (player.durationSeconds.load(), 0.0);
}
