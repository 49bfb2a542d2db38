#pragma once

#include "audio_bus/AuxSource.h"

#include <array>
#include <cstdint>

// The registered aux sources, called in registration order. Sources are registered on the
// message thread before the engine becomes the device callback and never removed, so the audio
// thread reads the array without a lock. The sources are not owned.
class AuxMixer
{
public:
    static constexpr int capacity = 8;

    // Appends the source; once 8 are registered, further ones are ignored. No duplicate check.
    void addSource (AuxSource& source);
    void prepare (double sampleRate, int blockSize, int numChannels);
    // Nothing happens for a null channel array, no channels or no samples.
    void mix (float* const* channels, int numChannels, int numSamples, const Transport& transport);

    int getNumSources() const { return count; }

private:
    std::array<AuxSource*, capacity> sources{};
    int32_t count = 0;
};
