#pragma once

#include <juce_core/juce_core.h>

#include <memory>

// The one way XML from disk, from another process or from a project is read: the size is checked
// before anything is read, and a document is refused before the framework's parser sees it when it
// declares a DOCTYPE or entities, holds a processing instruction after the declaration, nests
// deeper than any file of ours does, uses an entity other than the five named ones and numeric
// references, or is not valid UTF-8.
namespace XmlFile
{
enum class ReadResult
{
    ok,
    missing,
    tooLarge,
    unreadable
};

// Reads and parses a file of at most maxBytes.
ReadResult read (const juce::File& file, juce::int64 maxBytes, std::unique_ptr<juce::XmlElement>& out);

// Parses a text under the same rules; nullptr when it is refused or does not parse.
std::unique_ptr<juce::XmlElement> parse (const juce::String& text);
// Parses bytes from another process or a file already read: they must also be valid UTF-8
// without NUL bytes.
std::unique_ptr<juce::XmlElement> parse (const juce::MemoryBlock& bytes);

// True when the text passes the refusals above (it may still fail to parse).
bool isSafeText (const juce::String& text);

// A number attribute limited to low..high; missing, "nan" or "inf" give the fallback, so no
// non-finite value reaches a gain, a scale or a cast to int.
double clampedDouble (const juce::XmlElement& element, const juce::StringRef name, double fallback,
                      double low, double high);
} // namespace XmlFile
