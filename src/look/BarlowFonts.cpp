#include "look/BarlowFonts.h"

#include "TonvikBinaryData.h"

#include <map>

namespace
{
using TypefaceMap = std::map<juce::String, juce::Typeface::Ptr>;

const TypefaceMap& typefaces()
{
    static const TypefaceMap map = []
    {
        TypefaceMap result;
        const auto add = [&result] (const char* style, const char* data, int size)
        { result[style] = juce::Typeface::createSystemTypefaceFor (data, (size_t)size); };
        add ("Regular", TonvikBinaryData::BarlowRegular_ttf, TonvikBinaryData::BarlowRegular_ttfSize);
        add ("SemiBold", TonvikBinaryData::BarlowSemiBold_ttf, TonvikBinaryData::BarlowSemiBold_ttfSize);
        add ("Bold", TonvikBinaryData::BarlowBold_ttf, TonvikBinaryData::BarlowBold_ttfSize);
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
    return found != map.end() ? found->second : map.at ("Regular");
}

juce::Font font (const juce::String& style, float height)
{
    return juce::Font (typeface (style)).withHeight (height);
}
} // namespace BarlowFonts
