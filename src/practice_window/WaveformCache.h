#pragma once

#include <juce_audio_utils/juce_audio_utils.h>

// The waveform view's thumbnail cache, with every finished thumbnail also kept on disk in the
// settings root's Cache/Waveforms folder, so a song opened again shows its waveform at once.
class WaveformCache : public juce::AudioThumbnailCache
{
public:
    static constexpr int filesKept = 60;

    WaveformCache();
    ~WaveformCache() override = default;

    static juce::File folder();
    static juce::File fileFor (juce::int64 hash);
    // Keeps the newest 60 thumbnail files; the modification time records the last use.
    static void pruneOldest();

    bool loadNewThumb (juce::AudioThumbnailBase& thumbnail, juce::int64 hash) override;
    void saveNewlyFinishedThumbnail (const juce::AudioThumbnailBase& thumbnail, juce::int64 hash) override;
};
