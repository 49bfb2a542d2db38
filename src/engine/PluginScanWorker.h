#pragma once

#include <juce_audio_processors/juce_audio_processors.h>

// The plug-in scan child: the application's own executable, started by PluginScanner with the
// worker marker as its first argument. It connects back to the parent, scans one plug-in file
// or identifier per request and answers with the descriptions found. A crash in a plug-in's
// code ends the process with status 3, which the parent sees as a lost connection.
//
// Request: format name and file or identifier, each UTF-8 followed by one zero byte.
// Reply: the UTF-8 text of <SCAN file="..."> holding one PLUGIN element per description.
class PluginScanWorker : public juce::ChildProcessWorker, private juce::AsyncUpdater
{
public:
    // "--TonvikPluginScanner:", followed by the pipe name.
    static const juce::String commandLineMarker;
    static constexpr const char* processId = "TonvikPluginScanner";

    // True only when the trimmed command line starts with the marker: a link or a file name that
    // merely contains it does not turn a launch into a scan child.
    static bool isWorkerCommandLine (const juce::String& commandLine);

    static juce::MemoryBlock makeRequest (const juce::String& formatName,
                                          const juce::String& fileOrIdentifier);

    // True when the message is the reply for exactly this file or identifier; its descriptions
    // are then appended to results (also when there are none).
    static bool readReply (const juce::MemoryBlock& message, const juce::String& expectedFileOrIdentifier,
                           juce::OwnedArray<juce::PluginDescription>& results);

    PluginScanWorker();
    ~PluginScanWorker() override;

    // Installs the crash exit and connects to the parent; false when this is no worker command
    // line or the connection cannot be made.
    bool start (const juce::String& commandLine);

    void handleMessageFromCoordinator (const juce::MemoryBlock& message) override;
    void handleConnectionLost() override;

    // The reply to one request. Requests that are not well formed, or that name a format this
    // build does not host, load nothing.
    juce::MemoryBlock scan (const juce::MemoryBlock& request);

private:
    void handleAsyncUpdate() override;

    juce::AudioPluginFormatManager formatManager;
    juce::CriticalSection pendingLock;
    juce::Array<juce::MemoryBlock> pendingRequests;
};
