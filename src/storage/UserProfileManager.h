#pragma once

#include <juce_core/juce_core.h>

// Where the application keeps its settings: the settings root, the profile folders inside it,
// the active profile, the documents root with its Backups folder, and the one-time set-up of
// every process (folders, legacy copy, starter content, jam clean-up). Every store asks
// currentDirectory for the folder of its file at each load and save.
namespace UserProfileManager
{
// The ten per-profile settings files copied from the legacy settings folder, in copy order.
const juce::StringArray& settingsFiles();

// applicationDataBase / Tonvik; the path is computed once, the folder created on every call.
juce::File settingsRoot();
// settings root / Profiles, created.
juce::File profilesRoot();
// The user's music folder / Tonvik, created (the default media root; holds Backups).
juce::File documentsRoot();
// The user's music folder itself.
juce::File userFilesBase();
// The legacy settings folder (applicationDataBase / Corvale); only read.
juce::File legacySettingsFolder();

// The one-time initialisation; later calls return at once.
void ensureInitialised();
// The active profile's folder, created if missing; the active name is read anew on every call.
juce::File currentDirectory();
// Profiles / the legal form of the name; an empty File when the name is refused.
juce::File profileDir (const juce::String& name);
// The trimmed, legal content of active_profile.txt when that folder exists, else "Default".
juce::String getActiveName();
// The name as a profile folder name, or empty when refused.
juce::String legalName (const juce::String& name);
// True for a path component that every file system accepts (no reserved device names).
bool safeWindowsComponent (const juce::String& component);
// Replaces active_profile.txt through a temporary file; a failure is only logged.
void writeActiveName (const juce::String& name);
// Makes Default the active profile, folding another active profile into it first.
bool activateDefaultProfile (juce::String& error);

// Copies each settings file the profile lacks from the legacy settings folder.
void migrateLegacySettings (const juce::File& profile);
// Writes each starter file the profile lacks; true when the folder exists and all were written.
bool installStarterProfile (const juce::File& profile);

// documents root / Backups, created.
juce::File backupsRoot();
// Local date and time plus 8 random hexadecimal digits: 2024-05-01-093012-1f0c9a7b.
juce::String archiveStamp();
// The date-and-time part of the stamp at the end of a backup's name.
juce::String stampOf (const juce::File& file);
// Zips every file of the folder (links followed) into the zip through a temporary file.
bool writeFolderBackup (const juce::File& sourceFolder, const juce::File& zip, juce::String& error);

// Moves jam folders that a finished media layout migration left behind to the trash.
int removeStaleJamCopies (const juce::File& mediaRoot);
} // namespace UserProfileManager
