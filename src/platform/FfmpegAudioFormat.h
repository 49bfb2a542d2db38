#pragma once

#include <juce_audio_formats/juce_audio_formats.h>

// The system's decoder for the compressed files JUCE cannot read itself (M4A/AAC, ALAC, Opus,
// WMA and the like), over FFmpeg's libraries. It reads MP3 only when made for MP3, and then gives
// every sample the decoder makes, delays included, so that the one MP3 format of the application
// trims the decoder delay in one place. Reading only; samples come out as 32-bit float at the
// file's own rate and channel count.
class FfmpegAudioFormat : public juce::AudioFormat
{
public:
    enum class Mp3
    {
        refused,
        read
    };
    explicit FfmpegAudioFormat (Mp3 mp3 = Mp3::refused);
    ~FfmpegAudioFormat() override;

    juce::Array<int> getPossibleSampleRates() override;
    juce::Array<int> getPossibleBitDepths() override;
    bool canDoStereo() override { return true; }
    bool canDoMono() override { return true; }
    bool isCompressed() override { return true; }

    // Null for anything FFmpeg cannot open as audio, and (unless made for MP3) for MP3 whatever
    // its extension.
    juce::AudioFormatReader* createReaderFor (juce::InputStream* sourceStream,
                                              bool deleteStreamIfOpeningFails) override;
    juce::AudioFormatWriter* createWriterFor (juce::OutputStream*, double, unsigned int, int,
                                              const juce::StringPairArray&, int) override
    {
        return nullptr;
    }
    using juce::AudioFormat::createWriterFor;

private:
    Mp3 mp3;
};
