/*
 * Connects the main window to its help features: the about and feedback windows, the update offer
 * in the header and the saved problem report. wireHelpWindows creates the HelpWindows object and
 * must run first, because the other methods that use it do so without a null test. News of an
 * update comes back through onOfferChanged, which refreshes the header button, and a click on that
 * button opens the offer. The problem report goes another way: the shell writes the file, the
 * settings page shows the outcome, and a dialog offers to email or reveal it.
 */
#include "main/MainComponent.h"

#include "help/SettingsComponent.h"
#include "look/ThemedDialogs.h"
#include "main/HelpWindows.h"
#include "main/SetupWindows.h"
#include "platform/DesktopOpen.h"

void MainComponent::wireHelpWindows()
{
    helpWindows = std::make_unique<HelpWindows> (
        HelpWindows::Slots{aboutWindow, feedbackWindow}, [this] { return isPinnedOnTop(); },
        [this] { return feedbackSetupDetails(); }, shell.helpSiteRoot);
    helpWindows->dialogOwner = this;
    // The page is looked up on each call instead of being stored, since setupWindows may not exist
    // yet.
    helpWindows->settingsPage = [this]
    { return setupWindows != nullptr ? setupWindows->settingsPage() : nullptr; };
    helpWindows->onOfferChanged = [this] { updateUpdateButton(); };
    updateButton.onClick = [this]
    {
        // The offer is read at the moment of the click, so the window shows the current one, and a
        // click with no offer does nothing.
        if (const auto& offered = helpWindows->updates().offeredUpdate())
            helpWindows->showUpdate (*offered);
    };
    openFeedbackAfterCrash = [this] { openFeedback (FeedbackPrompt::Moment::afterCrash); };

    // The daily check waits until the window has settled; only the application asks for it.
    if (shell.automaticUpdateChecks && shell.automaticUpdateChecks())
    {
        // The component may be deleted during the ten seconds of delay. The safe pointer then
        // reads as null and the check is dropped.
        juce::Component::SafePointer<MainComponent> safe (this);
        juce::Timer::callAfterDelay (10000,
                                     [safe]
                                     {
                                         if (safe != nullptr)
                                             safe->helpWindows->checkIfDue();
                                     });
    }
}

void MainComponent::updateUpdateButton()
{
    const auto& offered = helpWindows->updates().offeredUpdate();
    updateButton.setButtonText (offered ? "UPDATE " + offered->version : juce::String());
    updateButton.setTooltip (offered ? "Tonvik " + offered->version + " is available. Click for details."
                                     : juce::String());
    // Visibility has to be settled before the layout below, because resized() places this button
    // only when it is visible and measures its new text for the width.
    updateButton.setVisible (offered.has_value());
    // Before the component has its first size there is nothing to lay out, and the first real
    // resize places the button anyway.
    if (getWidth() > 0)
        resized();
}

void MainComponent::openAbout()
{
    helpWindows->openAbout();
}

void MainComponent::openFeedback (FeedbackPrompt::Moment moment)
{
    helpWindows->openFeedback (moment);
}

void MainComponent::checkForUpdatesNow()
{
    helpWindows->checkForUpdatesNow();
}

void MainComponent::reportProblem (SettingsComponent& page)
{
    const auto file = shell.writeDiagnosticReport();
    // A failed write shows up as a file that does not exist. The page then gets an error status
    // and no dialog opens.
    if (!file.existsAsFile())
    {
        page.setStatus ("Could not save the report.", true);
        return;
    }
    page.setStatus ("Report saved: " + file.getFileName(), false);
    const juce::String title = "Report a Problem";
    const juce::String message = "A report of your setup (plugins, audio device, recent actions and log) was "
                                 "saved, with paths in your "
                                 "user folder hidden. Email it to support, and say what went wrong.";
    // The raw pointer has no owner here: the last argument of enterModalState makes JUCE delete
    // the dialog once it is dismissed.
    auto* alert = new juce::AlertWindow (title, message, juce::MessageBoxIconType::NoIcon, &page);
    // Only Close answers a key: a Return typed for another window must not open the mail client,
    // so the two action buttons take neither a key nor the keyboard focus.
    alert->addButton ("Email Report", 2);
    // The numbers come back as the modal result: 2 emails the report, 1 shows it in the file
    // manager, and 0 does nothing, so the saved file simply stays.
    alert->addButton ("Show Report", 1);
    alert->addButton ("Close", 0, juce::KeyPress (juce::KeyPress::escapeKey));
    // Close is recognised by its text, so a change of that label must be made here as well.
    for (auto* child : alert->getChildren())
        if (auto* button = dynamic_cast<juce::TextButton*> (child);
            button != nullptr && button->getButtonText() != "Close")
            button->setWantsKeyboardFocus (false);
    ThemedDialogs::compact (*alert, title, message);
    // The callback is copied, and the lambda holds only this copy and the file. It therefore does
    // not touch the main component, which may be gone when the dialog closes.
    auto email = shell.emailReport;
    alert->enterModalState (true,
                            juce::ModalCallbackFunction::create (
                                [file, email] (int result)
                                {
                                    if (result == 2 && email)
                                        email (file);
                                    else if (result == 1)
                                        DesktopOpen::reveal (file);
                                }),
                            true);
}
