// The FX look: where tooltips open, menu item heights, and how buttons are filled and outlined.
#include "fx/TonvikFxLookAndFeel.h"
#include "support/TestSupport.h"

namespace
{
using LF = TonvikFxLookAndFeel;

// The colour a button of that kind paints at a point inside its fill, away from text and outline.
juce::Colour fillOf (bool tinted, bool on, bool enabled)
{
    LF lookAndFeel;
    juce::TextButton button;
    button.setLookAndFeel (&lookAndFeel);
    button.setSize (64, 30);
    // Stored as 64 bits because an opaque colour's ARGB value does not fit a signed 32-bit
    // integer.
    if (tinted)
        button.getProperties().set ("tint", (juce::int64)LF::sceneColour (2).getARGB());
    button.setToggleState (on, juce::dontSendNotification);
    button.setEnabled (enabled);
    juce::Image image (juce::Image::ARGB, 64, 30, true);
    {
        // The inner scope ends the drawing before the pixel is read. The black ground gives a
        // dimmed, partly transparent fill a known colour to blend with.
        juce::Graphics g (image);
        g.fillAll (juce::Colours::black);
        lookAndFeel.drawButtonBackground (g, button, {}, false, false);
    }
    // Detaches the look while both objects still exist, as JUCE expects no component to be using a
    // look when it is destroyed.
    button.setLookAndFeel (nullptr);
    return image.getPixelAt (8, 15);
}

// Allows two steps of 255 in each channel for rounding in the blends. Alpha is not compared.
bool near (juce::Colour a, juce::Colour b)
{
    return std::abs (a.getRed() - b.getRed()) <= 2 && std::abs (a.getGreen() - b.getGreen()) <= 2 &&
           std::abs (a.getBlue() - b.getBlue()) <= 2;
}
} // namespace

// The box opens to the right of and below the pointer, and each axis flips on its own near its
// edge. For the pointer at (900, 100) it ends at x = 888 and starts at y = 106; for (100, 700) it
// starts at x = 124 and ends at y = 694.
TEST (FxLookAndFeel, TooltipsOpenAwayFromThePointerAndStayOnScreen)
{
    const juce::Rectangle<int> screen (0, 0, 1000, 800);
    struct Case
    {
        juce::Point<int> pointer;
        bool leftOfPointer, abovePointer;
    };
    const Case cases[] = {{{100, 100}, false, false},
                          {{900, 100}, true, false},
                          {{100, 700}, false, true},
                          {{900, 700}, true, true}};
    for (const auto& c : cases)
    {
        const auto box = LF::tooltipBoundsFor ("Drag to change the order", c.pointer, screen);
        EXPECT_EQ (box.getRight() <= c.pointer.x - 12, c.leftOfPointer) << c.pointer.toString();
        EXPECT_EQ (c.leftOfPointer ? box.getRight() == c.pointer.x - 12 : box.getX() == c.pointer.x + 24,
                   true);
        EXPECT_EQ (c.abovePointer ? box.getBottom() == c.pointer.y - 6 : box.getY() == c.pointer.y + 6, true)
            << c.pointer.toString();
    }

    const juce::String longTip =
        "Presets saved in Tonvik. The rig and its plugin settings are stored in this project. "
        "Right-click to reload from Tonvik.";
    const auto wrapped = LF::tooltipBoundsFor (longTip, {10, 10}, screen);
    EXPECT_LE (wrapped.getWidth(), 320 + 16);
    EXPECT_GT (wrapped.getHeight(), 2 * 13) << "wraps into lines";
    // Here the pointer is five pixels from the bottom right corner, so the long text has to open
    // to the left and above.
    EXPECT_TRUE (screen.contains (LF::tooltipBoundsFor (longTip, {995, 795}, screen)));
    // This screen is narrower than the usual wrapping width and only 50 pixels high, and the box
    // must still fit inside it.
    EXPECT_TRUE (juce::Rectangle<int> (0, 0, 200, 50)
                     .contains (LF::tooltipBoundsFor (longTip, {5, 5}, {0, 0, 200, 50})));
}

TEST (FxLookAndFeel, MenuItemsAreAtLeast28PixelsButSeparatorsKeepTheirHeight)
{
    LF lookAndFeel;
    juce::LookAndFeel_V4 base;
    int width = 0, height = 0, baseWidth = 0, baseHeight = 0;
    // A standard height of -1 means that the caller sets none, so the look's own minimum decides.
    lookAndFeel.getIdealPopupMenuItemSize ("Move up", false, -1, width, height);
    EXPECT_GE (height, 28);
    lookAndFeel.getIdealPopupMenuItemSize ({}, true, -1, width, height);
    // The separator is measured against the plain JUCE look instead of a fixed number, so the
    // check holds whatever height that look gives.
    base.getIdealPopupMenuItemSize ({}, true, -1, baseWidth, baseHeight);
    EXPECT_EQ (height, baseHeight);
}

TEST (FxLookAndFeel, ButtonFillsFollowTintToggleAndEnabledState)
{
    const auto black = juce::Colours::black;
    const auto field = juce::Colour (LF::field);
    const auto tint = LF::sceneColour (2);
    struct Case
    {
        bool tinted, on, enabled;
        juce::Colour expected;
    };
    const Case cases[] = {
        {false, false, true, field},
        {false, false, false, black.interpolatedWith (field, 0.45f)}, // dimmed to 45 %
        {true, true, true, field.interpolatedWith (tint, 0.28f)},
        {true, false, true, field},
        {true, true, false, field.interpolatedWith (tint, 0.28f)}, // tinted buttons are never dimmed
    };
    for (const auto& c : cases)
        EXPECT_TRUE (near (fillOf (c.tinted, c.on, c.enabled), c.expected))
            << c.tinted << c.on << c.enabled << " got " << fillOf (c.tinted, c.on, c.enabled).toString();
}
