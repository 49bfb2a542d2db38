// Renders the About box, the feedback form in each of its states and the update dialog into PNG
// sheets for review:
//   HelpWindowsSheet <output folder>
#include "help/AboutComponent.h"
#include "help/FeedbackComponent.h"
#include "help/SettingsComponent.h"
#include "look/CorvaleLookAndFeel.h"
#include "main/HelpWindows.h"
#include "ReviewSheet.h"

#include "../tests/help/SiteServer.h"

#include <iostream>

namespace
{
bool write (juce::Component& component, const juce::File& file)
{
    return ReviewSheet::writePng (component.createComponentSnapshot (component.getLocalBounds(), true, 1.0f),
                                  file);
}

// Looks only at direct children and needs the exact title. Callers use the result without a check,
// so a title changed in the form has to be changed here too.
juce::TextEditor* editor (juce::Component& parent, const juce::String& title)
{
    for (auto* child : parent.getChildren())
        if (auto* e = dynamic_cast<juce::TextEditor*> (child); e != nullptr && e->getTitle() == title)
            return e;
    return nullptr;
}

// Finds a button as editor() finds a text field, by its exact text among the direct children.
juce::Button* button (juce::Component& parent, const juce::String& text)
{
    for (auto* child : parent.getChildren())
        if (auto* b = dynamic_cast<juce::Button*> (child); b != nullptr && b->getButtonText() == text)
            return b;
    return nullptr;
}

// Keeps the message loop running between checks so that replies and clicks can arrive. Gives up
// after 300 rounds of 50 ms, about 15 seconds, and returns the condition's last value.
bool waitFor (std::function<bool()> condition)
{
    for (int i = 0; i < 300 && !condition(); ++i)
        juce::MessageManager::getInstance()->runDispatchLoopUntil (50);
    return condition();
}

// Fixed text in place of the machine's real details, so the preview sheet does not depend on where
// it is made.
juce::String details()
{
    return "Tonvik 1.1.2 on Linux\nAudio: JACK | system | 128 @ 48.0 kHz\nOutput: Scarlett 2i2\nPlugins: 4 "
           "(Amp, Cab, Delay, Reverb)";
}

// Writes the sheets into the folder: 0, or 1 when one was not written.
int renderSheets (const juce::File& folder)
{
    // Each sheet is or-ed in: one failure keeps the result at 1 while the remaining sheets are
    // still rendered.
    int result = 0;
    {
        AboutComponent about;
        about.setSize (520, 560);
        result |= write (about, folder.getChildFile ("help-about.png")) ? 0 : 1;

        // The server's handler holds a reference to this flag, so it is declared first and
        // outlives the server. Setting it before send() chooses the reply.
        bool succeed = true;
        SiteServer server (
            [&succeed] (const SiteServer::Request&)
            {
                // Both replies have status 200; only the "ok" field in the body tells success from
                // failure.
                return succeed ? SiteServer::Response{200, R"({"ok":true})"}
                               : SiteServer::Response{
                                     200, R"({"ok":false,"error":"Please wait a minute between messages."})"};
            });

        FeedbackComponent form (FeedbackPrompt::Moment::userRequest, details, server.root());
        result |= write (form, folder.getChildFile ("feedback-form.png")) ? 0 : 1;

        // The true sends a change message, as typing would, so listeners learn of the new text.
        editor (form, "Message")->setText ("The tuner needle jumps when the noise gate is on.", true);
        editor (form, "Email (optional)")->setText ("player@example.org", true);
        button (form, "SHOW WHAT'S SENT")->triggerClick();
        // The click is delivered later by the message loop, and a height of 692 is taken as the
        // sign that the preview is open. A change to the form's layout may need a new number here;
        // otherwise the wait runs to its limit.
        waitFor ([&] { return form.getHeight() == 692; });
        result |= write (form, folder.getChildFile ("feedback-preview.png")) ? 0 : 1;

        succeed = false;
        form.send();
        // Waits for the status text as well as the end of sending, so the error is in place for
        // the sheet.
        waitFor ([&] { return !form.isSending() && form.getStatus().isNotEmpty(); });
        result |= write (form, folder.getChildFile ("feedback-failed.png")) ? 0 : 1;

        succeed = true;
        form.send();
        waitFor ([&] { return form.isShowingThanks(); });
        // The sheet counts only if the thanks are showing; a wait that ran out gives 1 and writes
        // nothing.
        result |=
            (form.isShowingThanks() && write (form, folder.getChildFile ("feedback-thanks.png"))) ? 0 : 1;

        FeedbackComponent crash (FeedbackPrompt::Moment::afterCrash, {}, server.root());
        editor (crash, "Message")->setText (" ", true);
        // No wait follows, so the sheet shows the form as it stands when send() returns.
        crash.send();
        result |= write (crash, folder.getChildFile ("feedback-crash.png")) ? 0 : 1;

        std::unique_ptr<juce::Component> aboutWindow, feedbackWindow;
        HelpWindows windows (
            {aboutWindow, feedbackWindow}, [] { return false; }, {}, server.root());
        // The offer is handed in directly, so the dialog appears without an update check.
        windows.showUpdate (
            {"1.2.0", "https://127.0.0.1/download",
             "New: a quieter tuner, faster start-up and a fix for the looper's count-in after a "
             "tempo change."});
        juce::AlertWindow* alert = nullptr;
        waitFor (
            [&]
            {
                // The dialog is found as the current modal component. The cast gives null for any
                // other kind, and the wait goes on.
                alert = dynamic_cast<juce::AlertWindow*> (juce::Component::getCurrentlyModalComponent());
                return alert != nullptr;
            });
        result |= (alert != nullptr && write (*alert, folder.getChildFile ("update-dialog.png"))) ? 0 : 1;
        juce::ModalComponentManager::getInstance()->cancelAllModalComponents();
        // Gives the cancelled dialog time to close before the settings page is built.
        juce::MessageManager::getInstance()->runDispatchLoopUntil (100);

        // The whole settings page as the main window wires it, after a manual check.
        SettingsComponent page;
        // These callbacks share one signature and do nothing; the two with other signatures are
        // set separately below. All are in place before updateOfferedControls() runs.
        for (auto* callback :
             {&page.onOpenAudioSettings, &page.onOpenControls, &page.onOpenMidiDevices,
              &page.onOpenPresetManager, &page.onOpenSetlistManager, &page.onOpenPluginManager,
              &page.onOpenJamManager, &page.onOpenPracticeManager, &page.onOpenAbout, &page.onSendFeedback,
              &page.onOpenWelcome, &page.onReportProblem, &page.onCheckForUpdates})
            *callback = [] {};
        page.onKeysRigChanged = [] (bool) {};
        page.onOpenUserGuide = [] { return true; };
        page.updateOfferedControls();
        page.setUpdateStatus ("Tonvik 1.2.0 is available.", false);
        // The preferred height is asked for last, after the controls and the status text are set.
        page.setSize (480, page.getPreferredHeight());
        result |= write (page, folder.getChildFile ("settings-help.png")) ? 0 : 1;
    }
    if (result != 0)
        std::cerr << "A help window sheet could not be rendered\n";
    return result;
}
} // namespace

int main (int argc, char* argv[])
{
    return ReviewSheet::run (argc, argv, "HelpWindowsSheet", renderSheets);
}
