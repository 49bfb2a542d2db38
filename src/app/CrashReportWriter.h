#pragma once

#include "core/Log.h"

#include <juce_core/juce_core.h>

// The reports half of the diagnostics service: crash and hang reports written from text prepared
// in advance, the context sections they quote, the hand-over of the previous run's report at the
// next start, the diagnostic report and the support e-mail. Reports live in "Crash Reports" of
// the settings root; pending.txt there names the last report that was not handed over yet.
namespace CrashReporter
{
enum class Section
{
    system = 0,
    session = 1,
    audio = 2,
    plugins = 3
};

// What the crash signal handler knows of a crash.
struct CrashRecord
{
    int signalNumber = 0;
    juce::uint64 faultAddress = 0;
    juce::uint64 instructionAddress = 0;
    juce::uint64 framePointer = 0;
};

// Prepares the report paths and the message-thread record, prunes old reports, installs the
// terminate handler, sets the system context and starts the hang watchdog. Called once on the
// message thread, right after the log is installed.
void installReports (const juce::String& applicationName, const juce::String& version);
// Stops the watchdog. Called before the log is closed.
void shutdownReports();

// Stores the trimmed, redacted text as the section and republishes the combined context.
// Message thread only.
void setContext (Section section, const juce::String& text);
// Adds a line to the section and republishes the combined context. Message thread only.
void addContextLine (Section section, const juce::String& line);
// The combined context text as a report quotes it.
juce::String publishedContext();

// The signal-time writer: record is null or a CrashRecord, text null or a description. Writes at
// most one crash report per process; allocates nothing and takes no lock.
void writeFromHandler (const void* record, const char* text);

// The report the previous run left in pending.txt, completed with that run's log tail, or an
// empty File when there is none (or pending.txt was written by this run).
juce::File finishPendingReport();
// Writes a diagnostic report now and returns it.
juce::File writeDiagnosticReport();
// Reveals the report and opens the mail program with a message to support.
void emailReport (const juce::File& report);
// The mailto link emailReport opens.
juce::String emailLink (const juce::File& report);

juce::File reportsFolder();

// Names a long operation for the reports while it lives.
class ScopedActivity
{
public:
    explicit ScopedActivity (const juce::String& text) { setActivity (text); }
    ~ScopedActivity() { setActivity ({}); }
    ScopedActivity (const ScopedActivity&) = delete;
    ScopedActivity& operator= (const ScopedActivity&) = delete;
};
} // namespace CrashReporter
