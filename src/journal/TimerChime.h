#pragma once

#include "audio_bus/AuxSource.h"

#include <juce_audio_basics/juce_audio_basics.h>

#include <atomic>

// The practice timer's end chime: the fifth aux source, a two-tone bell of 0.9 s.
class TimerChime : public AuxSource
{
public:
    static constexpr double lengthSeconds = 0.9;

    // Precomputes the bell at the device rate.
    void prepare (double sampleRate, int maximumBlockSize, int numChannels) override;
    // Restarts the bell when asked to since the last block; adds half of it to every channel.
    void mixInto (float* const* channels, int numChannels, int numSamples,
                  const Transport& transport) override;

    // Any thread.
    void trigger() { startFlag.store (true, std::memory_order_release); }

private:
    juce::AudioBuffer<float> samples;
    int lengthSamples = 0; // 0 until prepared at a usable rate: silent
    std::atomic<bool> startFlag{false};
    int position = -1; // -1: silent
};
