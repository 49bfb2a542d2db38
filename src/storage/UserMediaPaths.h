#pragma once

#include "storage/MediaFolderChoice.h"

#include <juce_core/juce_core.h>

// Where the user's media live: takes, jam sessions and exports, legacy riffs. Nothing is
// cached; every call reads the active profile and storage.xml anew.
namespace UserMediaPaths
{
// A demo profile's own Media folder, else the chosen folder, else the documents root.
juce::File root();
// True when a chosen folder is set and is not an existing folder (a drive unplugged).
bool chosenRootMissing();
// root / name, created and filled with missing legacy items unless the chosen root is missing.
juce::File subfolder (const juce::String& name);
// The legacy riffs folder.
juce::File riffs();
// Jams/Exports (true) or Jams/Sessions (false), after the jam media layout migration.
juce::File jamSubfolder (bool exports);
// The media folder of one jam inside the sessions folder, or an empty File when the storage id
// (read from jams.xml) is not a single safe folder name.
juce::File jamFolder (const juce::String& storageId);
} // namespace UserMediaPaths
