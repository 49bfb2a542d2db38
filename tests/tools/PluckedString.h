#pragma once

#include <juce_core/juce_core.h>

#include <cmath>
#include <vector>

namespace tonvik::test
{
// A plucked string (Karplus-Strong) near the wanted frequency: each new sample averages the two
// that lie N and N - 1 samples back, a loop of N - 0.5 samples, so the string sounds at exactly
// rate / (N - 0.5), which is returned as the frequency a tuner should read.
inline std::vector<float> pluckedString (double wanted, double rate, int numSamples, double& actual, int seed)
{
    const auto loop = juce::jmax (2, (int)std::lround (rate / wanted + 0.5));
    actual = rate / (loop - 0.5);
    juce::Random random (seed);
    std::vector<float> line ((size_t)loop);
    for (auto& value : line)
        value = 0.4f * (2.0f * random.nextFloat() - 1.0f);
    std::vector<float> out ((size_t)numSamples);
    for (int n = 0, p = 0; n < numSamples; ++n)
    {
        const auto current = line[(size_t)p];
        out[(size_t)n] = current;
        line[(size_t)p] = 0.4985f * (current + line[(size_t)((p + 1) % loop)]);
        p = (p + 1) % loop;
    }
    return out;
}
} // namespace tonvik::test
