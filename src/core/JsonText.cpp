#include "core/JsonText.h"

#include <limits>
#include <set>
#include <vector>

namespace
{
// Scans the text once outside strings: bracket depth, and, when asked, the keys of each object.
struct Scan
{
    int maxDepth = 0;
    bool balanced = true;
    bool duplicateKey = false;
};

Scan scan (const juce::String& text, int depthLimit, bool collectKeys)
{
    Scan result;
    std::vector<char> stack;
    std::vector<std::set<juce::String>> keys;
    auto p = text.getCharPointer();
    while (!p.isEmpty())
    {
        const auto c = p.getAndAdvance();
        if (c == '"')
        {
            juce::String value;
            bool closed = false;
            while (!p.isEmpty())
            {
                const auto s = p.getAndAdvance();
                if (s == '\\')
                {
                    if (p.isEmpty())
                        break;
                    value << '\\' << juce::String::charToString (p.getAndAdvance());
                    continue;
                }
                if (s == '"')
                {
                    closed = true;
                    break;
                }
                value << juce::String::charToString (s);
            }
            if (!closed)
            {
                result.balanced = false;
                return result;
            }
            if (collectKeys && !stack.empty() && stack.back() == '{')
            {
                auto q = p;
                while (!q.isEmpty() && juce::CharacterFunctions::isWhitespace (*q))
                    ++q;
                if (*q == ':' && !keys.back().insert (value).second)
                    result.duplicateKey = true;
            }
        }
        else if (c == '{' || c == '[')
        {
            stack.push_back ((char)c);
            keys.emplace_back();
            result.maxDepth = juce::jmax (result.maxDepth, (int)stack.size());
            if ((int)stack.size() > depthLimit)
                return result;
        }
        else if (c == '}' || c == ']')
        {
            if (stack.empty() || (c == '}') != (stack.back() == '{'))
            {
                result.balanced = false;
                return result;
            }
            stack.pop_back();
            keys.pop_back();
        }
    }
    result.balanced = result.balanced && stack.empty();
    return result;
}
} // namespace

namespace JsonText
{
int nestingDepth (const juce::String& text)
{
    const auto result = scan (text, std::numeric_limits<int>::max(), false);
    return result.balanced ? result.maxDepth : -1;
}

bool parse (const juce::String& text, const Limits& limits, juce::var& out)
{
    out = juce::var();
    if ((int)text.getNumBytesAsUTF8() > limits.maxBytes)
        return false;
    const auto result = scan (text, limits.maxDepth, limits.refuseDuplicateKeys);
    if (!result.balanced || result.maxDepth > limits.maxDepth || result.duplicateKey)
        return false;
    juce::var parsed;
    if (juce::JSON::parse (text, parsed).failed())
        return false;
    out = parsed;
    return true;
}
} // namespace JsonText
