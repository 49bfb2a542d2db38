/*
 * Stands in for a sound card with fixed answers: 48 kHz, 32 bits, no latency, and the one block
 * size and channel counts given at construction. Opening returns an empty string, JUCE's sign of
 * success, and starting ignores the callback, so no audio thread ever runs. It reports itself open
 * and playing from the beginning, whatever was called before.
 */
#pragma once

#include <juce_audio_devices/juce_audio_devices.h>

namespace tonvik::test
{
// A device that only answers what the engine asks at start, so a test or a benchmark can call
// the engine's block itself with buffers of its own.
class FakeAudioDevice : public juce::AudioIODevice
{
public:
    FakeAudioDevice (int inputs, int outputs, int blockSize)
        : AudioIODevice ("Fake", "Fake"), numInputs (inputs), numOutputs (outputs), block (blockSize)
    {
    }

    juce::StringArray getOutputChannelNames() override { return {}; }
    juce::StringArray getInputChannelNames() override { return {}; }
    juce::Array<double> getAvailableSampleRates() override { return { 48000.0 }; }
    juce::Array<int> getAvailableBufferSizes() override { return { block }; }
    int getDefaultBufferSize() override { return block; }
    juce::String open (const juce::BigInteger&, const juce::BigInteger&, double, int) override { return {}; }
    void close() override {}
    bool isOpen() override { return true; }
    void start (juce::AudioIODeviceCallback*) override {}
    void stop() override {}
    bool isPlaying() override { return true; }
    juce::String getLastError() override { return {}; }
    int getCurrentBufferSizeSamples() override { return block; }
    double getCurrentSampleRate() override { return 48000.0; }
    int getCurrentBitDepth() override { return 32; }
    // Sets the lowest numOutputs bits, one for each channel: 2 outputs give (1 << 2) - 1 = 3,
    // channels 0 and 1. None gives an empty set, and the shift in an int needs a count below 31.
    juce::BigInteger getActiveOutputChannels() const override { return (1 << numOutputs) - 1; }
    juce::BigInteger getActiveInputChannels() const override { return (1 << numInputs) - 1; }
    int getOutputLatencyInSamples() override { return 0; }
    int getInputLatencyInSamples() override { return 0; }

private:
    int numInputs, numOutputs, block;
};
} // namespace tonvik::test
