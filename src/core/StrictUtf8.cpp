/*
 * Decides whether raw bytes may become text, scanning once from the front and stopping at the
 * first bad sequence. The MemoryBlock overload and toString both go through the same scan, so a
 * string is built only from bytes that passed it. An empty input passes.
 */
#include "core/StrictUtf8.h"

#include <limits>

namespace StrictUtf8
{
bool isValid (const char* text, size_t size) noexcept
{
    const auto* bytes = reinterpret_cast<const unsigned char*> (text);
    size_t i = 0;
    while (i < size)
    {
        const auto lead = bytes[i];
        if (lead == 0)
            return false;
        if (lead < 0x80)
        {
            ++i;
            continue;
        }

        // The lead byte fixes the length and the range the second byte may take (RFC 3629, 4):
        // the narrowed ranges are what refuses overlong forms, surrogates and values past U+10FFFF.
        size_t length = 0;
        unsigned char low = 0x80, high = 0xbf;
        if (lead >= 0xc2 && lead <= 0xdf)
            length = 2;
        else if (lead == 0xe0)
            length = 3, low = 0xa0;
        else if ((lead >= 0xe1 && lead <= 0xec) || lead == 0xee || lead == 0xef)
            length = 3;
        else if (lead == 0xed)
            length = 3, high = 0x9f;
        else if (lead == 0xf0)
            length = 4, low = 0x90;
        else if (lead >= 0xf1 && lead <= 0xf3)
            length = 4;
        else if (lead == 0xf4)
            length = 4, high = 0x8f;
        else
            return false;

        // Here i < size, so the subtraction cannot wrap, and testing it first keeps bytes[i + 1]
        // inside the buffer. For example, E0 80 80 is refused because E0 raised low to A0.
        if (size - i < length || bytes[i + 1] < low || bytes[i + 1] > high)
            return false;
        for (size_t k = 2; k < length; ++k)
            if (bytes[i + k] < 0x80 || bytes[i + k] > 0xbf)
                return false;
        i += length;
    }
    return true;
}

bool isValid (const juce::MemoryBlock& bytes) noexcept
{
    return isValid (static_cast<const char*> (bytes.getData()), bytes.getSize());
}

bool toString (const char* bytes, size_t size, juce::String& out)
{
    out.clear();
    // The size is cast to int below, so a larger one is refused before the scan.
    if (size > (size_t)std::numeric_limits<int>::max() || !isValid (bytes, size))
        return false;
    out = juce::String::fromUTF8 (bytes, (int)size);
    return true;
}
} // namespace StrictUtf8
