#pragma once

#include <juce_core/juce_core.h>

#include <memory>

// File steps shared by the media stores: bounded XML reads, replace-through-a-temporary-file
// writes, and moves that still work (by a verified copy) when the target is on another disk.
namespace StorageFileOps
{
// Reads and parses an XML file of at most maxBytes; null for a missing, oversized or
// unparseable file, or one that declares a DOCTYPE or entities.
std::unique_ptr<juce::XmlElement> readXml (const juce::File& file, juce::int64 maxBytes);

// True when the text is safe to hand to the XML parser.
bool isPlainXmlText (const juce::String& text);

// Writes the text (UTF-8, no byte-order mark) to a temporary sibling, flushes it to disk and
// moves it over the target. The target is untouched on failure.
bool replaceWithText (const juce::File& target, const juce::String& text);

// Copies one file through a flushed stream and checks the copy's size; a failed copy is removed.
bool copyFileVerified (const juce::File& source, const juce::File& target);

// Renames the file; across file systems copies, verifies and then deletes the source.
// An existing target file is replaced.
bool moveFile (const juce::File& source, const juce::File& target);

// Renames the folder to a path that must not exist yet; across file systems copies the whole
// tree into a hidden sibling of the target, verifies every file, renames it into place and
// only then deletes the source.
bool moveFolder (const juce::File& source, const juce::File& target);

// Copies a folder tree (links followed), verifying every file; false at the first failure.
bool copyFolderVerified (const juce::File& source, const juce::File& target);

// True when the folder holds nothing at all, hidden items counted.
bool isEmptyFolder (const juce::File& folder);

// True when the name can stand as one folder or file name inside another folder:
// not empty, no separators, not "." or "..", no control characters.
bool isSafeComponent (const juce::String& name);
} // namespace StorageFileOps
