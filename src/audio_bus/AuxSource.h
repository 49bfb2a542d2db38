#pragma once

class Transport;

// Anything heard beside the rig (click, take playback, looper, backing track, chime). The engine
// mixes every source after the chains and the output gain.
//
// mixInto runs on the audio thread. It adds into the first numSamples of each channel, never
// clears or overwrites, skips null channels, only reads the transport, and neither allocates nor
// blocks; with nothing to play it leaves the buffer alone. prepare runs off the audio thread and
// may allocate.
class AuxSource
{
public:
    virtual ~AuxSource() = default;
    virtual void prepare (double sampleRate, int maximumBlockSize, int numChannels) = 0;
    virtual void mixInto (float* const* channels, int numChannels, int numSamples,
                          const Transport& transport) = 0;
};
