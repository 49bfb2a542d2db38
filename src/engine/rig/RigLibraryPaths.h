#pragma once

#include <juce_core/juce_core.h>

// The folders and files that the application and the FX plug-in share. Nothing here creates a
// folder (except when recording the executable) or caches anything: every call reads
// active_profile.txt and app_location.txt again, so a change by the other process takes effect
// at the next call. Safe from any thread.
namespace RigLibraryPaths
{
// The user's application-data folder (~/.config); the application's own settings root and its
// legacy folder are found from here.
juce::File applicationDataBase();
// applicationDataBase / Tonvik
juce::File settingsRoot();
// The active profile's folder by the rule the application uses (core/SettingsRoot.h); existing
// or not.
juce::File activeProfileDirectory();
juce::File presetLibraryFile();
juce::File pluginListFile();
juce::File pluginPrefsFile();
juce::File logsFolder();

// The Tonvik executable to start for the FX plug-in's user: the one recorded in app_location.txt,
// else the one in the system, then the user's install location; an empty File when none is
// found. Only an executable regular file named Tonvik is ever answered (symbolic links are
// resolved and the target must pass the same check). Start it with an argument list, never a shell.
juce::File standaloneExecutable();

// Records where the running application lives, rewriting app_location.txt only when it changes.
// A failure is logged and never interrupts the start.
void recordStandaloneExecutable (const juce::File& executable);
} // namespace RigLibraryPaths
