/*
 * Turns recent audio of two sources into log-spaced bars with falling peak markers. While the view
 * is visible, a 30 Hz timer unrolls each source's ring from the tap into fftData, analyse reduces
 * that to band levels and peaks, and paint draws them. Both sources share the scratch buffer
 * fftData, so one must be fully analysed before the next is copied in. The levels and peaks have
 * no lock and belong to the message thread; what comes from the tap is read through atomics.
 */
#include "look/SpectrumView.h"

#include "look/CorvaleLookAndFeel.h"

#include <cmath>

namespace
{
constexpr int lastBin = 4095;
constexpr int peakHoldFrames = 24;
constexpr float peakFallPerFrame = 0.02f;

// Edges are evenly spaced in log frequency over three decades: index 0 gives 10 Hz, 16 about 316
// Hz and 32 gives 10000 Hz. The index numBands is valid, as the upper edge of the last band.
float bandEdge (int index)
{
    return 10.0f * std::pow (1000.0f, (float)index / (float)SpectrumView::numBands);
}

// Interpolates linearly between two bins, so position 2.25 gives three quarters of bin 2 and one
// quarter of bin 3. The clamp keeps the DC bin out and the reads within lastBin, which is 8192 / 2
// - 1.
float magnitudeAt (const float* bins, float position)
{
    const auto clamped = juce::jlimit (1.0f, (float)lastBin, position);
    const auto below = (int)std::floor (clamped);
    const auto above = juce::jmin (below + 1, lastBin);
    const auto fraction = clamped - (float)below;
    return bins[below] + (bins[above] - bins[below]) * fraction;
}

void fillBar (juce::Graphics& g, float x, float width, float bottom, float barHeight, float level,
              float corner, juce::Colour colour)
{
    const auto top = bottom - level * barHeight;
    if (bottom - top < 1.0f)
        return;
    g.setGradientFill (
        juce::ColourGradient (colour, 0.0f, top, colour.withAlpha (0.6f), 0.0f, bottom, false));
    g.fillRoundedRectangle (x, top, width, bottom - top, corner);
}
} // namespace

SpectrumView::SpectrumView (SpectrumTap& tapToRead) : tap (tapToRead)
{
    setTitle ("Spectrum analyzer");
    setInterceptsMouseClicks (false, false);
}

// The tap is held by reference and must outlive the view, since it is switched off here.
SpectrumView::~SpectrumView()
{
    stopTimer();
    tap.enabled.store (false);
}

void SpectrumView::visibilityChanged()
{
    const auto visible = isVisible();
    tap.enabled.store (visible);
    if (visible)
    {
        startTimerHz (30);
        return;
    }

    stopTimer();
    // Cleared so the view reappears empty. The hold counters can stay: with a peak of zero, the
    // next level is at least as high and restarts the hold.
    for (auto& source : levels)
        source.fill (0.0f);
    for (auto& source : peaks)
        source.fill (0.0f);
}

void SpectrumView::timerCallback()
{
    // The timer follows this component's own visible flag, which stays set when a parent is
    // hidden; isShowing covers that case too.
    if (!isShowing())
        return;

    for (int s = 0; s < numSources; ++s)
    {
        const auto& ring = tap.rings[(size_t)s];
        // The clamp keeps the split point inside the ring whatever index is loaded. A start of 3
        // puts samples 3 to 8191 first and 0 to 2 at the end.
        const auto start =
            juce::jlimit (0, fftSize - 1, tap.writeIndices[(size_t)s].load (std::memory_order_acquire));
        // Oldest sample first: from the write index to the end, then the start up to it.
        std::copy (ring.begin() + start, ring.begin() + fftSize, fftData.begin());
        std::copy (ring.begin(), ring.begin() + start, fftData.begin() + (fftSize - start));
        analyse (static_cast<SpectrumTap::Source> (s), fftData.data(),
                 tap.sampleRate.load (std::memory_order_acquire));
    }
    repaint();
}

void SpectrumView::analyse (SpectrumTap::Source source, const float* samples, double sampleRate)
{
    auto* data = fftData.data();
    // timerCallback passes fftData itself, which must not be copied onto itself; another caller's
    // buffer has to hold fftSize samples.
    if (samples != data)
        std::copy (samples, samples + fftSize, data);
    std::fill (data + fftSize, data + 2 * fftSize, 0.0f);
    window.multiplyWithWindowingTable (data, (size_t)fftSize);
    fft.performFrequencyOnlyForwardTransform (data, true);

    const auto binWidth = (float)(sampleRate > 0.0 ? sampleRate : 48000.0) / (float)fftSize;
    auto& shown = levels[(size_t)source];
    auto& peak = peaks[(size_t)source];
    auto& hold = peakHold[(size_t)source];

    for (int i = 0; i < numBands; ++i)
    {
        const auto lo = bandEdge (i);
        const auto hi = bandEdge (i + 1);
        // Low bands can be narrower than a bin, so the edges and the geometric centre are
        // interpolated first. At 48 kHz a bin is 5.86 Hz wide and band 1 spans positions 2.12 to
        // 2.63: the loop below would run from 3 to 2, so not at all, and these points supply the
        // value.
        auto m =
            juce::jmax (magnitudeAt (data, lo / binWidth), magnitudeAt (data, std::sqrt (lo * hi) / binWidth),
                        magnitudeAt (data, hi / binWidth));
        const auto firstBin = juce::jmax (1, (int)std::ceil (lo / binWidth));
        const auto endBin = juce::jmin ((int)std::floor (hi / binWidth), lastBin);
        for (int bin = firstBin; bin <= endBin; ++bin)
            m = juce::jmax (m, data[bin]);

        // A full-scale sine through the Hann window peaks at fftSize / 4.
        const auto amplitude = m / 2048.0f;
        // Maps -72 dB to 0 and -6 dB to 1, clipping louder bands: an amplitude of 0.01 is -40 dB
        // and gives 32 / 66, about 0.48. Silence skips the logarithm.
        const auto db = amplitude > 0.0f ? juce::jmax (20.0f * std::log10 (amplitude), -72.0f) + 72.0f : 0.0f;
        const auto n = juce::jlimit (0.0f, 1.0f, db / 66.0f);

        auto& level = shown[(size_t)i];
        // Rises at once but closes 14 percent of the gap per frame when falling, so 1 goes to 0.86
        // and then 0.74 in silence.
        level = n > level ? n : 0.86f * level + 0.14f * n;

        // A peak stays for 24 frames, 0.8 s at 30 Hz, then drops 0.02 a frame until it meets the
        // level.
        if (level >= peak[(size_t)i])
        {
            peak[(size_t)i] = level;
            hold[(size_t)i] = peakHoldFrames;
        }
        else if (hold[(size_t)i] > 0)
        {
            --hold[(size_t)i];
        }
        else
        {
            peak[(size_t)i] = juce::jmax (peak[(size_t)i] - peakFallPerFrame, level);
        }
    }
}

// Inverse of bandEdge for a frequency above zero: 1000 Hz gives 2 / 3 * 32 = 21.3, so band 21.
// Frequencies outside the range go to the first or last band.
int SpectrumView::bandFor (float frequency)
{
    const auto band = (int)std::floor (std::log (frequency / 10.0f) / std::log (1000.0f) * (float)numBands);
    return juce::jlimit (0, numBands - 1, band);
}

void SpectrumView::paint (juce::Graphics& g)
{
    const auto bounds = getLocalBounds().toFloat();
    const auto left = bounds.getX() + 4.0f;
    const auto top = bounds.getY() + 1.0f;
    const auto width = juce::jmax (bounds.getWidth() - 8.0f, 0.0f);
    const auto height = juce::jmax (bounds.getHeight() - 2.0f, 0.0f);
    const auto labelHeight = juce::jmin (height, 11.0f);
    const auto gap = juce::jmin (height - labelHeight, 2.0f);
    const auto barHeight = height - labelHeight - gap;
    const auto bottom = top + barHeight;

    g.setFont (CorvaleLookAndFeel::uiFont (9.0f, 1));
    g.setColour (CorvaleLookAndFeel::textDim);
    const auto labelY = bottom + gap;
    g.drawText ("10", juce::Rectangle<float> (left, labelY, 24.0f, labelHeight),
                juce::Justification::centredLeft, false);
    g.drawText ("100", juce::Rectangle<float> (left + width / 3.0f - 12.0f, labelY, 24.0f, labelHeight),
                juce::Justification::centred, false);
    g.drawText ("1K", juce::Rectangle<float> (left + 2.0f * width / 3.0f - 12.0f, labelY, 24.0f, labelHeight),
                juce::Justification::centred, false);
    g.drawText ("10K", juce::Rectangle<float> (left + width - 24.0f, labelY, 24.0f, labelHeight),
                juce::Justification::centredRight, false);

    if (barHeight <= 0.0f)
        return;

    // 62 is the 31 gaps of 2 pixels between 32 bars, so it has to change with numBands; a width of
    // 318 leaves 8 pixels a bar.
    const auto barWidth = (width - 62.0f) / (float)numBands;
    if (barWidth <= 0.0f)
        return;
    const auto corner = juce::jmin (barWidth / 2.0f, 1.5f);
    const auto minimumLevel = 2.0f / barHeight;
    const auto guitarColour = CorvaleLookAndFeel::accent;
    const auto keysColour = CorvaleLookAndFeel::sceneC;

    for (int i = 0; i < numBands; ++i)
    {
        const auto x = left + (barWidth + 2.0f) * (float)i;
        const auto guitar = levels[0][(size_t)i];
        const auto keys = levels[1][(size_t)i];
        const auto guitarShown = juce::jmax (minimumLevel, guitar);
        const auto keysVisible = keys > minimumLevel;
        const auto keysBehind = keys > guitar;

        // The taller bar first; a panel-coloured backing keeps the front bar from blending.
        if (keysBehind)
        {
            if (keysVisible)
                fillBar (g, x, barWidth, bottom, barHeight, keys, corner, keysColour);
        }
        else
        {
            fillBar (g, x, barWidth, bottom, barHeight, guitarShown, corner, guitarColour);
        }

        if (keysVisible)
        {
            const auto frontLevel = keysBehind ? guitarShown : keys;
            const auto frontTop = bottom - frontLevel * barHeight;
            if (bottom - frontTop >= 1.0f)
            {
                g.setColour (CorvaleLookAndFeel::panel);
                g.fillRoundedRectangle (x, frontTop, barWidth, bottom - frontTop, corner);
            }
        }

        if (keysBehind)
            fillBar (g, x, barWidth, bottom, barHeight, guitarShown, corner, guitarColour);
        else if (keysVisible)
            fillBar (g, x, barWidth, bottom, barHeight, keys, corner, keysColour);
    }

    const auto drawMarkers = [&] (int source, juce::Colour colour)
    {
        g.setColour (colour);
        for (int i = 0; i < numBands; ++i)
        {
            const auto peak = peaks[(size_t)source][(size_t)i];
            if (peak <= 0.03f)
                continue;
            // The 2-pixel marker floats 1 pixel above its peak and is held at the top edge when
            // the peak is near full height.
            const auto markerTop = juce::jmax (bottom - peak * barHeight - 3.0f, top);
            g.fillRoundedRectangle (left + (barWidth + 2.0f) * (float)i, markerTop, barWidth, 2.0f, 1.0f);
        }
    };
    drawMarkers (1, keysColour.brighter (0.35f));
    drawMarkers (0, guitarColour.brighter (0.35f));
}
