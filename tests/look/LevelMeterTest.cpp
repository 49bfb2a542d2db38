#include "look/LevelMeter.h"
#include "look/LookRenderProbe.h"

using namespace lookprobe;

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
