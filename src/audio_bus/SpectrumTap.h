#pragma once

#include "core/ThreadContracts.h"

#include <array>
#include <atomic>
#include <cstddef>
#include <cstdint>

// The two sample rings through which the header spectrum view sees each rig's share of the mix.
// One writer (the audio callback, only while enabled) and one reader (the view's timer): the
// writer publishes each ring's next write index with release order after the samples are in.
struct SpectrumTap
{
    static constexpr int ringSize = 8192;

    enum Source
    {
        guitar = 0,
        keys = 1
    };

    std::array<std::array<float, ringSize>, 2> rings{};
    std::array<std::atomic<int32_t>, 2> writeIndices{{0, 0}};
    std::atomic<double> sampleRate{48000.0};
    std::atomic<bool> enabled{false};

    // Audio thread: value(i) for i in 0..numSamples-1 into the ring, then publishes the index.
    template <typename ValueAt> void write (Source source, int numSamples, ValueAt&& valueAt) noexcept
    {
        TONVIK_ASSERT_AUDIO_THREAD();
        auto& ring = rings[(std::size_t)source];
        auto index = writeIndices[(std::size_t)source].load (std::memory_order_relaxed);
        for (int i = 0; i < numSamples; ++i)
        {
            ring[(std::size_t)index] = valueAt (i);
            if (++index == ringSize)
                index = 0;
        }
        writeIndices[(std::size_t)source].store (index, std::memory_order_release);
    }

    void writeSilence (Source source, int numSamples) noexcept
    {
        write (source, numSamples, [] (int) { return 0.0f; });
    }
};
