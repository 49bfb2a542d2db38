#pragma once

#include <juce_audio_processors/juce_audio_processors.h>

#include <atomic>
#include <condition_variable>
#include <deque>
#include <memory>
#include <mutex>

// The known-plugin list's custom scanner: every file is scanned by a child process (the
// application's own executable in scan-worker mode), so a plug-in that crashes or hangs costs
// only its own entry, which the list then blacklists. When the child cannot be started or stops
// answering, the rest of the run scans inside the application.
//
// Runs on the message thread, which it blocks for at most the reply time-out per file while it
// keeps the hang watchdog's heartbeat fresh.
class PluginScanner : public juce::KnownPluginList::CustomScanner
{
public:
    static constexpr int defaultReplyTimeoutMs = 60000;

    // The worker executable defaults to the running application; tests pass a helper (or a file
    // that cannot start) and a shorter time-out.
    explicit PluginScanner (juce::File workerExecutable = {}, int replyTimeoutMs = defaultReplyTimeoutMs);
    ~PluginScanner() override;

    bool findPluginTypesFor (juce::AudioPluginFormat& format,
                             juce::OwnedArray<juce::PluginDescription>& results,
                             const juce::String& fileOrIdentifier) override;
    void scanFinished() override;

    bool isScanningInProcess() const { return scanInProcess; }

    // The running child and its connection. The pipes live in a folder of their own that only
    // the user can open, so no other account can read or inject scan messages.
    class Coordinator;

private:
    // 0: scanned or abandoned, 1: skip and blacklist, 2: scan inside the application.
    int scanInScannerProcess (juce::AudioPluginFormat& format,
                              juce::OwnedArray<juce::PluginDescription>& results,
                              const juce::String& fileOrIdentifier);
    int fallBack (const juce::String& logLine);

    juce::File workerExecutable;
    int replyTimeoutMs;
    std::unique_ptr<Coordinator> coordinator;
    bool scanInProcess = false;
    bool launchReported = false;
};

class PluginScanner::Coordinator : private juce::InterprocessConnection
{
public:
    Coordinator();
    ~Coordinator() override; // kills the child first

    // Starts the child and waits until it has connected and answered; false otherwise.
    bool launch (const juce::File& executable);
    bool sendMessageToWorker (const juce::MemoryBlock& message);
    // 1: a message was moved into out, 2: the connection is lost, 0: nothing arrived in time.
    int wait (int milliseconds, juce::MemoryBlock& out);

private:
    class Watcher;

    void connectionMade() override {}
    void connectionLost() override;
    void messageReceived (const juce::MemoryBlock& message) override;
    void handleMessageFromWorker (const juce::MemoryBlock& message);
    void handleConnectionLost();

    std::mutex mutex;
    std::condition_variable messageArrived;
    std::deque<juce::MemoryBlock> messages;
    bool connectionLostFlag = false;
    std::atomic<bool> workerAnswered{false};
    juce::CriticalSection sendLock;

    juce::File pipeFolder;
    juce::ChildProcess child;
    std::unique_ptr<Watcher> watcher;
};
