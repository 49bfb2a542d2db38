#pragma once

#include "jam_window/RiffRecorderComponent.h"
#include "support/TrashedFiles.h"

#include <juce_audio_formats/juce_audio_formats.h>

#include <cmath>

// What the tests of audio files on the Jam window's parts share.
namespace jam_parts
{
// A 48 kHz 24-bit stereo WAV of a soft sine at the level; no file when it cannot be written.
inline juce::File writeWav (const juce::File& file, int samples, float level = 0.3f)
{
    juce::AudioBuffer<float> audio (2, samples);
    for (int i = 0; i < samples; ++i)
        for (int c = 0; c < 2; ++c)
            audio.setSample (c, i, level * (float)std::sin (0.05 * i));
    juce::WavAudioFormat wav;
    file.deleteFile();
    auto stream = std::make_unique<juce::FileOutputStream> (file);
    std::unique_ptr<juce::AudioFormatWriter> writer (
        wav.createWriterFor (stream.get(), 48000.0, 2, 24, {}, 0));
    if (writer == nullptr)
        return {};
    stream.release();
    return writer->writeFromAudioSampleBuffer (audio, 0, samples) ? file : juce::File();
}

using tonvik::test::trashedCopyOf;

// A point of the window that lies on the given part (-1: on neither).
inline juce::Point<int> pointOn (const RiffRecorderComponent& w, int part)
{
    for (int y = 0; y < w.getHeight(); y += 4)
        for (int x = 0; x < w.getWidth(); x += 4)
            if (w.sectionIndexAt ({x, y}) == part)
                return {x, y};
    return {-1, -1};
}
} // namespace jam_parts
