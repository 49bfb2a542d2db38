#include "core/XmlFile.h"

#include "core/BoundedFileRead.h"
#include "core/StrictUtf8.h"

#include <cmath>
#include <cstring>
#include <limits>
#include <vector>

namespace
{
// No file of ours nests anywhere near this deep; the framework's parser recurses once per level
// and overflows the stack at a few tens of thousands.
constexpr int maxNesting = 256;

// Checks that valid UTF-8 is a well-formed document in the plain form our files have, walking it
// once without recursion. What passes, the framework's parser reads the same way: every tag,
// attribute and text is where this walk found it, so the depth counted here is the depth the
// parser recurses to, and the parser always moves forward. The framework's parser is more lenient
// (it skips processing instructions and comments inside tags, takes a tag left open inside an
// attribute's text, skips an unknown entity up to the next ';'), and each leniency lets it see
// markup a looser walk would not; so anything outside this form is refused: a DOCTYPE, entity
// declarations, processing instructions after the declaration, unknown entities, a '<' in an
// attribute, a closing tag that does not match.
class MarkupCheck
{
public:
    MarkupCheck (const char* textToCheck, size_t textLength)
        : text (reinterpret_cast<const unsigned char*> (textToCheck)), length (textLength)
    {
    }

    bool isSafe()
    {
        if (length >= 3 && text[0] == 0xef && text[1] == 0xbb && text[2] == 0xbf)
            i = 3;
        skipSpace();
        if (startsWith ("<?xml") && !skipPast ("?>", 2))
            return false;
        if (!skipSpaceAndComments() || !startsWith ("<") || !element())
            return false;
        return skipSpaceAndComments() && i == length;
    }

private:
    static bool isSpace (unsigned char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; }

    bool startsWith (const char* word) const
    {
        const auto wordLength = std::strlen (word);
        return i + wordLength <= length && std::memcmp (text + i, word, wordLength) == 0;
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

    void skipSpace()
    {
        while (i < length && isSpace (text[i]))
            ++i;
    }

    bool skipSpaceAndComments()
    {
        for (;;)
        {
            skipSpace();
            if (!startsWith ("<!--"))
                return true;
            if (!skipPast ("-->", 4))
                return false;
        }
    }

    // The code point at i (the text is already known to be valid UTF-8) and its length in bytes.
    juce::juce_wchar codePointAt (size_t at, size_t& bytes) const
    {
        const auto lead = text[at];
        if (lead < 0x80)
            return bytes = 1, (juce::juce_wchar)lead;
        bytes = lead >= 0xf0 ? 4 : lead >= 0xe0 ? 3 : 2;
        juce::juce_wchar value = lead & (0x7f >> bytes);
        for (size_t k = 1; k < bytes; ++k)
            value = (value << 6) | (text[at + k] & 0x3f);
        return value;
    }

    // The parser's own rule for a name character.
    bool isNameCharAt (size_t at, size_t& bytes) const
    {
        const auto c = codePointAt (at, bytes);
        return juce::CharacterFunctions::isLetterOrDigit (c) || c == '_' || c == '-' || c == ':' || c == '.';
    }

    // A name at i: the start and length are returned so a closing tag can be matched.
    bool name (size_t& start, size_t& nameLength)
    {
        start = i;
        size_t bytes = 0;
        while (i < length && isNameCharAt (i, bytes))
            i += bytes;
        nameLength = i - start;
        return nameLength > 0;
    }

    // The five named entities (the parser ignores their case) and numeric references to a
    // character other than NUL, a surrogate or past U+10FFFF.
    bool entity()
    {
        for (const auto* known : {"&amp;", "&quot;", "&apos;", "&lt;", "&gt;"})
        {
            const auto knownLength = std::strlen (known);
            if (i + knownLength <= length &&
                juce::String (reinterpret_cast<const char*> (text + i), knownLength).equalsIgnoreCase (known))
            {
                i += knownLength;
                return true;
            }
        }

        size_t k = i + 1;
        if (k >= length || text[k] != '#')
            return false;
        ++k;
        const bool hex = k < length && (text[k] == 'x' || text[k] == 'X');
        if (hex)
            ++k;
        const auto digitsStart = k;
        juce::int64 value = 0;
        while (k < length && k - digitsStart < (hex ? 8u : 12u))
        {
            const auto digit = hex ? juce::CharacterFunctions::getHexDigitValue ((juce::juce_wchar)text[k])
                                   : (text[k] >= '0' && text[k] <= '9' ? text[k] - '0' : -1);
            if (digit < 0)
                break;
            value = value * (hex ? 16 : 10) + digit;
            ++k;
        }
        if (k == digitsStart || k >= length || text[k] != ';' || value == 0 || value > 0x10ffff ||
            (value >= 0xd800 && value <= 0xdfff))
            return false;
        i = k + 1;
        return true;
    }

    // At '<': the element and everything inside it, its depth tracked on a list of open names.
    bool element()
    {
        struct Open
        {
            size_t start, length;
        };
        std::vector<Open> open;

        for (;;)
        {
            // An opening tag.
            ++i;
            Open tag{};
            if (!name (tag.start, tag.length) || !attributes())
                return false;
            if (startsWith ("/>"))
                i += 2;
            else
            {
                ++i; // '>'
                if ((int)open.size() >= maxNesting)
                    return false;
                open.push_back (tag);
            }

            // Content up to the next opening tag, or to the end of the outermost element.
            for (;;)
            {
                if (open.empty())
                    return true;
                if (i >= length)
                    return false;
                const auto c = text[i];
                if (c == '&')
                {
                    if (!entity())
                        return false;
                }
                else if (c != '<')
                    ++i;
                else if (startsWith ("<!--"))
                {
                    if (!skipPast ("-->", 4))
                        return false;
                }
                else if (startsWith ("<![CDATA["))
                {
                    if (!skipPast ("]]>", 9))
                        return false;
                }
                else if (startsWith ("</"))
                {
                    i += 2;
                    const auto& expected = open.back();
                    if (length - i < expected.length ||
                        std::memcmp (text + i, text + expected.start, expected.length) != 0)
                        return false;
                    i += expected.length;
                    skipSpace();
                    if (i >= length || text[i] != '>')
                        return false;
                    ++i;
                    open.pop_back();
                }
                else
                    break; // a child element
            }
        }
    }

    // After a tag's name: white space before each attribute, name="value" or name='value'; stops
    // at '>' or "/>".
    bool attributes()
    {
        for (;;)
        {
            const auto before = i;
            skipSpace();
            if (startsWith (">") || startsWith ("/>"))
                return true;
            size_t start = 0, nameLength = 0;
            if (i == before || !name (start, nameLength))
                return false;
            skipSpace();
            if (i >= length || text[i] != '=')
                return false;
            ++i;
            skipSpace();
            if (i >= length || (text[i] != '"' && text[i] != '\''))
                return false;
            const auto quote = text[i++];
            for (;;)
            {
                if (i >= length || text[i] == '<')
                    return false;
                if (text[i] == quote)
                    break;
                if (text[i] == '&')
                {
                    if (!entity())
                        return false;
                }
                else
                    ++i;
            }
            ++i;
        }
    }

    const unsigned char* text;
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
    const auto size = std::strlen (utf8);
    return StrictUtf8::isValid (utf8, size) && markupIsSafe (utf8, size);
}

std::unique_ptr<juce::XmlElement> parse (const juce::String& text)
{
    if (!isSafeText (text))
        return nullptr;
    return juce::parseXML (text);
}

// The byte rules of a document from outside: no NUL, strictly valid UTF-8, safe markup.
std::unique_ptr<juce::XmlElement> parse (const juce::MemoryBlock& block)
{
    const auto* bytes = static_cast<const char*> (block.getData());
    const auto size = block.getSize();
    if (size == 0 || size > (size_t)std::numeric_limits<int>::max() || !StrictUtf8::isValid (bytes, size) ||
        !markupIsSafe (bytes, size))
        return nullptr;
    // The framework skips a byte-order mark only when it reads a file itself.
    const size_t start = size >= 3 && std::memcmp (bytes, "\xef\xbb\xbf", 3) == 0 ? 3 : 0;
    return juce::parseXML (juce::String::fromUTF8 (bytes + start, (int)(size - start)));
}

double clampedDouble (const juce::XmlElement& element, const juce::StringRef name, double fallback,
                      double low, double high)
{
    const auto value = element.getDoubleAttribute (name, fallback);
    return std::isfinite (value) ? juce::jlimit (low, high, value) : fallback;
}

ReadResult read (const juce::File& file, juce::int64 maxBytes, std::unique_ptr<juce::XmlElement>& out)
{
    out.reset();
    juce::MemoryBlock data;
    switch (BoundedFileRead::read (file, maxBytes, data))
    {
    case BoundedFileRead::Result::ok:
        break;
    case BoundedFileRead::Result::missing:
        return ReadResult::missing;
    case BoundedFileRead::Result::tooLarge:
        return ReadResult::tooLarge;
    case BoundedFileRead::Result::notRegular:
        // A folder in the file's place reads as no file, as it always has.
        return file.isDirectory() ? ReadResult::missing : ReadResult::unreadable;
    case BoundedFileRead::Result::unreadable:
        return ReadResult::unreadable;
    }

    out = parse (data);
    return out != nullptr ? ReadResult::ok : ReadResult::unreadable;
}
} // namespace XmlFile
