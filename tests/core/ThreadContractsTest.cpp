#include "core/ThreadContracts.h"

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
