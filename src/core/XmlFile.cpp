#include "core/XmlFile.h"

#include <cstring>
#include <limits>

namespace
{
// No file of ours nests anywhere near this deep; the framework's parser recurses once per level
// and overflows the stack at a few tens of thousands.
constexpr int maxNesting = 256;

bool isNameByte (unsigned char c)
{
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_' ||
           c == '-' || c == ':' || c == '.' || c >= 0x80;
}

// Walks the markup the way the framework's parser will, without building anything. Besides the
// refusals of the header it accepts only the five named entities and numeric references: the
// parser skips an unknown entity up to the next ';' anywhere in the text, which would let it see
// markup this walk did not count.
class MarkupCheck
{
public:
    MarkupCheck (const char* textToCheck, size_t textLength) : text (textToCheck), length (textLength) {}

    bool isSafe()
    {
        skipDeclaration();
        int depth = 0;
        bool seenElement = false;

        while (i < length)
        {
            const char c = text[i];
            if (c == '&')
            {
                if (!skipEntity())
                    return false;
                continue;
            }
            if (c != '<')
            {
                ++i;
                continue;
            }
            if (startsWith ("<!--"))
            {
                if (!skipPast ("-->", 4))
                    return false;
                continue;
            }
            if (startsWith ("<![CDATA["))
            {
                if (!skipPast ("]]>", 9))
                    return false;
                continue;
            }
            if (startsWith ("</"))
            {
                if (--depth < 0 || !skipPast (">", 2))
                    return false;
                continue;
            }
            // DOCTYPE, ENTITY, processing instructions, a gap after '<': none is in a file of ours.
            if (i + 1 >= length || !isNameByte ((unsigned char)text[i + 1]))
                return false;

            bool selfClosing = false;
            if (!skipOpeningTag (selfClosing))
                return false;
            seenElement = true;
            if (!selfClosing && ++depth > maxNesting)
                return false;
        }
        return seenElement && depth == 0;
    }

private:
    bool startsWith (const char* word) const
    {
        const auto wordLength = std::strlen (word);
        return i + wordLength <= length && std::memcmp (text + i, word, wordLength) == 0;
    }

    bool startsWithIgnoringCase (const char* word) const
    {
        const auto wordLength = std::strlen (word);
        if (i + wordLength > length)
            return false;
        for (size_t k = 0; k < wordLength; ++k)
            if (juce::CharacterFunctions::toLowerCase ((juce::juce_wchar) (unsigned char)text[i + k]) !=
                (juce::juce_wchar) (unsigned char)word[k])
                return false;
        return true;
    }

    // Moves past the next occurrence of the word that starts at least `from` bytes further on.
    bool skipPast (const char* word, size_t from)
    {
        const auto wordLength = std::strlen (word);
        for (size_t k = i + from; k + wordLength <= length; ++k)
            if (std::memcmp (text + k, word, wordLength) == 0)
            {
                i = k + wordLength;
                return true;
            }
        return false;
    }

    // A byte-order mark, white space and the declaration may come first.
    void skipDeclaration()
    {
        if (length >= 3 && (unsigned char)text[0] == 0xef && (unsigned char)text[1] == 0xbb &&
            (unsigned char)text[2] == 0xbf)
            i = 3;
        while (i < length &&
               juce::CharacterFunctions::isWhitespace ((juce::juce_wchar) (unsigned char)text[i]))
            ++i;
        if (startsWith ("<?xml"))
        {
            const auto start = i;
            if (!skipPast ("?>", 5))
                i = start; // the loop below refuses it
        }
    }

    bool skipEntity()
    {
        for (const auto* name : {"&amp;", "&quot;", "&apos;", "&lt;", "&gt;"})
            if (startsWithIgnoringCase (name))
            {
                i += std::strlen (name);
                return true;
            }

        size_t k = i + 1;
        if (k >= length || text[k] != '#')
            return false;
        ++k;
        const bool hex = k < length && (text[k] == 'x' || text[k] == 'X');
        if (hex)
            ++k;
        const auto digitsStart = k;
        while (k < length &&
               (hex ? juce::CharacterFunctions::getHexDigitValue ((juce::juce_wchar)text[k]) >= 0
                    : (text[k] >= '0' && text[k] <= '9')))
            ++k;
        const auto digits = k - digitsStart;
        if (digits == 0 || digits > (hex ? 8u : 12u) || k >= length || text[k] != ';')
            return false;
        i = k + 1;
        return true;
    }

    // From '<' past the closing '>', attribute values in quotes; no '<' outside them.
    bool skipOpeningTag (bool& selfClosing)
    {
        char quote = 0;
        ++i;
        while (i < length)
        {
            const char c = text[i];
            if (quote != 0)
            {
                if (c == quote)
                    quote = 0;
                else if (c == '&')
                {
                    if (!skipEntity())
                        return false;
                    continue;
                }
            }
            else if (c == '"' || c == '\'')
                quote = c;
            else if (c == '<')
                return false;
            else if (c == '>')
            {
                selfClosing = text[i - 1] == '/';
                ++i;
                return true;
            }
            ++i;
        }
        return false;
    }

    const char* text;
    size_t length;
    size_t i = 0;
};

bool markupIsSafe (const char* text, size_t length)
{
    return MarkupCheck (text, length).isSafe();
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
    if (!isSafeText (text))
        return nullptr;
    return juce::parseXML (text);
}

// The byte rules of a document from outside: no NUL, valid UTF-8, safe markup.
std::unique_ptr<juce::XmlElement> parse (const juce::MemoryBlock& block)
{
    const auto* bytes = static_cast<const char*> (block.getData());
    const auto size = block.getSize();
    if (size == 0 || size > (size_t)std::numeric_limits<int>::max() ||
        std::memchr (bytes, 0, size) != nullptr ||
        !juce::CharPointer_UTF8::isValidString (bytes, (int)size) || !markupIsSafe (bytes, size))
        return nullptr;
    // The framework skips a byte-order mark only when it reads a file itself.
    const size_t start = size >= 3 && std::memcmp (bytes, "\xef\xbb\xbf", 3) == 0 ? 3 : 0;
    return juce::parseXML (juce::String::fromUTF8 (bytes + start, (int)(size - start)));
}

ReadResult read (const juce::File& file, juce::int64 maxBytes, std::unique_ptr<juce::XmlElement>& out)
{
    out.reset();
    if (!file.existsAsFile())
        return ReadResult::missing;
    if (file.getSize() > maxBytes)
        return ReadResult::tooLarge;

    juce::FileInputStream stream (file);
    if (stream.failedToOpen())
        return ReadResult::unreadable;
    // The size can change between the test and the read: never take more than the limit.
    juce::MemoryBlock data;
    if (stream.readIntoMemoryBlock (data, (ssize_t)juce::jmin (maxBytes + 1, stream.getTotalLength() + 1)) >
        (size_t)maxBytes)
        return ReadResult::tooLarge;

    out = parse (data);
    return out != nullptr ? ReadResult::ok : ReadResult::unreadable;
}
} // namespace XmlFile
