/*
 * Turns three font data blocks into typefaces on first use and keeps them in one shared map, which
 * typeface() searches and font() then sizes.
 */
#include "look/BarlowFonts.h"

#include "TonvikFonts.h"

#include <map>

namespace
{
using TypefaceMap = std::map<juce::String, juce::Typeface::Ptr>;

const TypefaceMap& typefaces()
{
    // Initialised once even when several threads arrive together, and constant afterwards, so
    // lookups take no lock.
    static const TypefaceMap map = []
    {
        TypefaceMap result;
        const auto add = [&result] (const char* style, const char* data, int size)
        { result[style] = juce::Typeface::createSystemTypefaceFor (data, (size_t)size); };
        add ("Regular", TonvikFonts::BarlowRegular_ttf, TonvikFonts::BarlowRegular_ttfSize);
        add ("SemiBold", TonvikFonts::BarlowSemiBold_ttf, TonvikFonts::BarlowSemiBold_ttfSize);
        add ("Bold", TonvikFonts::BarlowBold_ttf, TonvikFonts::BarlowBold_ttfSize);
        return result;
    }();
    return map;
}
} // namespace

namespace BarlowFonts
{
juce::Typeface::Ptr typeface (const juce::String& style)
{
    const auto& map = typefaces();
    const auto found = map.find (style);
    // The Regular entry must stay in the map, since at() throws if it is missing.
    return found != map.end() ? found->second : map.at ("Regular");
}

juce::Font font (const juce::String& style, float height)
{
    return juce::Font (typeface (style)).withHeight (height);
}
} // namespace BarlowFonts
