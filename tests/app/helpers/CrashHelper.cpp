// A process that installs the crash and hang reporting the way the application does and then
// fails in the way its argument names, so tests can look at what it leaves behind.
#include "app/CrashRecovery.h"
#include "app/CrashReportWriter.h"
#include "app/CrashReporter.h"

#include <juce_events/juce_events.h>

#include <csignal>
#include <stdexcept>

namespace
{
[[gnu::noinline]] void writeThroughNull (volatile int* where)
{
    *where = 42;
}

void blockFor (juce::uint32 milliseconds)
{
    const auto end = juce::Time::getMillisecondCounter() + milliseconds;
    while (juce::Time::getMillisecondCounter() < end)
        juce::Thread::sleep (20);
}
} // namespace

int main (int argc, char** argv)
{
    const juce::String mode = argc > 1 ? argv[1] : "";
    juce::ScopedJuceInitialiser_GUI gui;

    CrashRecovery::install();
    CrashReporter::install ("Tonvik", "1.1.2");
    CrashReporter::installReports ("Tonvik", "1.1.2");
    CrashReporter::setContext (CrashReporter::Section::session, "Preset: Clean");
    // Let the watchdog and the message loop get going before anything fails.
    juce::MessageManager::getInstance()->runDispatchLoopUntil (1500);
    // Noted and set right before the failure: a report quotes the notes and the activity of that
    // moment.
    for (int i = 1; i <= 45; ++i)
        CrashReporter::note ("step " + juce::String (i));
    CrashReporter::setActivity ("Loading " + juce::File::getSpecialLocation (juce::File::userHomeDirectory)
                                                 .getChildFile ("plug.vst3")
                                                 .getFullPathName());

    if (mode == "segv")
        writeThroughNull (nullptr);
    else if (mode == "abort")
        std::abort();
    else if (mode == "terminate")
        throw std::runtime_error ("nobody catches this");
    else if (mode == "trap")
    {
        std::raise (SIGTRAP); // from raise: si_code <= 0, the process dies
    }
    else if (mode == "breakpoint")
    {
#if defined(__x86_64__) || defined(__i386__)
        asm volatile("int3"); // a breakpoint: the kernel reports it with a positive si_code
#else
        std::raise (SIGTRAP);
#endif
        CrashReporter::note ("resumed after the trap");
    }
    else if (mode == "hang")
    {
        blockFor (12000);
        juce::MessageManager::getInstance()->runDispatchLoopUntil (3000);
    }

    CrashReporter::shutdownReports();
    CrashReporter::shutdown();
    return 0;
}
