#pragma once

#include "engine/AuxSource.h"

#include <juce_audio_basics/juce_audio_basics.h>

#include <array>

// The Practice backing-track player as the audio engine sees it: the fourth aux source, with a
// monitor block holding what it added in the current block so the take recorder can keep it
// beside the take.
class PracticePlayer : public AuxSource
{
public:
    // Sizes the monitor block to 1 channel below 2 channels, else 2, of max(1, blockSize).
    void prepare (double sampleRate, int maximumBlockSize, int numChannels) override;
    // Clears the produced-audio flag; a playing track adds itself and fills the monitor block.
    void mixInto (float* const* channels, int numChannels, int numSamples,
                  const Transport& transport) override;

    // Read by the engine's block after the aux mix: the monitor channels (ended by a null
    // entry) and whether the player produced audio in this block.
    const float* const* getMonitorChannels() const { return monitorChannels.data(); }
    int getNumMonitorChannels() const { return monitor.getNumChannels(); }
    bool producedAudio() const { return produced; }

private:
    juce::AudioBuffer<float> monitor;
    std::array<const float*, 3> monitorChannels{};
    bool produced = false;
};
