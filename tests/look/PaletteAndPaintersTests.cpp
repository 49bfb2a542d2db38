/*
 * Checks the embedded fonts, the palette and the static painters of the look and feel by asking
 * for fonts and colours directly and by measuring what the painters leave in an image. Most
 * painter tests draw on a transparent ground, so alpha alone tells drawn pixels from untouched
 * ones. Expected positions follow from the area passed in, with a pixel or so of slack for
 * antialiased edges. Painters are called without a look and feel object; the tests that create one
 * install it only for their own duration.
 */
#include "look/BarlowFonts.h"
#include "look/CorvaleLookAndFeel.h"
#include "look/LookTestImages.h"

#include <gtest/gtest.h>

using LF = CorvaleLookAndFeel;
using namespace looktest;

TEST (BarlowFonts, GivesTheEmbeddedStyleAtTheHeight)
{
    const auto font = BarlowFonts::font ("SemiBold", 18.515f);
    EXPECT_FLOAT_EQ (font.getHeight(), 18.515f);
    // The family name is the same for each weight, so only the style tells which face was chosen.
    EXPECT_EQ (font.getTypefacePtr()->getName(), "Barlow");
    EXPECT_EQ (font.getTypefacePtr()->getStyle(), "SemiBold");
    EXPECT_EQ (BarlowFonts::font ("Bold", 12.0f).getTypefacePtr()->getStyle(), "Bold");
}

TEST (BarlowFonts, UnknownStyleNamesFallBackToRegular)
{
    const auto regular = BarlowFonts::font ("Regular", 12.0f).getTypefacePtr();
    EXPECT_EQ (regular->getStyle(), "Regular");
    // The lookup is case-sensitive: "bold" falls back although "Bold" exists. Comparing the
    // typeface pointers shows that the fallback hands out the very same Regular object, not a
    // second copy of it.
    for (const auto* style : {"bold", "", "Heavy", "semibold"})
        EXPECT_EQ (BarlowFonts::font (style, 12.0f).getTypefacePtr(), regular) << style;
}

TEST (BarlowFonts, BoldTextIsWiderThanRegular)
{
    // The three files really are different weights, not one face three times.
    const auto width = [] (const char* style)
    { return BarlowFonts::font (style, 40.0f).getStringWidthFloat ("TONVIK"); };
    EXPECT_LT (width ("Regular"), width ("SemiBold"));
    EXPECT_LT (width ("SemiBold"), width ("Bold"));
}

TEST (CorvaleLookAndFeel, FontFunctionsScaleTheNominalSize)
{
    // Each function multiplies the nominal size by its own factor: uiFont turns 14 into 14.329,
    // about 1.0235 times, while nameFont and displayFont share 1.3225, so 14 becomes 18.515 and 12
    // becomes 15.87.
    EXPECT_NEAR (LF::uiFont (14.0f).getHeight(), 14.329f, 0.001f);
    EXPECT_EQ (LF::uiFont (14.0f).getTypefacePtr()->getStyle(), "Regular");
    EXPECT_EQ (LF::uiFont (14.0f, 1).getTypefacePtr()->getStyle(), "Bold");
    EXPECT_NEAR (LF::nameFont (14.0f).getHeight(), 18.515f, 0.001f);
    EXPECT_EQ (LF::nameFont (14.0f).getTypefacePtr()->getStyle(), "SemiBold");
    EXPECT_NEAR (LF::displayFont (12.0f, 1).getHeight(), 15.87f, 0.001f);
    // Extra kerning is a proportion of the font height, so the added letter spacing grows with the
    // text.
    EXPECT_FLOAT_EQ (LF::displayFont (12.0f, 1).getExtraKerningFactor(), 0.06f);
}

TEST (CorvaleLookAndFeel, FontsAskedForByNameAreBarlowOnce_Installed)
{
    LF lookAndFeel;
    // Fonts asked for by name find their typeface through the default look and feel, so it has to
    // be installed before the typefaces below are requested.
    juce::LookAndFeel::setDefaultLookAndFeel (&lookAndFeel);
    // A plain Font names the default sans-serif face; a bold one asks for a style by name.
    const juce::Font plain (20.0f);
    const juce::Font bold ("Barlow", 20.0f, juce::Font::bold);
    EXPECT_EQ (plain.getTypefacePtr()->getName(), "Barlow");
    EXPECT_EQ (bold.getTypefacePtr()->getStyle(), "Bold");
    // The default is shared by the whole process. Null brings back the built-in one before the
    // local object goes out of scope, and the checks above are EXPECTs so that a failure still
    // reaches this line.
    juce::LookAndFeel::setDefaultLookAndFeel (nullptr);
}

TEST (CorvaleLookAndFeel, SceneColoursAndTheirFallback)
{
    // Valid indices are 0 to 3; -1 and 4 are the nearest values outside on either side and must
    // give the dim text colour.
    const std::pair<int, juce::Colour> cases[] = {{0, LF::sceneA}, {1, LF::sceneB},   {2, LF::sceneC},
                                                  {3, LF::sceneD}, {-1, LF::textDim}, {4, LF::textDim}};
    for (const auto& [index, colour] : cases)
        EXPECT_EQ (LF::sceneColour (index), colour) << index;
    EXPECT_EQ (LF::sceneB, LF::statusOk);
    // The channels are alpha, red, green, blue, so the accent has red 57, green 179 and blue 230.
    // The checks further down that look for much blue and little red rely on this.
    EXPECT_EQ (LF::accent.getARGB(), 0xff39b3e6u);
}

TEST (CorvaleLookAndFeel, StandardControlsTakeThePalette)
{
    LF lookAndFeel;
    juce::ListBox list;
    list.setLookAndFeel (&lookAndFeel);
    list.setSize (120, 80);
    const auto image = renderComponent (list);
    // The list has no model and so no rows, which leaves plain list background at its centre.
    EXPECT_TRUE (near (pixel (image, 60, 40), LF::field));

    juce::DocumentWindow window ("w", lookAndFeel.findColour (juce::ResizableWindow::backgroundColourId), 0);
    EXPECT_EQ (window.getBackgroundColour(), LF::background);
    EXPECT_EQ (lookAndFeel.findColour (juce::PopupMenu::highlightedBackgroundColourId),
               LF::accent.withAlpha (0.3f));
    EXPECT_EQ (lookAndFeel.findColour (juce::ScrollBar::trackColourId), juce::Colours::transparentBlack);
    // The list does not own the look and feel, so it lets go of it before both are destroyed.
    list.setLookAndFeel (nullptr);
}

TEST (GlyphIcons, BuiltInGlyphsDrawWithoutTheirFont)
{
    // The minimise bar: a horizontal line through the middle of the square, whatever fonts exist.
    const auto image = render (
        48, 48,
        [] (juce::Graphics& g) {
            LF::drawGlyphIcon (g, (wchar_t)0xE921, "Segoe MDL2 Assets", {0, 0, 48, 48}, juce::Colours::white);
        });
    const auto lit = litBounds (image);
    // The middle of the 48-pixel square is y 24. The limits 5 and 43 leave at least five empty
    // pixels at each end of the line.
    EXPECT_NEAR (lit.getCentreY(), 24, 1);
    EXPECT_LE (lit.getHeight(), 4);
    EXPECT_GE (lit.getX(), 5);
    EXPECT_LE (lit.getRight(), 43);
}

TEST (GlyphIcons, CentredInAWideArea)
{
    const auto image = render (
        96, 24,
        [] (juce::Graphics& g) {
            LF::drawGlyphIcon (g, (wchar_t)0xE922, "Segoe MDL2 Assets", {0, 0, 96, 24}, juce::Colours::white);
        });
    const auto lit = litBounds (image);
    // The glyph gets a 24-pixel square in the middle of the 96-pixel width, from x 36 to 60,
    // instead of being stretched or set at the left.
    EXPECT_NEAR (lit.getCentreX(), 48, 1);
    EXPECT_GE (lit.getX(), 36);
}

TEST (GlyphIcons, AGlyphNoFontHasDrawsNothingRatherThanABox)
{
    const auto image = render (
        40, 40,
        [] (juce::Graphics& g)
        {
            // All the attempts share one image, so a mark left by any of them fails the single
            // count below.
            LF::drawGlyphIcon (g, (wchar_t)0xE999, "Segoe MDL2 Assets", {0, 0, 40, 40}, juce::Colours::white);
            LF::drawGlyphIcon (g, (wchar_t)0xF8FF, "Segoe UI Symbol", {0, 0, 40, 40}, juce::Colours::white);
            // An installed font without the code point answers with its missing-glyph box.
            LF::drawGlyphIcon (g, (wchar_t)0xE999, "DejaVu Sans", {0, 0, 40, 40}, juce::Colours::white);
        });
    // A threshold of 1 counts even the faintest antialiased pixel.
    EXPECT_EQ (litCount (image, 1), 0);
}

TEST (GlyphIcons, SymbolsOfAWindowsFontComeFromALinuxSymbolFont)
{
    // The result depends on a font of the machine, so without it the test is skipped rather than
    // failed.
    if (!juce::Font::findAllTypefaceNames().contains ("DejaVu Sans"))
        GTEST_SKIP() << "no Linux symbol font installed";
    const auto image = render (
        40, 40,
        [] (juce::Graphics& g) {
            LF::drawGlyphIcon (g, (wchar_t)0x2605, "Segoe UI Symbol", {0, 0, 40, 40}, juce::Colours::white);
        });
    const auto lit = litBounds (image);
    // Only the longer side has to fill the 40-pixel square, as the star keeps its proportions; two
    // pixels are allowed for soft edges.
    EXPECT_GE (juce::jmax (lit.getWidth(), lit.getHeight()), 38); // a star fitted to the square
    EXPECT_GT (pixel (image, 20, 8).getAlpha(), 200);             // its top point, in the middle
    EXPECT_EQ (pixel (image, 2, 2).getAlpha(), 0);                // not a box
}

TEST (GlyphIcons, GlyphsFromAFontAreFittedIntoTheArea)
{
    const auto image =
        render (60, 60,
                [] (juce::Graphics& g) {
                    LF::drawGlyphIcon (g, (wchar_t)'W', "Barlow", {10, 10, 40, 40}, juce::Colours::white);
                });
    const auto lit = litBounds (image);
    ASSERT_FALSE (lit.isEmpty());
    // The area runs from 10 to 50; one more pixel on each side leaves room for antialiasing.
    EXPECT_TRUE (juce::Rectangle<int> (9, 9, 42, 42).contains (lit));
    EXPECT_GE (lit.getWidth(), 38); // a wide letter spans the width
}

TEST (HeaderLogo, IsTheCroppedPictureFittedAndCentred)
{
    const auto picture = LF::headerLogo (true);
    ASSERT_TRUE (picture.isValid());
    // The width calculation below uses these same numbers, so a new crop of the picture means
    // changing both places.
    EXPECT_EQ (picture.getBounds(), juce::Rectangle<int> (1345, 429));

    // A wide area: the logo keeps its proportions and sits in the middle.
    const auto image = render (400, 64,
                               [] (juce::Graphics& g) {
                                   LF::drawHeaderLogo (g, {0, 0, 400, 64}, true);
                               });
    const auto lit = litBounds (image);
    // The height limits the fit: 64 * 1345 / 429 is about 200.7. Centred in 400 pixels, the logo
    // runs from about 100 to 300, so the checks accept 99 to 301.
    const auto drawnWidth = 64.0f * 1345.0f / 429.0f;
    EXPECT_GE (lit.getX(), juce::roundToInt ((400 - drawnWidth) / 2) - 1);
    EXPECT_LE (lit.getRight(), juce::roundToInt ((400 + drawnWidth) / 2) + 1);
    // At least about 160 of those pixels must be lit, which rules out a logo drawn too small
    // inside the right limits.
    EXPECT_GT (lit.getWidth(), drawnWidth * 0.8f);

    // The same size again, and at another display scale, draws the same picture.
    const auto again = render (400, 64,
                               [] (juce::Graphics& g) {
                                   LF::drawHeaderLogo (g, {0, 0, 400, 64}, true);
                               });
    EXPECT_TRUE (samePixels (image, again));
    const auto doubled = render (
        400, 64,
        [] (juce::Graphics& g) {
            LF::drawHeaderLogo (g, {0, 0, 400, 64}, true);
        },
        {}, 2.0f);
    // The doubled image is 800 x 128 and is measured in its own pixels, hence twice the width. The
    // empty braces above give a transparent ground, which litBounds needs.
    EXPECT_NEAR (litBounds (doubled).getWidth(), 2 * lit.getWidth(), 3);
}

TEST (HeaderLogo, AnEmptyAreaDrawsNothing)
{
    const auto image = render (50, 50,
                               [] (juce::Graphics& g)
                               {
                                   // One call has no width and the other no height, so both ways
                                   // for an area to be empty are covered.
                                   LF::drawHeaderLogo (g, {0, 0, 0, 50}, false);
                                   LF::drawLogoWaveform (g, {0, 0, 50, 0});
                               });
    EXPECT_EQ (litCount (image, 1), 0);
}

TEST (HeaderLogo, WaveformMarkFillsItsSquare)
{
    const auto image = render (64, 64, [] (juce::Graphics& g) { LF::drawLogoWaveform (g, {0, 0, 64, 64}); });
    const auto lit = litBounds (image);
    EXPECT_GT (lit.getWidth(), 40);
    EXPECT_GT (lit.getHeight(), 40);
    // The mark is in the accent blue, and the wordmark's white is cut away.
    EXPECT_GT (
        countWhere (image, [] (juce::Colour c) { return c.getAlpha() > 220 && near (c, LF::accent, 30); }),
        150);
    // The accent has a red of only 57, so a red above 150 points to leftover white. Faint pixels
    // are left out because their colour is imprecise once the alpha is divided back out.
    EXPECT_EQ (countWhere (image, [] (juce::Colour c) { return c.getAlpha() > 100 && c.getRed() > 150; }), 0);
}

TEST (Painters, LedOnGlowsBeyondItsBodyAndOffIsFaint)
{
    const auto on = render (40, 40,
                            [] (juce::Graphics& g) {
                                LF::drawLed (g, {20, 20}, 10, LF::statusOk, true);
                            });
    const auto off = render (40, 40,
                             [] (juce::Graphics& g) {
                                 LF::drawLed (g, {20, 20}, 10, LF::statusOk, false);
                             });
    // The low threshold of 8 lets the faint glow count; with the default of 60 much of it could be
    // missed.
    EXPECT_GT (litBounds (on, 8).getWidth(), 14); // the glow reaches past the 10-pixel body
    // Here a threshold of 1 catches any trace, and 11 allows the 10-pixel body one soft edge
    // pixel, so an unlit LED cannot have a glow.
    EXPECT_LE (litBounds (off, 1).getWidth(), 11);
    EXPECT_GT (pixel (on, 20, 20).getAlpha(), 240);
    EXPECT_LT (pixel (off, 20, 20).getAlpha(), 60);
}

TEST (Painters, DifficultyIsColouredByItsClampedValue)
{
    // The badge ground in a corner, away from the number.
    const auto ground = [] (int difficulty)
    {
        return pixel (render (60, 30,
                              [difficulty] (juce::Graphics& g) {
                                  LF::drawDifficultyBadge (g, {0, 0, 60, 30}, difficulty);
                              }),
                      3, 15);
    };
    // The colour is clamped to 1 to 200: 0 and -20 look like 1, and 250 looks like 200.
    EXPECT_EQ (ground (0), ground (1));
    EXPECT_EQ (ground (-20), ground (1));
    EXPECT_EQ (ground (250), ground (200));
    // Without this check a badge of one constant colour would pass the three comparisons above.
    EXPECT_NE (ground (1), ground (200));
}

TEST (Painters, LargeDifficultiesPrintInTheSmallerFont)
{
    const auto textHeight = [] (int difficulty)
    {
        const auto image = render (80, 40,
                                   [difficulty] (juce::Graphics& g) {
                                       LF::drawDifficultyBadge (g, {0, 0, 80, 40}, difficulty);
                                   });
        // The badge ground has to stay at an alpha of 150 or less for this to measure the digits;
        // otherwise both heights would be that of the badge.
        return boundsWhere (image, [] (juce::Colour c) { return c.getAlpha() > 150; }).getHeight();
    };
    EXPECT_GT (textHeight (99), textHeight (250));
    EXPECT_GT (textHeight (250), 5); // "250" is printed, not clamped away
}

TEST (Painters, GripLinesStartThreePixelsInsideTheCorner)
{
    const auto image = render (30, 30,
                               [] (juce::Graphics& g) {
                                   LF::drawWindowScaleHandle (g, {0, 0, 30, 30}, false, false);
                               });
    const auto lit = litBounds (image, 100);
    // The right edge is exclusive, so 28 means the last lit pixel is 27, three in from the
    // 30-pixel border.
    EXPECT_NEAR (lit.getRight(), 28, 1);
    EXPECT_NEAR (lit.getBottom(), 28, 1);
    // The longest line reaches 15 pixels to the left of that last pixel, to x 12.
    EXPECT_NEAR (lit.getX(), 27 - 15, 1);
    const auto hovered = render (30, 30,
                                 [] (juce::Graphics& g) {
                                     LF::drawWindowScaleHandle (g, {0, 0, 30, 30}, true, false);
                                 });
    // This point has to lie on a grip line. If the lines move, it reads transparent black, and the
    // check fails because blue is no longer above red.
    const auto colour = pixel (hovered, 22, 26);
    EXPECT_GT (colour.getBlue(), colour.getRed() + 60); // accent blue when hovered
}

TEST (Painters, FavouriteStarOnIsFilledOffIsOutlined)
{
    const auto on = render (40, 40,
                            [] (juce::Graphics& g) {
                                LF::drawFavoriteStar (g, {0, 0, 40, 40}, true);
                            });
    const auto off = render (40, 40,
                             [] (juce::Graphics& g) {
                                 LF::drawFavoriteStar (g, {0, 0, 40, 40}, false);
                             });
    EXPECT_TRUE (near (pixel (on, 20, 20), LF::accent));
    // The outlined star must leave its centre fully empty, not just paler.
    EXPECT_EQ (pixel (off, 20, 20).getAlpha(), 0);
    // Comparing the two counts avoids fixing an exact area for either star.
    EXPECT_GT (litCount (on), 2 * litCount (off));
}

TEST (Painters, LessonBadgeIsACircleWithAWhitePlayMark)
{
    const auto image = render (40, 28,
                               [] (juce::Graphics& g) {
                                   LF::drawLessonBadge (g, {0, 0, 40, 28}, LF::lessonRed);
                               });
    const auto lit = litBounds (image);
    // The diameter is the shorter side, 28, and the circle is centred in the 40-pixel width, so it
    // spans x 6 to 34.
    EXPECT_NEAR (lit.getWidth(), 28, 1);
    EXPECT_NEAR (lit.getCentreX(), 20, 1);
    EXPECT_TRUE (near (pixel (image, 20, 14), juce::Colours::white, 20));
    // Three pixels below the top in the middle column is inside the circle but still above the
    // play mark.
    EXPECT_TRUE (near (pixel (image, 20, 3), LF::lessonRed));
}
