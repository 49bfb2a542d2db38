#pragma once

#include "engine/AuxSource.h"
#include "tools/SampledDrumKit.h"

#include <juce_audio_basics/juce_audio_basics.h>

#include <atomic>

class Transport;

// The Jam looper and its drums as the audio engine sees them: the third aux source, recording
// the rig into its parts and reporting its count-in per block so the metronome can line up.
class RiffRecorder : public AuxSource
{
public:
    static constexpr int maximumPartSeconds = 30;

    // Allocates the two parts; when that fails the previous buffers stay and the failure flag is
    // set until a later prepare succeeds.
    void prepare (double sampleRate, int maximumBlockSize, int numChannels) override;
    void mixInto (float* const* channels, int numChannels, int numSamples,
                  const Transport& transport) override;
    bool allocationFailed() const { return allocationFailedFlag.load(); }

    // Audio thread: resets the count-in report, then records the rig while recording.
    void pushSamples (const float* const* channels, int numChannels, int numSamples,
                      const Transport* transport) noexcept;

    // The count-in report of the last block: the offset up to which it counted in (-1: none) and
    // whether the count-in started in that block.
    int getCountInOffset() const { return countInOffset; }
    bool countInStartedThisBlock() const { return countInStarted; }

private:
    SampledDrumKit drums;
    juce::AudioBuffer<float> partA, partB;
    std::atomic<bool> allocationFailedFlag{false};
    int countInOffset = -1;
    bool countInStarted = false;
};
