#pragma once

#include <juce_graphics/juce_graphics.h>

// The Barlow family compiled into the executable, so no text depends on the fonts installed.
namespace BarlowFonts
{
// A font of the style "Regular", "SemiBold" or "Bold" (exact case) at the height; any other
// style name gives Regular. Safe from any thread.
juce::Font font (const juce::String& style, float height);

// The typeface of a style, with the same fallback to Regular.
juce::Typeface::Ptr typeface (const juce::String& style);
} // namespace BarlowFonts
