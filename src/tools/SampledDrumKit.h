#pragma once

#include <juce_audio_basics/juce_audio_basics.h>

// The sampled drum voice of the metronome and the looper's drums: one hit at a time from a
// short synthesised sample, rendered on the audio thread without allocation.
class SampledDrumKit
{
public:
    enum class Piece
    {
        accent,
        beat
    };

    // Message thread, before the audio thread uses the kit: renders the pieces at the rate.
    void prepare (double sampleRate);
    // Audio thread: starts the piece at the given sample of the next render.
    void trigger (Piece piece, int sampleOffset) noexcept;
    // Audio thread: adds the sounding hit at the gain into every non-null channel.
    void renderInto (float* const* channels, int numChannels, int numSamples, float gain) noexcept;

private:
    juce::AudioBuffer<float> accentSample, beatSample;
    const juce::AudioBuffer<float>* playing = nullptr;
    int position = 0;
    int startOffset = 0;
};
