#include "core/JsonText.h"

#include "core/StrictUtf8.h"

#include <limits>
#include <set>
#include <string>
#include <vector>

namespace
{
// A text that passes is JSON as RFC 8259 writes it (plus the "\a" escape the framework's writer
// uses): the framework's parser then reads every bracket where this walk found it, so the depth
// counted here is the depth it recurses to. Its own reading is more lenient (strings in single
// quotes, any escape), and a looser walk that does not follow the same string rules would miss
// brackets the parser sees.
// A surrogate pair written as two escapes, and the character it stands for.
struct Pair
{
    size_t start, end;
    juce::juce_wchar character;
};

struct Scan
{
    bool valid = false;
    int maxDepth = 0;
    bool duplicateKey = false;
    std::vector<Pair> pairs;
};

// The framework's parser adds up the digits of an integer in 64 bits before it looks for a
// fraction; more digits than this would overflow.
constexpr int maxIntegerDigits = 18;
// It adds up an exponent in an int, leading zeros left out.
constexpr int maxExponentDigits = 4;

class JsonCheck
{
public:
    JsonCheck (const char* textToCheck, size_t textLength, int limit, bool keys)
        : text (reinterpret_cast<const unsigned char*> (textToCheck)), length (textLength),
          depthLimit (limit), collectKeys (keys)
    {
    }

    Scan run()
    {
        skipSpace();
        if (i >= length || (text[i] != '{' && text[i] != '['))
            return result;
        if (!value())
            return result;
        skipSpace();
        result.valid = i == length;
        return result;
    }

private:
    struct Open
    {
        char bracket;
        std::set<std::string> keys;
    };

    static bool isSpace (unsigned char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; }

    void skipSpace()
    {
        while (i < length && isSpace (text[i]))
            ++i;
    }

    bool literal (const char* word)
    {
        for (; *word != 0; ++word, ++i)
            if (i >= length || text[i] != (unsigned char)*word)
                return false;
        return true;
    }

    bool string (std::string* raw)
    {
        const auto start = ++i;
        for (;;)
        {
            if (i >= length || text[i] < 0x20)
                return false;
            const auto c = text[i];
            if (c == '"')
                break;
            if (c != '\\')
            {
                ++i;
                continue;
            }
            if (++i >= length)
                return false;
            const auto escaped = text[i++];
            if (escaped == 'u')
            {
                const auto escapeStart = i - 2;
                juce::juce_wchar code = 0;
                if (!hexCode (code) || code == 0) // the parser stops its string at a NUL
                    return false;
                // The framework's parser would keep each half of a pair as a character of its
                // own, which is not UTF-8; a pair is read as the character it stands for, and a
                // half alone is refused.
                if (code >= 0xdc00 && code <= 0xdfff)
                    return false;
                if (code >= 0xd800 && code <= 0xdbff)
                {
                    juce::juce_wchar low = 0;
                    if (i + 1 >= length || text[i] != '\\' || text[i + 1] != 'u')
                        return false;
                    i += 2;
                    if (!hexCode (low) || low < 0xdc00 || low > 0xdfff)
                        return false;
                    result.pairs.push_back (
                        {escapeStart, i, 0x10000 + ((code - 0xd800) << 10) + (low - 0xdc00)});
                }
            }
            else if (std::string ("\"\\/abfnrt").find ((char)escaped) == std::string::npos)
                return false;
        }
        if (raw != nullptr)
            raw->assign (reinterpret_cast<const char*> (text + start), i - start);
        ++i;
        return true;
    }

    // Four hex digits at i.
    bool hexCode (juce::juce_wchar& code)
    {
        code = 0;
        for (int k = 0; k < 4; ++k, ++i)
        {
            const auto digit =
                i < length ? juce::CharacterFunctions::getHexDigitValue ((juce::juce_wchar)text[i]) : -1;
            if (digit < 0)
                return false;
            code = (code << 4) | (juce::juce_wchar)digit;
        }
        return true;
    }

    bool number()
    {
        if (text[i] == '-')
            ++i;
        const auto digitsStart = i;
        while (i < length && text[i] >= '0' && text[i] <= '9')
            ++i;
        const auto digits = i - digitsStart;
        if (digits == 0 || digits > (size_t)maxIntegerDigits || (digits > 1 && text[digitsStart] == '0'))
            return false;
        if (i < length && text[i] == '.')
        {
            const auto fractionStart = ++i;
            while (i < length && text[i] >= '0' && text[i] <= '9')
                ++i;
            if (i == fractionStart)
                return false;
        }
        if (i < length && (text[i] == 'e' || text[i] == 'E'))
        {
            ++i;
            if (i < length && (text[i] == '+' || text[i] == '-'))
                ++i;
            const auto exponentStart = i;
            while (i < length && text[i] == '0')
                ++i;
            const auto significantStart = i;
            while (i < length && text[i] >= '0' && text[i] <= '9')
                ++i;
            if (i == exponentStart || i - significantStart > (size_t)maxExponentDigits)
                return false;
        }
        return true;
    }

    // A value at i, objects and arrays walked with a list of open brackets instead of recursion.
    bool value()
    {
        std::vector<Open> open;
        for (;;)
        {
            // A value is expected here.
            skipSpace();
            if (i >= length)
                return false;
            const auto c = text[i];
            bool opened = false;
            if (c == '{' || c == '[')
            {
                ++i;
                open.push_back ({(char)c, {}});
                result.maxDepth = juce::jmax (result.maxDepth, (int)open.size());
                if ((int)open.size() > depthLimit)
                    return false;
                opened = true;
            }
            else if (c == '"')
            {
                if (!string (nullptr))
                    return false;
            }
            else if (c == '-' || (c >= '0' && c <= '9'))
            {
                if (!number())
                    return false;
            }
            else if (!(c == 't'   ? literal ("true")
                       : c == 'f' ? literal ("false")
                                  : c == 'n' && literal ("null")))
                return false;

            // After an opening bracket: the first member or the closing bracket. After a value: a
            // comma and the next member, or closing brackets.
            bool first = opened;
            for (;;)
            {
                if (open.empty())
                    return true;
                skipSpace();
                if (i >= length)
                    return false;
                auto& inner = open.back();
                const char closing = inner.bracket == '{' ? '}' : ']';
                if (text[i] == (unsigned char)closing)
                {
                    ++i;
                    open.pop_back();
                    first = false;
                    continue;
                }
                if (!first)
                {
                    if (text[i] != ',')
                        return false;
                    ++i;
                    skipSpace();
                }
                if (inner.bracket == '{' && !key (inner))
                    return false;
                break;
            }
        }
    }

    // "key" : in an object, before its value.
    bool key (Open& object)
    {
        if (i >= length || text[i] != '"')
            return false;
        std::string raw;
        if (!string (collectKeys ? &raw : nullptr))
            return false;
        if (collectKeys && !object.keys.insert (raw).second)
            result.duplicateKey = true;
        skipSpace();
        if (i >= length || text[i] != ':')
            return false;
        ++i;
        return true;
    }

    const unsigned char* text;
    size_t length;
    int depthLimit;
    bool collectKeys;
    size_t i = 0;
    Scan result;
};

Scan scan (const juce::String& text, int depthLimit, bool collectKeys)
{
    const auto* utf8 = text.toRawUTF8();
    const auto size = text.getNumBytesAsUTF8();
    if (!StrictUtf8::isValid (utf8, size))
        return {};
    return JsonCheck (utf8, size, depthLimit, collectKeys).run();
}
// The text with each escaped surrogate pair replaced by its character in UTF-8.
juce::String withPairsJoined (const juce::String& text, const std::vector<Pair>& pairs)
{
    const auto* utf8 = text.toRawUTF8();
    std::string joined;
    size_t from = 0;
    for (const auto& pair : pairs)
    {
        joined.append (utf8 + from, pair.start - from);
        char encoded[8] = {};
        juce::CharPointer_UTF8 (encoded).write (pair.character);
        joined += encoded;
        from = pair.end;
    }
    joined.append (utf8 + from);
    return juce::String::fromUTF8 (joined.data(), (int)joined.size());
}
} // namespace

namespace JsonText
{
int nestingDepth (const juce::String& text)
{
    const auto result = scan (text, std::numeric_limits<int>::max(), false);
    return result.valid ? result.maxDepth : -1;
}

bool parse (const juce::String& text, const Limits& limits, juce::var& out)
{
    out = juce::var();
    if (text.getNumBytesAsUTF8() > (size_t)juce::jmax (0, limits.maxBytes))
        return false;
    const auto result = scan (text, limits.maxDepth, limits.refuseDuplicateKeys);
    if (!result.valid || result.maxDepth > limits.maxDepth || result.duplicateKey)
        return false;
    juce::var parsed;
    if (juce::JSON::parse (result.pairs.empty() ? text : withPairsJoined (text, result.pairs), parsed)
            .failed())
        return false;
    out = parsed;
    return true;
}
} // namespace JsonText
