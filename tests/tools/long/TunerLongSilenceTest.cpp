#include "support/TestSupport.h"
#include "tools/Tuner.h"

#include <cmath>
#include <vector>

// This program builds the tuner itself with signed overflow made a trap: a count that runs past
// what an int holds stops the test instead of passing unseen.
TEST (TunerLongSilenceTest, ATunerOpenInSilenceForHalfADayStillReadsAndClearsNotes)
{
    constexpr double rate = 48000.0;
    Tuner tuner;
    tuner.prepare (rate);

    // Each step fills the ring as far as the previous frame left it room, then analyses: more
    // than 2^31 samples of silence, over twelve hours at this rate.
    const auto step = Tuner::ringSize - 1 - (Tuner::frameSize - Tuner::hopSize);
    const std::vector<float> silence ((size_t)step, 0.0f);
    long long fed = 0;
    for (; fed < (1LL << 31) + 10LL * Tuner::frameSize; fed += step)
    {
        tuner.pushSamples (silence.data(), step);
        tuner.analyse();
    }
    EXPECT_FALSE (tuner.hasDetection());

    std::vector<float> a2 ((size_t)(3 * Tuner::frameSize));
    for (size_t i = 0; i < a2.size(); ++i)
        a2[i] = 0.3f * (float)std::sin (juce::MathConstants<double>::twoPi * 110.0 * (double)i / rate);
    for (size_t start = 0; start < a2.size(); start += 256)
    {
        tuner.pushSamples (a2.data() + start, 256);
        tuner.analyse();
    }
    ASSERT_EQ (tuner.getMidiNote(), 45);

    // Cleared again after ten frames' worth of silence, as on the first minute.
    const std::vector<float> block (256, 0.0f);
    for (int played = 256; played <= 11 * Tuner::frameSize; played += 256)
    {
        tuner.pushSamples (block.data(), 256);
        tuner.analyse();
    }
    EXPECT_FALSE (tuner.hasDetection());
    EXPECT_EQ (tuner.getMidiNote(), -1);
}
