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

// The window that has the keyboard focus of the X server, or 0.
inline juce::int64 focusedWindow()
{
    return outputOf ({"xdotool", "getwindowfocus"}).trim().getLargeIntValue();
}

// Presses a key into the process's window until what it does shows (arrived). Other tests'
// windows on the shared display can take the focus at any moment, and a key pressed then goes
// to them: the key is pressed only while the window has the focus, and again only after it was
// seen to lose it, so a key that did arrive is never pressed twice.
inline bool pressKeyUntil (const juce::String& windowId, const juce::String& key,
                           std::function<bool()> arrived)
{
    const auto id = windowId.startsWithIgnoreCase ("0x") ? windowId.substring (2).getHexValue64()
                                                         : windowId.getLargeIntValue();
    for (int attempt = 0; attempt < 10 && !arrived(); ++attempt)
    {
        if (focusedWindow() != id)
            outputOf ({"xdotool", "windowactivate", "--sync", windowId});
        if (!pumpUntil ([&] { return focusedWindow() == id; }, 3000))
            continue;
        outputOf ({"xdotool", "key", key});
        // The X server sends the key before the focus change, so once the focus is seen gone the
        // key has either arrived or went elsewhere; what it did may show a moment later.
        if (pumpUntil ([&] { return arrived() || focusedWindow() != id; }, 10000) && !arrived())
            pumpUntil (arrived, 2000);
    }
    return arrived();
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
