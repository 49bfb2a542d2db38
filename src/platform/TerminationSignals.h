#pragma once

#include <functional>

// SIGTERM, SIGINT and SIGHUP ask the application to quit the way closing its window does: the
// signal handler only raises a flag, and a message-thread timer turns it into the callback.
namespace TerminationSignals
{
// Installs the handlers and starts polling; onQuitRequested runs on the message thread.
void install (std::function<void()> onQuitRequested);
// Stops polling and restores the default handlers.
void uninstall();
// True once a termination signal arrived (for tests and for the shutdown trace).
bool wasRequested();
} // namespace TerminationSignals
