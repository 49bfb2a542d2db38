#pragma once

#include "engine/AuxSource.h"
#include "tools/SampledDrumKit.h"

#include <atomic>

// The click: the first aux source. While on, it adds an accented click on each bar start and a
// plain one on every other beat of the Transport's metre, from the Transport's position.
class Metronome : public AuxSource
{
public:
    void prepare (double sampleRate, int maximumBlockSize, int numChannels) override;
    void mixInto (float* const* channels, int numChannels, int numSamples,
                  const Transport& transport) override;

    void setEnabled (bool shouldClick) { enabled.store (shouldClick); }
    bool isEnabled() const { return enabled.load(); }
    void setGain (float linearGain) { gain.store (linearGain); }

    // Set by the engine's audio block once per block, from the looper's count-in report, so the
    // count-in click lines up with the looper's.
    int looperCountInOffset = 0;
    bool looperReportedOffset = false;
    bool looperCountInStarted = false;

private:
    SampledDrumKit kit;
    std::atomic<bool> enabled{false};
    std::atomic<float> gain{0.5f};
    double sampleRate = 0.0;
};
