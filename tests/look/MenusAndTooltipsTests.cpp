#include "look/CorvaleLookAndFeel.h"
#include "look/LookTestImages.h"
#include "support/TestSupport.h"
#include "support/Waits.h"

#include <gtest/gtest.h>

using LF = CorvaleLookAndFeel;
using namespace looktest;

namespace
{
juce::Image row (int width, int height, bool highlighted, bool ticked, bool active, bool hasSubMenu = false,
                 const juce::String& tag = {})
{
    return render (
        width, height,
        [=] (juce::Graphics& g)
        {
            LF::drawMenuRow (g, {0, 0, width, height}, "Crunch", {}, highlighted, ticked, tag, false, active,
                             {}, hasSubMenu);
        },
        LF::panel);
}

juce::Colour highlight()
{
    return LF::panel.overlaidWith (LF::accent.withAlpha (0.3f));
}
} // namespace

TEST (MenuRows, HighlightAndTickMarkTheRow)
{
    EXPECT_TRUE (near (pixel (row (200, 28, true, false, true), 20, 3), highlight(), 3));
    EXPECT_TRUE (near (pixel (row (200, 28, true, false, true), 20, 0), LF::panel, 0)); // 1-pixel inset
    EXPECT_TRUE (near (pixel (row (200, 28, false, false, true), 20, 3), LF::panel, 0));
    // A disabled row draws no highlight even under the pointer.
    EXPECT_TRUE (near (pixel (row (200, 28, true, false, false), 20, 3), LF::panel, 0));
    // The tick is an accent bar at the left edge, centred vertically.
    const auto ticked = row (200, 28, false, true, true);
    EXPECT_TRUE (near (pixel (ticked, 4, 14), LF::accent, 3));
    EXPECT_TRUE (near (pixel (ticked, 4, 3), LF::panel, 0));
}

TEST (MenuRows, TextStartsAfterTheTagColumn)
{
    const auto isText = [] (juce::Colour c) { return c.getBrightness() > 0.5f; };
    const auto plain = boundsWhere (row (220, 28, false, false, true), isText);
    EXPECT_GE (plain.getX(), 36);
    EXPECT_LT (plain.getX(), 42);

    // Narrower than the tag column: only the tag is drawn, the text has no room.
    const auto narrow = render (
        30, 28,
        [] (juce::Graphics& g) {
            LF::drawMenuRow (g, {0, 0, 30, 28}, "Crunch", {}, false, false, {}, false, true, {}, false);
        },
        LF::panel);
    EXPECT_TRUE (boundsWhere (narrow, isText).isEmpty());
}

TEST (MenuRows, SubmenuArrowSitsAtTheRightAndDimsWhenInactive)
{
    const auto isArrow = [] (juce::Colour c) { return c.getBrightness() > 0.3f; };
    // Only the right end of the row: the text is elsewhere.
    const auto arrow =
        boundsWhere (row (200, 28, false, false, true, true).getClippedImage ({150, 0, 50, 28}), isArrow)
            .translated (150, 0);
    // a = 200 - 36 - 12 = 152, arrow 10 wide: chevron from x 36 + 142 + 2.5 to 5 pixels further.
    EXPECT_NEAR (arrow.getX(), 180, 2);
    EXPECT_NEAR (arrow.getRight(), 186, 2);

    const auto brightness = [] (const juce::Image& image)
    {
        float best = 0;
        for (int x = 176; x < 190; ++x)
            for (int y = 8; y < 20; ++y)
                best = juce::jmax (best, image.getPixelAt (x, y).getBrightness());
        return best;
    };
    EXPECT_LT (brightness (row (200, 28, false, false, false, true)),
               brightness (row (200, 28, false, false, true, true)) - 0.1f);
}

TEST (MenuRows, ShortcutNeverTakesMoreThanHalfTheSpace)
{
    const auto image = render (
        120, 28,
        [] (juce::Graphics& g)
        {
            LF::drawMenuRow (g, {0, 0, 120, 28}, {}, "Ctrl+Shift+Alt+Backspace", false, false, {}, true, true,
                             {}, false);
        },
        LF::panel);
    // a = 120 - 36 - 12 = 72, so the shortcut is right-aligned in the last 36 pixels before the margin.
    const auto shortcut = boundsWhere (image, [] (juce::Colour c) { return !near (c, LF::panel, 10); });
    EXPECT_GE (shortcut.getX(), 36 + 72 - 36 - 1);
    EXPECT_LE (shortcut.getRight(), 36 + 72 + 1);
}

TEST (PopupMenus, ItemsAreAtLeast28HighAndFitTheirText)
{
    LF lookAndFeel;
    int width = 0, height = 0;
    lookAndFeel.getIdealPopupMenuItemSize ("Load preset from file", false, -1, width, height);
    EXPECT_GE (height, 28);
    EXPECT_GE (width, juce::roundToInt (std::ceil (
                          lookAndFeel.getPopupMenuFont().withHeight (19.8375f).getStringWidthFloat (
                              "Load preset from file"))) +
                          68);

    int separatorWidth = 0, separatorHeight = 0;
    lookAndFeel.getIdealPopupMenuItemSize ({}, true, -1, separatorWidth, separatorHeight);
    EXPECT_LT (separatorHeight, 28);
}

TEST (PopupMenus, BackgroundIsPanelWithAnAccentFrame)
{
    LF lookAndFeel;
    const auto image =
        render (100, 60, [&] (juce::Graphics& g) { lookAndFeel.drawPopupMenuBackground (g, 100, 60); });
    EXPECT_TRUE (near (pixel (image, 50, 30), LF::panel, 0));
    EXPECT_TRUE (near (pixel (image, 0, 30), LF::panel.overlaidWith (LF::accent.withAlpha (0.55f)), 3));
    EXPECT_TRUE (near (pixel (image, 50, 59), LF::panel.overlaidWith (LF::accent.withAlpha (0.55f)), 3));

    const auto separator = render (
        100, 9,
        [&] (juce::Graphics& g)
        {
            lookAndFeel.drawPopupMenuItem (g, {0, 0, 100, 9}, true, true, false, false, false, {}, {},
                                           nullptr, nullptr);
        },
        LF::panel);
    const auto line = boundsWhere (separator, [] (juce::Colour c) { return !near (c, LF::panel, 2); });
    EXPECT_EQ (line, juce::Rectangle<int> (12, 4, 76, 1));
}

TEST (Tooltips, OpenAwayFromTheEdgesAndStayInsideTheArea)
{
    LF lookAndFeel;
    const juce::Rectangle<int> area (0, 0, 800, 600);
    const auto tip = juce::String ("Tap tempo");

    const auto topLeft = lookAndFeel.getTooltipBounds (tip, {100, 100}, area);
    EXPECT_EQ (topLeft.getPosition(), juce::Point<int> (124, 106));

    // Pointer in the lower right quarter: the tip opens to the left of and above it.
    const auto bottomRight = lookAndFeel.getTooltipBounds (tip, {700, 500}, area);
    EXPECT_EQ (bottomRight.getRight(), 700 - 28 + 16);
    EXPECT_EQ (bottomRight.getBottom(), 500 - 16 + 10);

    // Near the right edge but in the left half of a narrow area: clamped inside.
    const auto clamped = lookAndFeel.getTooltipBounds (tip, {790, 10}, {700, 0, 200, 600});
    EXPECT_LE (clamped.getRight(), 900);
    EXPECT_GE (clamped.getX(), 700);

    // Larger than the area: takes the area's size.
    const auto huge = lookAndFeel.getTooltipBounds (juce::String::repeatedString ("long words ", 80),
                                                    {10, 10}, {0, 0, 200, 40});
    EXPECT_EQ (huge, juce::Rectangle<int> (0, 0, 200, 40));
}

TEST (Tooltips, LongTextWrapsAt320Pixels)
{
    LF lookAndFeel;
    const auto bounds = lookAndFeel.getTooltipBounds (juce::String::repeatedString ("metronome ", 30), {0, 0},
                                                      {0, 0, 2000, 2000});
    EXPECT_LE (bounds.getWidth(), 320 + 16);
    EXPECT_GT (bounds.getHeight(), 40);
}

namespace
{
// A modal window on the screen standing in for a popup menu window, and the result its modal
// state ended with (a JUCE popup menu reads 0 as "dismissed without a choice").
struct MenuWindow
{
    juce::Component window;
    int result = -1;

    void open (CorvaleLookAndFeel& lookAndFeel, int x)
    {
        window.setBounds (x, 200, 160, 120);
        window.addToDesktop (0);
        lookAndFeel.preparePopupMenuWindow (window);
        window.setVisible (true);
        window.enterModalState (false, juce::ModalCallbackFunction::create ([this] (int r) { result = r; }));
    }
};
} // namespace

TEST (PopupMenus, ReplacingAMenuClosesTheOldOneAfterTheNewOneOpened)
{
    TONVIK_REQUIRE_DISPLAY();
    LF lookAndFeel;
    MenuWindow first, second;
    first.open (lookAndFeel, 100);
    ASSERT_EQ (LF::openMenuWindows().size(), 1u);
    EXPECT_TRUE (first.window.isAlwaysOnTop());

    const auto before = LF::openMenuWindows();
    second.open (lookAndFeel, 300);
    LF::closeMenuWindowsSoon (before);
    LF::raiseOpenMenuSoon();

    // Both stay up until the delay has passed, so the screen never shows no menu.
    tonvik::test::drainMessages();
    EXPECT_EQ (LF::openMenuWindows().size(), 2u);
    EXPECT_EQ (first.result, -1);

    ASSERT_TRUE (tonvik::test::pumpUntil ([&] { return first.result == 0; }, 3000));
    EXPECT_FALSE (first.window.isCurrentlyModal());
    EXPECT_TRUE (second.window.isCurrentlyModal());
    EXPECT_EQ (second.result, -1);
    second.window.exitModalState (0);
    tonvik::test::drainMessages();
}

TEST (PopupMenus, ClosingSoonSkipsWindowsThatAreAlreadyGone)
{
    LF lookAndFeel;
    auto window = std::make_unique<juce::Component>();
    lookAndFeel.preparePopupMenuWindow (*window);
    std::vector<juce::Component::SafePointer<juce::Component>> list{window.get()};
    LF::closeMenuWindowsSoon (list);
    window.reset();
    tonvik::test::pumpMessages (150); // must not touch the deleted window

    // A deleted window leaves the remembered list when the next one is prepared.
    juce::Component next;
    lookAndFeel.preparePopupMenuWindow (next);
    next.setVisible (true);
    EXPECT_TRUE (LF::openMenuWindows().empty()); // not on screen, so not "open"
}
