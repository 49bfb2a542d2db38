/*
 * Keeps the musical position by adding up the length of each block, in quarter notes and in
 * samples, and works out the bar grid from the current metre when a plug-in asks for the position.
 * Until prepare has supplied a positive rate, getPosition returns an empty result. The fields are
 * loaded one by one, so a reader on another thread may combine values from two different moments.
 */
#include "audio_bus/Transport.h"

#include <algorithm>
#include <cmath>

juce::Optional<juce::AudioPlayHead::PositionInfo> Transport::getPosition() const
{
    const auto rate = sampleRate.load();
    // Written as a negation so that a NaN rate is turned away too.
    if (!(rate > 0.0))
        return {};

    PositionInfo info;
    info.setTimeSignature (juce::AudioPlayHead::TimeSignature{std::max (1, beatsPerBar.load()),
                                                              std::max (1, denominator.load())});
    const auto samples = samplePosition.load();
    info.setTimeInSamples (samples);
    info.setTimeInSeconds ((double)samples / rate);
    info.setBpm (bpm.load());

    const auto ppq = ppqPosition.load();
    info.setPpqPosition (ppq);
    // The bar grid is anchored at position 0 with the current metre; earlier metres are forgotten.
    const auto ppqPerBar = getPpqPerBar();
    // In 3/4 a bar is 3 quarter notes long, so at 7.5 the floor of 2.5 is 2 and the bar began at
    // 6.
    info.setPpqPositionOfLastBarStart (ppqPerBar > 0.0 ? ppqPerBar * std::floor (ppq / ppqPerBar) : 0.0);
    info.setIsPlaying (playing.load());
    return info;
}

void Transport::prepare (double newSampleRate)
{
    sampleRate.store (newSampleRate);
    rewind();
}

void Transport::rewind()
{
    ppqPosition.store (0.0);
    samplePosition.store (0);
}

void Transport::setBpm (double newBpm)
{
    bpm.store (std::clamp (newBpm, minimumBpm, maximumBpm));
}

void Transport::setTimeSignature (int numerator, int newDenominator)
{
    beatsPerBar.store (std::clamp (numerator, 1, maximumBeatsPerBar));
    denominator.store (newDenominator == 8 ? 8 : 4);
}

void Transport::setBeatsPerBar (int numerator)
{
    setTimeSignature (numerator, 4);
}

double Transport::getPpqPerBeat() const
{
    return 4.0 / (double)std::max (1, denominator.load());
}

double Transport::getPpqPerBar() const
{
    return getPpqPerBeat() * (double)std::max (1, beatsPerBar.load());
}

int Transport::getQuarterNotesPerBar() const
{
    // Multiplies before dividing: 6/8 gives 24 / 8 = 3, while 1/8 gives 4 / 8 = 0 and is raised to
    // 1.
    return std::max (1, (std::max (1, beatsPerBar.load()) * 4) / std::max (1, denominator.load()));
}

void Transport::advance (int numSamples)
{
    if (numSamples < 1 || !playing.load())
        return;

    const auto rate = sampleRate.load();
    if (!(rate > 0.0))
        return;

    // At 120 bpm and 48000 Hz, 480 samples add 480 * 120 / 2880000 = 0.02 quarter notes.
    ppqPosition.store (ppqPosition.load() + (double)numSamples * bpm.load() / (rate * 60.0));
    samplePosition.store (samplePosition.load() + numSamples);
}
