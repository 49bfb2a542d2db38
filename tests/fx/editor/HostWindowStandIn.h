#pragma once

#include <juce_core/juce_core.h>

struct _XDisplay;

// Two top-level windows of another client on the test display, made on an X connection that never
// reads their events: keys typed into them stay there, as a host keeps the keys it binds itself.
// "host" holds the FX's window as a plug-in host's window does; "elsewhere" is any other window
// the user goes to.
class HostWindowStandIn
{
public:
    HostWindowStandIn();
    ~HostWindowStandIn();

    // False when the windows could not be made or never showed.
    bool isOpen() const { return host != 0 && elsewhere != 0; }
    void* hostWindow() const { return (void*)host; }
    // The windows' ids as xdotool takes them.
    juce::String hostId() const { return juce::String ((juce::int64)host); }
    juce::String elsewhereId() const { return juce::String ((juce::int64)elsewhere); }

private:
    _XDisplay* display = nullptr;
    unsigned long host = 0, elsewhere = 0;

    JUCE_DECLARE_NON_COPYABLE (HostWindowStandIn)
};
