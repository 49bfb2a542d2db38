#include "journal/TimerChime.h"

#include <cmath>

void TimerChime::prepare (double sampleRate, int, int)
{
    const auto length = juce::jmax (1, (int)(sampleRate * lengthSeconds));
    bell.setSize (1, length);
    const auto half = length / 2;
    for (int i = 0; i < length; ++i)
    {
        // The second tone starts halfway, a fifth above the first.
        const auto t = (double)i / sampleRate;
        const auto frequency = i < half ? 880.0 : 1318.5;
        const auto local = i < half ? t : t - (double)half / sampleRate;
        const auto envelope =
            std::exp (-local * 6.0) * std::sin (juce::MathConstants<double>::pi * i / length);
        bell.setSample (
            0, i, (float)(0.6 * envelope * std::sin (juce::MathConstants<double>::twoPi * frequency * t)));
    }
    position = -1;
}

void TimerChime::mixInto (float* const* channels, int numChannels, int numSamples, const Transport&)
{
    if (startRequested.exchange (false))
        position = 0;
    if (position < 0 || bell.getNumSamples() == 0)
        return;

    const auto count = juce::jmin (numSamples, bell.getNumSamples() - position);
    for (int c = 0; c < numChannels; ++c)
        if (channels[c] != nullptr)
            juce::FloatVectorOperations::addWithMultiply (channels[c], bell.getReadPointer (0, position),
                                                          0.5f, count);
    position += count;
    if (position >= bell.getNumSamples())
        position = -1;
}
