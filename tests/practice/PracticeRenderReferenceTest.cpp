// The render must give exactly the samples of the plain algorithm: whole-track decode, linear
// resampling, then the similarity search and overlap-add into a zeroed output with a weight per
// sample. The fast render streams and fuses these steps; this plain version is the reference.
#include "practice/PracticeAudioFiles.h"
#include "practice/PracticePlayer.h"
#include "support/TestSupport.h"

#include <cmath>
#include <cstring>

namespace
{
// Renders a file the slow, readable way and demands that PracticePlayer::decode give the same
// bits. plainRender decodes the whole track to stereo, resamples it for the key, which also
// changes its length, then overlap-adds windowed frames to reach the length set by the speed
// alone. The test writes a synthetic track per case, renders it both ways and compares lengths
// before samples. The order and width of the float operations are part of the expected result, so
// even an algebraically equal rewrite of an expression can break the match.
juce::AudioBuffer<float> plainRender (const juce::File& file, double speed, int semitones)
{
    juce::AudioFormatManager formats;
    registerPracticeAudioFormats (formats);
    std::unique_ptr<juce::AudioFormatReader> reader (formats.createReaderFor (file));
    const int n = (int)reader->lengthInSamples;
    juce::AudioBuffer<float> in (2, n);
    reader->read (&in, 0, n, 0, true, true);
    if (reader->numChannels == 1)
        in.copyFrom (1, 0, in, 0, 0, n);

    const double s = juce::jlimit (0.5, 1.5, speed);
    const double r = std::pow (2.0, juce::jlimit (-12, 12, semitones) / 12.0);
    if (semitones == 0 && s == 1.0)
        return in;

    const int m = juce::jmax (1, (int)((double)n / r));
    juce::AudioBuffer<float> y (2, m);
    for (int ch = 0; ch < 2; ++ch)
        for (int i = 0; i < m; ++i)
        {
            const double x = r * i;
            const int j = juce::jmin ((int)x, n - 1);
            const int j1 = juce::jmin (j + 1, n - 1);
            const float f = (float)(x - j);
            y.setSample (ch, i, in.getSample (ch, j) + (in.getSample (ch, j1) - in.getSample (ch, j)) * f);
        }

    // The length comes from n and not m, so the stretch undoes the length change of the
    // resampling: 100000 frames at speed 0.75 give 133333 in any key.
    const int t = juce::jmax (1, (int)((double)n / s));
    juce::AudioBuffer<float> out (2, t);
    out.clear();
    std::vector<float> weight ((size_t)t, 0.0f);
    // Short input shrinks the window: 1501 samples give w = 1501, h = 750, d = 0. The hop stays at
    // least 1, or with a single sample o would never advance.
    const int w = juce::jmin (m, 2048), h = juce::jmax (1, w / 2), d = m - w;
    const float* y0 = y.getReadPointer (0);
    int previous = 0;
    for (long long o = 0, frame = 0; o < t; ++frame, o = frame * h)
    {
        // Output offset o maps back to the source in proportion: at speed 0.5 with no key change,
        // o = 1024 aims at 512. The limit d keeps a full window readable.
        int p = (int)juce::jlimit (0.0, (double)d, std::trunc ((double)m * (double)o / (double)t));
        if (frame > 0)
        {
            double best = -1e100;
            int bestStart = p;
            for (int c = juce::jmax (p - 256, 0); c <= juce::jmin (p + 256, d); c += 4)
            {
                double a = 0.0, e = 0.0;
                for (int j = 0; j < h && previous + h + j < m; j += 4)
                {
                    // Compares the candidate with what would have followed the previous frame, on
                    // the left channel and every fourth sample. The product is taken in float
                    // before it is widened.
                    a += (double)(y0[previous + h + j] * y0[c + j]);
                    e += (double)(y0[c + j] * y0[c + j]);
                }
                const double score = a / std::sqrt (1e-9 + e);
                // Strictly greater, so on a tie the earliest start wins; in silence all scores are
                // 0 and the first candidate is taken.
                if (score > best)
                {
                    best = score;
                    bestStart = c;
                }
            }
            p = bestStart;
        }
        for (int q = 0; q < w && o + q < t; ++q)
        {
            const float g = 0.5f - 0.5f * std::cos (6.2831855f * ((float)q + 0.5f) / (float)w);
            for (int ch = 0; ch < 2; ++ch)
                out.getWritePointer (ch)[o + q] += g * y.getSample (ch, p + q);
            weight[(size_t)(o + q)] += g;
        }
        previous = p;
    }
    // The first half window is covered by one frame only, and odd windows do not sum evenly, so
    // each sample is divided by the weight it gathered.
    for (int ch = 0; ch < 2; ++ch)
        for (int i = 0; i < t; ++i)
            out.getWritePointer (ch)[i] /= juce::jmax (weight[(size_t)i], 1e-8f);
    return out;
}

// Bit for bit, so that a sign of zero or a last rounding step counts too.
int firstDifference (const juce::AudioBuffer<float>& a, const juce::AudioBuffer<float>& b)
{
    for (int ch = 0; ch < 2; ++ch)
        for (int i = 0; i < a.getNumSamples(); ++i)
            if (std::memcmp (a.getReadPointer (ch, i), b.getReadPointer (ch, i), sizeof (float)) != 0)
                return i;
    return -1;
}
} // namespace

class PracticeRenderReferenceTest : public TempHomeTest
{
};

TEST_F (PracticeRenderReferenceTest, RenderEqualsThePlainAlgorithmBitForBit)
{
    // Chords with noise bursts, so the search has real choices; silence in the middle gives
    // zero products and signed zeros.
    const auto music = [] (int c, int i)
    {
        const float t = (float)i / 44100.0f;
        const float chord =
            0.3f * std::sin (6.2831855f * 110.0f * t) + 0.2f * std::sin (6.2831855f * 164.8f * t);
        const float burst = (i / 4000) % 3 == 0 ? 0.3f * (float)(((i * 7919) % 1009) - 504) / 504.0f : 0.0f;
        const bool silent = i > 60000 && i < 70000;
        return silent ? 0.0f : (c == 0 ? chord + burst : 0.7f * chord - burst);
    };
    struct Case
    {
        int channels, frames;
        double speed;
        int semitones;
    };
    // The short cases reach the edges: with 2049 frames d is 1, and the step of 4 leaves start 0
    // as the only candidate.
    const Case cases[] = {
        {2, 100000, 0.75, 0}, {2, 100000, 0.5, 0},  {2, 100000, 1.5, 0}, {2, 100000, 1.0, 5},
        {2, 100000, 0.8, -7}, {2, 100000, 1.2, 12}, {1, 50001, 0.6, 3},  {2, 1501, 0.75, 0},
        {2, 1001, 0.9, 2},    {2, 1, 0.5, 0},       {2, 2049, 1.3, 0},   {2, 5000, 1.0, 0},
    };
    const auto file = home().getChildFile ("track.wav");
    for (const auto& c : cases)
    {
        SCOPED_TRACE (juce::String (c.channels) + " channels, " + juce::String (c.frames) +
                      " frames, speed " + juce::String (c.speed) + ", " + juce::String (c.semitones) +
                      " semitones");
        ASSERT_TRUE (tonvik::test::writeWav (file, 44100.0, c.channels, c.frames, music));
        std::atomic<bool> cancel{false};
        const auto clip = PracticePlayer::decode (file, c.speed, c.semitones, cancel);
        ASSERT_NE (clip, nullptr);
        ASSERT_EQ (clip->error, "");
        const auto expected = plainRender (file, c.speed, c.semitones);
        // Lengths must match first, as firstDifference takes the count of its first buffer and
        // indexes both with it.
        ASSERT_EQ (clip->buffer.getNumSamples(), expected.getNumSamples());
        EXPECT_EQ (firstDifference (clip->buffer, expected), -1);
    }
}
