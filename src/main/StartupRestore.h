#pragma once

#include "engine/rig/RigPreset.h"
#include "storage/PresetManager.h"

#include <juce_audio_processors/juce_audio_processors.h>

#include <functional>

// What start-up makes of the last session file before the window shows anything: it reads the
// session, disables a plug-in of it that crashed the last run, and refuses to repeat a restore
// that crashed, keeping a copy of that session. The window acts on the plan it returns.
class StartupRestore
{
public:
    enum class Outcome
    {
        noSession,   // first start: nothing to restore
        unreadable,  // damaged or from a newer version: kept aside before a session replaces it
        interrupted, // the last restore crashed: start empty, the session copied aside
        restore      // restore the session's rig
    };

    // The crash-recovery marks of the previous run (an empty hook means none).
    struct Hooks
    {
        std::function<bool (juce::String& crashedModule)> takeCrashedModule;
        std::function<bool (const juce::String& module, const juce::PluginDescription&)>
            moduleBelongsToPlugin;
        std::function<bool()> restoreWasInterrupted;
        std::function<void (const juce::PluginDescription&)> disablePlugin;
    };

    struct Plan
    {
        Outcome outcome = Outcome::noSession;
        RigPreset rig;
        bool outputMuted = true;
        juce::String selectedPreset;
        // The session held edits not saved to the selected preset.
        bool presetModified = false;
        // The names of the session's plug-ins disabled because the last run crashed in them.
        juce::StringArray crashDisabled;
        // The session file must stay as it is this run.
        bool protectSessionFile = false;
    };

    static Plan plan (PresetManager& presets, const Hooks& hooks);

    // Copies the session file beside itself; false when the copy could not be written whole.
    static bool keepCopy (const juce::File& session, const juce::String& copyName);
    static constexpr const char* copyBeforeCrash = "last_session_before_crash.xml";
    static constexpr const char* copyBeforeSafeMode = "last_session_before_safe_mode.xml";
};
