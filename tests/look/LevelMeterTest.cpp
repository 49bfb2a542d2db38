#include "look/LevelMeter.h"
#include "look/LookRenderProbe.h"
#include "support/TestSupport.h"

using namespace lookprobe;
using tonvik::test::pumpUntil;

namespace
{
const juce::Colour inactive{0xff243040};

// The meter 12 x 101 px: segments of 10 px with 3 px gaps; segment i spans from
// y = 101 - 10 (i + 1) - 3 i down 10 px.
int segmentMiddle (int i)
{
    return 101 - 10 * (i + 1) - 3 * i + 5;
}

int litSegments (const juce::Image& image)
{
    int count = 0;
    for (int i = 0; i < 8; ++i)
        if (!colourNear (image.getPixelAt (6, segmentMiddle (i)), inactive, 2))
            ++count;
    return count;
}
} // namespace

TEST (LevelMeter, SilenceAndNegativeLevelsStayAtTheFloor)
{
    for (auto level : {0.0f, -0.5f, 0.0005f})
    {
        LevelMeter meter;
        meter.setLevel (level);
        EXPECT_FLOAT_EQ (-60.0f, meter.getShownDb()) << level;
        meter.setSize (12, 101);
        EXPECT_EQ (0, litSegments (render (meter))) << level;
    }
}

TEST (LevelMeter, FullScaleClimbsThirtyFivePercentPerTick)
{
    LevelMeter meter;
    meter.setSize (12, 101);

    meter.setLevel (1.0f);
    EXPECT_NEAR (-39.0f, meter.getShownDb(), 1.0e-4f);
    auto image = render (meter);
    EXPECT_EQ (3, litSegments (image));
    // The lowest segment is the green end of the scale.
    EXPECT_TRUE (pixelNear (image, 6, segmentMiddle (0), juce::Colour (0xff2fe3a4)));

    int ticks = 1;
    while (meter.getShownDb() <= -7.5f)
    {
        EXPECT_LT (litSegments (render (meter)), 8);
        meter.setLevel (1.0f);
        ++ticks;
    }
    EXPECT_LT (ticks, 12);
    image = render (meter);
    EXPECT_EQ (8, litSegments (image));
    EXPECT_TRUE (pixelNear (image, 6, segmentMiddle (5), juce::Colour (0xff38d3ea)));
    EXPECT_TRUE (pixelNear (image, 6, segmentMiddle (6), juce::Colour (0xffe8b43c)));
    EXPECT_TRUE (pixelNear (image, 6, segmentMiddle (7), juce::Colour (0xffe5484d)));
}

TEST (LevelMeter, FallsTowardTheNewLevel)
{
    LevelMeter meter;
    for (int i = 0; i < 40; ++i)
        meter.setLevel (1.0f);
    const auto before = meter.getShownDb();
    meter.setLevel (0.01f); // -40 dB
    EXPECT_NEAR (before + (-40.0f - before) * 0.35f, meter.getShownDb(), 1.0e-3f);
}

TEST (LevelMeter, MutedMeterDrawsItsActiveSegmentsInMutedRed)
{
    LevelMeter meter;
    meter.setSize (12, 101);
    for (int i = 0; i < 3; ++i)
        meter.setLevel (1.0f);
    meter.setMuted (true);
    const auto image = render (meter);
    EXPECT_TRUE (pixelNear (image, 6, segmentMiddle (0), juce::Colour (0xffe5484d).withAlpha (0.55f)));
    EXPECT_TRUE (pixelNear (image, 6, segmentMiddle (7), inactive));
}

TEST (LevelMeter, TooShortToDrawAndSmallestSegments)
{
    LevelMeter meter;
    meter.setLevel (1.0f);

    meter.setSize (12, 29);
    EXPECT_FALSE (anythingLit (render (meter), {0, 0, 12, 29}));

    meter.setSize (12, 45);
    const auto image = render (meter);
    // Bottom segment: 3 px high at the bottom, then a 3 px gap.
    EXPECT_TRUE (lit (image, 6, 44));
    EXPECT_TRUE (lit (image, 6, 42));
    EXPECT_FALSE (lit (image, 6, 41));
    // One pixel in from each side.
    EXPECT_FALSE (lit (image, 0, 43));
    EXPECT_TRUE (lit (image, 1, 43));
}

// After a sound stops, digital silence brings the meter to the floor with no segment lit, however
// loud the sound was.
TEST (LevelMeter, SilenceAfterASoundReachesTheFloor)
{
    for (auto loud : {1.0f, 0.05f, 0.0012f})
    {
        LevelMeter meter;
        meter.setSize (12, 101);
        for (int i = 0; i < 20; ++i)
            meter.setLevel (loud);
        ASSERT_GT (litSegments (render (meter)), 0) << loud;
        for (int i = 0; i < 60; ++i)
            meter.setLevel (0.0f);
        EXPECT_FLOAT_EQ (-60.0f, meter.getShownDb()) << loud;
        EXPECT_EQ (0, litSegments (render (meter))) << loud;
    }
}

namespace
{
// Counts its paints; the meter and a marker share one window, so one repaint pass draws both.
template <typename Base> struct Counted : Base
{
    void paint (juce::Graphics& g) override
    {
        ++paints;
        Base::paint (g);
    }
    int paints = 0;
};
} // namespace

// A meter at rest requests no drawing: feeding it silence at its floor adds no paint to the pass
// that draws a marker below it, while a level that lights a segment does. Witnesses stand on
// both sides of the two, the whole height of the window: the window manager's expose of any part
// of the meter (another test's window going away over it) draws a witness too, and a try with a
// witness drawn is made again.
TEST (LevelMeter, AMeterAtRestDoesNotRepaint)
{
    TONVIK_REQUIRE_DISPLAY();
    juce::Component window;
    Counted<LevelMeter> meter;
    Counted<juce::Component> marker, leftWitness, rightWitness;
    window.setOpaque (true);
    window.setBounds (0, 0, 36, 112);
    for (auto* child : std::initializer_list<juce::Component*>{&meter, &marker, &leftWitness, &rightWitness})
        window.addAndMakeVisible (child);
    leftWitness.setBounds (0, 0, 10, 112);
    meter.setBounds (12, 0, 12, 101);
    marker.setBounds (12, 102, 12, 10);
    rightWitness.setBounds (26, 0, 10, 112);
    window.addToDesktop (0);
    window.setVisible (true);
    auto witnessPaints = [&] { return leftWitness.paints + rightWitness.paints; };
    ASSERT_TRUE (pumpUntil (
        [&] {
            return meter.paints > 0 && marker.paints > 0 && leftWitness.paints > 0 && rightWitness.paints > 0;
        },
        5000));

    // One paint pass: the marker's repaint has gone through.
    auto paintPass = [&]
    {
        const auto before = marker.paints;
        marker.repaint();
        return pumpUntil ([&] { return marker.paints > before; }, 5000);
    };
    // The meter's paints in the pass after it was fed the level, starting each try from the
    // floor drawn; a try in which an expose drew a witness (in either pass) is made again.
    auto meterPaintsInAPass = [&] (float level)
    {
        for (int attempt = 0; attempt < 20; ++attempt)
        {
            const auto witnessBefore = witnessPaints();
            for (int i = 0; i < 30; ++i)
                meter.setLevel (0.0f);
            EXPECT_TRUE (paintPass());
            const auto meterBefore = meter.paints;
            for (int i = 0; i < 30; ++i)
                meter.setLevel (level);
            EXPECT_TRUE (paintPass());
            if (witnessPaints() == witnessBefore)
                return meter.paints - meterBefore;
        }
        ADD_FAILURE() << "every pass was an expose";
        return -1;
    };
    EXPECT_EQ (0, meterPaintsInAPass (0.0f));
    EXPECT_GT (meterPaintsInAPass (1.0f), 0);
    // Falling back to the floor and resting there.
    EXPECT_EQ (0, meterPaintsInAPass (0.0f));
}
