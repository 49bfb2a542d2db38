// The practice timer's bell, rendered and mixed as the engine does it: its two tones sound at
// their times and strengths, it lasts exactly 0.9 s on every channel, and a trigger restarts it.
#include "audio_bus/Transport.h"
#include "journal/TimerChime.h"
#include "support/TestSupport.h"

#include <cmath>
#include <vector>

namespace
{
constexpr double rate = 48000.0;
constexpr int block = 64;

// Mixes blocks of 64 samples into two silent channels of the given length, triggering the bell
// at the start and again at the given sample (a block boundary; -1 for never).
std::pair<std::vector<float>, std::vector<float>> mixBell (TimerChime& chime, int length,
                                                           int retriggerAt = -1)
{
    std::vector<float> left ((size_t)length), right ((size_t)length);
    Transport transport;
    chime.trigger();
    for (int at = 0; at + block <= length; at += block)
    {
        if (at == retriggerAt)
            chime.trigger();
        float* channels[] = {left.data() + at, right.data() + at};
        chime.mixInto (channels, 2, block, transport);
    }
    return {left, right};
}

// The amplitude of one frequency over 20 ms centred on the time (a single-bin Fourier sum).
double amplitudeAt (const std::vector<float>& samples, double seconds, double frequency)
{
    const int count = (int)(0.02 * rate), from = (int)(seconds * rate) - count / 2;
    double re = 0.0, im = 0.0;
    for (int i = 0; i < count; ++i)
    {
        const auto phase = juce::MathConstants<double>::twoPi * frequency * (from + i) / rate;
        re += samples[(size_t)(from + i)] * std::cos (phase);
        im += samples[(size_t)(from + i)] * std::sin (phase);
    }
    return 2.0 * std::sqrt (re * re + im * im) / count;
}
} // namespace

TEST (TimerChime, TheTwoTonesRingAtTheirTimesForExactlyNineTenthsOfASecond)
{
    TimerChime chime;
    chime.prepare (rate, 512, 2);
    const auto [left, right] = mixBell (chime, 48000);
    EXPECT_EQ (left, right);

    // 880 Hz decays as e^(-7t) from the start; 1318.5 Hz is struck at 0.22 s and decays as
    // e^(-6 t2) while the first still rings. Each is rendered at 0.5 and mixed in at 0.5.
    const struct
    {
        double seconds, low, high;
    } windows[] = {
        {0.10, 0.25 * std::exp (-0.7), 0.0},
        {0.19, 0.25 * std::exp (-1.33), 0.0},
        {0.30, 0.25 * std::exp (-2.1), 0.25 * std::exp (-6.0 * 0.08)},
        {0.60, 0.25 * std::exp (-4.2), 0.25 * std::exp (-6.0 * 0.38)},
    };
    for (const auto& w : windows)
    {
        SCOPED_TRACE (w.seconds);
        EXPECT_NEAR (amplitudeAt (left, w.seconds, 880.0), w.low, 0.1 * w.low + 0.005);
        EXPECT_NEAR (amplitudeAt (left, w.seconds, 1318.5), w.high, 0.1 * w.high + 0.005);
    }

    // 43200 samples: it rises from silence, fades into its last sample and adds nothing after.
    EXPECT_EQ (left[0], 0.0f);
    EXPECT_NE (left[43199 - 20], 0.0f);
    EXPECT_LT (std::abs (left[43199]), 1.0e-3f);
    for (size_t i = 43200; i < left.size(); ++i)
        ASSERT_EQ (left[i], 0.0f) << i;
}

TEST (TimerChime, ATriggerRestartsTheBellAndAnUnusableRateStaysSilent)
{
    TimerChime chime;
    chime.prepare (rate, 512, 2);
    const auto once = mixBell (chime, 48000).first;
    const auto again = mixBell (chime, 48000, 6400).first;
    EXPECT_TRUE (std::equal (once.begin(), once.begin() + 6400, again.begin()));
    EXPECT_TRUE (std::equal (once.begin(), once.begin() + 43200 - 6400, again.begin() + 6400));

    for (const double unusable : {0.0, -48000.0})
    {
        chime.prepare (unusable, 512, 2);
        const auto silent = mixBell (chime, 4096).first;
        EXPECT_TRUE (std::all_of (silent.begin(), silent.end(), [] (float x) { return x == 0.0f; }));
    }
}
