#pragma once

#include <juce_audio_processors/juce_audio_processors.h>

// What the next start learns from the previous one: the crash handlers and the crash marker
// (crash_report.txt: the image blamed for a crash and the signal), the launch counter behind safe
// mode (launch.pending) and the marker present while the last session's plug-ins are restored
// (session_restore.pending). All files live in the settings root.
namespace CrashRecovery
{
struct Report
{
    juce::String module;
    juce::String code;
};

enum class SafeMode
{
    none = 0,
    requested = 1,
    afterFailedLaunches = 2
};

// Sets up the message thread's alternate signal stack and the handlers for SIGSEGV, SIGBUS,
// SIGILL, SIGFPE, SIGTRAP and SIGABRT. Called once on the message thread at start.
void install();

// Takes crash_report.txt (moved to last_crash.txt) into report; false when there is none.
bool takePendingReport (Report& report);
// Whether the image at modulePath belongs to the plug-in.
bool moduleBelongsToPlugin (const juce::String& modulePath, const juce::PluginDescription& plugin);
// Whether an image path is one of the application's or a plug-in's rather than the system's.
bool isBlameworthyImage (const char* path);

bool restoreWasInterrupted();
void beginRestore();
void endRestore();

// Advances the launch counter and answers it: 0 after a clean run, n after n failed launches.
int beginLaunch();
// The current launch got far enough: deletes launch.pending (a missing marker is no error).
void launchSucceeded();

// The safe mode the start chooses: Shift, or a command line that is exactly "--safe-mode" once
// trimmed, asks for it; otherwise two or more failed launches choose it.
SafeMode chooseSafeMode (bool shiftHeld, const juce::String& commandLine, int failedLaunches);
void setSafeMode (SafeMode mode);
SafeMode getSafeMode();
} // namespace CrashRecovery
