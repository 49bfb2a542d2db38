/*
 * Turns termination signals into one call of the quit callback on the message loop. The handler
 * sets a flag and writes to a pipe; the loop's descriptor callback drains the pipe and calls
 * deliver. install sets up the callback and pipe before the handlers, and uninstall takes things
 * down in the opposite order.
 */
#include "platform/TerminationSignals.h"

#include <juce_events/juce_events.h>

#include <atomic>
#include <csignal>
#include <fcntl.h>
#include <unistd.h>

namespace TerminationSignals
{
namespace
{
// Nothing here clears the flag, so it outlives uninstall, and a later install delivers the request
// again.
std::atomic<bool> requested{false};
const int handledSignals[] = {SIGTERM, SIGINT, SIGHUP};
// The handler wakes the message loop through this pipe, so nothing polls while no signal comes.
int wakePipe[2] = {-1, -1};

// Runs in signal context, where only async-signal-safe work is allowed: a lock-free atomic store
// and write. The flag is set first so that the woken loop sees it.
extern "C" void onSignal (int)
{
    requested.store (true);
    if (wakePipe[1] >= 0)
    {
        const char byte = 1;
        [[maybe_unused]] const auto written = ::write (wakePipe[1], &byte, 1);
    }
}

std::function<void()> callback;
bool delivered = false;

void deliver()
{
    // Several signals, or a wake-up plus the call queued by install, still give one callback.
    if (requested.load() && !delivered)
    {
        delivered = true;
        if (callback)
            callback();
    }
}

void closePipe()
{
    for (auto& fd : wakePipe)
    {
        if (fd >= 0)
            ::close (fd);
        // The -1 makes the handler skip the pipe and a second closePipe harmless.
        fd = -1;
    }
}
} // namespace

void install (std::function<void()> onQuitRequested)
{
    callback = std::move (onQuitRequested);
    delivered = false;
    if (::pipe2 (wakePipe, O_CLOEXEC | O_NONBLOCK) == 0)
        juce::LinuxEventLoop::registerFdCallback (wakePipe[0],
                                                  [] (int fd)
                                                  {
                                                      char bytes[16];
                                                      // Reads until the pipe is empty; without O_NONBLOCK
                                                      // the last read would block the message thread.
                                                      while (::read (fd, bytes, sizeof (bytes)) > 0)
                                                      {
                                                      }
                                                      deliver();
                                                  });

    struct sigaction action
    {
    };
    action.sa_handler = onSignal;
    sigemptyset (&action.sa_mask);
    for (auto signalNumber : handledSignals)
        sigaction (signalNumber, &action, nullptr);

    // A signal that came before the handlers were in place is still answered.
    if (requested.load())
        juce::MessageManager::callAsync (deliver);
}

void uninstall()
{
    // The handlers go first, so no signal writes to a descriptor that is being closed.
    for (auto signalNumber : handledSignals)
        std::signal (signalNumber, SIG_DFL);
    if (wakePipe[0] >= 0)
        juce::LinuxEventLoop::unregisterFdCallback (wakePipe[0]);
    closePipe();
    callback = nullptr;
}

bool wasRequested()
{
    return requested.load();
}
} // namespace TerminationSignals
