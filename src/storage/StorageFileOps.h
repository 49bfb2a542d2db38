#pragma once

#include <juce_core/juce_core.h>

// File steps shared by the media stores: copies that are verified before anything relies on
// them, and moves that still work (by such a copy) when the target is on another disk. Bounded
// XML reads and replace-through-a-temporary-file writes are RigLibraryFile's.
namespace StorageFileOps
{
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

// The one item inside the folder when that item is a real folder (not a link), else empty.
juce::File singleSubfolder (const juce::File& folder);

// Moves every item of the subfolder up into the folder and deletes the subfolder. The
// subfolder is renamed first, so an item inside it may share its name.
bool liftSubfolder (const juce::File& folder, const juce::File& subfolder);

// True when the folder holds nothing at all, hidden items counted.
bool isEmptyFolder (const juce::File& folder);

// True when the name can stand as one folder or file name inside another folder:
// not empty, no separators, not "." or "..", no control characters.
bool isSafeComponent (const juce::String& name);
} // namespace StorageFileOps
