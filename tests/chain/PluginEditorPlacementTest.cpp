/*
 * Tests how a plug-in editor's outer rectangle, frame included, is brought onto a screen.
 * placeOuter is checked as plain arithmetic on two made-up screens, with a table of rectangles,
 * anchors and expected top-left corners. A last test places a real window, where the frame comes
 * from the window manager and each move takes effect some time later, so it waits for the result.
 */
#include "chain/PluginEditorPlacement.h"
#include "support/TestSupport.h"
#include "support/Waits.h"

using PluginEditorPlacement::placeOuter;
using PluginEditorPlacement::Screen;
using Rect = juce::Rectangle<int>;

namespace
{
// Two side-by-side screens; each loses a 30 px panel at its top.
const juce::Array<Screen> twoScreens = []
{
    // Each entry holds the full screen, the user area without the panel, and whether it is the
    // main screen.
    juce::Array<Screen> screens;
    screens.add ({{0, 0, 1000, 800}, {0, 30, 1000, 770}, true});
    screens.add ({{1000, 0, 1200, 900}, {1000, 30, 1200, 870}, false});
    return screens;
}();

struct Case
{
    const char* story;
    Rect outer;
    // No anchor keeps the window near where it is; an empty anchor is a different case and centres
    // it on the main screen.
    std::optional<Rect> anchor;
    std::optional<juce::Point<int>> expected;
};

TEST (PluginEditorPlacementTest, PlacesTheOuterRectangleOnAUserArea)
{
    // Without an anchor the rectangle is pushed in just far enough: 400 wide on a 1000 wide area
    // gives x = 600. That case lies 200 px on either screen, and the tie goes to the first. With
    // an anchor it is centred in the user area: on the second screen x = 1000 + (1200 - 400) / 2 =
    // 1400 and y = 30 + (870 - 300) / 2 = 315.
    const Case cases[] = {
        {"inside its area it stays", {100, 100, 400, 300}, {}, juce::Point<int> (100, 100)},
        {"half off the right edge comes back", {800, 100, 400, 300}, {}, juce::Point<int> (600, 100)},
        {"under the top panel moves below it", {100, 0, 400, 300}, {}, juce::Point<int> (100, 30)},
        {"off to the left and below comes back to the corner",
         {-300, 700, 400, 300},
         {},
         juce::Point<int> (0, 500)},
        {"the screen with the larger share holds it", {900, 100, 400, 300}, {}, juce::Point<int> (1000, 100)},
        {"larger than its area sticks to the top-left", {50, 50, 1500, 900}, {}, juce::Point<int> (0, 30)},
        {"far outside every screen goes to the nearest",
         {5000, 100, 400, 300},
         {},
         juce::Point<int> (1800, 100)},
        {"an empty rectangle goes to the main screen", {5000, 100, 0, 300}, {}, juce::Point<int> (1000, 100)},
        {"an anchor centres it on the anchor's screen",
         {10, 10, 400, 300},
         Rect (1100, 100, 200, 200),
         juce::Point<int> (1400, 315)},
        {"an anchor spanning both screens picks the larger share",
         {10, 10, 400, 300},
         Rect (700, 100, 500, 300),
         juce::Point<int> (300, 265)},
        {"centred but too large sticks to the top-left",
         {10, 10, 1500, 1000},
         Rect (100, 100, 10, 10),
         juce::Point<int> (0, 30)},
        {"an empty anchor means the main screen",
         {10, 10, 400, 300},
         Rect (1500, 100, 0, 0),
         juce::Point<int> (300, 265)},
    };

    for (const auto& c : cases)
        EXPECT_EQ (placeOuter (c.outer, c.anchor, twoScreens), c.expected) << c.story;
}

TEST (PluginEditorPlacementTest, WithoutScreensNothingIsPlaced)
{
    EXPECT_FALSE (placeOuter ({0, 0, 100, 100}, {}, {}).has_value());
    EXPECT_FALSE (placeOuter ({0, 0, 100, 100}, Rect (0, 0, 10, 10), {}).has_value());
}

class PlacedWindow : public juce::DocumentWindow
{
public:
    PlacedWindow() : DocumentWindow ("Placed", juce::Colours::black, closeButton)
    {
        setUsingNativeTitleBar (true);
        setSize (300, 200);
    }
    // DocumentWindow expects this override when there is a close button. It only hides the window,
    // which the test owns on its stack.
    void closeButtonPressed() override { setVisible (false); }
};

juce::Rectangle<int> outerBounds (juce::DocumentWindow& window)
{
    // The frame counts as zero while there is no peer or its size is not known yet, so early
    // results may be too small.
    auto frame = juce::BorderSize<int>();
    if (auto* peer = window.getPeer())
        if (auto size = peer->getFrameSizeIfPresent())
            frame = *size;
    return frame.addedTo (window.getBounds());
}

// A real window on the test display, framed by the window manager: its outer rectangle,
// title bar included, comes back fully onto the display.
TEST (PluginEditorPlacementTest, RealWindowComesBackOntoTheDisplay)
{
    TONVIK_REQUIRE_DISPLAY();
    const auto screens = PluginEditorPlacement::desktopScreens();
    ASSERT_FALSE (screens.isEmpty());
    const auto area = screens.getFirst().userArea;

    PlacedWindow window;
    window.setTopLeftPosition (area.getRight() - 100, area.getY() - 50);
    window.setVisible (true);
    // The window manager frames the window some time after it is shows it, and may place it
    // elsewhere as it maps it (now and then at the top-left corner, at 128 x 128): once it is
    // framed, the window goes back off the top-right corner, and placing starts from there.
    ASSERT_TRUE (tonvik::test::waitUntilSettled (window));
    const juce::Rectangle<int> offTheCorner (area.getRight() - 100, area.getY() - 50, 300, 200);
    window.setBounds (offTheCorner);
    ASSERT_TRUE (tonvik::test::pumpUntil (
        [&] { return tonvik::test::waitUntilSettled (window) && window.getBounds() == offTheCorner; }, 10000))
        << window.getBounds().toString();

    PluginEditorPlacement::place (window);
    EXPECT_TRUE (tonvik::test::pumpUntil (
        [&]
        {
            const auto outer = outerBounds (window);
            // Touching the right edge shows that the window was pushed in only as far as needed,
            // not centred.
            return area.contains (outer) && outer.getRight() == area.getRight();
        },
        10000))
        << outerBounds (window).toString() << " not at the right edge of " << area.toString();

    const juce::Rectangle<int> anchor (area.getX(), area.getY(), 200, 200);
    PluginEditorPlacement::place (window, anchor);
    // The anchor only selects the display; the window is centred on its user area. One pixel of
    // slack allows for halving odd widths.
    EXPECT_TRUE (tonvik::test::pumpUntil (
        [&] { return std::abs (outerBounds (window).getCentreX() - area.getCentreX()) <= 1; }, 10000))
        << outerBounds (window).toString() << " not centred on " << area.toString();
}
} // namespace
