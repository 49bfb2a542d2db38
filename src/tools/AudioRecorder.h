#pragma once

#include "engine/AuxSource.h"

#include <juce_audio_basics/juce_audio_basics.h>

#include <atomic>

class Transport;

// The take recorder as the audio engine drives it: the rig after the output gain goes into the
// take, and the Practice player's samples of the same range beside it. It is also the second aux
// source (take playback).
class AudioRecorder : public AuxSource
{
public:
    static constexpr int maximumTakeSeconds = 60;
    static constexpr float inputThreshold = 0.012f;

    enum class State
    {
        idle,
        waitingForInput,
        recording
    };

    // Allocates the take buffers; when that fails the previous ones stay and the failure flag is
    // set until a later prepare succeeds.
    void prepare (double sampleRate, int maximumBlockSize, int numChannels) override;
    void mixInto (float* const* channels, int numChannels, int numSamples,
                  const Transport& transport) override;
    bool allocationFailed() const { return allocationFailedFlag.load(); }

    // Audio thread, once per block before pushSamples: resets the block's capture range.
    void prepareCaptureBlock (const Transport& transport, int numSamples) noexcept;
    // Audio thread: channel 0 and 1 (0 again for a mono block) into the take while recording;
    // waiting for input starts the take at the first sample whose magnitude reaches the threshold.
    void pushSamples (const float* const* channels, int numChannels, int numSamples) noexcept;
    // Audio thread: the Practice player's samples for the range pushSamples captured, or silence.
    void pushPracticeSamples (const float* const* channels, int numChannels, int numSamples,
                              bool hasAudio) noexcept;

    // Message thread.
    void startRecording (bool waitForInput);
    void stopRecording();
    State getState() const { return state.load(); }
    int getRecordedSamples() const { return recorded.load(); }
    // Copies of what was captured so far (2 channels each); only while not recording.
    juce::AudioBuffer<float> copyTake() const;
    juce::AudioBuffer<float> copyPracticeTake() const;

private:
    juce::AudioBuffer<float> take, practiceTake;
    std::atomic<State> state{State::idle};
    std::atomic<int> recorded{0};
    std::atomic<int> inUse{0};
    std::atomic<bool> allocationFailedFlag{false};
    int captureStart = 0;
    int captureLength = 0;
};
