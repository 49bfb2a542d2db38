#pragma once

#include "support/TestSupport.h"

// The real Tonvik executable under the test display, with the test's temporary HOME.
namespace tonvik::test
{
inline juce::String outputOf (const juce::StringArray& command)
{
    juce::ChildProcess process;
    if (!process.start (command))
        return {};
    return process.readAllProcessOutput();
}

// The X window id of the process's window with this exact title, or empty: other tests may run
// their own Tonvik on the same display at the same time.
inline juce::String windowOf (int pid, const juce::String& title)
{
    juce::StringArray lines;
    lines.addLines (outputOf ({"xwininfo", "-root", "-tree"}));
    for (auto& line : lines)
    {
        if (!line.contains ("\"" + title + "\""))
            continue;
        const auto windowId = line.trim().upToFirstOccurrenceOf (" ", false, false);
        const auto pidText = outputOf ({"xprop", "-id", windowId, "_NET_WM_PID"});
        if (pidText.fromLastOccurrenceOf ("=", false, false).trim().getIntValue() == pid)
            return windowId;
    }
    return {};
}

inline bool processShowsWindow (int pid, const juce::String& title)
{
    return windowOf (pid, title).isNotEmpty();
}

inline juce::File tonvikExecutable()
{
    return helperExecutable ("Tonvik");
}

inline juce::File settingsRoot()
{
    return juce::File::getSpecialLocation (juce::File::userApplicationDataDirectory).getChildFile ("Tonvik");
}

inline juce::String appLog()
{
    return settingsRoot().getChildFile ("Logs/tonvik.log").loadFileAsString();
}

inline bool isViewable (const juce::String& windowId)
{
    return outputOf ({"xwininfo", "-id", windowId}).contains ("Map State: IsViewable");
}

// Starts Tonvik and waits until its start-up has shown the main window. The window exists only
// after the log of this run was opened, so the log read then is this run's.
inline bool startTonvik (Process& app, const juce::StringArray& arguments = {})
{
    juce::StringArray command{tonvikExecutable().getFullPathName()};
    command.addArray (arguments);
    if (!app.start (command))
        return false;
    return pumpUntil (
        [&]
        {
            const auto window = windowOf (app.pid(), "Tonvik");
            return window.isNotEmpty() && isViewable (window) && appLog().contains ("Main window shown");
        },
        45000);
}

inline bool quitTonvik (Process& app)
{
    app.signal (SIGTERM);
    return app.waitForExit (30000) && app.exitCode() == 0;
}
} // namespace tonvik::test
