#pragma once

#include <juce_core/juce_core.h>

// The settings root and the profile rule that the application and the FX plug-in share, so both
// resolve the same profile folder for every name. Nothing here creates a folder or caches a
// path: each call reads active_profile.txt again. Safe from any thread.
namespace SettingsRoot
{
// The user's application-data folder (~/.config, or XDG_CONFIG_HOME).
juce::File applicationDataBase();
// applicationDataBase / Tonvik
juce::File folder();
// folder / Profiles
juce::File profilesFolder();
// folder / active_profile.txt
juce::File activeNameFile();
// folder / Logs
juce::File logsFolder();

// The name of the profile that every store and the FX plug-in use when none is chosen.
const juce::String& defaultProfileName();
// True for a path component that every file system accepts: not empty, "." or "..", no trailing
// dot or space, no reserved device name (CON, NUL, COM1, ...).
bool safeWindowsComponent (const juce::String& component);
// The name as a profile folder name (already trimmed, a legal file name and a safe component),
// or empty when refused.
juce::String legalProfileName (const juce::String& name);
// The trimmed, legal content of active_profile.txt when that profile folder exists, else Default.
juce::String activeProfileName();
// profilesFolder / activeProfileName()
juce::File activeProfileDirectory();
} // namespace SettingsRoot
