/*
 * Draws a mode's picture from one of three sources: a slot icon, the guitar bitmap or a vector
 * glyph. The guitar is decoded and cropped once, then scaled per pixel height and kept, so a
 * repaint at a known height only looks it up. The glyph is likewise built once and fitted to the
 * area when drawn.
 */
#include "look/ModeIcons.h"

#include "look/PicturesAhead.h"
#include "look/SlotIcons.h"

#include <map>

namespace
{
juce::Path buildPracticeGlyph()
{
    juce::Path path;
    // Each row is x, top and height. The bars share the centre line y = 23.75 (18 + 11.5 / 2, 0 +
    // 47.5 / 2), and a corner radius of half the width gives them round ends.
    const float bars[][3] = {
        {0, 18, 11.5f}, {10.7f, 9.4f, 28.7f}, {21.4f, 0, 47.5f}, {32.1f, 9.4f, 28.7f}, {42.8f, 18, 11.5f}};
    for (const auto& bar : bars)
        path.addRoundedRectangle (bar[0], bar[1], 6.3f, bar[2], 3.15f);

    path.startNewSubPath (54.9f, 33.1f);
    path.lineTo (54.9f, 9.9f);
    path.cubicTo (54.9f, 7.6f, 56.7f, 6.7f, 58.7f, 7.9f);
    path.lineTo (67.2f, 12.8f);
    path.cubicTo (69.1f, 13.9f, 69.8f, 15.4f, 69.8f, 17.4f);
    path.lineTo (69.8f, 19.1f);
    path.cubicTo (69.8f, 21.2f, 68.5f, 21.8f, 66.7f, 20.9f);
    path.lineTo (59.2f, 17.4f);
    path.lineTo (59.2f, 39.2f);
    path.cubicTo (59.2f, 43.5f, 55.6f, 46.8f, 51.1f, 46.8f);
    path.cubicTo (46.6f, 46.8f, 43.0f, 44.1f, 43.0f, 40.4f);
    path.cubicTo (43.0f, 35.9f, 46.9f, 32.3f, 51.6f, 32.3f);
    path.cubicTo (52.8f, 32.3f, 54.0f, 32.6f, 54.9f, 33.1f);
    path.closeSubPath();
    return path;
}

const juce::Path& practiceGlyph()
{
    static const juce::Path path = buildPracticeGlyph();
    return path;
}

// The embedded picture cropped to its visible pixels plus an 8-pixel margin; nearly transparent
// pixels (alpha 16 and below) do not count as visible.
juce::Image loadGuitarSource()
{
    const auto image = PicturesAhead::decodeResource (PicturesAhead::guitarResource);
    if (image.isNull())
        return {};

    // The bounds start inside out, so the first visible pixel sets all four and maxX stays -1 when
    // there is none.
    int minX = image.getWidth(), minY = image.getHeight(), maxX = -1, maxY = -1;
    const juce::Image::BitmapData pixels (image, juce::Image::BitmapData::readOnly);
    for (int y = 0; y < image.getHeight(); ++y)
        for (int x = 0; x < image.getWidth(); ++x)
            if (pixels.getPixelColour (x, y).getAlpha() >= 0x11)
            {
                minX = juce::jmin (minX, x);
                maxX = juce::jmax (maxX, x);
                minY = juce::jmin (minY, y);
                maxY = juce::jmax (maxY, y);
            }
    // Nothing visible to crop to: the picture is used whole.
    if (maxX < 0)
        return image;

    // The right and bottom edges are exclusive, hence the + 1. Visible columns 20 to 99 become 20
    // to 100, then 12 to 108 with the margin, cut off at the picture's edge.
    const auto crop = juce::Rectangle<int>::leftTopRightBottom (minX, minY, maxX + 1, maxY + 1)
                          .expanded (8)
                          .getIntersection (image.getBounds());
    // A clipped image still refers to the full picture's pixels; the copy holds just the crop.
    return image.getClippedImage (crop).createCopy();
}

const juce::Image& guitarSource()
{
    // A failed decode is kept as well: the null image stays for the rest of the run.
    static const juce::Image source = loadGuitarSource();
    return source;
}
} // namespace

namespace ModeIcons
{
juce::Image guitarImage (int pixelHeight)
{
    // No lock guards this map, so calls must stay on one thread. Entries are not removed; each new
    // height adds one.
    static std::map<int, juce::Image> cache;
    const auto h = juce::jmax (pixelHeight, 1);
    if (const auto found = cache.find (h); found != cache.end())
        return found->second;

    const auto& source = guitarSource();
    if (source.isNull())
        return {};

    const auto w = juce::jmax (1, juce::roundToInt ((double)h * source.getWidth() / source.getHeight()));
    auto image = source;
    // Halving in steps keeps detail that one large reduction would skip. For a height of 100, a
    // source 1000 high goes to 500, 250 and 125, and the last rescale makes it 100.
    while (image.getHeight() > 2 * h)
        image = image.rescaled (juce::jmax (image.getWidth() / 2, w), juce::jmax (image.getHeight() / 2, h),
                                juce::Graphics::highResamplingQuality);
    image = image.rescaled (w, h, juce::Graphics::highResamplingQuality);
    cache[h] = image;
    return image;
}

void draw (juce::Graphics& g, const juce::String& name, juce::Rectangle<float> area, juce::Colour colour)
{
    if (name == "jam")
        return SlotIcons::draw (g, "drums", area, colour);
    if (name == "keys")
        return SlotIcons::draw (g, "keys", area, colour);

    g.setColour (colour);
    if (name == "play")
    {
        // Rendered at physical pixels to stay sharp on scaled displays: an area 40 high at scale 2
        // asks for 80.
        const auto h =
            juce::roundToInt (area.getHeight() * g.getInternalContext().getPhysicalPixelScaleFactor());
        const auto image = guitarImage (h);
        if (image.isNull())
            return;
        g.setImageResamplingQuality (juce::Graphics::highResamplingQuality);
        // The final argument uses the image only as a mask, filled with the colour set above.
        g.drawImage (image, area, juce::RectanglePlacement::centred, true);
        return;
    }

    const auto& glyph = practiceGlyph();
    const auto bounds = glyph.getBounds();
    const auto scale =
        juce::jmin (area.getHeight() / bounds.getHeight(), area.getWidth() / bounds.getWidth());
    // The glyph's centre moves to the origin first, so scaling leaves it centred and the last step
    // puts it in the middle of the area.
    g.fillPath (glyph, juce::AffineTransform::translation (-bounds.getCentreX(), -bounds.getCentreY())
                           .scaled (scale)
                           .translated (area.getCentreX(), area.getCentreY()));
}
} // namespace ModeIcons
