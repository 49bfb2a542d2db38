/*
 * Passes each prepare and mix call to the registered sources in turn, all of them adding into the
 * same channel buffers.
 */
#include "audio_bus/AuxMixer.h"

#include <cstddef>

void AuxMixer::addSource (AuxSource& source)
{
    if (count < capacity)
        sources[(std::size_t)count++] = &source;
}

void AuxMixer::prepare (double sampleRate, int blockSize, int numChannels)
{
    // Reaches just the sources registered by now; one added later stays unprepared until the next
    // call.
    for (int i = 0; i < count; ++i)
        sources[(std::size_t)i]->prepare (sampleRate, blockSize, numChannels);
}

void AuxMixer::mix (float* const* channels, int numChannels, int numSamples, const Transport& transport)
{
    if (channels == nullptr || numChannels < 1 || numSamples < 1)
        return;

    for (int i = 0; i < count; ++i)
        sources[(std::size_t)i]->mixInto (channels, numChannels, numSamples, transport);
}
