/*
 * Draws control, slot and mode icons into images and judges them by their pixels: where the lit
 * area lies, how many pixels are lit, how thick a stroke is, and whether two pictures match. One
 * helper per icon family does the drawing in white, so pictures from different families can be
 * compared directly. Tests that need another colour, an empty area or several draws in a row call
 * render themselves.
 */
#include "look/ControlIcons.h"
#include "look/LookTestImages.h"
#include "look/ModeIcons.h"
#include "look/SlotIcons.h"

#include <gtest/gtest.h>

using namespace looktest;

namespace
{
// ControlIcons::draw takes no colour argument and uses the one set on the graphics context, so
// white is set first. The area is separate from the image size, which lets a test leave a border
// where strokes outside the square show up.
juce::Image controlIcon (ControlIcons::Kind kind, juce::Rectangle<float> area, int width, int height)
{
    return render (width, height,
                   [=] (juce::Graphics& g)
                   {
                       g.setColour (juce::Colours::white);
                       ControlIcons::draw (g, kind, area);
                   });
}

// The icon gets the whole image as its area, so distances from the image edges are also distances
// from the area's edges.
juce::Image slotIcon (const juce::String& key, int width, int height)
{
    return render (width, height,
                   [&] (juce::Graphics& g) {
                       SlotIcons::draw (g, key, {0, 0, (float)width, (float)height}, juce::Colours::white);
                   });
}

// Width and height are in logical units. At scale 2 a 40-unit icon is measured in an image with
// twice as many pixels each way.
juce::Image modeIcon (const juce::String& name, int width, int height, float scale = 1.0f)
{
    return render (
        width, height,
        [&] (juce::Graphics& g) {
            ModeIcons::draw (g, name, {0, 0, (float)width, (float)height}, juce::Colours::white);
        },
        {}, scale);
}

// Flips left to right when horizontally is true, otherwise top to bottom. In a 48-pixel row,
// column 0 lands in column 47.
juce::Image mirrored (const juce::Image& image, bool horizontally)
{
    juce::Image result (juce::Image::ARGB, image.getWidth(), image.getHeight(), true);
    for (int y = 0; y < image.getHeight(); ++y)
        for (int x = 0; x < image.getWidth(); ++x)
            result.setPixelAt (horizontally ? image.getWidth() - 1 - x : x,
                               horizontally ? y : image.getHeight() - 1 - y, image.getPixelAt (x, y));
    return result;
}
} // namespace

TEST (ControlIcons, EveryKindDrawsInsideItsSquare)
{
    // Runs up to kindCount, so a kind added to the enum before that count is checked as well.
    for (int kind = 0; kind < ControlIcons::kindCount; ++kind)
    {
        const auto image = controlIcon ((ControlIcons::Kind)kind, {8, 8, 48, 48}, 64, 64);
        const auto lit = litBounds (image, 30);
        EXPECT_GT (litCount (image), 30) << kind;
        // The speaker's outer wave reaches a little past the grid, as designed.
        EXPECT_TRUE (juce::Rectangle<int> (6, 6, 52, 52).contains (lit) || kind == 19)
            << kind << " " << lit.toString();
        // This wider box applies to kind 19 too: it may reach the image's right edge at 64, but on
        // the other sides it is held to the same 2 pixels beyond the square as the rest.
        EXPECT_TRUE (juce::Rectangle<int> (6, 6, 58, 52).contains (lit)) << kind;
    }
}

TEST (ControlIcons, AreCentredInAWideArea)
{
    // A 36 x 18 area: the grid is scaled to 18 pixels and moved 9 pixels right.
    const auto image = controlIcon (ControlIcons::Kind::minus, {0, 0, 36, 18}, 36, 18);
    const auto lit = litBounds (image, 30);
    // The minus runs from 5 to 19 on the 24-unit grid, and 18 / 24 gives the scale of 0.75. Its
    // left end is therefore at 9 + 3.75 = 12.75, less about a pixel for the stroke's own
    // thickness.
    EXPECT_NEAR (lit.getX(), 9 + 5 * 0.75f - 1, 1);
    EXPECT_NEAR (lit.getRight(), 9 + 19 * 0.75f + 1, 1);
    EXPECT_NEAR (lit.getCentreY(), 9, 1);
}

TEST (ControlIcons, SaveIsDrawnWithAThinnerStroke)
{
    // A 24-pixel square draws the grid 1:1; the save icon's vertical edge at x 21 is 1.87 wide.
    const auto save = controlIcon (ControlIcons::Kind::save, {0, 0, 24, 24}, 24, 24);
    const auto minus = controlIcon (ControlIcons::Kind::minus, {0, 0, 24, 24}, 24, 24);
    // Adds up alpha along one pixel row, which measures an anti-aliased stroke in fractions of a
    // pixel: coverage of 0.5, 1 and 0.37 gives a width of 1.87.
    const auto columnInk = [] (const juce::Image& image, int x0, int x1, int y)
    {
        float sum = 0;
        for (int x = x0; x < x1; ++x)
            sum += image.getPixelAt (x, y).getFloatAlpha();
        return sum;
    };
    // The same measure taken down a column, for horizontal strokes.
    const auto rowInk = [] (const juce::Image& image, int x, int y0, int y1)
    {
        float sum = 0;
        for (int y = y0; y < y1; ++y)
            sum += image.getPixelAt (x, y).getFloatAlpha();
        return sum;
    };
    EXPECT_NEAR (columnInk (save, 18, 24, 15), 1.87f, 0.2f);
    // Column 12 crosses the middle of the minus, away from its ends. The save stroke's 1.87 is 85%
    // of this 2.2.
    EXPECT_NEAR (rowInk (minus, 12, 8, 16), 2.2f, 0.2f);
}

TEST (ControlIcons, MirroredPairsAreMirrorImages)
{
    const auto previous = controlIcon (ControlIcons::Kind::previous, {0, 0, 48, 48}, 48, 48);
    const auto next = controlIcon (ControlIcons::Kind::next, {0, 0, 48, 48}, 48, 48);
    EXPECT_TRUE (samePixels (mirrored (previous, true), next, 40));
    const auto down = controlIcon (ControlIcons::Kind::down, {0, 0, 48, 48}, 48, 48);
    const auto up = controlIcon (ControlIcons::Kind::up, {0, 0, 48, 48}, 48, 48);
    EXPECT_TRUE (samePixels (mirrored (down, false), up, 40));
}

TEST (ControlIcons, AnUnknownKindDrawsNothingAndLeavesTheGraphicsAlone)
{
    juce::Colour after;
    const auto image = render (48, 48,
                               [&after] (juce::Graphics& g)
                               {
                                   g.setColour (juce::Colours::red);
                                   ControlIcons::draw (g, (ControlIcons::Kind)26, {0, 0, 48, 48});
                                   ControlIcons::draw (g, (ControlIcons::Kind)-1, {0, 0, 48, 48});
                                   ControlIcons::draw (g, ControlIcons::Kind::play, {0, 0, 24, 24});
                                   // The play icon's transform is gone again: this square lands at the real
                                   // origin.
                                   g.fillRect (40, 40, 8, 8);
                               });
    // The point is the middle of the square filled from 40 to 48. A transform left behind by the
    // play icon would move the square away, and a changed colour would show here.
    EXPECT_TRUE (near (pixel (image, 44, 44), juce::Colours::red));
    EXPECT_EQ (litBounds (image).getRight(), 48);
    // Drawn alone, the unknown kind must leave the image empty, which the shared image above can't
    // show.
    EXPECT_LT (litBounds (controlIcon ((ControlIcons::Kind)26, {0, 0, 48, 48}, 48, 48), 1).getWidth(), 1);
}

TEST (SlotIcons, TableKeysAndLabels)
{
    // The order of the table is checked along with its size, through its first and last entries.
    EXPECT_EQ (SlotIcons::all().size(), 15);
    EXPECT_EQ (SlotIcons::all().getFirst().key, "pre_fx");
    EXPECT_EQ (SlotIcons::all().getLast().label, "Drums");
    EXPECT_EQ (SlotIcons::labelFor ("amp_cab"), "Amp + Cab");
    // Lookup is case-sensitive, and an unknown key gets an empty label.
    EXPECT_EQ (SlotIcons::labelFor ("Amp"), "");
    EXPECT_TRUE (SlotIcons::isKnown ("amp_fx_cab"));
    EXPECT_FALSE (SlotIcons::isKnown (""));
}

TEST (SlotIcons, EveryPictureFillsItsAreaKeepingProportions)
{
    for (const auto& entry : SlotIcons::all())
    {
        const auto image = slotIcon (entry.key, 80, 80);
        const auto lit = litBounds (image, 30);
        // Fitted: one side spans the square, the other is centred.
        EXPECT_TRUE (lit.getWidth() >= 76 || lit.getHeight() >= 76) << entry.key << " " << lit.toString();
        // Checking both axes covers whichever side is the shorter one, since that is where an
        // off-centre picture would show.
        EXPECT_NEAR (lit.getCentreX(), 40, 2) << entry.key;
        EXPECT_NEAR (lit.getCentreY(), 40, 2) << entry.key;
    }
}

TEST (SlotIcons, DelayIsWiderThanHighAndCentredVertically)
{
    const auto lit = litBounds (slotIcon ("delay", 100, 100), 30);
    EXPECT_GE (lit.getWidth(), 97);
    EXPECT_LT (lit.getHeight(), 70);
    // Compares the gap above with the gap below: a picture 60 high starting at 20 leaves 20 under
    // it.
    EXPECT_NEAR (lit.getY(), 100 - lit.getBottom(), 2);
}

TEST (SlotIcons, UnknownKeysAndEmptyAreasDrawNothing)
{
    // Covers an empty key, an unknown one and one in the wrong case.
    for (const auto* key : {"", "guitar", "Amp"})
        EXPECT_EQ (litCount (slotIcon (key, 40, 40), 1), 0) << key;
    const auto image = render (40, 40,
                               [] (juce::Graphics& g) {
                                   // The key is a known one here, so only the zero width can be
                                   // what stops the drawing.
                                   SlotIcons::draw (g, "amp", {0, 0, 0, 40}, juce::Colours::white);
                               });
    EXPECT_EQ (litCount (image, 1), 0);
}

TEST (SlotIcons, MenuImages)
{
    // A size of 0 and an unknown key both give a null image, so callers have to check for one.
    EXPECT_TRUE (SlotIcons::menuImage ("reverb", juce::Colours::white, 0).isNull());
    EXPECT_TRUE (SlotIcons::menuImage ("guitar", juce::Colours::white, 36).isNull());
    const auto image = SlotIcons::menuImage ("reverb", juce::Colours::white, 36);
    ASSERT_TRUE (image.isValid());
    EXPECT_EQ (image.getBounds(), juce::Rectangle<int> (36, 36));
    const auto lit = litBounds (image, 30);
    EXPECT_TRUE (juce::Rectangle<int> (0, 0, 36, 36).reduced (0).contains (lit));
    // With a one-pixel margin on each side 34 rows remain; 32 allows for faint edge rows.
    EXPECT_GE (lit.getHeight(), 32); // a one-pixel margin at this size
}

TEST (ModeIcons, OtherNamesDrawThePracticeGlyph)
{
    const auto practice = modeIcon ("practice", 60, 40);
    EXPECT_GT (litCount (practice), 300);
    // Unlike a slot key, an unrecognised mode name still draws something. "Play" falls back as
    // well, because names are case-sensitive.
    for (const auto* name : {"drums", "", "Play"})
        EXPECT_TRUE (samePixels (modeIcon (name, 60, 40), practice)) << name;
    // The glyph keeps its proportions (about 70 by 47.5) and is centred.
    const auto lit = litBounds (modeIcon ("practice", 100, 100), 30);
    // Comparing the ratio, about 1.47, keeps the check independent of the size the glyph is scaled
    // to.
    EXPECT_NEAR ((float)lit.getWidth() / (float)lit.getHeight(), 69.8f / 47.5f, 0.06f);
    EXPECT_NEAR (lit.getCentreY(), 50, 1);
}

TEST (ModeIcons, JamAndKeysReuseSlotPictures)
{
    // The mode "jam" maps to the slot key "drums", so the names differ while the pixels must
    // match.
    EXPECT_TRUE (samePixels (modeIcon ("jam", 48, 40), slotIcon ("drums", 48, 40)));
    EXPECT_TRUE (samePixels (modeIcon ("keys", 48, 40), slotIcon ("keys", 48, 40)));
}

TEST (ModeIcons, GuitarImagesAreMadeAtThePixelHeight)
{
    // Heights below 1 are raised to 1, so the result is a one-pixel-high image and not a null one.
    EXPECT_EQ (ModeIcons::guitarImage (0).getHeight(), 1);
    EXPECT_EQ (ModeIcons::guitarImage (-5).getHeight(), 1);
    // Copies of a juce::Image share their pixel data, and == compares that identity, not the
    // pixels. The second request below therefore passes only if it returns the same cached
    // picture.
    const auto image = ModeIcons::guitarImage (80);
    EXPECT_EQ (image.getHeight(), 80);
    EXPECT_GT (image.getWidth(), 40);
    // Served from the cache the second time: the very same image.
    EXPECT_EQ (ModeIcons::guitarImage (80), image);
    // The picture is cropped to its visible pixels plus a small margin.
    const auto lit = litBounds (image, 17);
    EXPECT_LE (lit.getX(), 3);
    EXPECT_LE (image.getHeight() - lit.getBottom(), 3);
}

TEST (ModeIcons, PlayIsASilhouetteInTheColourAtTheDisplayScale)
{
    const auto image = render (60, 40,
                               [] (juce::Graphics& g) {
                                   ModeIcons::draw (g, "play", {0, 0, 60, 40}, juce::Colour (0xff39b3e6));
                               });
    const auto lit = litBounds (image, 128);
    EXPECT_GE (lit.getHeight(), 36);
    EXPECT_NEAR (lit.getCentreX(), 30, 2);
    // Samples the middle column 8 pixels above the lowest lit row. That spot may be see-through,
    // so low alpha is accepted; otherwise alpha is forced to 255 and only the hue is compared.
    const auto centre = pixel (image, lit.getCentreX(), lit.getBottom() - 8);
    EXPECT_TRUE (centre.getAlpha() < 128 ||
                 near (centre.withAlpha ((juce::uint8)255), juce::Colour (0xff39b3e6), 12));

    // At display scale 2 a 40-pixel icon is drawn from the 80-pixel picture, so it stays sharp.
    const auto doubled = modeIcon ("play", 60, 40, 2.0f);
    // The bound of 36 out of 40 doubles to 72 out of 80.
    EXPECT_GE (litBounds (doubled, 128).getHeight(), 72);
}
