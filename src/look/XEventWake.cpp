// The X headers come through JUCE's own switch, which also declares its X11 window system; this
// file is compiled without the shared precompiled header, which holds JUCE's headers without them.
#define JUCE_GUI_BASICS_INCLUDE_XHEADERS 1
#include <juce_gui_basics/juce_gui_basics.h>

#include "look/XEventWake.h"

namespace juce
{
// The window JUCE's connection owns for its messages; its loop ignores every event sent to it
// but clipboard requests.
extern ::Window juce_messageWindowHandle;
} // namespace juce

namespace XEventWake
{
namespace
{
class Poller final : public juce::Timer, public juce::DeletedAtShutdown
{
public:
    Poller() { startTimer (20); }
    ~Poller() override { stopTimer(); }

private:
    void timerCallback() override { wakeIfEventsWaiting(); }
};
} // namespace

bool wakeIfEventsWaiting()
{
    auto* system = juce::XWindowSystem::getInstanceWithoutCreating();
    auto* display = system != nullptr ? system->getDisplay() : nullptr;
    if (display == nullptr || juce::juce_messageWindowHandle == 0)
        return false;
    juce::XWindowSystemUtilities::ScopedXLock lock;
    // Counts only what Xlib already read: no round trip, so this question strands nothing itself.
    if (XEventsQueued (display, QueuedAlready) == 0)
        return false;
    XEvent wake{};
    wake.xclient.type = ClientMessage;
    wake.xclient.window = juce::juce_messageWindowHandle;
    wake.xclient.message_type = XA_INTEGER;
    wake.xclient.format = 32;
    XSendEvent (display, juce::juce_messageWindowHandle, False, NoEventMask, &wake);
    XFlush (display);
    return true;
}

void start()
{
    JUCE_ASSERT_MESSAGE_THREAD
    static Poller* poller = nullptr;
    if (poller == nullptr)
        poller = new Poller();
}
} // namespace XEventWake
