#pragma once

#include <juce_core/juce_core.h>

#include <functional>

// Every settings, library or media file is replaced through a hidden temporary sibling that is
// flushed, fsynced and renamed over the target in one step, and the folder is fsynced after the
// rename: a reader, or a crash, sees the old or the new file, never a part of one. Every result
// must be looked at, so an ignored failed write does not compile.
namespace AtomicFile
{
// The writer returns false to give up; on every failure the target is untouched and false returned.
[[nodiscard]] bool replace (const juce::File& target, const std::function<bool (juce::OutputStream&)>& write,
                            int bufferSize = 16384);
// The same for a text, written as UTF-8 without a byte-order mark.
[[nodiscard]] bool replaceWithText (const juce::File& target, const juce::String& text);

// For large media files that a writer fills by path (an audio-format writer owns its stream): the
// writer gets the temporary sibling, closes it before returning, and returns false to give up.
[[nodiscard]] bool replaceLargeFile (const juce::File& target,
                                     const std::function<bool (const juce::File&)>& write);

// Moves a complete file of the same file system over target (or to a new name): the file is
// fsynced before the rename and the folder after it. False leaves both as they were. A folder
// moves the same way to a new name; its files must be durable already (written as above).
[[nodiscard]] bool moveDurably (const juce::File& source, const juce::File& target);

// The hidden temporary sibling a replace of target writes first: "." + name + ".tmp-" + random
// hexadecimal digits.
juce::File temporarySiblingFor (const juce::File& target);
// True when file is such a temporary sibling (of any target).
bool isTemporarySibling (const juce::File& file);
} // namespace AtomicFile
