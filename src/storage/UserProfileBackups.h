#pragma once

#include <juce_core/juce_core.h>

#include <functional>

// Backups of the profile folder as zip archives: the daily automatic zip of Default with its
// pruning, manual zips, and the validated restore of a zip into Default. Every archive that the
// application names itself lives in the Backups folder of the documents root.
namespace UserProfileManager
{
// Backups / Automatic, created.
juce::File automaticBackupsRoot();

// Zips the current profile folder into the chosen file.
bool writeBackup (const juce::File& zip, juce::String& error);
// Backups / "Tonvik-" + active name + "-" + today + ".zip".
juce::File suggestedBackupFile();

// Writes today's zip of Default unless it exists (always when forced), then prunes the old
// archives. The clock is the caller's so that days can pass in a test.
bool writeAutomaticBackupIfDue (juce::String& error, bool force);
bool writeAutomaticBackupIfDue (juce::String& error, bool force, juce::Time now);

// Restores a zip into Default after validating every entry; the replaced Default is kept both
// as a zip and as a folder in Backups.
bool restoreBackupToDefault (const juce::File& zip, juce::String& error);

// Validates every entry of the archive (count, paths, names, declared sizes), then extracts all
// of them into the target, stopping at the size limits. Nothing is written before every entry
// has passed.
bool extractValidatedBackup (juce::ZipFile& zip, const juce::File& target, juce::String& error);

// True when the folder directly holds one of the files that only a profile has.
bool hasProfileData (const juce::File& folder);

// Deletes all but the keep items with the greatest keys (folders recursively).
void keepNewest (juce::Array<juce::File> items, int keep,
                 const std::function<juce::String (const juce::File&)>& key);
} // namespace UserProfileManager
