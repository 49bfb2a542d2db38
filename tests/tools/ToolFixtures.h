#pragma once

#include <juce_audio_formats/juce_audio_formats.h>

namespace tonvik::test
{
// Runs a command-line tool (sox, lame, ffmpeg, aubiopitch) to make or measure a fixture; false
// when it cannot start or fails.
bool runTool (const juce::StringArray& arguments, juce::String* output = nullptr);

// A 16-bit mono WAV of the samples, written with JUCE's own writer.
bool writeWav16 (const juce::File& file, const float* samples, int numSamples, double sampleRate);

// A 32-bit float WAV of the buffer.
bool writeWavFloat (const juce::File& file, const juce::AudioBuffer<float>& buffer, double sampleRate);

// The file through a reader of the formats the application reads (at most a minute at 192 kHz);
// empty when none opens.
juce::AudioBuffer<float> readWithAppFormats (const juce::File& file, double* sampleRate = nullptr);
} // namespace tonvik::test
