#pragma once

#include "core/Log.h"

#include <juce_core/juce_core.h>

// The application's diagnostics service: the log of this run (tonvik.log in the Logs folder, the
// previous run's kept as tonvik-previous.log), a ring of the last 40 notes and the activity in
// progress. The ring and the activity live in fixed static buffers so that a report writer can
// quote them later without allocating or locking.
namespace CrashReporter
{
// Opens this run's log (moving the last run's aside), makes the ForwardingLogger the framework's
// current logger and notes the start. Called once on the message thread at start-up.
void install (const juce::String& applicationName, const juce::String& version);
// Notes the clean end, removes the forwarding logger and closes the log; later notes only reach
// the ring.
void shutdown();

// note, setActivity, uiThreadWaiting, redactPaths, lastActions and currentActivity: core/Log.h.
} // namespace CrashReporter
