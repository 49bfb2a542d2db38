#pragma once

// The hang watchdog: a thread "Tonvik watchdog" that has a hang report written when the message
// thread's heartbeat (refreshed every 500 ms, and by CrashReporter::uiThreadWaiting during long
// waits) is 10 s old, with the message thread's own stack sampled through a real-time signal.
// When the message thread answers again it deletes pending.txt and notes the recovery.
namespace HangWatchdog
{
// Starts on the message thread (whose thread id and stack the reports already recorded).
void start();
void stop();
} // namespace HangWatchdog
