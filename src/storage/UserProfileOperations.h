#pragma once

#include <juce_core/juce_core.h>

// Operations on named profiles beside Default: listing, creating, renaming, deleting and
// switching, moving a whole settings tree, and restoring a backup zip as a new profile.
namespace UserProfileManager
{
// Profile folder names sorted ignoring case, "Default" first when it is not among them.
juce::StringArray getNames();
bool exists (const juce::String& name);
bool createProfile (const juce::String& name, bool copyCurrent);
bool renameProfile (const juce::String& from, const juce::String& to);
bool deleteProfile (const juce::String& name);
bool setActive (const juce::String& name);

// Moves the profiles and the loose settings files from one base folder to another, keeping a
// zip of the profiles in the source's Backups folder.
bool moveSettingsToAppData (const juce::File& from, const juce::File& to, juce::String& error);

// Restores a zip into a new profile, named after the zip, that becomes active. An existing
// profile is never written into nor removed.
bool restoreBackup (const juce::File& zip, juce::String& newName, juce::String& error);
} // namespace UserProfileManager
