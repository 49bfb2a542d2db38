#include "jam/RiffRecorder.h"

#include "core/ThreadContracts.h"

#include <new>

void RiffRecorder::prepare (double sampleRate, int, int)
{
    drums.prepare (sampleRate);
    const auto length = (int)(juce::jmax (8000.0, sampleRate) * maximumPartSeconds);
    if (partA.getNumSamples() == length)
    {
        allocationFailedFlag.store (false);
        return;
    }
    try
    {
        juce::AudioBuffer<float> newA (2, length), newB (2, length);
        newA.clear();
        newB.clear();
        std::swap (partA, newA);
        std::swap (partB, newB);
        allocationFailedFlag.store (false);
    }
    catch (const std::bad_alloc&)
    {
        allocationFailedFlag.store (true);
    }
}

void RiffRecorder::mixInto (float* const* channels, int numChannels, int numSamples, const Transport&)
{
    // Loops and drum patterns come with the Jam window; only a sounding drum hit is heard.
    drums.renderInto (channels, numChannels, numSamples, 1.0f);
}

void RiffRecorder::pushSamples (const float* const*, int, int, const Transport*) noexcept
{
    TONVIK_ASSERT_AUDIO_THREAD();
    countInOffset = -1;
    countInStarted = false;
}
