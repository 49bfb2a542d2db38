/*
 * Scans plug-in files through a child process and turns the child's crash, silence or failed start
 * into an outcome the known-plugin list can use. findPluginTypesFor() passes a file to
 * scanInScannerProcess(), which starts a Coordinator when none is running, sends one request and
 * polls for the reply in short steps. The Coordinator receives on the connection's thread while
 * its Watcher checks the process on another; both report through flags and a queue guarded by one
 * mutex, and wait() hands the result to the message thread. A child is reused from file to file
 * until it fails or the scan ends.
 */
#include "engine/PluginScanner.h"

#include "core/LaunchMarker.h"
#include "core/Log.h"
#include "core/ThreadContracts.h"
#include "engine/PluginScanWorker.h"

#include <chrono>
#include <cstdlib>
#include <unistd.h>

namespace
{
// The framing and the special messages of JUCE's coordinator and worker pair, which the worker
// side (juce::ChildProcessWorker) expects.
constexpr juce::uint32 connectionMagic = 0x712baf04;
constexpr size_t specialMessageSize = 8;
const char* const startMessage = "__ipc_st";
const char* const killMessage = "__ipc_k_";
const char* const pingMessage = "__ipc_p_";
constexpr int connectTimeoutMs = 8000;

juce::MemoryBlock specialMessage (const char* text)
{
    return {text, specialMessageSize};
}

// A fresh folder only this user can open (mkdtemp makes it 0700). The worker reads the pipe
// name from its command line up to the first space, so the path must hold none.
juce::File makePrivatePipeFolder()
{
    auto base = juce::File::getSpecialLocation (juce::File::tempDirectory).getFullPathName();
    if (base.isEmpty() || base.containsAnyOf (" \t\r\n"))
        base = "/tmp";

    auto pattern = (base + "/tonvik-scan-XXXXXX").toStdString();
    // mkdtemp replaces the X characters in place, so it needs the writable buffer, which
    // afterwards holds the real path.
    if (::mkdtemp (pattern.data()) == nullptr)
        return {};
    return juce::File (juce::String (pattern));
}

juce::String displayNameFor (const juce::String& fileOrIdentifier)
{
    // Shortens a path such as /usr/lib/vst3/Amp.vst3 to Amp.vst3 for the log; an identifier that
    // is no path stays whole.
    if (juce::File::isAbsolutePath (fileOrIdentifier))
        return juce::File (fileOrIdentifier).getFileName();
    return fileOrIdentifier;
}
} // namespace

//==============================================================================
// Pings the child every second (the worker ends itself without them) and notices at once when
// the child process has gone: a reader of our own keeps the fifo open, so a dead child gives no
// end of file.
class PluginScanner::Coordinator::Watcher : public juce::Thread
{
public:
    explicit Watcher (Coordinator& ownerToUse) : juce::Thread ("Plugin scan watcher"), owner (ownerToUse) {}
    ~Watcher() override { stopThread (4000); }

    // Called on the connection's thread while run() counts on its own, hence the atomic. Each
    // message, ping or reply, restarts the count.
    void messageFromWorker() { silentTicks = 0; }

private:
    void run() override
    {
        // With a wait of 100 ms per round, every tenth tick sends a ping, about one a second. The
        // process check above it runs in each round, so a crash is noticed within about 100 ms.
        int ticks = 0;
        while (!threadShouldExit())
        {
            if (!owner.child.isRunning())
            {
                owner.handleConnectionLost();
                return;
            }
            // Only once the child has spoken: before that the pipe has no reader to write to.
            if (owner.workerAnswered.load() && ticks++ % 10 == 0)
            {
                // Like JUCE's own coordinator: lost after 9 s without a word from the child.
                if (!owner.sendMessageToWorker (specialMessage (pingMessage)) || ++silentTicks > 9)
                {
                    owner.handleConnectionLost();
                    return;
                }
            }
            wait (100);
        }
    }

    Coordinator& owner;
    std::atomic<int> silentTicks{0};
};

// False delivers the callbacks on the connection's thread. The message thread is blocked in
// launch() or wait() during a scan and could not deliver them itself.
PluginScanner::Coordinator::Coordinator() : juce::InterprocessConnection (false, connectionMagic) {}

PluginScanner::Coordinator::~Coordinator()
{
    // The watcher goes first, since it uses child and the connection, which are taken down next.
    // notify() ends its 100 ms sleep early.
    if (watcher != nullptr)
    {
        watcher->signalThreadShouldExit();
        watcher->notify();
        watcher.reset();
    }
    // Asks the child to quit; one that is stuck in plug-in code may not react and is killed below.
    sendMessageToWorker (specialMessage (killMessage));
    disconnect();

    if (child.isRunning())
        child.kill();
    child.waitForProcessToFinish (2000); // reaps it

    if (pipeFolder != juce::File())
        pipeFolder.deleteRecursively();
}

bool PluginScanner::Coordinator::launch (const juce::File& executable)
{
    // A fork whose exec fails lingers in JUCE's exit path, so a missing worker is caught here.
    if (!executable.existsAsFile() || ::access (executable.getFullPathName().toRawUTF8(), X_OK) != 0)
        return false;

    pipeFolder = makePrivatePipeFolder();
    if (pipeFolder == juce::File())
        return false;

    const auto pipePath = pipeFolder.getChildFile ("scan").getFullPathName();
    // The pipe has to exist before the child starts, because the child opens it by the path on its
    // command line.
    if (!createPipe (pipePath, connectTimeoutMs, true))
        return false;

    if (!child.start (
            juce::StringArray{executable.getFullPathName(), PluginScanWorker::commandLineMarker + pipePath},
            0))
        return false;

    // Started before the wait below, so that a child that dies while starting ends the wait at
    // once instead of using up the 8 seconds.
    watcher = std::make_unique<Watcher> (*this);
    watcher->startThread();

    // The child counts as started once it has connected and said something (its first ping).
    const auto deadline = juce::Time::getMillisecondCounter() + (juce::uint32)connectTimeoutMs;
    for (;;)
    {
        {
            std::unique_lock<std::mutex> lock (mutex);
            messageArrived.wait_for (lock, std::chrono::milliseconds (50),
                                     [this] { return workerAnswered || connectionLostFlag; });
            if (connectionLostFlag)
                return false;
            if (workerAnswered)
                break;
        }
        // Reached at least every 50 ms, so a slow start of the child does not look like a hang of
        // the application.
        CrashReporter::uiThreadWaiting();
        if (juce::Time::getMillisecondCounter() >= deadline)
            return false;
    }
    return sendMessageToWorker (specialMessage (startMessage));
}

bool PluginScanner::Coordinator::sendMessageToWorker (const juce::MemoryBlock& message)
{
    // The watcher's pings and the scan requests must not interleave on the pipe.
    const juce::ScopedLock lock (sendLock);
    return isConnected() && sendMessage (message);
}

int PluginScanner::Coordinator::wait (int milliseconds, juce::MemoryBlock& out)
{
    std::unique_lock<std::mutex> lock (mutex);
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds (milliseconds);
    // Queued messages are handed out before a loss is reported, so a reply sent just before the
    // child died still counts. The fixed deadline keeps early wake-ups from extending the wait.
    while (messages.empty())
    {
        if (connectionLostFlag)
            return 2;
        if (messageArrived.wait_until (lock, deadline) == std::cv_status::timeout)
        {
            if (!messages.empty())
                break;
            return connectionLostFlag ? 2 : 0;
        }
    }
    out = std::move (messages.front());
    messages.pop_front();
    return 1;
}

void PluginScanner::Coordinator::connectionLost()
{
    handleConnectionLost();
}

void PluginScanner::Coordinator::messageReceived (const juce::MemoryBlock& message)
{
    if (watcher != nullptr)
        watcher->messageFromWorker();

    // Pings only prove that the child lives. They stay out of the queue, where wait() would return
    // them as replies.
    if (message.getSize() == specialMessageSize && message.matches (pingMessage, specialMessageSize))
    {
        std::lock_guard<std::mutex> lock (mutex);
        workerAnswered = true;
        messageArrived.notify_all();
        return;
    }
    handleMessageFromWorker (message);
}

void PluginScanner::Coordinator::handleMessageFromWorker (const juce::MemoryBlock& message)
{
    std::lock_guard<std::mutex> lock (mutex);
    workerAnswered = true;
    messages.push_back (message);
    messageArrived.notify_all();
}

void PluginScanner::Coordinator::handleConnectionLost()
{
    // The watcher and the connection may both report the same loss. The flag is not cleared again,
    // so a lost coordinator has to be replaced.
    std::lock_guard<std::mutex> lock (mutex);
    connectionLostFlag = true;
    messageArrived.notify_all();
}

//==============================================================================
PluginScanner::PluginScanner (juce::File workerExecutableToUse, int replyTimeout)
    : workerExecutable (workerExecutableToUse == juce::File()
                            ? juce::File::getSpecialLocation (juce::File::currentExecutableFile)
                            : workerExecutableToUse),
      replyTimeoutMs (replyTimeout)
{
}

// Destroying the coordinator ends a child that is still running, even when scanFinished() was not
// called.
PluginScanner::~PluginScanner() = default;

bool PluginScanner::findPluginTypesFor (juce::AudioPluginFormat& format,
                                        juce::OwnedArray<juce::PluginDescription>& results,
                                        const juce::String& fileOrIdentifier)
{
    TONVIK_ASSERT_MESSAGE_THREAD();
    if (!launchReported)
    {
        CrashRecovery::launchSucceeded();
        launchReported = true;
    }
    CrashReporter::setActivity ("Scanning plugin " + fileOrIdentifier);

    auto answer = true;
    // Starts as 2 so that, once scanInProcess is set, the file goes straight to the format below.
    auto outcome = 2;
    if (!scanInProcess)
        outcome = scanInScannerProcess (format, results, fileOrIdentifier);

    // Returning false makes the list blacklist the file. Outcome 0 needs nothing more, as the
    // results are already filled in or the scan was abandoned.
    if (outcome == 1)
        answer = false;
    else if (outcome == 2)
        format.findAllTypesForFile (results, fileOrIdentifier);

    CrashReporter::setActivity ({});
    return answer;
}

void PluginScanner::scanFinished()
{
    coordinator.reset();
}

int PluginScanner::fallBack (const juce::String& logLine)
{
    CrashReporter::note (logLine);
    // Stays set for the life of this scanner, so later files do not each wait for another failed
    // start.
    scanInProcess = true;
    return 2;
}

int PluginScanner::scanInScannerProcess (juce::AudioPluginFormat& format,
                                         juce::OwnedArray<juce::PluginDescription>& results,
                                         const juce::String& fileOrIdentifier)
{
    const auto request = PluginScanWorker::makeRequest (format.getName(), fileOrIdentifier);
    const juce::String noStart = "The plugin scanner process did not start; scanning inside Tonvik";

    auto startCoordinator = [this]
    {
        auto fresh = std::make_unique<Coordinator>();
        if (!fresh->launch (workerExecutable))
            return false;
        // Kept only after a successful launch; a failed one is destroyed here along with its child
        // and pipe folder.
        coordinator = std::move (fresh);
        return true;
    };

    if (coordinator == nullptr && !startCoordinator())
        return fallBack (noStart);

    // A failed send means the child was lost before it received this file, so the plug-in is not
    // blamed: a fresh child gets one more try, and only then does scanning move into the
    // application.
    if (!coordinator->sendMessageToWorker (request))
    {
        coordinator.reset();
        if (!startCoordinator())
            return fallBack (noStart);
        if (!coordinator->sendMessageToWorker (request))
        {
            coordinator.reset();
            return fallBack ("The plugin scanner process stopped answering; scanning inside Tonvik");
        }
    }

    const auto start = juce::Time::getMillisecondCounter();
    const auto displayName = displayNameFor (fileOrIdentifier);

    for (;;)
    {
        if (shouldExit())
        {
            // Ends the child in the middle of its scan. The result 0 keeps the unfinished file off
            // the blacklist.
            coordinator.reset();
            return 0;
        }
        CrashReporter::uiThreadWaiting();

        juce::MemoryBlock message;
        const auto waited = coordinator->wait (50, message);
        // A message that is not the reply for this file is dropped, and the wait goes on under the
        // same time-out.
        if (waited == 1 && PluginScanWorker::readReply (message, fileOrIdentifier, results))
            return 0;

        if (waited == 2)
        {
            // The request had been delivered, so the loss is put down to this plug-in. The next
            // file starts a new child.
            coordinator.reset();
            CrashReporter::note ("Plugin scan: " + displayName + " closed the plugin scanner and is skipped");
            return 1;
        }

        // Unsigned subtraction survives the counter's wrap: from 4294967290 to 20 gives 26 ms
        // elapsed.
        if (juce::Time::getMillisecondCounter() - start >= (juce::uint32)replyTimeoutMs)
        {
            // Ends the stuck child, so a late answer cannot reach the next file's wait.
            coordinator.reset();
            CrashReporter::note ("Plugin scan: " + displayName + " did not answer within " +
                                 juce::String (replyTimeoutMs / 1000) + " s and is skipped");
            return 1;
        }
    }
}
