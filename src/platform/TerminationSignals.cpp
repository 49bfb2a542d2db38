#include "platform/TerminationSignals.h"

#include <juce_events/juce_events.h>

#include <atomic>
#include <csignal>

namespace TerminationSignals
{
namespace
{
std::atomic<bool> requested { false };
const int handledSignals[] = { SIGTERM, SIGINT, SIGHUP };

extern "C" void onSignal (int)
{
    requested.store (true);
}

struct Poller : juce::Timer
{
    std::function<void()> callback;
    bool delivered = false;

    void timerCallback() override
    {
        if (requested.load() && ! delivered)
        {
            delivered = true;
            if (callback)
                callback();
        }
    }
};

std::unique_ptr<Poller> poller;
} // namespace

void install (std::function<void()> onQuitRequested)
{
    poller = std::make_unique<Poller>();
    poller->callback = std::move (onQuitRequested);
    poller->startTimer (50);

    struct sigaction action {};
    action.sa_handler = onSignal;
    sigemptyset (&action.sa_mask);
    for (auto signalNumber : handledSignals)
        sigaction (signalNumber, &action, nullptr);
}

void uninstall()
{
    for (auto signalNumber : handledSignals)
        std::signal (signalNumber, SIG_DFL);
    poller.reset();
}

bool wasRequested()
{
    return requested.load();
}
} // namespace TerminationSignals
