#pragma once

#include <juce_core/juce_core.h>

// The one way a file from the settings or library folders is read whole: only a regular file (or
// a link to one) is opened, so a FIFO or a device named like a settings file cannot block the
// app, and nothing past the limit is read, even when the file grows meanwhile.
namespace BoundedFileRead
{
enum class Result
{
    ok,
    missing,
    tooLarge,
    notRegular,
    unreadable
};

Result read (const juce::File& file, juce::int64 maxBytes, juce::MemoryBlock& out);

// The same read written to a stream as it goes, for copies of files too large to hold. On a
// result other than ok the stream may hold a part of the file.
Result copyTo (const juce::File& file, juce::int64 maxBytes, juce::OutputStream& out);

// The same for a text file: its bytes must also be strict UTF-8 without NUL (else unreadable). A
// byte-order mark at the start is dropped.
Result readText (const juce::File& file, juce::int64 maxBytes, juce::String& out);

// The checks of read without reading: what read would refuse before opening the file.
Result check (const juce::File& file, juce::int64 maxBytes);

// Test seam: opening this file fails from now on as for a file the user may not read (root reads
// every file, so permissions cannot show it). No file ends it.
void failOpeningForTesting (const juce::File& file);
} // namespace BoundedFileRead
