#include "tools/Tuner.h"

#include "core/ThreadContracts.h"

#include <cmath>

void Tuner::prepare (double newSampleRate)
{
    const juce::ScopedLock scoped (lock);
    preparing.store (true);
    while (pushesInside.load() > 0)
        juce::Thread::sleep (1);

    sampleRate = newSampleRate;
    decimation = juce::jmax (1, (int)std::ceil (juce::jmax (newSampleRate, 8000.0) / 48000.0));
    ring.assign ((size_t)ringSize, 0.0f);
    collected.store (0);
    partialSum = 0.0f;
    partialCount = 0;
    tonePhase = 0.0;
    toneLevel = 0.0f;
    preparing.store (false);
}

void Tuner::pushSamples (const float* samples, int numSamples) noexcept
{
    TONVIK_ASSERT_AUDIO_THREAD();
    if (samples == nullptr || numSamples < 1)
        return;

    pushesInside.fetch_add (1);
    if (!preparing.load() && !ring.empty())
    {
        auto count = collected.load();
        for (int i = 0; i < numSamples && count < ringSize; ++i)
        {
            partialSum += samples[i];
            if (++partialCount == decimation)
            {
                ring[(size_t)count++] = partialSum / (float)decimation;
                partialSum = 0.0f;
                partialCount = 0;
            }
        }
        collected.store (count);
    }
    pushesInside.fetch_sub (1);
}

void Tuner::mixTone (float* const* outputs, int numChannels, int numSamples) noexcept
{
    TONVIK_ASSERT_AUDIO_THREAD();
    if (numChannels < 1 || numSamples < 1)
        return;
    const auto on = toneOn.load();
    if (!on && toneLevel <= 0.0f)
        return;

    // A 10 ms ramp in and out, so switching the tone never clicks.
    const auto step = (float)(1.0 / (0.01 * sampleRate));
    const auto increment = juce::MathConstants<double>::twoPi * toneFrequency.load() / sampleRate;
    for (int i = 0; i < numSamples; ++i)
    {
        toneLevel = on ? juce::jmin (1.0f, toneLevel + step) : juce::jmax (0.0f, toneLevel - step);
        const auto value = 0.25f * toneLevel * (float)std::sin (tonePhase);
        tonePhase += increment;
        if (tonePhase > juce::MathConstants<double>::twoPi)
            tonePhase -= juce::MathConstants<double>::twoPi;
        for (int c = 0; c < numChannels; ++c)
            if (outputs[c] != nullptr)
                outputs[c][i] += value;
    }
}
