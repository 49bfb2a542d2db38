#pragma once

#include "storage/MediaFolderChoice.h"

#include <juce_core/juce_core.h>

// Where the user's media live: takes, jam sessions and exports, legacy riffs. Nothing is
// cached; every call reads the active profile and storage.xml anew.
namespace UserMediaPaths
{
// A demo profile's own Media folder, else the chosen folder, else the documents root.
juce::File root();
// True when the media folder is not there (mediaFolderThere): a chosen folder gone (a drive
// unplugged, a folder moved away) or an empty stand-in, or either one, the default included, on a
// drive that is away or come back without the mark it had.
bool chosenRootMissing();
// True when the media folder is missing and the file is it or lies inside it: nothing may be
// written there, or a stand-in would take the drive's place.
bool insideMissingRoot (const juce::File& file);
// The folder, or, while it lies inside the missing media folder, a folder that exists to start a
// file dialog in: the user's music folder, else the home folder.
juce::File reachableFolder (const juce::File& folder);
// Why nothing can be saved in the folder when it is there but read-only (a drive mounted
// read-only): the folder named (the media folder for one inside it) and, for the media folder, the
// way out; empty when it can be written or is missing.
juce::String readOnlyReason (const juce::File& folder);
// Why nothing may be made in the folder while it lies on a drive that is away or inside the missing
// media folder (whatever stands there is the local disk, hidden once the drive comes back): the
// folder named and the way out; empty when it can be made.
juce::String driveAwayReason (const juce::File& folder);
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
