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

    // The sound (0 Click, 1 Drums, 2 Wood, 3 Cowbell, 4 Rock Kit), clamped to 0..4.
    void setSound (int sound) { soundNumber.store (juce::jlimit (0, 4, sound)); }
    int getSound() const { return soundNumber.load(); }
    // The level in dB, clamped to -40..6 and stored as a linear gain; -100 for silence.
    void setLevelDb (float decibels)
    {
        gain.store (juce::Decibels::decibelsToGain (juce::jlimit (-40.0f, 6.0f, decibels)));
    }
    float getLevelDb() const
    {
        return juce::jmax (-100.0f, juce::Decibels::gainToDecibels (gain.load(), -100.0f));
    }

    // Set by the engine's audio block once per block, from the looper's count-in report, so the
    // count-in click lines up with the looper's.
    int looperCountInOffset = 0;
    bool looperReportedOffset = false;
    bool looperCountInStarted = false;

private:
    SampledDrumKit kit;
    std::atomic<bool> enabled{false};
    std::atomic<float> gain{0.5f};
    std::atomic<int> soundNumber{1};
    double sampleRate = 0.0;
};
