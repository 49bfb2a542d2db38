/*
 * Finishes the previous run's pending crash report and, when that yields a file, asks whether to
 * email it, show it or leave it. The notice does not block: offerPreviousCrashReport returns while
 * it is open, and the choice arrives in a callback.
 */
#include "app/StartupNotices.h"

#include "app/CrashReportWriter.h"
#include "look/ThemedDialogs.h"
#include "platform/DesktopOpen.h"

namespace StartupNotices
{
juce::String crashReportMessage (const juce::File& report)
{
    return "Tonvik closed unexpectedly last time.\n\nA crash report was saved (" + report.getFileName() +
           "). It lists your plugins, audio device and the last actions before the crash, with paths in your "
           "user folder hidden. EMAIL REPORT opens your mail app to send it; nothing is sent until you send "
           "the "
           "email yourself.";
}

void offerPreviousCrashReport (juce::Component* window)
{
    const auto report = CrashReporter::finishPendingReport();
    // Without a report there is no such file, and the start goes on without a notice.
    if (!report.existsAsFile())
        return;

    const juce::String title = "Crash Report";
    const auto message = crashReportMessage (report);
    auto* alert = new juce::AlertWindow (title, message, juce::MessageBoxIconType::NoIcon, window);
    alert->addButton ("Email Report", 2);
    alert->addButton ("Show Report", 1);
    alert->addButton ("Close", 0, juce::KeyPress (juce::KeyPress::escapeKey));
    ThemedDialogs::compact (*alert, title, message);
    // The alert deletes itself when dismissed, as the last argument asks. The callback keeps its
    // own copy of report; a result of 0, from Close or Escape, does nothing.
    alert->enterModalState (true,
                            juce::ModalCallbackFunction::create (
                                [report] (int result)
                                {
                                    if (result == 2)
                                        CrashReporter::emailReport (report);
                                    else if (result == 1)
                                        DesktopOpen::reveal (report);
                                }),
                            true);
}
} // namespace StartupNotices
