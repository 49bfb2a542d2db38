#pragma once

#include <juce_core/juce_core.h>

// JSON from links and files is checked before the framework's parser (which recurses without a
// limit) sees it.
namespace JsonText
{
struct Limits
{
    int maxBytes = 1024 * 1024;
    int maxDepth = 32;
    bool refuseDuplicateKeys = false;
};

// Parses text that is at most maxBytes of UTF-8, nests at most maxDepth objects and arrays and,
// when asked, repeats no key inside one object; only strict JSON (RFC 8259, strict UTF-8) with an
// object or an array outside is read. False, with out left void, otherwise.
bool parse (const juce::String& text, const Limits& limits, juce::var& out);

// The nesting depth of objects and arrays, or -1 when the text is not strict JSON.
int nestingDepth (const juce::String& text);
} // namespace JsonText
