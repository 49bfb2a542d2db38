#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>

// Renders painters into images and answers what a user would see in them.
namespace looktest
{
// Draws into in-memory images and measures the result, so that tests can check positions, colours
// and pixel counts as plain numbers. Painters and whole components both go through render, which
// lays down the ground colour first and then lets the paint function draw over it. The other
// functions only read the finished image: the scans take a colour test, and the lit variants hand
// them an alpha threshold. Those variants need a transparent ground, because on an opaque one
// every pixel counts as lit.
inline juce::Image render (int width, int height, const std::function<void (juce::Graphics&)>& paint,
                           juce::Colour ground = juce::Colours::transparentBlack, float scale = 1.0f)
{
    // The pixel size is the logical size times the scale: 400 x 64 at scale 2 gives an 800 x 128
    // image.
    juce::Image image (juce::Image::ARGB, juce::roundToInt ((float)width * scale),
                       juce::roundToInt ((float)height * scale), true, juce::SoftwareImageType());
    juce::Graphics g (image);
    g.fillAll (ground);
    // The painter keeps working in unscaled units; at scale 2 its x = 10 lands on pixel 20.
    g.addTransform (juce::AffineTransform::scale (scale));
    paint (g);
    return image;
}

inline juce::Image renderComponent (juce::Component& component, juce::Colour ground = juce::Colours::black)
{
    return render (
        component.getWidth(), component.getHeight(),
        [&component] (juce::Graphics& g) { component.paintEntireComponent (g, true); }, ground);
}

inline juce::Colour pixel (const juce::Image& image, int x, int y)
{
    // A coordinate outside the image reads as transparent black, so a mistyped position can pass a
    // check that nothing was drawn.
    return image.getPixelAt (x, y);
}

// True when the colours differ by at most the tolerance in every channel.
inline bool near (juce::Colour a, juce::Colour b, int tolerance = 4)
{
    return std::abs ((int)a.getRed() - (int)b.getRed()) <= tolerance &&
           std::abs ((int)a.getGreen() - (int)b.getGreen()) <= tolerance &&
           std::abs ((int)a.getBlue() - (int)b.getBlue()) <= tolerance &&
           std::abs ((int)a.getAlpha() - (int)b.getAlpha()) <= tolerance;
}

// The bounds of the pixels for which the test holds; empty when none does.
inline juce::Rectangle<int> boundsWhere (const juce::Image& image,
                                         const std::function<bool (juce::Colour)>& test)
{
    // The limits start inverted, so the first hit replaces all four and maxX stays -1 only when
    // there was no hit.
    int minX = image.getWidth(), minY = image.getHeight(), maxX = -1, maxY = -1;
    for (int y = 0; y < image.getHeight(); ++y)
        for (int x = 0; x < image.getWidth(); ++x)
            if (test (image.getPixelAt (x, y)))
            {
                minX = juce::jmin (minX, x);
                minY = juce::jmin (minY, y);
                maxX = juce::jmax (maxX, x);
                maxY = juce::jmax (maxY, y);
            }
    if (maxX < 0)
        return {};
    // Right and bottom are exclusive: hits from x 3 to 7 give a right edge of 8 and a width of 5.
    return juce::Rectangle<int>::leftTopRightBottom (minX, minY, maxX + 1, maxY + 1);
}

// Pixels drawn onto a transparent image.
inline juce::Rectangle<int> litBounds (const juce::Image& image, int minimumAlpha = 60)
{
    return boundsWhere (image, [minimumAlpha] (juce::Colour c) { return c.getAlpha() >= minimumAlpha; });
}

inline int countWhere (const juce::Image& image, const std::function<bool (juce::Colour)>& test)
{
    int count = 0;
    for (int y = 0; y < image.getHeight(); ++y)
        for (int x = 0; x < image.getWidth(); ++x)
            if (test (image.getPixelAt (x, y)))
                ++count;
    return count;
}

inline int litCount (const juce::Image& image, int minimumAlpha = 60)
{
    return countWhere (image, [minimumAlpha] (juce::Colour c) { return c.getAlpha() >= minimumAlpha; });
}

inline bool samePixels (const juce::Image& a, const juce::Image& b, int tolerance = 0)
{
    // Different sizes count as a difference, and the check keeps the loop from reading outside b.
    if (a.getBounds() != b.getBounds())
        return false;
    for (int y = 0; y < a.getHeight(); ++y)
        for (int x = 0; x < a.getWidth(); ++x)
            if (!near (a.getPixelAt (x, y), b.getPixelAt (x, y), tolerance))
                return false;
    return true;
}
} // namespace looktest
