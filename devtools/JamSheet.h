#pragma once

// What the Jam window's review-sheet programs share: the looper, transport and metronome prepared
// as the audio engine would, takes that read as played guitar, and letting the window catch up.
#include "audio_bus/Transport.h"
#include "jam/RiffRecorder.h"
#include "jam_window/RiffRecorderComponent.h"
#include "tools/Metronome.h"

#include <cmath>
#include <vector>

namespace JamSheet
{
constexpr double rate = 48000.0;

// At 48 kHz in blocks of 512, the transport at 96 BPM.
struct Rig
{
    Rig()
    {
        looper.prepare (rate, 512, 2);
        transport.prepare (rate);
        metronome.prepare (rate, 512, 2);
        transport.setBpm (96.0);
    }

    RiffRecorder looper;
    Transport transport;
    Metronome metronome;
};

// A take of a 110 Hz tone that swells and fades the given number of times, so its waveform reads
// as played guitar rather than a block.
inline void putTake (RiffRecorder& looper, RiffRecorder::Section section, int bars, double bpm, float peak,
                     double cycles)
{
    const auto samples = (int)(rate * 60.0 / bpm * 4.0 * bars);
    std::vector<float> take ((size_t)samples);
    for (int i = 0; i < samples; ++i)
    {
        const auto t = (double)i / samples;
        const auto envelope =
            std::pow (std::abs (std::sin (juce::MathConstants<double>::pi * cycles * t)), 2.0);
        take[(size_t)i] =
            (float)(peak * envelope * std::sin (juce::MathConstants<double>::twoPi * 110.0 * i / rate));
    }
    looper.restoreSectionContent (section, take.data(), take.data(), samples, bars);
}

// The window's timer work done and its messages handled, as a running window would have them.
inline void settle (RiffRecorderComponent& jam)
{
    jam.tick();
    juce::MessageManager::getInstance()->runDispatchLoopUntil (150);
    jam.tick();
}
} // namespace JamSheet
