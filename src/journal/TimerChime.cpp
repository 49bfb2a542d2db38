#include "journal/TimerChime.h"

#include <cmath>

void TimerChime::prepare (double sampleRate, int, int)
{
    // The default rounding mode rounds ties to even.
    lengthSamples = sampleRate > 0.0 ? (int)std::nearbyint (lengthSeconds * sampleRate) : 0;
    samples.setSize (1, juce::jmax (lengthSamples, 1));
    samples.clear();
    position = -1;
    if (lengthSamples == 0)
        return;

    // A bell: 880 Hz from the start, with 1318.5 Hz (a fifth above) struck at 0.22 s while the
    // first still rings; a short attack and a release into the end keep both ends click-free.
    const auto onset = (int)std::nearbyint (0.22 * sampleRate);
    const auto twoPi = juce::MathConstants<double>::twoPi;
    for (int i = 0; i < lengthSamples; ++i)
    {
        const auto t = (double)i / sampleRate;
        auto s = std::sin (twoPi * 880.0 * t) * std::exp (-7.0 * t);
        if (i >= onset)
        {
            const auto t2 = (double)(i - onset) / sampleRate;
            s += std::sin (twoPi * 1318.5 * t2) * std::exp (-6.0 * t2);
        }
        const auto attack = juce::jmin (400.0 * t, 1.0);
        const auto release = juce::jmin ((double)(lengthSamples - i) / (0.02 * sampleRate), 1.0);
        samples.setSample (0, i, (float)(release * attack * s * 0.5));
    }
}

void TimerChime::mixInto (float* const* channels, int numChannels, int numSamples, const Transport&)
{
    if (startFlag.exchange (false, std::memory_order_acq_rel))
        position = 0;
    if (channels == nullptr || position < 0 || position >= lengthSamples)
        return;

    const auto count = juce::jmin (numSamples, lengthSamples - position);
    for (int c = 0; c < numChannels; ++c)
        if (channels[c] != nullptr)
            juce::FloatVectorOperations::addWithMultiply (channels[c], samples.getReadPointer (0, position),
                                                          0.5f, count);
    position += count;
    if (position >= lengthSamples)
        position = -1;
}
