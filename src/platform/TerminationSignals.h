#pragma once

#include <functional>

// SIGTERM, SIGINT and SIGHUP ask the application to quit the way closing its window does: the
// signal handler only raises a flag and wakes the message loop, which turns it into the callback.
namespace TerminationSignals
{
// Installs the handlers; onQuitRequested runs on the message thread.
void install (std::function<void()> onQuitRequested);
// Stops listening and restores the default handlers.
void uninstall();
// True once a termination signal arrived (for tests and for the shutdown trace).
bool wasRequested();
} // namespace TerminationSignals
