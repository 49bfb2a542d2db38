#pragma once

#include <juce_graphics/juce_graphics.h>

// The art that stands for the application's modes: "play" is a guitar silhouette, "jam" and
// "keys" reuse slot pictures, and any other name is the practice glyph.
namespace ModeIcons
{
// Fits the art for name into area, proportions kept and centred, in colour.
void draw (juce::Graphics& g, const juce::String& name, juce::Rectangle<float> area, juce::Colour colour);

// The guitar picture at that height in pixels (at least 1), width in proportion; each height is
// made once and then served from a cache. Null when the embedded picture cannot be decoded.
juce::Image guitarImage (int pixelHeight);
} // namespace ModeIcons
