#pragma once

#include <juce_core/juce_core.h>

// The log calls every subsystem makes. The log itself, its ring of recent notes and the activity
// text are kept here so that the crash-report writer of the application can quote them.
namespace CrashReporter
{
// Opens this run's log, tonvik.log in the Logs folder of the settings root (moving the last run's
// aside as tonvik-previous.log), starts masking the home folder and makes every
// juce::Logger::writeToLog line a note. Called once on the message thread at start-up.
void openLog (const juce::String& applicationName, const juce::String& version);
// Removes the forwarding logger and closes the log; later notes only reach the ring.
void closeLog();

// The log call of the whole system, from any thread but the audio thread. Adds
// "HH:MM:SS " + the redacted text to the ring (cut to 239 bytes of whole UTF-8 characters) and,
// while the log is open, writes it whole with the date in front. Never fails towards the caller.
void note (const juce::String& text);

// Publishes the redacted text (cut to 511 bytes) as the long operation in progress; empty means
// idle. Lock-free: when another thread is publishing or reading it at that moment, the call gives
// up without storing.
void setActivity (const juce::String& text);

// Called regularly by the message thread inside long waits so the hang watchdog does not mistake
// them for a hang; does nothing while no watchdog runs.
void uiThreadWaiting();
// The hang watchdog says whether it runs, and reads the last heartbeat (a millisecond counter).
void setWatchdogRunning (bool running);
uint32_t lastUiThreadHeartbeat();

// The text with the user's home-folder path, in any letter case and also with backslashes
// turned into slashes, replaced by "~". Unchanged before install.
juce::String redactPaths (const juce::String& text);
// The same rule for a given home folder, for logs of their own (the FX plug-in's); an empty home
// or "/" leaves the text alone.
juce::String redactHome (const juce::String& text, const juce::String& homePath);

// Text from another process on one line for a note: control characters (line breaks too) and
// backslashes written as escapes, so it cannot forge log lines or report entries.
juce::String oneLine (const juce::String& text);

// The ring's entries, oldest first (at most 40), for reports.
juce::StringArray lastActions();
// The published activity text, empty when idle, for reports.
juce::String currentActivity();

// For a crash report written where nothing may allocate or lock: hands each ring entry, oldest
// first, to visit, and copies the activity text (NUL-terminated, cut to whole characters).
void visitLastActionsForCrash (void (*visit) (const char* entry, void* context), void* context);
void copyActivityForCrash (char* destination, size_t capacity);
} // namespace CrashReporter
