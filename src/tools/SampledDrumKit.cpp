#include "tools/SampledDrumKit.h"

#include "core/ThreadContracts.h"

namespace
{
void renderClick (juce::AudioBuffer<float>& sample, double sampleRate, double frequency)
{
    const auto length = juce::jmax (1, (int)(sampleRate * 0.03));
    sample.setSize (1, length);
    for (int i = 0; i < length; ++i)
    {
        const auto t = (double)i / sampleRate;
        const auto envelope = std::exp (-t * 160.0);
        sample.setSample (0, i,
                          (float)(envelope * std::sin (juce::MathConstants<double>::twoPi * frequency * t)));
    }
}
} // namespace

void SampledDrumKit::prepare (double sampleRate)
{
    playing = nullptr;
    renderClick (accentSample, sampleRate, 1760.0);
    renderClick (beatSample, sampleRate, 1320.0);
}

void SampledDrumKit::trigger (Piece piece, int sampleOffset) noexcept
{
    TONVIK_ASSERT_AUDIO_THREAD();
    playing = piece == Piece::accent ? &accentSample : &beatSample;
    position = 0;
    startOffset = juce::jmax (0, sampleOffset);
}

void SampledDrumKit::renderInto (float* const* channels, int numChannels, int numSamples, float gain) noexcept
{
    TONVIK_ASSERT_AUDIO_THREAD();
    if (playing == nullptr || playing->getNumSamples() == 0)
        return;

    const auto start = juce::jmin (startOffset, numSamples);
    const auto count = juce::jmin (numSamples - start, playing->getNumSamples() - position);
    for (int c = 0; c < numChannels; ++c)
        if (channels[c] != nullptr && count > 0)
            juce::FloatVectorOperations::addWithMultiply (channels[c] + start,
                                                          playing->getReadPointer (0, position), gain, count);
    position += juce::jmax (0, count);
    startOffset = 0;
    if (position >= playing->getNumSamples())
        playing = nullptr;
}
