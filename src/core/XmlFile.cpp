#include "core/XmlFile.h"

#include <cstring>
#include <string>

namespace
{
// No file of ours nests anywhere near this deep; the framework's parser recurses once per level
// and overflows the stack at a few tens of thousands.
constexpr int maxNesting = 256;

// Walks the markup the way the parser will, without building anything: refuses processing
// instructions after the declaration, DOCTYPE and ENTITY declarations, and nesting past the limit.
bool markupIsSafe (const char* text, size_t length)
{
    int depth = 0;
    size_t i = 0;
    bool seenElement = false;

    auto startsWith = [&] (size_t at, const char* word)
    {
        const auto wordLength = std::strlen (word);
        if (at + wordLength > length)
            return false;
        for (size_t k = 0; k < wordLength; ++k)
            if (juce::CharacterFunctions::toUpperCase ((juce::juce_wchar) (unsigned char) text[at + k])
                != (juce::juce_wchar) (unsigned char) word[k])
                return false;
        return true;
    };
    auto find = [&] (size_t from, const char* word) -> size_t
    {
        const auto wordLength = std::strlen (word);
        for (size_t k = from; k + wordLength <= length; ++k)
            if (std::memcmp (text + k, word, wordLength) == 0)
                return k;
        return std::string::npos;
    };

    // A byte-order mark and white space may come before the declaration.
    if (length >= 3 && (unsigned char) text[0] == 0xef && (unsigned char) text[1] == 0xbb && (unsigned char) text[2] == 0xbf)
        i = 3;
    while (i < length && juce::CharacterFunctions::isWhitespace ((juce::juce_wchar) text[i]))
        ++i;
    if (startsWith (i, "<?XML"))
    {
        const auto end = find (i, "?>");
        if (end == std::string::npos)
            return false;
        i = end + 2;
    }

    while (i < length)
    {
        if (text[i] != '<')
        {
            ++i;
            continue;
        }
        if (startsWith (i, "<!--"))
        {
            const auto end = find (i + 4, "-->");
            if (end == std::string::npos)
                return false;
            i = end + 3;
            continue;
        }
        if (startsWith (i, "<![CDATA["))
        {
            const auto end = find (i + 9, "]]>");
            if (end == std::string::npos)
                return false;
            i = end + 3;
            continue;
        }
        if (startsWith (i, "<!") || startsWith (i, "<?"))
            return false; // DOCTYPE, ENTITY and processing instructions
        if (i + 1 < length && text[i + 1] == '/')
        {
            --depth;
            const auto end = find (i, ">");
            if (end == std::string::npos)
                return false;
            i = end + 1;
            continue;
        }

        // An opening tag: attribute values may hold '>' inside quotes.
        char quote = 0;
        size_t k = i + 1;
        for (; k < length; ++k)
        {
            const char c = text[k];
            if (quote != 0)
            {
                if (c == quote)
                    quote = 0;
            }
            else if (c == '"' || c == '\'')
                quote = c;
            else if (c == '>')
                break;
        }
        if (k >= length)
            return false;
        const bool selfClosing = text[k - 1] == '/';
        if (! selfClosing && ++depth > maxNesting)
            return false;
        seenElement = true;
        i = k + 1;
    }
    return seenElement;
}
} // namespace

namespace XmlFile
{
bool isSafeText (const juce::String& text)
{
    const auto* utf8 = text.toRawUTF8();
    return markupIsSafe (utf8, std::strlen (utf8));
}

std::unique_ptr<juce::XmlElement> parse (const juce::String& text)
{
    if (! isSafeText (text))
        return nullptr;
    return juce::parseXML (text);
}

ReadResult read (const juce::File& file, juce::int64 maxBytes, std::unique_ptr<juce::XmlElement>& out)
{
    out.reset();
    if (! file.existsAsFile())
        return ReadResult::missing;
    if (file.getSize() > maxBytes)
        return ReadResult::tooLarge;

    juce::FileInputStream stream (file);
    if (stream.failedToOpen())
        return ReadResult::unreadable;
    // The size can change between the test and the read: never take more than the limit.
    juce::MemoryBlock data;
    if (stream.readIntoMemoryBlock (data, (ssize_t) juce::jmin (maxBytes + 1, stream.getTotalLength() + 1))
        > (size_t) maxBytes)
        return ReadResult::tooLarge;

    const auto* bytes = static_cast<const char*> (data.getData());
    const auto size = data.getSize();
    if (size == 0 || std::memchr (bytes, 0, size) != nullptr
        || ! juce::CharPointer_UTF8::isValidString (bytes, (int) size)
        || ! markupIsSafe (bytes, size))
        return ReadResult::unreadable;

    out = juce::parseXML (juce::String::fromUTF8 (bytes, (int) size));
    return out != nullptr ? ReadResult::ok : ReadResult::unreadable;
}
} // namespace XmlFile
