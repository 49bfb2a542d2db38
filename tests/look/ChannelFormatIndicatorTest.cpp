/*
 * Renders the channel indicator into an image without a window and measures the lit pixels against
 * expected ring and arrow sizes. Each test sets style, channels and size first, since the picture
 * is taken once from the state at that moment.
 */
#include "look/ChannelFormatIndicator.h"
#include "look/CorvaleLookAndFeel.h"
#include "look/LookRenderProbe.h"

using namespace lookprobe;

TEST (ChannelFormatIndicator, PluginFormatsShowMonoInArrowStereoOut)
{
    ChannelFormatIndicator indicator;
    indicator.setStyle (ChannelFormatIndicator::Style::pluginInOut);
    // A negative input count reads back as 0, yet the picture still has one ring on the input
    // side.
    indicator.setPluginChannels (-1, 2);
    EXPECT_EQ (0, indicator.getPluginInputs());
    EXPECT_EQ (2, indicator.getPluginOutputs());

    indicator.setSize (ChannelFormatIndicator::preferredWidth (ChannelFormatIndicator::Style::pluginInOut),
                       16);
    const auto image = render (indicator);

    // Diameter 11 rings: one ring on the left, a pair (11 + 0.62 x 11 wide) on the right.
    const auto input = litBounds (image, {0, 0, 22, 16});
    const auto output = litBounds (image, {34, 0, 22, 16});
    EXPECT_NEAR (12, input.getWidth(), 1);
    EXPECT_NEAR (12, input.getHeight(), 1);
    EXPECT_NEAR (19, output.getWidth(), 1);
    EXPECT_NEAR (12, output.getHeight(), 1);

    // The arrow between them, in the dim text colour, its head to the right.
    const auto arrow = litBounds (image, {22, 0, 12, 16}, 0.2f);
    EXPECT_NEAR (24, arrow.getX(), 1);
    EXPECT_NEAR (33, arrow.getRight(), 1);
    EXPECT_NEAR (6, arrow.getHeight(), 1) << "the head is 6 px tall";
    EXPECT_GT (countHue (image, arrow, CorvaleLookAndFeel::textDim, 8, 0.2f), 6);
}

TEST (ChannelFormatIndicator, RingDiameterFollowsTheHeight)
{
    struct Case
    {
        int height;
        int ringSize;
    };
    // Only height 8 limits the ring: 16 and 12 both give 12 lit pixels, so extra height beyond
    // that does not enlarge it.
    for (auto c : {Case{16, 12}, Case{12, 12}, Case{8, 8}})
    {
        ChannelFormatIndicator indicator;
        indicator.setStyle (ChannelFormatIndicator::Style::pluginInOut);
        indicator.setSize (56, c.height);
        const auto ring = litBounds (render (indicator), {0, 0, 22, c.height});
        EXPECT_NEAR (c.ringSize, ring.getHeight(), 1) << "height " << c.height;
    }
}

TEST (ChannelFormatIndicator, HostInputShowsOneGlyphCentred)
{
    ChannelFormatIndicator indicator;
    // No style is set here, so this also relies on hostInput being the default.
    indicator.setSize (ChannelFormatIndicator::preferredWidth (ChannelFormatIndicator::Style::hostInput), 20);

    const auto mono = litBounds (render (indicator));
    EXPECT_NEAR (12, mono.getWidth(), 1);
    EXPECT_NEAR (14, mono.getCentreX(), 1);

    // The stereo pair is wider, 19 pixels against 12, but must stay centred on x 14 rather than
    // grow to one side.
    indicator.setHostInputStereo (true);
    const auto stereo = litBounds (render (indicator));
    EXPECT_NEAR (19, stereo.getWidth(), 1);
    EXPECT_NEAR (14, stereo.getCentreX(), 1);
}
