/*
 * Drives a Metronome from a Transport at 48 kHz and compares the rendered samples, onset positions
 * and beat readings with values worked out by hand. A Rig owns both objects and renders in blocks:
 * a hook runs first, then the metronome mixes into the block, then the Transport moves on by the
 * block's length. Reference sounds come from loneBeat, which uses a Rig of its own, and are
 * matched by segmentEquals, while onsets lists where sounds begin. The Jam tests use the hook to
 * set the metronome's looper fields before a block is mixed.
 */
#include "audio_bus/Transport.h"
#include "support/TestSupport.h"
#include "tools/Metronome.h"

#include <cmath>
#include <functional>

namespace
{
constexpr double rate = 48000.0;
// The closest sounds in the cases below are 8000 samples apart, a swung offbeat at 16000 and the
// beat at 24000, so a window of this length holds one sound.
constexpr int tableLength = 5760; // 120 ms at 48 kHz

struct Rig
{
    Transport transport;
    Metronome metronome;

    explicit Rig (Metronome::Sound sound, int numerator = 4, int denominator = 4)
    {
        // At 120 BPM and 48 kHz a quarter note lasts 24000 samples and an eighth 12000, the
        // spacing the expected positions rest on.
        transport.prepare (rate);
        transport.setBpm (120.0);
        transport.setTimeSignature (numerator, denominator);
        transport.setPlaying (true);
        metronome.prepare (rate, 512, 2);
        metronome.setSound (sound);
    }

    // Renders total samples in blocks, calling beforeBlock (block start, block length) first.
    juce::AudioBuffer<float> render (int total, int blockSize = 128,
                                     const std::function<void (int, int)>& beforeBlock = {})
    {
        juce::AudioBuffer<float> out (2, total);
        // A new JUCE buffer holds undefined samples, and mixInto adds to what is there; onsets
        // also relies on exact zeros between sounds.
        out.clear();
        for (int start = 0; start < total; start += blockSize)
        {
            // The last block may be short: 29760 samples in blocks of 128 end with one of 64.
            const auto n = juce::jmin (blockSize, total - start);
            if (beforeBlock)
                beforeBlock (start, n);
            float* channels[] = {out.getWritePointer (0, start), out.getWritePointer (1, start)};
            metronome.mixInto (channels, 2, n, transport);
            // Advancing comes after mixing, so the metronome sees the Transport at the position of
            // the block's first sample.
            transport.advance (n);
        }
        return out;
    }
};

// The first table-length of a lone beat of the sound: accent (the first beat of a restart) or
// the normal sound (the second beat).
std::vector<float> loneBeat (Metronome::Sound sound, bool accent)
{
    Rig rig (sound);
    rig.metronome.setClickEnabled (true, true);
    // Beat 0 is the accent and beat 1, at 24000, the normal sound; the extra table length lets the
    // second window fit exactly.
    const auto out = rig.render (24000 + tableLength);
    const auto* start = out.getReadPointer (0, accent ? 0 : 24000);
    return {start, start + tableLength};
}

// Onsets of a sine-based sound: the sample before the first non-zero one after silence.
std::vector<int> onsets (const juce::AudioBuffer<float>& out)
{
    std::vector<int> found;
    // Starts above the limit of 500 so that a sound at the very start of the buffer counts as an
    // onset.
    int silent = 1000;
    for (int i = 0; i < out.getNumSamples(); ++i)
    {
        if (out.getSample (0, i) == 0.0f)
            ++silent;
        else
        {
            // Shorter runs of zeros, such as zero crossings inside a sound, start no new onset. A
            // sine begins at zero, so a beat at 0 is first non-zero at sample 1 and is stored as
            // 0.
            if (silent >= 500)
                found.push_back (i - 1);
            silent = 0;
        }
    }
    return found;
}

// Compares channel 0 alone; the buffer must reach at least start plus the expected length.
bool segmentEquals (const juce::AudioBuffer<float>& out, int start, const std::vector<float>& expected)
{
    for (size_t i = 0; i < expected.size(); ++i)
        if (std::abs (out.getSample (0, start + (int)i) - expected[i]) > 1.0e-6f)
            return false;
    return true;
}

TEST (MetronomeTest, BeatsLandOnTheirSamplesWithAccentsAndSwing)
{
    const auto accent = loneBeat (Metronome::wood, true);
    const auto normal = loneBeat (Metronome::wood, false);
    // If both tables were equal, the accent checks below would pass with accents on the wrong
    // beats.
    ASSERT_NE (accent, normal);

    struct Case
    {
        const char* name;
        int numerator, denominator;
        bool swing;
        std::vector<int> beats, accents, offbeats;
    };
    // Swing puts the offbeat two thirds into a quarter: 24000 * 2 / 3 = 16000. In 6/8 the beat is
    // an eighth, the accent returns after three of them at 36000, and swing adds no offbeats.
    const Case cases[] = {
        {"4/4", 4, 4, false, {0, 24000, 48000, 72000, 96000}, {0, 96000}, {}},
        {"4/4 swing", 4, 4, true, {0, 24000, 48000, 72000, 96000}, {0, 96000}, {16000, 40000, 64000, 88000}},
        {"6/8 swing", 6, 8, true, {0, 12000, 24000, 36000, 48000, 60000, 72000}, {0, 36000, 72000}, {}},
        {"7/4", 7, 4, false, {0, 24000, 48000, 72000, 96000, 120000, 144000, 168000}, {0, 168000}, {}},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        Rig rig (Metronome::wood, c.numerator, c.denominator);
        rig.metronome.setShuffleEnabled (c.swing);
        // Start mid-bar: the restart anchors beat 1 on the first sample of the next block.
        rig.render (1000);
        // The Transport is already at sample 1000, so its own grid would place the next beat at
        // 23000 of the coming render instead of 24000.
        rig.metronome.setClickEnabled (true, true);
        const auto total = c.beats.back() + tableLength;
        const auto out = rig.render (total);

        auto expectedOnsets = c.beats;
        expectedOnsets.insert (expectedOnsets.end(), c.offbeats.begin(), c.offbeats.end());
        // onsets returns positions in ascending order, so the merged beats and offbeats must be
        // sorted to compare equal.
        std::sort (expectedOnsets.begin(), expectedOnsets.end());
        EXPECT_EQ (onsets (out), expectedOnsets);
        for (const auto beat : c.beats)
        {
            const auto isAccent = std::find (c.accents.begin(), c.accents.end(), beat) != c.accents.end();
            EXPECT_TRUE (segmentEquals (out, beat, isAccent ? accent : normal)) << beat;
        }
        // Offbeats sound like the normal beat at half its level.
        auto halfNormal = normal;
        for (auto& value : halfNormal)
            value *= 0.5f;
        for (const auto offbeat : c.offbeats)
            EXPECT_TRUE (segmentEquals (out, offbeat, halfNormal)) << offbeat;
    }
}

TEST (MetronomeTest, BeatHalfASampleBeforeABlockSoundsAtItsStart)
{
    // 97 BPM puts beats at fractional samples; each must sound in exactly one block, on the
    // sample nearest to it, whatever the block size.
    for (const auto blockSize : {64, 100, 128, 441})
    {
        Rig rig (Metronome::click);
        rig.transport.setBpm (97.0);
        rig.metronome.setClickEnabled (true, true);
        const auto out = rig.render (4 * 29691 + tableLength, blockSize);
        // One beat is about 29690.72 samples, so beats 1 and 2 fall at 29690.72 and 59381.44 and
        // are expected on 29691 and 59381.
        const auto beatSamples = 60.0 / 97.0 * rate;
        std::vector<int> expected;
        for (int k = 0; k < 5; ++k)
            expected.push_back ((int)std::floor (k * beatSamples + 0.5));
        EXPECT_EQ (onsets (out), expected) << blockSize;
    }
}

TEST (MetronomeTest, MutedClickCountsBeatsSilently)
{
    Rig rig (Metronome::click);
    rig.metronome.setClickEnabled (true, true);
    rig.metronome.setClickMuted (true);
    std::vector<int> beats;
    const auto out = rig.render (4 * 24000 + 100, 100,
                                 [&] (int start, int)
                                 {
                                     // The hook runs before mixing, so the second block of a beat
                                     // reads the beat left by the first. Starts 100, 24100, 48100
                                     // and 72100 match, giving four readings.
                                     if (start % 24000 == 100)
                                         beats.push_back (rig.metronome.getCurrentBeat());
                                 });
    EXPECT_EQ (out.getMagnitude (0, out.getNumSamples()), 0.0f);
    EXPECT_EQ (beats, (std::vector<int>{0, 1, 2, 3}));

    rig.metronome.setClickEnabled (false, false);
    EXPECT_EQ (rig.metronome.getCurrentBeat(), -1);
}

TEST (MetronomeTest, SoundChangeCutsTheRingingClick)
{
    Rig rig (Metronome::cowbell);
    rig.metronome.setClickEnabled (true, true);
    rig.render (1024);
    rig.metronome.setSound (Metronome::click);
    // This render ends 5120 samples after the start, well before the beat at 24000, so anything
    // heard would be the cowbell's tail.
    const auto out = rig.render (4096);
    EXPECT_EQ (out.getMagnitude (0, out.getNumSamples()), 0.0f);
}

TEST (MetronomeTest, RockKitPlaysSnareOnOneAndKickElsewhere)
{
    Rig rig (Metronome::rockKit);
    rig.metronome.setClickEnabled (true, true);
    const auto out = rig.render (24000 * 2);
    SampledDrumKit kit;
    kit.prepare (rate);
    // -12 dB is about 0.251, and times the centre pan weight 0.7071 gives about 0.178. The rig
    // leaves the metronome's level untouched.
    const auto level = std::pow (10.0f, -12.0f / 20.0f) * 0.70710678f;
    EXPECT_NEAR (out.getSample (0, 10), kit.getTake (0, SampledDrumKit::snare, 0)[10] * level, 1.0e-5f);
    EXPECT_NEAR (out.getSample (0, 24010), kit.getTake (0, SampledDrumKit::kick, 0)[10] * level, 1.0e-5f);
}

TEST (MetronomeTest, JamCountInSoundsTheCountInBeatsThenTheChosenSound)
{
    const auto countIn = loneBeat (Metronome::drums, true);
    const auto accent = loneBeat (Metronome::wood, true);
    const auto normal = loneBeat (Metronome::wood, false);

    // One bar of count-in from sample 0; the take starts at 96000.
    Rig rig (Metronome::wood);
    rig.metronome.setClickEnabled (true, false);
    const auto takeStart = 96000;
    const auto out = rig.render (takeStart + 24000 + tableLength, 128,
                                 [&] (int start, int n)
                                 {
                                     auto& m = rig.metronome;
                                     // While the block lies in the count-in, the offset is the
                                     // whole block length; a block across the take start would get
                                     // just the part before it. Here 96000 is 750 blocks of 128,
                                     // so the value drops straight from 128 to 0.
                                     m.looperReportedOffset = start < takeStart;
                                     m.looperCountInOffset =
                                         start + n <= takeStart ? n : juce::jmax (0, takeStart - start);
                                     m.looperCountInStarted = start == 0;
                                 });
    for (const auto beat : {0, 24000, 48000, 72000})
        EXPECT_TRUE (segmentEquals (out, beat, countIn)) << beat;
    // The chosen sound starts its bar afresh on the take's first sample, hence the accent here and
    // the normal sound a beat later.
    EXPECT_TRUE (segmentEquals (out, takeStart, accent));
    EXPECT_TRUE (segmentEquals (out, takeStart + 24000, normal));
}

TEST (MetronomeTest, BeatFollowRunsTheLampsOnTheJamGrid)
{
    Rig rig (Metronome::wood);
    rig.render (12000); // half a beat into the Transport's own grid
    rig.metronome.setBeatFollowEnabled (true);
    std::vector<int> beats;
    const auto out = rig.render (3 * 24000, 128,
                                 [&] (int start, int)
                                 {
                                     rig.metronome.looperReportedOffset = start == 0;
                                     rig.metronome.looperCountInOffset = start == 0 ? 128 : 0;
                                     rig.metronome.looperCountInStarted = start == 0;
                                     const auto intoBeat = start % 24000;
                                     // The window is as wide as a block, so one block start falls
                                     // in it per beat: 14080, 38016 and 62080. With the 12000
                                     // samples already played, the Transport would be at 26080 for
                                     // the first, inside its beat 1.
                                     if (intoBeat >= 14000 && intoBeat < 14128)
                                         beats.push_back (rig.metronome.getCurrentBeat());
                                 });
    EXPECT_EQ (out.getMagnitude (0, out.getNumSamples()), 0.0f);
    // The lamp of the block before: on the Jam's grid the first reading is beat 0, where the
    // Transport's grid would already be on beat 1.
    EXPECT_EQ (beats, (std::vector<int>{0, 1, 2}));
    rig.metronome.setBeatFollowEnabled (false);
    EXPECT_EQ (rig.metronome.getCurrentBeat(), -1);
}

TEST (MetronomeTest, SettersClamp)
{
    Metronome m;
    m.setLevelDb (-60.0f);
    EXPECT_NEAR (m.getLevelDb(), -40.0f, 1.0e-4f);
    m.setLevelDb (10.0f);
    EXPECT_NEAR (m.getLevelDb(), 6.0f, 1.0e-4f);
    m.setCountInBars (5);
    EXPECT_EQ (m.getCountInBars(), 2);
    m.setCountInBars (-1);
    EXPECT_EQ (m.getCountInBars(), 0);
    // The setter pulls a value past the end back to rockKit, whereas the name lookup below answers
    // "Click" for 7.
    m.setSound ((Metronome::Sound)9);
    EXPECT_EQ (m.getSound(), Metronome::rockKit);
    EXPECT_EQ (Metronome::getSoundName ((Metronome::Sound)7), "Click");
    EXPECT_EQ (Metronome::getSoundName (Metronome::rockKit), "Rock Kit");
}
} // namespace
