#pragma once

#include <gtest/gtest.h>
#include <juce_gui_basics/juce_gui_basics.h>

// Rendering probes for the look tests: paint into an image, then ask what a user would see at
// a place (a colour, whether anything is lit, where the lit pixels are).
namespace lookprobe
{
inline juce::Image blank (int w, int h)
{
    return juce::Image (juce::Image::ARGB, w, h, true);
}

inline juce::Image render (juce::Component& c)
{
    auto image = blank (c.getWidth(), c.getHeight());
    juce::Graphics g (image);
    c.paintEntireComponent (g, false);
    return image;
}

inline bool lit (const juce::Image& image, int x, int y, float minimumAlpha = 0.1f)
{
    return image.getPixelAt (x, y).getFloatAlpha() >= minimumAlpha;
}

// Bounds of the pixels whose alpha reaches the minimum inside an area (empty when none).
inline juce::Rectangle<int> litBounds (const juce::Image& image, juce::Rectangle<int> area,
                                       float minimumAlpha = 0.3f)
{
    area = area.getIntersection (image.getBounds());
    int left = area.getRight(), top = area.getBottom(), right = area.getX() - 1, bottom = area.getY() - 1;
    for (int y = area.getY(); y < area.getBottom(); ++y)
        for (int x = area.getX(); x < area.getRight(); ++x)
            if (lit (image, x, y, minimumAlpha))
            {
                left = juce::jmin (left, x);
                right = juce::jmax (right, x);
                top = juce::jmin (top, y);
                bottom = juce::jmax (bottom, y);
            }
    if (right < left)
        return {};
    return {left, top, right - left + 1, bottom - top + 1};
}

inline juce::Rectangle<int> litBounds (const juce::Image& image, float minimumAlpha = 0.3f)
{
    return litBounds (image, image.getBounds(), minimumAlpha);
}

inline bool anythingLit (const juce::Image& image, juce::Rectangle<int> area, float minimumAlpha = 0.05f)
{
    return !litBounds (image, area, minimumAlpha).isEmpty();
}

// Counts pixels close to a colour (alpha included) inside an area.
inline int countNear (const juce::Image& image, juce::Rectangle<int> area, juce::Colour colour,
                      int tolerance = 6)
{
    int count = 0;
    area = area.getIntersection (image.getBounds());
    for (int y = area.getY(); y < area.getBottom(); ++y)
        for (int x = area.getX(); x < area.getRight(); ++x)
        {
            const auto p = image.getPixelAt (x, y);
            if (std::abs (p.getRed() - colour.getRed()) <= tolerance &&
                std::abs (p.getGreen() - colour.getGreen()) <= tolerance &&
                std::abs (p.getBlue() - colour.getBlue()) <= tolerance &&
                std::abs (p.getAlpha() - colour.getAlpha()) <= tolerance)
                ++count;
        }
    return count;
}

// Counts pixels of a colour whatever their coverage: anti-aliased text and strokes keep their
// colour's hue on a transparent image, only their alpha changes.
inline int countHue (const juce::Image& image, juce::Rectangle<int> area, juce::Colour colour,
                     int tolerance = 12, float minimumAlpha = 0.35f)
{
    int count = 0;
    area = area.getIntersection (image.getBounds());
    for (int y = area.getY(); y < area.getBottom(); ++y)
        for (int x = area.getX(); x < area.getRight(); ++x)
        {
            const auto p = image.getPixelAt (x, y);
            if (p.getFloatAlpha() >= minimumAlpha && std::abs (p.getRed() - colour.getRed()) <= tolerance &&
                std::abs (p.getGreen() - colour.getGreen()) <= tolerance &&
                std::abs (p.getBlue() - colour.getBlue()) <= tolerance)
                ++count;
        }
    return count;
}

inline ::testing::AssertionResult colourNear (juce::Colour actual, juce::Colour expected, int tolerance = 4)
{
    const auto close = [tolerance] (int a, int b) { return std::abs (a - b) <= tolerance; };
    // Colour channels of nearly transparent pixels are imprecise after premultiplication.
    const auto rgbTolerance = expected.getAlpha() < 80 ? tolerance * 4 : tolerance;
    const auto rgbClose = [rgbTolerance] (int a, int b) { return std::abs (a - b) <= rgbTolerance; };
    if (close (actual.getAlpha(), expected.getAlpha()) && rgbClose (actual.getRed(), expected.getRed()) &&
        rgbClose (actual.getGreen(), expected.getGreen()) && rgbClose (actual.getBlue(), expected.getBlue()))
        return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure() << "colour " << actual.toDisplayString (true) << " is not near "
                                         << expected.toDisplayString (true);
}

inline ::testing::AssertionResult pixelNear (const juce::Image& image, int x, int y, juce::Colour expected,
                                             int tolerance = 4)
{
    auto result = colourNear (image.getPixelAt (x, y), expected, tolerance);
    if (!result)
        result << " at (" << x << ", " << y << ")";
    return result;
}
} // namespace lookprobe
