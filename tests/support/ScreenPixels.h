#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <cmath>

// What the X server shows on the screen, for tests of what a window left painted there.
namespace tonvik::test
{
// A screen rectangle as the X server shows it now, through ImageMagick's import as the screenshot
// script takes it; the PNG goes to the folder. Invalid when import fails.
inline juce::Image screenArea (juce::Rectangle<int> area, const juce::File& folder)
{
    const auto file = folder.getChildFile ("screen.png");
    file.deleteFile();
    juce::ChildProcess import;
    const auto geometry = juce::String (area.getWidth()) + "x" + juce::String (area.getHeight()) + "+" +
                          juce::String (area.getX()) + "+" + juce::String (area.getY());
    if (!import.start (
            juce::StringArray{"import", "-window", "root", "-crop", geometry, file.getFullPathName()}) ||
        !import.waitForProcessToFinish (10000))
        return {};
    return juce::ImageFileFormat::loadFrom (file);
}

// The mean difference per colour channel between two images of one size (255 when they differ
// in size or one is missing).
inline double meanDifference (const juce::Image& a, const juce::Image& b)
{
    if (!a.isValid() || !b.isValid() || a.getBounds() != b.getBounds())
        return 255.0;
    double sum = 0.0;
    for (int y = 0; y < a.getHeight(); ++y)
        for (int x = 0; x < a.getWidth(); ++x)
        {
            const auto p = a.getPixelAt (x, y), q = b.getPixelAt (x, y);
            sum += std::abs (p.getRed() - q.getRed()) + std::abs (p.getGreen() - q.getGreen()) +
                   std::abs (p.getBlue() - q.getBlue());
        }
    return sum / (3.0 * a.getWidth() * a.getHeight());
}
} // namespace tonvik::test
