#pragma once

#include <juce_audio_basics/juce_audio_basics.h>

#include <atomic>
#include <vector>

// The tuner as the audio engine feeds it: a decimated analysis ring filled from the input, and
// a reference tone added to the outputs.
class Tuner
{
public:
    static constexpr int ringSize = 8192;

    // Message thread at device start: waits until the audio thread is out of pushSamples, then
    // sets the decimation for the rate, reallocates the ring and resets the detection.
    void prepare (double sampleRate);
    // Audio thread, lock-free: averages groups of samples into the ring until it is full.
    void pushSamples (const float* samples, int numSamples) noexcept;
    // Audio thread: adds the reference tone to every non-null output while it is on or fading.
    void mixTone (float* const* outputs, int numChannels, int numSamples) noexcept;

    void setReferenceToneOn (bool on) { toneOn.store (on); }
    void setReferenceFrequency (float hz) { toneFrequency.store (hz); }
    int getDecimationFactor() const { return decimation; }
    // Message thread: how many decimated samples the ring holds; clearing lets it fill again.
    int getNumCollected() const { return collected.load(); }
    void clearCollected() { collected.store (0); }
    const std::vector<float>& getRing() const { return ring; }

private:
    juce::CriticalSection lock;
    std::atomic<bool> preparing{false};
    std::atomic<int> pushesInside{0};
    int decimation = 1;
    std::vector<float> ring;
    std::atomic<int> collected{0};
    float partialSum = 0.0f;
    int partialCount = 0;

    std::atomic<bool> toneOn{false};
    std::atomic<float> toneFrequency{440.0f};
    double sampleRate = 48000.0;
    double tonePhase = 0.0;
    float toneLevel = 0.0f;
};
