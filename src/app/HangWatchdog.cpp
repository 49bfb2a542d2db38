#include "app/HangWatchdog.h"

#include "app/CrashReportWriter.h"
#include "app/ReportState.h"
#include "core/Log.h"
#include "core/ThreadContracts.h"

#include <juce_events/juce_events.h>

#include <csignal>
#include <fstream>
#include <pthread.h>

namespace
{
using namespace CrashReporter::ReportState;

constexpr juce::uint32 hangAfterMs = 10000;
constexpr juce::uint32 sleepGapMs = 5001;
constexpr juce::uint32 recoveredWithinMs = 1999;

std::atomic<juce::uint32> heartbeat{0};
std::atomic<bool> sampleDone{false};
pthread_t messageThread{};

int sampleSignal()
{
    return SIGRTMIN + 4;
}

// Runs on the message thread, interrupted wherever it is stuck: its registers give the
// instruction and the frame pointer to walk from.
extern "C" void onSample (int, siginfo_t*, void* contextPointer)
{
    int count = 0;
    uintptr_t pc = 0, fp = 0;
    interruptedRegisters (contextPointer, pc, fp);
    if (pc != 0)
        frames[count++] = codeAddress (pc);
    count = walkFrames (fp, messageStackLow, messageStackHigh, frames, count, maxFrames);
    preCapturedFrameCount.store (count);
    sampleDone.store (true);
}

bool debuggerAttached()
{
    std::ifstream status ("/proc/self/status");
    std::string line;
    while (std::getline (status, line))
        if (line.rfind ("TracerPid:", 0) == 0)
            return std::atoi (line.c_str() + 10) != 0;
    return false;
}

class Watchdog : public juce::Thread, private juce::Timer
{
public:
    Watchdog() : Thread ("Tonvik watchdog")
    {
        heartbeat.store (juce::Time::getMillisecondCounter(), std::memory_order_release);
        startTimer (500);
        startThread (juce::Thread::Priority::low);
    }

    ~Watchdog() override
    {
        stopTimer();
        stopThread (3000);
    }

private:
    void timerCallback() override
    {
        heartbeat.store (juce::Time::getMillisecondCounter(), std::memory_order_release);
        // The beat of the message thread is where a breach seen on another thread reaches the log.
        ThreadContracts::reportPendingBreach();
    }

    void run() override
    {
        auto previous = juce::Time::getMillisecondCounter();
        juce::uint32 hangStart = 0;
        bool hang = false;
        while (!threadShouldExit())
        {
            wait (1000);
            if (threadShouldExit())
                break;
            const auto now = juce::Time::getMillisecondCounter();
            if (now - previous >= sleepGapMs)
                heartbeat.store (now, std::memory_order_release);
            previous = now;

            // Long waits on the message thread beat through the log's heartbeat instead.
            const auto ownBeat = heartbeat.load (std::memory_order_acquire);
            const auto waitBeat = CrashReporter::lastUiThreadHeartbeat();
            const auto beat = (juce::int32) (waitBeat - ownBeat) > 0 ? waitBeat : ownBeat;
            const auto elapsed = now - beat;

            if (!hang && elapsed >= hangAfterMs && !debuggerAttached())
            {
                hangStart = beat;
                reportHang (elapsed);
                hang = true;
            }
            else if (hang && beat != hangStart && elapsed <= recoveredWithinMs)
            {
                hang = false;
                if (!previousReportUnread.load())
                    juce::File (juce::String::fromUTF8 (pendingPath)).deleteFile();
                const auto seconds = (juce::Time::getMillisecondCounter() - hangStart) / 1000;
                juce::MessageManager::callAsync (
                    [seconds]
                    {
                        CrashReporter::note ("Stopped responding for about " + juce::String (seconds) +
                                             " s, then recovered (hang report saved)");
                    });
            }
        }
    }

    void reportHang (juce::uint32 elapsed)
    {
        preCapturedFrameCount.store (0);
        sampleDone.store (false);
        if (pthread_kill (messageThread, sampleSignal()) == 0)
            for (int i = 0; i < 100 && !sampleDone.load(); ++i)
                juce::Thread::sleep (5);

        hangInProgress.store (true);
        hangSeconds.store (static_cast<int> (elapsed / 1000));
        CrashReporter::writeFromHandler (nullptr, nullptr);
        hangInProgress.store (false);
        preCapturedFrameCount.store (-1);
    }
};

std::unique_ptr<Watchdog> watchdog;
} // namespace

namespace HangWatchdog
{
void start()
{
    messageThread = pthread_self();
    struct sigaction action
    {
    };
    action.sa_sigaction = onSample;
    action.sa_flags = SA_SIGINFO | SA_ONSTACK | SA_RESTART;
    sigemptyset (&action.sa_mask);
    sigaction (sampleSignal(), &action, nullptr);

    watchdog.reset();
    watchdog = std::make_unique<Watchdog>();
    CrashReporter::setWatchdogRunning (true);
}

void stop()
{
    CrashReporter::setWatchdogRunning (false);
    watchdog.reset();
}
} // namespace HangWatchdog
