/*
 * Holds the child's half of the plug-in scan together with both directions of its message format,
 * so the two processes build and check messages with the same code. In the child, start()
 * connects, messages arrive on the connection's own thread and are queued under pendingLock, and
 * an async update drains the queue on the message thread, where scan() loads the plug-in.
 * makeRequest() and readReply() are static because the parent calls them without a worker object.
 */
#include "engine/PluginScanWorker.h"

#include "core/StrictUtf8.h"
#include "core/XmlFile.h"

#include <csignal>
#include <unistd.h>

const juce::String PluginScanWorker::commandLineMarker =
    juce::String ("--") + PluginScanWorker::processId + ":";

namespace
{
extern "C" void exitOnSignal (int)
{
    // A plug-in crashed the child: leave at once, without running anything of the process.
    ::_exit (3);
}

struct Request
{
    juce::String formatName;
    juce::String fileOrIdentifier;
};

// Exactly two zero-terminated UTF-8 texts and nothing else, the second not empty.
bool parseRequest (const juce::MemoryBlock& block, Request& request)
{
    const auto* bytes = static_cast<const char*> (block.getData());
    const auto size = block.getSize();
    if (size < 3 || bytes[size - 1] != 0)
        return false;

    const auto* firstEnd = static_cast<const char*> (std::memchr (bytes, 0, size));
    const auto firstLength = (size_t)(firstEnd - bytes);
    // The first NUL may be the last byte: then there is no second text to measure.
    if (firstLength == 0 || firstLength + 2 >= size)
        return false;
    // Takes off the two zero bytes. For "VST3" and "/a" the block has 8 bytes and firstLength is
    // 4, so 2 remain for the second text.
    const auto secondLength = size - firstLength - 2;
    if (std::memchr (firstEnd + 1, 0, secondLength) != nullptr)
        return false;
    if (!StrictUtf8::isValid (bytes, firstLength) || !StrictUtf8::isValid (firstEnd + 1, secondLength))
        return false;

    request.formatName = juce::String::fromUTF8 (bytes, (int)firstLength);
    request.fileOrIdentifier = juce::String::fromUTF8 (firstEnd + 1, (int)secondLength);
    return true;
}
} // namespace

bool PluginScanWorker::isWorkerCommandLine (const juce::String& commandLine)
{
    return commandLine.trim().startsWith (commandLineMarker);
}

juce::MemoryBlock PluginScanWorker::makeRequest (const juce::String& formatName,
                                                 const juce::String& fileOrIdentifier)
{
    juce::MemoryOutputStream out;
    out.writeString (formatName);
    out.writeString (fileOrIdentifier);
    return out.getMemoryBlock();
}

bool PluginScanWorker::readReply (const juce::MemoryBlock& message,
                                  const juce::String& expectedFileOrIdentifier,
                                  juce::OwnedArray<juce::PluginDescription>& results)
{
    const auto xml = XmlFile::parse (message);
    // The echoed file ties a reply to its request, so an answer about another file is refused and
    // results stays untouched.
    if (xml == nullptr || !xml->hasTagName ("SCAN") ||
        xml->getStringAttribute ("file") != expectedFileOrIdentifier)
        return false;

    for (auto* child : xml->getChildIterator())
    {
        auto description = std::make_unique<juce::PluginDescription>();
        // A child element that is no plug-in description is skipped without failing the reply.
        if (description->loadFromXml (*child))
            results.add (description.release());
    }
    return true;
}

PluginScanWorker::PluginScanWorker()
{
    formatManager.addDefaultFormats();
}

PluginScanWorker::~PluginScanWorker()
{
    // An update still queued must not call into a destroyed object.
    cancelPendingUpdate();
}

bool PluginScanWorker::start (const juce::String& commandLine)
{
    if (!isWorkerCommandLine (commandLine))
        return false;

    // Installed before connecting, because a request may load plug-in code as soon as the
    // connection is up.
    for (auto signalNumber : {SIGSEGV, SIGBUS, SIGILL, SIGFPE, SIGABRT})
        std::signal (signalNumber, exitOnSignal);

#if JUCE_MAC
    juce::Process::setDockIconVisible (false);
#endif
    return initialiseFromCommandLine (commandLine, processId, 0);
}

void PluginScanWorker::handleMessageFromCoordinator (const juce::MemoryBlock& message)
{
    if (message.isEmpty())
        return;

    {
        const juce::ScopedLock lock (pendingLock);
        pendingRequests.add (message);
    }
    triggerAsyncUpdate();
}

void PluginScanWorker::handleConnectionLost()
{
    juce::Process::terminate();
}

void PluginScanWorker::handleAsyncUpdate()
{
    // Several triggers can merge into one callback, so one run must empty the whole queue. The
    // lock covers only the removal, so new messages can be queued while a plug-in is being
    // scanned.
    for (;;)
    {
        juce::MemoryBlock request;
        {
            const juce::ScopedLock lock (pendingLock);
            if (pendingRequests.isEmpty())
                return;
            request = pendingRequests.removeAndReturn (0);
        }

        const auto reply = scan (request);
        // Only a malformed request gives an empty block. A scan that finds nothing still answers
        // with an empty SCAN element, so the parent need not wait for its time-out.
        if (!reply.isEmpty())
            sendMessageToCoordinator (reply);
    }
}

juce::MemoryBlock PluginScanWorker::scan (const juce::MemoryBlock& request)
{
    Request parsed;
    if (!parseRequest (request, parsed))
        return {};

    juce::OwnedArray<juce::PluginDescription> found;
    for (auto* format : formatManager.getFormats())
        if (format->getName() == parsed.formatName)
            format->findAllTypesForFile (found, parsed.fileOrIdentifier);

    juce::XmlElement scanElement ("SCAN");
    scanElement.setAttribute ("file", parsed.fileOrIdentifier);
    for (auto* description : found)
        scanElement.addChildElement (description->createXml().release());

    const auto text = scanElement.toString();
    return {text.toRawUTF8(), text.getNumBytesAsUTF8()};
}
