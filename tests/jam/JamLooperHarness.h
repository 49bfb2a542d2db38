#pragma once

#include "audio_bus/Transport.h"
#include "jam/RiffRecorder.h"

#include <juce_audio_basics/juce_audio_basics.h>

#include <functional>

namespace tonvik::test
{
// Drives a looper offline as the audio engine does: per block pushSamples with the input, then
// mixInto onto a cleared output, then the transport advances. Sample indices count from the
// first block run after construction, so a test can ask which input sample ended up where.
struct JamLooperHarness
{
    explicit JamLooperHarness (double rate = 48000.0, int block = 256) : blockSize (block)
    {
        transport.prepare (rate);
        transport.setPlaying (true);
        recorder.prepare (rate, block, 2);
    }

    // A distinct value for every input sample, loud enough to start a take that waits for input.
    static float ramp (juce::int64 i) { return 0.02f + (float)(i % 10007) * 1.0e-5f; }

    // Runs the given number of samples; the output of each block goes to out (when given) at the
    // block's place.
    void run (juce::int64 samples, const std::function<float (juce::int64)>& input = ramp,
              juce::AudioBuffer<float>* out = nullptr)
    {
        juce::AudioBuffer<float> in (2, blockSize), mix (2, blockSize);
        for (juce::int64 done = 0; done < samples;)
        {
            const auto n = (int)juce::jmin ((juce::int64)blockSize, samples - done);
            for (int i = 0; i < n; ++i)
            {
                const auto v = input (position + i);
                in.setSample (0, i, v);
                in.setSample (1, i, v);
            }
            mix.clear();
            recorder.pushSamples (in.getArrayOfReadPointers(), 2, n, &transport);
            recorder.mixInto (mix.getArrayOfWritePointers(), 2, n, transport);
            if (out != nullptr)
                for (int c = 0; c < 2; ++c)
                    if (position + n <= out->getNumSamples())
                        out->copyFrom (c, (int)position, mix, c, 0, n);
            transport.advance (n);
            position += n;
            done += n;
        }
    }

    // Runs until the condition holds or the limit passes; answers the condition.
    bool runUntil (const std::function<bool()>& condition, juce::int64 limit,
                   const std::function<float (juce::int64)>& input = ramp)
    {
        for (juce::int64 done = 0; done < limit && !condition(); done += blockSize)
            run (blockSize, input);
        return condition();
    }

    Transport transport;
    RiffRecorder recorder;
    int blockSize;
    juce::int64 position = 0;
};
} // namespace tonvik::test
