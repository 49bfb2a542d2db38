#include "tools/Metronome.h"

#include "engine/Transport.h"

#include <cmath>

void Metronome::prepare (double newSampleRate, int, int)
{
    sampleRate = newSampleRate;
    kit.prepare (newSampleRate);
}

void Metronome::mixInto (float* const* channels, int numChannels, int numSamples, const Transport& transport)
{
    if (!enabled.load() || sampleRate <= 0.0 || numSamples < 1)
        return;

    // Beats that start inside this block, from the position of its first sample.
    const auto ppqPerBeat = transport.getPpqPerBeat();
    const auto ppqPerSample = transport.getBpm() / (sampleRate * 60.0);
    const auto startPpq = transport.getPpqPosition();
    const auto endPpq = startPpq + ppqPerSample * numSamples;
    const auto firstBeat = std::ceil (startPpq / ppqPerBeat);
    for (auto beat = firstBeat; beat * ppqPerBeat < endPpq; beat += 1.0)
    {
        const auto offset = (int)((beat * ppqPerBeat - startPpq) / ppqPerSample);
        const auto beatInBar = (int)std::fmod (beat, (double)juce::jmax (1, transport.getBeatsPerBar()));
        kit.trigger (beatInBar == 0 ? SampledDrumKit::Piece::accent : SampledDrumKit::Piece::beat, offset);
    }
    if (!transport.isPlaying())
        return;
    kit.renderInto (channels, numChannels, numSamples, gain.load());
}
