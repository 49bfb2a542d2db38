#pragma once

#include <juce_core/juce_core.h>

// The user's trash as the freedesktop trash layout describes it: the item goes into
// Trash/files and a .trashinfo beside it in Trash/info records where it came from, so the file
// manager can put it back. JUCE's own moveToTrash neither creates the folders nor writes the info.
// An item on another drive than the home trash goes to that drive's own trash in its top folder,
// since a rename cannot cross drives; so does an item on a bind mount of the home's drive, whose
// own trash is in its mount point.
namespace Trash
{
// Moves a file or folder into the trash that serves its drive. False when the item does not
// exist or could not be moved; the item is then untouched.
bool moveToTrash (const juce::File& item);
// The same for an item that stands in for another: it is trashed under originalPlace's name and
// the info records originalPlace, so restoring it puts it there (a file moved aside by a save).
bool moveToTrash (const juce::File& item, const juce::File& originalPlace);

// For an item the app would otherwise delete: to the trash, or where no trash takes it, renamed
// aside in its own folder ("A (kept 2026-01-31 20.15.00).wav") with the log saying where. The place
// the item went; none when it is still where it was.
juce::File moveToTrashOrKeepAside (const juce::File& item, const juce::File& originalPlace);

// The home trash folder (holding files/ and info/).
juce::File homeTrash();

// The trash of a drive whose top folder is topDirectory: .Trash/<uid> when .Trash is a real folder
// (not a link) with the sticky bit, else .Trash-<uid>; made with mode 0700 where missing, with its
// files/ and info/. None when neither can be used.
juce::File topDirectoryTrash (const juce::File& topDirectory);
// Moves an item into topDirectory's trash; the info records its place relative to topDirectory.
bool moveToTrashIn (const juce::File& topDirectory, const juce::File& item, const juce::File& originalPlace);
} // namespace Trash
