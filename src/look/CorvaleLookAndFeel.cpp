/*
 * Supplies the fixed colours, the Barlow font choices and the static painters for icons, logos,
 * lamps and badges that components call while painting. The constructor copies the palette into
 * JUCE colour ids, and getTypefaceForFont steers font requests to the embedded faces. Icons come
 * from built-in paths first and from a font outline second, while logo pictures are cropped once
 * and then resampled per device size. Glyph outlines, pictures and scaled copies live in
 * function-level statics without a lock, so painting has to stay on one thread.
 */
#include "look/CorvaleLookAndFeel.h"

#include "look/BarlowFonts.h"
#include "look/MacWindowChrome.h"
#include "look/PicturesAhead.h"

#include <map>
#include <utility>

// Values are 0xAARRGGBB, all fully opaque; painters add transparency with withAlpha. C++ does not
// fix the order of initialisation between source files, so a global object elsewhere must not read
// these colours in its own constructor.
const juce::Colour CorvaleLookAndFeel::background{0xff0a0e14};
const juce::Colour CorvaleLookAndFeel::panel{0xff121821};
const juce::Colour CorvaleLookAndFeel::panelOutline{0xff212a36};
const juce::Colour CorvaleLookAndFeel::field{0xff18202b};
const juce::Colour CorvaleLookAndFeel::accent{0xff39b3e6};
const juce::Colour CorvaleLookAndFeel::textPrimary{0xffebe8e2};
const juce::Colour CorvaleLookAndFeel::textDim{0xff7f8995};
const juce::Colour CorvaleLookAndFeel::statusOk{0xff5ecf8a};
const juce::Colour CorvaleLookAndFeel::statusWarn{0xffe6c35c};
const juce::Colour CorvaleLookAndFeel::dub{0xffee8550};
const juce::Colour CorvaleLookAndFeel::sceneA{0xff3d9be9};
const juce::Colour CorvaleLookAndFeel::sceneB{0xff5ecf8a};
const juce::Colour CorvaleLookAndFeel::sceneC{0xffe8a54b};
const juce::Colour CorvaleLookAndFeel::sceneD{0xffc47be0};
const juce::Colour CorvaleLookAndFeel::lessonRed{0xffe5484d};

namespace
{
// Multiplies the size in uiFont, displayFont and nameFont on top of their own factors, so a
// requested size is not the final height: 10 becomes about 10.2 in uiFont and 13.2 in the other
// two.
constexpr float fontScale = 1.15f;

// ---- Glyph icons ---------------------------------------------------------------------------

// Built-in drawings on a 24-unit grid, so these icons look the same whatever fonts exist.
bool builtInGlyph (wchar_t glyph, juce::Path& filled, juce::Path& stroked)
{
    // Adds one open line through the points. The first point is read without a check, so the list
    // must not be empty.
    const auto polyline = [&stroked] (std::initializer_list<juce::Point<float>> points)
    {
        auto it = points.begin();
        stroked.startNewSubPath (*it);
        for (++it; it != points.end(); ++it)
            stroked.lineTo (*it);
    };

    // The case 0x1F4DA needs more than 16 bits, so it can match only where wchar_t is 32 bits
    // wide, as on Linux and macOS.
    switch ((juce::juce_wchar)glyph)
    {
    case 0x266B:
        // Two note heads, two stems and a slanted beam. The beam ends at x 20.6, the outer edge of
        // the right stem (19 + 1.6).
        filled.addEllipse (2.5f, 16.0f, 7.0f, 5.0f);
        filled.addEllipse (13.5f, 14.0f, 7.0f, 5.0f);
        filled.addRectangle (8.0f, 4.5f, 1.6f, 14.0f);
        filled.addRectangle (19.0f, 2.5f, 1.6f, 14.0f);
        filled.startNewSubPath (8.0f, 4.5f);
        filled.lineTo (20.6f, 2.5f);
        filled.lineTo (20.6f, 6.0f);
        filled.lineTo (8.0f, 8.0f);
        filled.closeSubPath();
        return true;
    case 0xE712:
        // Dots 3.2 wide at steps of 7 span 3.4 to 20.6, which centres the row on 12.
        for (float x : {3.4f, 10.4f, 17.4f})
            filled.addEllipse (x, 10.4f, 3.2f, 3.2f);
        return true;
    case 0xE721:
        // The circle has its centre at 9.5 and radius 6.5, so its rim crosses the diagonal near
        // 14.1; the handle starts there and runs outward.
        stroked.addEllipse (3.0f, 3.0f, 13.0f, 13.0f);
        polyline ({{14.2f, 14.2f}, {21.0f, 21.0f}});
        return true;
    case 0xE73F:
        // The elbows sit at the inner points 9 and 15, so the corners point to the centre; the
        // next case puts them at the outer points 3 and 21.
        polyline ({{9, 3}, {9, 9}, {3, 9}});
        polyline ({{15, 3}, {15, 9}, {21, 9}});
        polyline ({{15, 21}, {15, 15}, {21, 15}});
        polyline ({{9, 21}, {9, 15}, {3, 15}});
        return true;
    case 0xE740:
        polyline ({{3, 9}, {3, 3}, {9, 3}});
        polyline ({{21, 9}, {21, 3}, {15, 3}});
        polyline ({{21, 15}, {21, 21}, {15, 21}});
        polyline ({{3, 15}, {3, 21}, {9, 21}});
        return true;
    case 0xE8BB:
        polyline ({{4, 4}, {20, 20}});
        polyline ({{20, 4}, {4, 20}});
        return true;
    case 0xE921:
        polyline ({{3, 12}, {21, 12}});
        return true;
    case 0xE922:
        stroked.addRectangle (4.0f, 4.0f, 16.0f, 16.0f);
        return true;
    case 0xE923:
        stroked.addRectangle (3.0f, 7.0f, 14.0f, 14.0f);
        // Only the visible part of the rear square: the line starts on the front square's top edge
        // (y 7) and ends on its right edge (x 17).
        polyline ({{7, 7}, {7, 3}, {21, 3}, {21, 17}, {17, 17}});
        return true;
    case 0x1F4DA:
    {
        filled.addRoundedRectangle (3.0f, 5.0f, 4.5f, 16.0f, 0.8f);
        filled.addRoundedRectangle (8.5f, 3.0f, 4.5f, 18.0f, 0.8f);
        // Kept in a path of its own so that the rotation does not turn the two upright blocks. It
        // pivots on the block's bottom centre (14 + 2.25, 6 + 15), and the negative angle, about
        // 20 degrees, tips the top to the left.
        juce::Path leaning;
        leaning.addRoundedRectangle (14.0f, 6.0f, 4.5f, 15.0f, 0.8f);
        leaning.applyTransform (juce::AffineTransform::rotation (-0.35f, 16.25f, 21.0f));
        filled.addPath (leaning);
        return true;
    }
    default:
        // Both paths are still empty here, and false sends drawGlyphIcon on to the named font.
        return false;
    }
}

juce::Path layOutGlyph (juce::juce_wchar glyph, const juce::Font& font)
{
    // The position is of no matter for drawing, since the outline is later scaled to fit, but the
    // shared origin lets glyphOutlineFromFont compare two outlines directly.
    juce::GlyphArrangement arrangement;
    arrangement.addLineOfText (font, juce::String::charToString (glyph), 0.0f, 0.0f);
    juce::Path outline;
    arrangement.createPath (outline);
    return outline;
}

// The symbol fonts named by callers ("Segoe UI Symbol", "Segoe MDL2 Assets") are Windows fonts;
// where the named font is not installed, the first installed of these Linux symbol fonts stands in.
juce::String installedFontFor (const juce::String& fontName)
{
    // Listed once, on the first call; a font installed while the program runs is not noticed.
    static const auto installed = juce::Font::findAllTypefaceNames();
    if (installed.contains (fontName))
        return fontName;
    for (const auto* substitute : {"DejaVu Sans", "Noto Sans Symbols2", "Noto Sans Symbols", "Symbola"})
        if (installed.contains (substitute))
            return substitute;
    // With neither the font nor a substitute installed, the requested name goes through and JUCE
    // picks its own fallback.
    return fontName;
}

// A font that lacks a code point answers with its "missing glyph" box; such an outline counts
// as empty, so a missing glyph draws nothing rather than a box.
juce::Path glyphOutlineFromFont (juce::juce_wchar glyph, const juce::String& fontName)
{
    // Barlow is embedded, so it skips the search through installed fonts. The height of 64 does
    // not set the drawn size, because drawGlyphIcon scales the outline to its area.
    const auto font = fontName == "Barlow"
                          ? BarlowFonts::font ("Regular", 64.0f)
                          : juce::Font (installedFontFor (fontName), 64.0f, juce::Font::plain);
    auto outline = layOutGlyph (glyph, font);
    if (outline.isEmpty())
        return outline;

    // This private-use code point is one that fonts hardly ever define, so its outline is taken as
    // the font's missing-glyph box. Bounds are compared first, which spares building the two
    // strings for most glyphs.
    const auto missing = layOutGlyph ((juce::juce_wchar)0x10FFFD, font);
    if (!missing.isEmpty() && missing.getBounds() == outline.getBounds() &&
        missing.toString() == outline.toString())
        return {};
    return outline;
}

std::map<std::pair<juce::juce_wchar, juce::String>, juce::Path>& glyphCache()
{
    // The font name is part of the key because the same code point has a different outline in
    // another font.
    static std::map<std::pair<juce::juce_wchar, juce::String>, juce::Path> cache;
    return cache;
}

// ---- Logo pictures -------------------------------------------------------------------------

juce::Image& logoPicture()
{
    static juce::Image picture;
    // A failed decode leaves the picture null, so the next call tries again; until then
    // drawPictureFitted draws nothing.
    if (picture.isNull())
    {
        const auto full = PicturesAhead::decodeResource (PicturesAhead::logoResource);
        // A clipped image still refers to the pixels of the full one, and converting an image that
        // is already ARGB returns it as it is. The copy lets the large decoded picture be freed.
        if (full.isValid())
            picture = full.getClippedImage ({137, 193, 1345, 429})
                          .convertedToFormat (juce::Image::ARGB)
                          .createCopy();
        if (picture.isValid())
            picture = juce::SoftwareImageType().convert (picture);
    }
    return picture;
}

juce::Image& waveformPicture()
{
    static juce::Image picture;
    if (picture.isNull())
    {
        const auto full = PicturesAhead::decodeResource (PicturesAhead::logoResource);
        if (full.isValid())
        {
            // Cut from the same resource as the logo, from x 1197 to 1483. The rectangle cleared
            // below is relative to this crop and reaches its bottom edge: 180 + 86 = 266.
            auto copy = juce::SoftwareImageType().convert (full.getClippedImage ({1197, 291, 286, 266})
                                                               .convertedToFormat (juce::Image::ARGB)
                                                               .createCopy());
            // The lower left corner of the mark's box holds part of the wordmark, not the mark.
            copy.clear ({0, 180, 46, 86});
            picture = copy;
        }
    }
    return picture;
}

using SizeCache = std::map<std::pair<int, int>, juce::Image>;

// The key holds the size alone and not the picture, so one cache must serve one picture only;
// otherwise a matching size would return the wrong image. Entries are never removed here.
juce::Image scaledOnce (const juce::Image& picture, int width, int height, SizeCache& cache)
{
    const auto key = std::make_pair (width, height);
    if (const auto found = cache.find (key); found != cache.end())
        return found->second;

    auto image = picture;
    // Shrinks by halves so that no single step skips many source pixels. For 1345 x 429 to 200 x
    // 64 the steps are 672 x 214 and 336 x 107; then 336 is not above 400 and the last rescale
    // finishes the job. Enlarging skips the loop.
    while (image.getWidth() > 2 * width && image.getHeight() > 2 * height)
        image = image.rescaled (juce::jmax (width, image.getWidth() / 2),
                                juce::jmax (height, image.getHeight() / 2),
                                juce::Graphics::highResamplingQuality);
    image = image.rescaled (width, height, juce::Graphics::highResamplingQuality);
    cache[key] = image;
    return image;
}

void drawPictureFitted (juce::Graphics& g, const juce::Image& picture, juce::Rectangle<float> area,
                        SizeCache& cache)
{
    if (picture.isNull() || area.getWidth() <= 0.0f || area.getHeight() <= 0.0f)
        return;

    // Keeps the picture's proportions: a 1345 x 429 picture in an area 100 wide and tall enough
    // becomes 100 x 31.9.
    const auto destination = juce::RectanglePlacement (juce::RectanglePlacement::centred)
                                 .appliedTo (picture.getBounds().toFloat(), area);
    // The cached copy is made in device pixels, so it stays sharp on scaled displays: 100 x 31.9
    // at scale 2 gives 200 x 64. The minimum of 1 covers a tiny area that rounds to zero.
    const auto scale = g.getInternalContext().getPhysicalPixelScaleFactor();
    const auto width = juce::jmax (1, juce::roundToInt (destination.getWidth() * scale));
    const auto height = juce::jmax (1, juce::roundToInt (destination.getHeight() * scale));
    const auto image = scaledOnce (picture, width, height, cache);

    juce::Graphics::ScopedSaveState state (g);
    // Images are drawn with the alpha of the current colour, so one left over from an earlier
    // painter would make the picture faint.
    g.setOpacity (1.0f);
    g.setImageResamplingQuality (juce::Graphics::highResamplingQuality);
    // Rounding to whole pixels can shift the proportions slightly; stretching fills the
    // destination exactly.
    g.drawImage (image, destination, juce::RectanglePlacement::stretchToFit);
}

SizeCache& logoCache (bool forHeader)
{
    // Both maps hold copies of the same logo picture; they are split only by where it is drawn.
    static SizeCache header, other;
    return forHeader ? header : other;
}
} // namespace

// ---- Construction ------------------------------------------------------------------------------

CorvaleLookAndFeel::CorvaleLookAndFeel()
{
    BarlowFonts::font ("Regular", 12.0f);
    setDefaultSansSerifTypefaceName ("Barlow");

    // These are defaults: a colour set on a component itself still wins. Buttons get the same
    // colours on and off, so a toggled state does not show through these ids.
    const std::pair<int, juce::Colour> colours[] = {
        {juce::TextButton::buttonColourId, field},
        {juce::TextButton::buttonOnColourId, field},
        {juce::TextButton::textColourOffId, textPrimary},
        {juce::TextButton::textColourOnId, textPrimary},
        {juce::ComboBox::backgroundColourId, field},
        {juce::ComboBox::textColourId, textPrimary},
        {juce::ComboBox::outlineColourId, panelOutline},
        {juce::ComboBox::arrowColourId, textDim},
        {juce::PopupMenu::backgroundColourId, panel},
        {juce::PopupMenu::textColourId, textPrimary},
        {juce::PopupMenu::highlightedBackgroundColourId, accent.withAlpha (0.3f)},
        {juce::PopupMenu::highlightedTextColourId, textPrimary},
        {juce::ListBox::backgroundColourId, field},
        {juce::ListBox::outlineColourId, panelOutline},
        {juce::ListBox::textColourId, textPrimary},
        {juce::AlertWindow::backgroundColourId, panel},
        {juce::AlertWindow::textColourId, textPrimary},
        {juce::AlertWindow::outlineColourId, panelOutline},
        {juce::ProgressBar::backgroundColourId, field},
        {juce::ProgressBar::foregroundColourId, accent},
        {juce::TextEditor::backgroundColourId, field},
        {juce::TextEditor::textColourId, textPrimary},
        {juce::TextEditor::outlineColourId, panelOutline},
        {juce::TextEditor::focusedOutlineColourId, accent},
        {juce::TextEditor::highlightedTextColourId, textPrimary},
        {juce::TextEditor::highlightColourId, accent.withAlpha (0.35f)},
        {juce::Label::textColourId, textPrimary},
        {juce::Slider::textBoxTextColourId, textPrimary},
        {juce::BubbleComponent::backgroundColourId, field},
        {juce::BubbleComponent::outlineColourId, panelOutline},
        {juce::ResizableWindow::backgroundColourId, background},
        {juce::TableHeaderComponent::backgroundColourId, panel},
        {juce::TableHeaderComponent::textColourId, textDim},
        {juce::TableHeaderComponent::outlineColourId, panelOutline},
        {juce::TableHeaderComponent::highlightColourId, accent.withAlpha (0.12f)},
        {juce::ScrollBar::thumbColourId, textDim.withAlpha (0.45f)},
        {juce::ScrollBar::trackColourId, juce::Colours::transparentBlack},
        {juce::ScrollBar::backgroundColourId, juce::Colours::transparentBlack},
    };
    for (const auto& [id, colour] : colours)
        setColour (id, colour);
}

CorvaleLookAndFeel::~CorvaleLookAndFeel() = default;

juce::Typeface::Ptr CorvaleLookAndFeel::getTypefaceForFont (const juce::Font& font)
{
    const auto name = font.getTypefaceName();
    // Catches both JUCE's placeholder for the default sans-serif font and the family's real name.
    if (name == juce::Font::getDefaultSansSerifFontName() || name == "Barlow")
    {
        const auto style = font.getTypefaceStyle();
        // Must come before the test below, since "SemiBold" also contains "bold" and would get the
        // Bold face. Other styles reduce to two: "Bold Italic" gives Bold and "Italic" gives
        // Regular.
        if (style == "SemiBold")
            return BarlowFonts::typeface ("SemiBold");
        return BarlowFonts::typeface (style.containsIgnoreCase ("bold") ? "Bold" : "Regular");
    }
    return LookAndFeel_V4::getTypefaceForFont (font);
}

// ---- Fonts -------------------------------------------------------------------------------------

juce::Font CorvaleLookAndFeel::uiFont (float size, int flags)
{
    // Only bit 0 is read; other flag bits have no effect.
    return BarlowFonts::font ((flags & 1) != 0 ? "Bold" : "Regular", size * fontScale * 0.89f);
}

juce::Font CorvaleLookAndFeel::displayFont (float size, int flags)
{
    // The extra kerning widens the letter spacing by 6% of the font height, so text measured with
    // another font of this size comes out too narrow.
    return BarlowFonts::font ((flags & 1) != 0 ? "Bold" : "Regular", size * fontScale * 1.15f)
        .withExtraKerningFactor (0.06f);
}

juce::Font CorvaleLookAndFeel::nameFont (float size)
{
    return BarlowFonts::font ("SemiBold", size * fontScale * 1.15f);
}

// ---- Shared painters ---------------------------------------------------------------------------

juce::Colour CorvaleLookAndFeel::sceneColour (int index)
{
    // An index outside 0 to 3, negative ones included, gets the dim text colour.
    switch (index)
    {
    case 0:
        return sceneA;
    case 1:
        return sceneB;
    case 2:
        return sceneC;
    case 3:
        return sceneD;
    default:
        return textDim;
    }
}

void CorvaleLookAndFeel::drawGlyphIcon (juce::Graphics& g, wchar_t glyph, const juce::String& fontName,
                                        juce::Rectangle<float> area, juce::Colour colour)
{
    // The built-in drawings are square, so the shorter side sets their scale.
    const auto s = juce::jmin (area.getWidth(), area.getHeight());
    juce::Path filled, stroked;
    if (builtInGlyph (glyph, filled, stroked))
    {
        if (!stroked.isEmpty())
        {
            juce::Path outline;
            // The width is in grid units and is scaled by s / 24 afterwards, so lines come out 1.1
            // units wide at any size: for s = 16, 1.65 x 16 / 24 = 1.1. The minimum of 1 avoids
            // dividing by zero.
            juce::PathStrokeType (26.4f / juce::jmax (s, 1.0f), juce::PathStrokeType::mitered,
                                  juce::PathStrokeType::butt)
                .createStrokedPath (outline, stroked);
            filled.addPath (outline);
        }
        g.setColour (colour);
        // Scales first, then centres the square: an area of 30 x 20 gives s = 20 and a shift of 5
        // to the right.
        g.fillPath (filled, juce::AffineTransform::scale (s / 24.0f).translated (
                                area.getX() + (area.getWidth() - s) / 2.0f,
                                area.getY() + (area.getHeight() - s) / 2.0f));
        return;
    }

    // The first lookup inserts an empty path, and that emptiness is what triggers the font lookup
    // below. The reference lets the result be stored straight into the cache.
    auto& path = glyphCache()[{(juce::juce_wchar)glyph, fontName}];
    if (path.isEmpty())
        path = glyphOutlineFromFont ((juce::juce_wchar)glyph, fontName);
    if (path.isEmpty())
        return;

    g.setColour (colour);
    // Fits the bounds of the outline itself, proportions kept, so a font glyph fills the area to
    // its edge, whereas built-in drawings keep the margins of their grid.
    g.fillPath (path, path.getTransformToScaleToFit (area, true, juce::Justification::centred));
}

juce::Image CorvaleLookAndFeel::headerLogo (bool)
{
    // The argument makes no difference. The returned image shares its pixels with the stored logo,
    // so a caller must not draw into it.
    return logoPicture();
}

void CorvaleLookAndFeel::drawHeaderLogo (juce::Graphics& g, juce::Rectangle<float> area, bool forHeader)
{
    drawPictureFitted (g, logoPicture(), area, logoCache (forHeader));
}

void CorvaleLookAndFeel::drawLogoWaveform (juce::Graphics& g, juce::Rectangle<float> area)
{
    // Needs a cache apart from the logo's, as the keys do not tell pictures apart.
    static SizeCache cache;
    drawPictureFitted (g, waveformPicture(), area, cache);
}

void CorvaleLookAndFeel::drawLed (juce::Graphics& g, juce::Point<float> centre, float diameter,
                                  juce::Colour colour, bool on)
{
    const auto r = diameter / 2.0f;
    const juce::Rectangle<float> square (centre.x - r, centre.y - r, diameter, diameter);

    if (on)
    {
        // The glow is 2.4 diameters wide, and its gradient fades out at r + 0.7 diameters, exactly
        // its rim: for a diameter of 10, a circle of 24 and a fade radius of 12. It goes down
        // first so that the lamp covers its middle.
        const auto glowSize = juce::jmax (diameter + 1.4f * diameter, 0.0f);
        g.setGradientFill (juce::ColourGradient (colour.withAlpha (0.45f), centre, colour.withAlpha (0.0f),
                                                 {centre.x - r - 0.7f * diameter, centre.y}, true));
        g.fillEllipse (juce::Rectangle<float> (glowSize, glowSize).withCentre (centre));
        g.setGradientFill (
            juce::ColourGradient (colour.brighter (0.6f), centre, colour, {centre.x - r, centre.y}, true));
        g.fillEllipse (square);
        return;
    }

    g.setColour (colour.withAlpha (0.18f));
    g.fillEllipse (square);
    g.setColour (colour.withAlpha (0.35f));
    // The ring is one unit thick and centred on its path, so moving it in by half a unit keeps it
    // inside the lamp's circle.
    const auto inner = juce::jmax (diameter - 1.0f, 0.0f);
    g.drawEllipse (square.getX() + 0.5f, square.getY() + 0.5f, inner, inner, 1.0f);
}

void CorvaleLookAndFeel::drawLessonBadge (juce::Graphics& g, juce::Rectangle<float> area, juce::Colour colour)
{
    const auto d = juce::jmin (area.getWidth(), area.getHeight());
    const auto circle = juce::Rectangle<float> (d, d).withCentre (area.getCentre());
    g.setColour (colour);
    g.fillEllipse (circle);

    // Measures the triangle in fourteenths of the diameter. The tip reaches 3.6 right and the base
    // 2.2 left, which keeps the shape's centre of mass near the middle; at d = 28 these are 7.2
    // and 4.4.
    const auto u = d / 14.0f;
    const auto cx = circle.getCentreX(), cy = circle.getCentreY();
    juce::Path triangle;
    triangle.addTriangle (cx - 2.2f * u, cy - 3.4f * u, cx - 2.2f * u, cy + 3.4f * u, cx + 3.6f * u, cy);
    g.setColour (juce::Colours::white);
    g.fillPath (triangle);
}

void CorvaleLookAndFeel::drawDifficultyBadge (juce::Graphics& g, juce::Rectangle<float> area, int difficulty)
{
    // Maps 1 to 200 onto 0 to 1; values beyond are clamped for the colour only, while the text
    // shows the number as given. 150 gives 0.75, halfway between the middle and the high colour.
    const auto t = (float)(juce::jlimit (1, 200, difficulty) - 1) / 199.0f;
    const auto low = statusOk.interpolatedWith (accent, 0.35f);
    const auto middle = statusWarn;
    // Written out with the same value as lessonRed, so a change to that constant does not reach
    // this colour.
    const auto high = juce::Colour (0xffe5484d).interpolatedWith (textPrimary, 0.18f);
    const auto colour = t <= 0.5f ? low.interpolatedWith (middle, 2.0f * t)
                                  : middle.interpolatedWith (high, 2.0f * (t - 0.5f));

    g.setColour (colour.withAlpha (0.16f));
    g.fillRoundedRectangle (area, 4.0f);
    g.setColour (colour.interpolatedWith (textPrimary, 0.65f));
    // Three digits get a smaller font to fit the same badge.
    g.setFont (displayFont (difficulty < 100 ? 14.0f : 12.0f, 1));
    g.drawText (juce::String (difficulty), area.toNearestInt(), juce::Justification::centred, false);
}

void CorvaleLookAndFeel::drawFavoriteStar (juce::Graphics& g, juce::Rectangle<float> area, bool on)
{
    const auto m = juce::jmin (area.getWidth(), area.getHeight());
    juce::Path star;
    // The outer radius is half the shorter side, so the points touch a circle that just fits the
    // area.
    star.addStar (area.getCentre(), 5, 0.21f * m, 0.5f * m, 0.0f);
    if (on)
    {
        g.setColour (accent);
        g.fillPath (star);
    }
    else
    {
        g.setColour (textDim);
        // The stroke is centred on the path, so the outlined star comes out slightly larger than
        // the filled one.
        g.strokePath (star, juce::PathStrokeType (1.2f));
    }
}

void CorvaleLookAndFeel::drawWindowScaleHandle (juce::Graphics& g, juce::Rectangle<float> area, bool hovered,
                                                bool dragging)
{
    g.setColour (hovered || dragging ? accent.withAlpha (0.95f) : textDim.withAlpha (0.85f));
    // The lines are anchored 3 units in from the bottom right corner. The longest reaches 15
    // further, so the area should be at least 18 each way to hold them.
    const auto cx = area.getRight() - 3.0f, cy = area.getBottom() - 3.0f;
    for (float k : {5.0f, 10.0f, 15.0f})
        g.drawLine (cx - k, cy, cx, cy - k, 2.0f);
}

// ---- Native window hooks -----------------------------------------------------------------------

void CorvaleLookAndFeel::prepareNativeWindow (juce::Component& window)
{
    // Opaque tells JUCE that nothing behind the window needs painting, so the window must fill its
    // whole area itself.
    window.setOpaque (true);
    MacWindowChrome::useDarkTitleBar (window, background);
}

void CorvaleLookAndFeel::bringWindowToFrontAtLaunch (juce::Component& window)
{
    // The argument true also asks for keyboard focus.
    window.toFront (true);
}

// Nothing has to happen before a resize; the work is in endNativeSizeChange.
void CorvaleLookAndFeel::beginNativeSizeChange (juce::Component&) {}

void CorvaleLookAndFeel::hideTooltips()
{
    auto& desktop = juce::Desktop::getInstance();
    // Counts down because hiding a tip takes its window off the desktop and shortens the list;
    // counting up would skip the next entry. A tooltip window placed inside another component is
    // not a desktop window and is not found here.
    for (int i = desktop.getNumComponents(); --i >= 0;)
        if (auto* tip = dynamic_cast<juce::TooltipWindow*> (desktop.getComponent (i)))
            tip->hideTip();
}

void CorvaleLookAndFeel::endNativeSizeChange (juce::Component& window)
{
    // Painting here would run before the window manager has applied the new size: X clips the
    // drawing to the old size and a grown strip stays unpainted. Queue the whole window instead
    // (the resize's own repaint was clipped to the old size too).
    window.repaint();
}
