#pragma once

#include <juce_audio_formats/juce_audio_formats.h>

#include <cmath>
#include <functional>

namespace tonvik::test
{
// Writes a 32-bit float WAV whose samples are given per channel and frame, so a render can be
// compared with the exact source.
inline bool writeWav (const juce::File& file, double sampleRate, int channels, int frames,
                      const std::function<float (int channel, int frame)>& sample)
{
    file.deleteFile();
    juce::AudioBuffer<float> buffer (channels, frames);
    for (int c = 0; c < channels; ++c)
        for (int i = 0; i < frames; ++i)
            buffer.setSample (c, i, sample (c, i));
    juce::WavAudioFormat wav;
    std::unique_ptr<juce::AudioFormatWriter> writer (wav.createWriterFor (
        file.createOutputStream().release(), sampleRate, (unsigned int)channels, 32, {}, 0));
    return writer != nullptr && writer->writeFromAudioSampleBuffer (buffer, 0, frames);
}

// A stereo track holding the constant levels left and right.
inline bool writeConstantWav (const juce::File& file, double sampleRate, double seconds, float left,
                              float right)
{
    return writeWav (file, sampleRate, 2, (int)std::lround (sampleRate * seconds),
                     [=] (int c, int) { return c == 0 ? left : right; });
}

// The frequency of a sine in the samples, from its rising zero crossings.
inline double measuredFrequency (const float* samples, int count, double sampleRate)
{
    int first = -1, last = -1, crossings = 0;
    for (int i = 1; i < count; ++i)
        if (samples[i - 1] < 0.0f && samples[i] >= 0.0f)
        {
            if (first < 0)
                first = i;
            last = i;
            ++crossings;
        }
    return crossings < 2 ? 0.0 : (crossings - 1) * sampleRate / (last - first);
}
} // namespace tonvik::test
