#include "look/CorvaleLookAndFeel.h"
#include "look/LookRenderProbe.h"
#include "look/SpectrumView.h"
#include "support/TestSupport.h"

#include <cmath>

using namespace lookprobe;

namespace
{
constexpr double rate = 48000.0;

// What the audio callback does for one path: the samples of a sine, then the index published.
void feedSine (SpectrumTap& tap, SpectrumTap::Source source, double frequency, float amplitude, int samples,
               int& phase)
{
    tap.write (source, samples,
               [&] (int i)
               {
                   return amplitude * (float)std::sin (juce::MathConstants<double>::twoPi * frequency *
                                                       (phase + i) / rate);
               });
    phase += samples;
}

std::vector<float> sine (double frequency, float amplitude, double sampleRate)
{
    std::vector<float> samples (SpectrumTap::ringSize);
    for (size_t i = 0; i < samples.size(); ++i)
        samples[i] = amplitude * (float)std::sin (juce::MathConstants<double>::twoPi * frequency * (double)i /
                                                  sampleRate);
    return samples;
}

// A band's centre on the log scale.
float bandCentre (int band)
{
    return 10.0f * std::pow (1000.0f, ((float)band + 0.5f) / 32.0f);
}

// The spectrum view shown in a window of its own on the test display, so that it runs as in the
// header: visible, showing, its timer reading the tap.
struct ShownView
{
    explicit ShownView (SpectrumTap& tap) : view (tap)
    {
        view.setBounds (0, 0, 300, 60);
        view.addToDesktop (0);
        view.setVisible (true);
    }

    SpectrumView view;
};
} // namespace

TEST (SpectrumView, BandsFollowTheLogScaleFromTenHertzToTenKilohertz)
{
    EXPECT_EQ (0, SpectrumView::bandFor (5.0f));
    EXPECT_EQ (0, SpectrumView::bandFor (10.0f));
    EXPECT_EQ (16, SpectrumView::bandFor (316.3f));
    EXPECT_EQ (31, SpectrumView::bandFor (9999.0f));
    EXPECT_EQ (31, SpectrumView::bandFor (20000.0f));
    for (int band = 0; band < 32; ++band)
        EXPECT_EQ (band, SpectrumView::bandFor (bandCentre (band)));
}

TEST (SpectrumView, SineThroughTheRealTapFillsItsBandOnly)
{
    TONVIK_REQUIRE_DISPLAY();
    SpectrumTap tap;
    tap.sampleRate.store (rate);
    ShownView shown (tap);
    EXPECT_TRUE (tap.enabled.load()) << "a visible view turns the tap on";

    // A full-scale 1 kHz sine arriving in 128-sample blocks, as from the audio callback.
    int phase = 0;
    for (int block = 0; block < 70; ++block)
        feedSine (tap, SpectrumTap::guitar, 1000.0, 1.0f, 128, phase);

    const auto band = SpectrumView::bandFor (1000.0f);
    ASSERT_TRUE (tonvik::test::pumpUntil (
        [&] { return shown.view.getLevel (SpectrumTap::guitar, band) > 0.99f; }, 3000));

    for (int other = 0; other < 32; ++other)
    {
        if (std::abs (other - band) > 2)
        {
            EXPECT_LT (shown.view.getLevel (SpectrumTap::guitar, other), 0.25f) << "band " << other;
        }
    }
    EXPECT_FLOAT_EQ (0.0f, shown.view.getLevel (SpectrumTap::keys, band))
        << "the silent keys path shows nothing";

    // On screen: the 1 kHz bar reaches the top of the bar area in the accent colour, a far band
    // stands 2 pixels high.
    const auto image = render (shown.view);
    const auto barWidth = (292.0f - 62.0f) / 32.0f;
    const auto barX = [&] (int b)
    { return (int)std::round (4.0f + (barWidth + 2.0f) * (float)b + barWidth / 2.0f); };
    const auto barBottom = 1 + 58 - 11 - 2; // top + bar height
    EXPECT_TRUE (pixelNear (image, barX (band), 4, CorvaleLookAndFeel::accent, 12));
    EXPECT_TRUE (lit (image, barX (band), barBottom - 1));
    EXPECT_TRUE (lit (image, barX (2), barBottom - 1));
    EXPECT_FALSE (lit (image, barX (2), barBottom - 4));
    // The peak marker sits 3 px above a full bar, clipped to the top.
    EXPECT_TRUE (lit (image, barX (band), 1));

    shown.view.setVisible (false);
    EXPECT_FALSE (tap.enabled.load()) << "a hidden view turns the tap off";
    EXPECT_FLOAT_EQ (0.0f, shown.view.getLevel (SpectrumTap::guitar, band));
    EXPECT_FLOAT_EQ (0.0f, shown.view.getPeak (SpectrumTap::guitar, band));

    // Shown again, it turns the tap back on and starts from empty bars.
    shown.view.setVisible (true);
    EXPECT_TRUE (tap.enabled.load());
    EXPECT_FALSE (lit (render (shown.view), barX (band), barBottom - 4));
}

TEST (SpectrumView, DestroyingTheViewTurnsTheTapOff)
{
    TONVIK_REQUIRE_DISPLAY();
    SpectrumTap tap;
    {
        ShownView shown (tap);
        EXPECT_TRUE (tap.enabled.load());
    }
    EXPECT_FALSE (tap.enabled.load());
}

TEST (SpectrumView, LevelsSmoothDownwardAndPeaksHoldThenFall)
{
    SpectrumTap tap;
    SpectrumView view (tap);
    const auto loud = sine (1000.0, 1.0f, rate);
    const std::vector<float> silence (SpectrumTap::ringSize, 0.0f);
    const auto band = SpectrumView::bandFor (1000.0f);

    view.analyse (SpectrumTap::guitar, loud.data(), rate);
    EXPECT_FLOAT_EQ (1.0f, view.getLevel (SpectrumTap::guitar, band));

    view.analyse (SpectrumTap::guitar, silence.data(), rate);
    EXPECT_NEAR (0.86f, view.getLevel (SpectrumTap::guitar, band), 1.0e-5f);
    EXPECT_FLOAT_EQ (1.0f, view.getPeak (SpectrumTap::guitar, band));

    // 24 quieter frames of hold in all, then 0.02 per frame down.
    for (int frame = 3; frame <= 25; ++frame)
        view.analyse (SpectrumTap::guitar, silence.data(), rate);
    EXPECT_FLOAT_EQ (1.0f, view.getPeak (SpectrumTap::guitar, band));
    view.analyse (SpectrumTap::guitar, silence.data(), rate);
    EXPECT_NEAR (0.98f, view.getPeak (SpectrumTap::guitar, band), 1.0e-5f);
    view.analyse (SpectrumTap::guitar, silence.data(), rate);
    EXPECT_NEAR (0.96f, view.getPeak (SpectrumTap::guitar, band), 1.0e-5f);
}

TEST (SpectrumView, LevelsFollowDecibelsFromMinusSeventyTwoToMinusSix)
{
    struct Case
    {
        float amplitudeDb;
        float expected;
    };
    for (auto c : {Case{0.0f, 1.0f}, Case{-6.0f, 1.0f}, Case{-39.0f, 33.0f / 66.0f}, Case{-80.0f, 0.0f}})
    {
        SpectrumTap tap;
        SpectrumView view (tap);
        const auto samples =
            sine (bandCentre (20), juce::Decibels::decibelsToGain (c.amplitudeDb, -200.0f), rate);
        view.analyse (SpectrumTap::keys, samples.data(), rate);
        EXPECT_NEAR (c.expected, view.getLevel (SpectrumTap::keys, 20), 0.03f) << c.amplitudeDb << " dB";
    }
}

TEST (SpectrumView, UnknownSampleRateReadsAsFortyEightKilohertz)
{
    SpectrumTap tap;
    SpectrumView atZero (tap), atRate (tap);
    const auto samples = sine (440.0, 0.5f, rate);
    atZero.analyse (SpectrumTap::guitar, samples.data(), 0.0);
    atRate.analyse (SpectrumTap::guitar, samples.data(), rate);
    for (int band = 0; band < 32; ++band)
        EXPECT_FLOAT_EQ (atRate.getLevel (SpectrumTap::guitar, band),
                         atZero.getLevel (SpectrumTap::guitar, band));
}

TEST (SpectrumView, LouderKeysStandBehindTheGuitarBar)
{
    SpectrumTap tap;
    SpectrumView view (tap);
    view.setSize (300, 60);
    const auto band = SpectrumView::bandFor (1000.0f);
    const auto quietGuitar = sine (1000.0, juce::Decibels::decibelsToGain (-40.0f), rate);
    const auto loudKeys = sine (1000.0, 1.0f, rate);
    view.analyse (SpectrumTap::guitar, quietGuitar.data(), rate);
    view.analyse (SpectrumTap::keys, loudKeys.data(), rate);

    const auto image = render (view);
    const auto barWidth = (292.0f - 62.0f) / 32.0f;
    const auto x = (int)std::round (4.0f + (barWidth + 2.0f) * (float)band + barWidth / 2.0f);
    const auto barBottom = 1 + 58 - 11 - 2;
    // The keys bar fills to the top behind; the guitar bar stands in front at about half height.
    EXPECT_TRUE (pixelNear (image, x, 5, CorvaleLookAndFeel::sceneC, 12));
    const auto guitarTop = barBottom - (int)std::round (32.0f / 66.0f * 45.0f);
    EXPECT_GT (countNear (image, {x, guitarTop - 2, 1, 6}, CorvaleLookAndFeel::accent, 40), 1);
    EXPECT_EQ (0, countNear (image, {x, 2, 1, 10}, CorvaleLookAndFeel::accent, 40));
}
