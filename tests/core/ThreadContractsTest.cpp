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
