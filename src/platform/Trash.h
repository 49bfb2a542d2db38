#pragma once

#include <juce_core/juce_core.h>

// The user's trash as the freedesktop trash layout describes it: the item goes into
// Trash/files and a .trashinfo beside it in Trash/info records where it came from, so the file
// manager can put it back. JUCE's own moveToTrash neither creates the folders nor writes the info.
namespace Trash
{
// Moves a file or folder into the home trash ($XDG_DATA_HOME/Trash). False when the item does
// not exist or could not be moved; the item is then untouched.
bool moveToTrash (const juce::File& item);
// The same for an item that stands in for another: it is trashed under originalPlace's name and
// the info records originalPlace, so restoring it puts it there (a file moved aside by a save).
bool moveToTrash (const juce::File& item, const juce::File& originalPlace);

// The home trash folder (holding files/ and info/).
juce::File homeTrash();
} // namespace Trash
