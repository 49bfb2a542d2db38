#pragma once

#include <juce_dsp/juce_dsp.h>
#include <juce_gui_basics/juce_gui_basics.h>

#include "audio_bus/SpectrumTap.h"

#include <array>

// The header's small analyser: the guitar and keys paths as they enter the mix, 32 log bands
// from 10 Hz to 10 kHz with falling peak markers. The tap is on only while the view is
// visible, so the audio thread does no spectrum work otherwise.
class SpectrumView : public juce::Component, private juce::Timer
{
public:
    static constexpr int numBands = 32;
    static constexpr int numSources = 2;

    explicit SpectrumView (SpectrumTap& tap);
    ~SpectrumView() override;

    void visibilityChanged() override;
    void paint (juce::Graphics&) override;

    // One frame of one source: transform, band maxima, smoothing and peak hold.
    void analyse (SpectrumTap::Source source, const float* samples, double sampleRate);
    static int bandFor (float frequency);

    float getLevel (SpectrumTap::Source source, int band) const
    {
        return levels[(size_t)source][(size_t)band];
    }
    float getPeak (SpectrumTap::Source source, int band) const { return peaks[(size_t)source][(size_t)band]; }

private:
    void timerCallback() override;

    static constexpr int fftOrder = 13;
    static constexpr int fftSize = 1 << fftOrder;

    SpectrumTap& tap;
    juce::dsp::FFT fft{fftOrder};
    juce::dsp::WindowingFunction<float> window{(size_t)fftSize, juce::dsp::WindowingFunction<float>::hann,
                                               false};
    std::vector<float> fftData = std::vector<float> ((size_t)fftSize * 2, 0.0f);
    std::array<std::array<float, numBands>, numSources> levels{};
    std::array<std::array<float, numBands>, numSources> peaks{};
    std::array<std::array<int, numBands>, numSources> peakHold{};

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (SpectrumView)
};
