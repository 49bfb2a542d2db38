#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

// The notice a start gives about the previous run's crash, until the main content shows its own
// start-up notices.
namespace StartupNotices
{
// Completes the previous run's pending report and, when there is one, offers it over the window.
void offerPreviousCrashReport (juce::Component* window);
// The offer's message for a report.
juce::String crashReportMessage (const juce::File& report);
} // namespace StartupNotices
