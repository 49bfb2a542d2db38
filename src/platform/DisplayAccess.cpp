#include "platform/DisplayAccess.h"

#include <X11/Xlib.h>

#include <cstdlib>

namespace DisplayAccess
{
juce::String problem()
{
    const juce::String start ("Tonvik needs a graphical desktop: no X display could be opened ");
    const auto* name = std::getenv ("DISPLAY");
    // The framework falls back to :0 without DISPLAY; Xlib itself does not, and neither do we: a
    // shell without DISPLAY is not asking for a window on whichever screen happens to be :0.
    if (name == nullptr || *name == '\0')
        return start + "(DISPLAY is not set).";
    // A second try, as the framework makes: some servers refuse the very first connection.
    for (int attempt = 0; attempt < 2; ++attempt)
        if (auto* display = XOpenDisplay (name))
        {
            XCloseDisplay (display);
            return {};
        }
    return start + "(DISPLAY is " + juce::String (name).quoted() + ", which refused the connection).";
}
} // namespace DisplayAccess
