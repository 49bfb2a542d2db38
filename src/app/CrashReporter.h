#pragma once

#include "core/Log.h"

#include <juce_core/juce_core.h>

// The application's diagnostics service around the log of core/Log.h: the log of this run, a
// ring of the last 40 notes and the activity in progress.
namespace CrashReporter
{
// Opens this run's log (CrashReporter::openLog) and notes the start. Called once on the message thread at
// start-up.
void install (const juce::String& applicationName, const juce::String& version);
// Notes the clean end, removes the forwarding logger and closes the log; later notes only reach
// the ring.
void shutdown();

// note, setActivity, uiThreadWaiting, redactPaths, lastActions and currentActivity: core/Log.h.
} // namespace CrashReporter
