/*
 * Keeps recent notes in a fixed ring, writes them to a log file, and holds one activity text and
 * the message thread's heartbeat. Notes come in directly or, once openLog() has put the forwarding
 * logger in place, through juce::Logger; each is redacted, copied to the ring under historyLock
 * and then written to the file under logLock. Ordinary reports get juce::String copies, while the
 * two crash calls read the same static memory without taking a lock. closeLog() ends the file part
 * and leaves the ring working.
 */
#include "core/Log.h"

#include "core/SettingsRoot.h"
#include "core/SignalSafeDoubleBuffer.h"

#include <atomic>
#include <cstring>

namespace CrashReporter
{
namespace
{
constexpr int historySize = 40;
constexpr size_t historyEntryBytes = 240;
constexpr size_t activityBytes = 512;

// Every line given to juce::Logger::writeToLog reaches note, so code that may not know the
// application (the rig model, shared with the FX plug-in) still reaches the log.
class ForwardingLogger : public juce::Logger
{
protected:
    void logMessage (const juce::String& message) override { note (message); }
};

// Guards the home path and the file logger, which openLog and closeLog replace while other
// threads may be noting.
juce::CriticalSection logLock;
juce::String homePath;
std::unique_ptr<juce::FileLogger> fileLogger;
ForwardingLogger forwardingLogger;

// Plain static memory, so a report writer can read it where it may not allocate.
char history[historySize][historyEntryBytes];
// Counts the notes taken so far, not the entries held: the slot is the count modulo 40, so with 40
// counted the next note overwrites slot 0.
std::atomic<uint32_t> historyCount{0};
juce::CriticalSection historyLock;

SignalSafeDoubleBuffer<activityBytes> activity;

// The hang watchdog sets this while it runs; without one there is no heartbeat to keep.
std::atomic<bool> watchdogRunning{false};
std::atomic<uint32_t> messageThreadHeartbeat{0};

juce::String now (const char* pattern)
{
    return juce::Time::getCurrentTime().formatted (pattern);
}
} // namespace

void openLog (const juce::String& applicationName, const juce::String& version)
{
    const auto logs = SettingsRoot::logsFolder();
    logs.createDirectory();
    const auto current = logs.getChildFile ("tonvik.log");
    if (current.existsAsFile())
    {
        const auto previous = logs.getChildFile ("tonvik-previous.log");
        previous.deleteFile();
        current.moveFileTo (previous);
    }

    {
        const juce::ScopedLock lock (logLock);
        homePath = juce::File::getSpecialLocation (juce::File::userHomeDirectory).getFullPathName();
        // The size limit of 0 makes FileLogger delete an old file that the move left behind, so
        // the log starts empty.
        fileLogger =
            std::make_unique<juce::FileLogger> (current, applicationName + " " + version + " log", 0);
    }
    // Set last, so the first forwarded line already finds the file logger in place.
    juce::Logger::setCurrentLogger (&forwardingLogger);
}

void closeLog()
{
    if (juce::Logger::getCurrentLogger() == &forwardingLogger)
        juce::Logger::setCurrentLogger (nullptr);

    const juce::ScopedLock lock (logLock);
    fileLogger.reset();
}

juce::String redactPaths (const juce::String& text)
{
    juce::String home;
    {
        // Only copying the path needs the lock; the search through the text runs without it.
        const juce::ScopedLock lock (logLock);
        home = homePath;
    }
    return redactHome (text, home);
}

juce::String redactHome (const juce::String& text, const juce::String& home)
{
    // A home folder of "/" would turn every slash into "~".
    if (home.isEmpty() || home == "/")
        return text;

    // The first pass finds the path as given, the second its form with forward slashes: with home
    // "C:\Users\me", the text "c:/users/me/a.wav" is caught by the second and becomes "~/a.wav".
    return text.replace (home, "~", true).replace (home.replaceCharacter ('\\', '/'), "~", true);
}

void note (const juce::String& text)
{
    const auto entry = now ("%H:%M:%S ") + redactPaths (text);

    {
        const juce::ScopedLock lock (historyLock);
        const auto count = historyCount.load();
        copyCutUtf8 (entry.toRawUTF8(), history[count % historySize], historyEntryBytes);
        // The count goes up after the entry is copied, and with release order, so a reader without
        // the lock that sees the new count also sees the copied text.
        historyCount.store (count + 1, std::memory_order_release);
    }

    const juce::ScopedLock lock (logLock);
    if (fileLogger != nullptr)
        fileLogger->logMessage (now ("%Y-%m-%d ") + entry);
}

void setActivity (const juce::String& text)
{
    activity.publish (redactPaths (text).toRawUTF8());
}

void uiThreadWaiting()
{
    if (watchdogRunning.load())
        messageThreadHeartbeat.store (juce::Time::getMillisecondCounter());
}

void setWatchdogRunning (bool running)
{
    watchdogRunning.store (running);
}

uint32_t lastUiThreadHeartbeat()
{
    return messageThreadHeartbeat.load();
}

juce::StringArray lastActions()
{
    juce::StringArray entries;
    const juce::ScopedLock lock (historyLock);
    const auto count = historyCount.load (std::memory_order_acquire);
    // With 45 notes counted, n runs from 5 to 44: slots 5 to 39, then 0 to 4.
    for (auto n = count > historySize ? count - historySize : 0u; n < count; ++n)
        entries.add (juce::String::fromUTF8 (history[n % historySize]));
    return entries;
}

juce::String currentActivity()
{
    using Reader = SignalSafeDoubleBuffer<activityBytes>::Reader;
    // The text is copied before endRead(), because the mark is what makes publish() give up
    // instead of changing it.
    const auto text = juce::String::fromUTF8 (activity.beginRead (Reader::report));
    activity.endRead (Reader::report);
    return text;
}

// Takes no historyLock, since the thread that crashed may be the one holding it and the report
// would then wait forever.
void visitLastActionsForCrash (void (*visit) (const char* entry, void* context), void* context)
{
    const auto count = historyCount.load (std::memory_order_acquire);
    for (auto n = count > historySize ? count - historySize : 0u; n < count; ++n)
        visit (history[n % historySize], context);
}

void copyActivityForCrash (char* destination, size_t capacity)
{
    // copyCutUtf8 works with capacity - 1, which would wrap round to a huge size for 0.
    if (capacity == 0)
        return;
    using Reader = SignalSafeDoubleBuffer<activityBytes>::Reader;
    copyCutUtf8 (activity.beginRead (Reader::crash), destination, juce::jmin (capacity, activityBytes));
    activity.endRead (Reader::crash);
}
juce::String oneLine (const juce::String& text)
{
    juce::String out;
    out.preallocateBytes (text.getNumBytesAsUTF8());
    for (auto p = text.getCharPointer(); !p.isEmpty();)
    {
        const auto c = p.getAndAdvance();
        if (c == '\\')
            out << "\\\\";
        else if (c == '\n')
            out << "\\n";
        else if (c == '\r')
            out << "\\r";
        else if (c == '\t')
            out << "\\t";
        else if (c < 0x20 || c == 0x7f || (c >= 0x80 && c < 0xa0) || c == 0x2028 || c == 0x2029)
            out << "\\u" << juce::String::toHexString ((int)c).paddedLeft ('0', 4);
        else
            out << juce::String::charToString (c);
    }
    return out;
}
} // namespace CrashReporter
