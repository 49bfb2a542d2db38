#include "tools/AudioRecorder.h"

#include "core/ThreadContracts.h"
#include "engine/Transport.h"

#include <cmath>
#include <new>

void AudioRecorder::prepare (double sampleRate, int, int)
{
    const auto length = (int)(juce::jmax (8000.0, sampleRate) * maximumTakeSeconds);
    if (take.getNumSamples() == length)
    {
        allocationFailedFlag.store (false);
        return;
    }
    try
    {
        juce::AudioBuffer<float> newTake (2, length), newPractice (2, length);
        newTake.clear();
        newPractice.clear();
        while (inUse.load() > 0)
            juce::Thread::sleep (1);
        std::swap (take, newTake);
        std::swap (practiceTake, newPractice);
        recorded.store (0);
        allocationFailedFlag.store (false);
    }
    catch (const std::bad_alloc&)
    {
        allocationFailedFlag.store (true);
    }
}

void AudioRecorder::mixInto (float* const*, int, int, const Transport&)
{
    // Take playback comes with the recorder panel; nothing plays until then.
}

void AudioRecorder::prepareCaptureBlock (const Transport&, int) noexcept
{
    TONVIK_ASSERT_AUDIO_THREAD();
    captureStart = recorded.load();
    captureLength = 0;
}

void AudioRecorder::pushSamples (const float* const* channels, int numChannels, int numSamples) noexcept
{
    TONVIK_ASSERT_AUDIO_THREAD();
    inUse.fetch_add (1);
    auto current = state.load();
    if (current != State::idle && channels != nullptr && numChannels > 0 && channels[0] != nullptr)
    {
        const auto* left = channels[0];
        const auto* right = numChannels > 1 && channels[1] != nullptr ? channels[1] : left;
        auto first = 0;
        if (current == State::waitingForInput)
        {
            while (first < numSamples && std::abs (left[first]) < inputThreshold &&
                   std::abs (right[first]) < inputThreshold)
                ++first;
            if (first < numSamples)
                state.store (current = State::recording);
        }
        if (current == State::recording)
        {
            const auto start = recorded.load();
            const auto count = juce::jmin (numSamples - first, take.getNumSamples() - start);
            if (count > 0)
            {
                take.copyFrom (0, start, left + first, count);
                take.copyFrom (1, start, right + first, count);
                captureStart = start;
                captureLength = count;
                recorded.store (start + count);
            }
        }
    }
    inUse.fetch_sub (1);
}

void AudioRecorder::pushPracticeSamples (const float* const* channels, int numChannels, int numSamples,
                                         bool hasAudio) noexcept
{
    TONVIK_ASSERT_AUDIO_THREAD();
    if (captureLength <= 0)
        return;
    inUse.fetch_add (1);
    const auto count = juce::jmin (captureLength, numSamples);
    const auto offset = numSamples - count; // the captured range is the end of the block
    for (int c = 0; c < 2; ++c)
    {
        const auto* source =
            hasAudio && channels != nullptr && numChannels > 0
                ? (c == 1 && numChannels > 1 && channels[1] != nullptr ? channels[1] : channels[0])
                : nullptr;
        if (source != nullptr)
            practiceTake.copyFrom (c, captureStart, source + offset, count);
        else
            practiceTake.clear (c, captureStart, count);
    }
    inUse.fetch_sub (1);
}

void AudioRecorder::startRecording (bool waitForInput)
{
    TONVIK_ASSERT_MESSAGE_THREAD();
    recorded.store (0);
    state.store (waitForInput ? State::waitingForInput : State::recording);
}

void AudioRecorder::stopRecording()
{
    TONVIK_ASSERT_MESSAGE_THREAD();
    state.store (State::idle);
}

juce::AudioBuffer<float> AudioRecorder::copyTake() const
{
    juce::AudioBuffer<float> copy (2, recorded.load());
    for (int c = 0; c < 2 && take.getNumChannels() > c; ++c)
        copy.copyFrom (c, 0, take, c, 0, copy.getNumSamples());
    return copy;
}

juce::AudioBuffer<float> AudioRecorder::copyPracticeTake() const
{
    juce::AudioBuffer<float> copy (2, recorded.load());
    for (int c = 0; c < 2 && practiceTake.getNumChannels() > c; ++c)
        copy.copyFrom (c, 0, practiceTake, c, 0, copy.getNumSamples());
    return copy;
}
