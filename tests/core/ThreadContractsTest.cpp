#include "core/ThreadContracts.h"

#include "core/Log.h"

#include "support/TestSupport.h"

#include <thread>

namespace
{
template <typename Check> bool onOtherThread (Check check)
{
    bool answer = false;
    std::thread ([&] { answer = check(); }).join();
    return answer;
}
} // namespace

TEST (ThreadContracts, TheMessageThreadIsTheMessageManagersThread)
{
    EXPECT_TRUE (ThreadContracts::onMessageThread());
    EXPECT_FALSE (onOtherThread ([] { return ThreadContracts::onMessageThread(); }));
}

TEST (ThreadContracts, WhileADeviceRunsOnlyItsCallbackIsTheAudioThread)
{
    // No device: a test or an offline render stands in for the audio thread.
    EXPECT_TRUE (ThreadContracts::onAudioThread());

    ThreadContracts::setAudioDeviceRunning (true);
    EXPECT_FALSE (ThreadContracts::onAudioThread());
    EXPECT_TRUE (onOtherThread (
        []
        {
            const ThreadContracts::ScopedAudioCallback callback;
            return ThreadContracts::onAudioThread() && !ThreadContracts::offAudioThread();
        }));
    EXPECT_FALSE (ThreadContracts::onAudioThread()) << "the callback's mark stays on its own thread";
    EXPECT_TRUE (ThreadContracts::offAudioThread());

    // An offline render drives objects of its own: it stands in for the audio thread, and stays
    // a thread where the audio thread's limits do not apply.
    EXPECT_TRUE (onOtherThread (
        []
        {
            {
                const ThreadContracts::ScopedOfflineRender render;
                if (!ThreadContracts::onAudioThread() || !ThreadContracts::offAudioThread())
                    return false;
            }
            return !ThreadContracts::onAudioThread();
        }));

    ThreadContracts::setAudioDeviceRunning (false);
    EXPECT_TRUE (ThreadContracts::onAudioThread());
}

namespace
{
void storeOnlyOnTheMessageThread()
{
    TONVIK_ASSERT_MESSAGE_THREAD();
}

void neverOnTheAudioThread()
{
    TONVIK_ASSERT_NOT_AUDIO_THREAD();
}

void onlyOnTheAudioThread()
{
    TONVIK_ASSERT_AUDIO_THREAD();
}

int contractNotes()
{
    int count = 0;
    for (const auto& note : CrashReporter::lastActions())
        count += note.contains ("Thread contract broken") ? 1 : 0;
    return count;
}

struct WriterThread : juce::Thread
{
    WriterThread() : juce::Thread ("Session writer") {}
    void run() override { storeOnlyOnTheMessageThread(); }
};
} // namespace

// The test build turns the contracts on: a breach stops the process in any build type, and its
// message names the function, the contract and the thread it ran on.
TEST (ThreadContractsDeathTest, ABreachStopsWithTheFunctionAndTheThread)
{
    GTEST_FLAG_SET (death_test_style, "threadsafe");
    storeOnlyOnTheMessageThread(); // kept: the right thread
    EXPECT_DEATH (
        {
            WriterThread writer;
            writer.startThread();
            writer.waitForThreadToExit (60000);
        },
        "Thread contract broken: .*storeOnlyOnTheMessageThread.* runs on the message thread, but ran on "
        "thread "
        "\"Session writer\"");
    EXPECT_DEATH ({ std::thread ([] { storeOnlyOnTheMessageThread(); }).join(); },
                  "storeOnlyOnTheMessageThread.* but ran on thread 0x[0-9a-f]+ \\(not a juce::Thread, not "
                  "the message thread\\)");
    EXPECT_DEATH (
        {
            ThreadContracts::setAudioDeviceRunning (true);
            const ThreadContracts::ScopedAudioCallback callback;
            neverOnTheAudioThread();
        },
        "neverOnTheAudioThread.* never runs on the audio thread, but ran on the audio callback");
}

// Without the stop (the build users run) the first breach of the run is noted in the log and
// handed on for the crash context, and the run goes on. Each case runs in a process of its own,
// since only the first breach of a process is noted.
TEST (ThreadContractsDeathTest, WithoutTheStopTheFirstBreachIsNotedAndTheRunGoesOn)
{
    GTEST_FLAG_SET (death_test_style, "threadsafe");
    // Drum hits played on the message thread while the device runs: noted at once; a later breach
    // on another thread is not noted again.
    EXPECT_EXIT (
        {
            ThreadContracts::setBreachStops (false);
            juce::StringArray heard;
            ThreadContracts::setBreachListener ([&heard] (const juce::String& message)
                                                { heard.add (message); });
            ThreadContracts::setAudioDeviceRunning (true);
            onlyOnTheAudioThread();
            std::thread ([] { storeOnlyOnTheMessageThread(); }).join();
            ThreadContracts::reportPendingBreach();
            std::fprintf (stderr, "heard %d, noted %d: %s\n", heard.size(), contractNotes(),
                          heard.joinIntoString ("|").toRawUTF8());
            std::exit (0);
        },
        ::testing::ExitedWithCode (0),
        "heard 1, noted 1: Thread contract broken: .*onlyOnTheAudioThread.* runs on the audio thread, but "
        "ran "
        "on the message thread\n");
    // In the audio callback nothing is written: the message thread's next report notes it.
    EXPECT_EXIT (
        {
            ThreadContracts::setBreachStops (false);
            juce::StringArray heard;
            ThreadContracts::setBreachListener ([&heard] (const juce::String& message)
                                                { heard.add (message); });
            ThreadContracts::setAudioDeviceRunning (true);
            std::thread (
                []
                {
                    const ThreadContracts::ScopedAudioCallback callback;
                    neverOnTheAudioThread();
                })
                .join();
            const auto before = contractNotes() + heard.size();
            ThreadContracts::reportPendingBreach();
            std::fprintf (stderr, "before %d, heard %d, noted %d: %s\n", before, heard.size(),
                          contractNotes(), heard.joinIntoString ("|").toRawUTF8());
            std::exit (0);
        },
        ::testing::ExitedWithCode (0),
        "before 0, heard 1, noted 1: .*neverOnTheAudioThread.* never runs on the audio thread, but ran on "
        "the "
        "audio callback\n");
}
