/*
 * Runs the About and feedback windows, the manual and automatic update checks and the dialog for a
 * found release. The windows live in two slots owned by the caller, so this class fills and
 * empties pointers it does not hold itself. The form's close request, the dialog's answer and the
 * manual check's result arrive later through callbacks that hold a weak reference and do nothing
 * once this object is gone. Change messages from the one checker are passed on as onOfferChanged.
 */
#include "main/HelpWindows.h"

#include "help/AboutComponent.h"
#include "help/FeedbackComponent.h"
#include "help/SettingsComponent.h"
#include "help/TonvikLinks.h"
#include "look/DialogTextPanel.h"
#include "look/ThemedDialogs.h"
#include "main/UtilityWindow.h"
#include "platform/DesktopOpen.h"

// An empty siteRoot falls back to the product site. The checker is built from the site member, not
// from the parameter, so site has to stay declared before checker in the class.
HelpWindows::HelpWindows (Slots slotsToUse, std::function<bool()> pinned,
                          std::function<juce::String()> details, juce::String siteRoot)
    : slots (slotsToUse), isPinnedOnTop (std::move (pinned)), setupDetails (std::move (details)),
      site (siteRoot.isEmpty() ? juce::String (TonvikLinks::website) : siteRoot),
      checker ({}, FeedbackPrompt::appVersion(), site)
{
    openLink = [] (const juce::String& url) { return DesktopOpen::openLink (url); };
    checker.addChangeListener (this);
}

HelpWindows::~HelpWindows()
{
    checker.removeChangeListener (this);
}

void HelpWindows::openAbout()
{
    // The pin state is asked for while the window is built, so a kept About window is presented
    // again without reading it. An empty isPinnedOnTop counts as not pinned.
    if (slots.about == nullptr)
    {
        auto* about = new AboutComponent();
        about->onFeedback = [this] { openFeedback (FeedbackPrompt::Moment::userRequest); };
        slots.about =
            UtilityWindow::create ("About Tonvik", about, 520, 560, isPinnedOnTop && isPinnedOnTop());
    }
    if (auto* window = dynamic_cast<UtilityWindow*> (slots.about.get()))
        window->present();
}

void HelpWindows::openFeedback (FeedbackPrompt::Moment moment)
{
    // A user's request with the form already visible keeps that form and its contents. A hidden
    // form, or any other moment, gets a new form, because the moment is given to its constructor.
    if (slots.feedback != nullptr && slots.feedback->isVisible() &&
        moment == FeedbackPrompt::Moment::userRequest)
    {
        slots.feedback->toFront (true);
        return;
    }
    auto* form = new FeedbackComponent (moment, setupDetails, site);
    juce::WeakReference<HelpWindows> weak (this);
    // The form asks from inside its own button's click: the window goes once that returns.
    form->onClose = [weak]
    {
        juce::MessageManager::callAsync (
            [weak]
            {
                if (weak != nullptr)
                    weak->slots.feedback.reset();
            });
    };
    // The old window goes before its successor is made, so the slot never has two forms alive at
    // once.
    slots.feedback.reset();
    slots.feedback = UtilityWindow::create ("Feedback", form, form->getWidth(), form->getHeight(),
                                            isPinnedOnTop && isPinnedOnTop());
    if (auto* window = dynamic_cast<UtilityWindow*> (slots.feedback.get()))
        window->present();
}

void HelpWindows::showUpdate (const UpdateChecker::Release& release)
{
    const auto title = "Tonvik " + release.version + " is available";
    const auto message = "You have version " + checker.getCurrentVersion() +
                         ". Download the new version from " + TonvikLinks::hostOf (TonvikLinks::website) +
                         " and install it; your presets and recordings stay where they are.";
    auto* alert = new juce::AlertWindow (title, message, juce::MessageBoxIconType::NoIcon, dialogOwner);
    if (release.notes.isNotEmpty())
        DialogTextPanel::addTo (*alert, 280).addText (release.notes);
    // The button numbers are the results the callback receives. Later and Escape give 0, which
    // matches neither branch there and changes nothing.
    alert->addButton ("Download", 1, juce::KeyPress (juce::KeyPress::returnKey));
    alert->addButton ("Skip This Version", 2);
    alert->addButton ("Later", 0, juce::KeyPress (juce::KeyPress::escapeKey));
    alert->setSize (480, alert->getHeight());
    ThemedDialogs::compact (*alert, title, message);
    juce::WeakReference<HelpWindows> weak (this);
    // The host comes from the configured site, so a custom siteRoot also decides which download
    // links are accepted.
    const auto siteHost = TonvikLinks::hostOf (site);
    // The call returns at once and the answer comes through the callback. The final true makes
    // JUCE delete the alert when it is dismissed, and release is captured by copy because the
    // caller's reference may be gone by then.
    alert->enterModalState (true,
                            juce::ModalCallbackFunction::create (
                                [weak, release, siteHost] (int result)
                                {
                                    if (weak == nullptr)
                                        return;
                                    // Only a page on the site's own host over https reaches the browser.
                                    if (result == 1 && release.url.isNotEmpty() && weak->openLink &&
                                        TonvikLinks::isSafeSiteLink (release.url, siteHost))
                                        weak->openLink (release.url);
                                    else if (result == 2)
                                        weak->checker.skip (release);
                                }),
                            true);
}

void HelpWindows::checkForUpdatesNow()
{
    auto* page = settingsPage ? settingsPage() : nullptr;
    // The daily check is running: its answer has no one to tell, so say so rather than wait.
    if (checker.isChecking())
    {
        if (page != nullptr)
            page->setUpdateStatus ("A check is already running. Try again in a moment.", false);
        return;
    }
    if (page != nullptr)
        page->setUpdateStatus ("Checking...", true);
    juce::WeakReference<HelpWindows> weak (this);
    checker.checkNow (
        [weak] (UpdateChecker::Outcome outcome, juce::String text)
        {
            if (weak == nullptr)
                return;
            // The page is asked for again instead of being captured, since it can have closed or
            // been rebuilt during the check. Without a page the status is dropped, but an
            // available release still opens its dialog.
            if (auto* page = weak->settingsPage ? weak->settingsPage() : nullptr)
                page->setUpdateStatus (text, false);
            if (outcome == UpdateChecker::Outcome::updateAvailable && weak->checker.latestRelease())
                weak->showUpdate (*weak->checker.latestRelease());
        });
}

void HelpWindows::checkIfDue()
{
    checker.checkIfDue (juce::Time::currentTimeMillis());
}

void HelpWindows::changeListenerCallback (juce::ChangeBroadcaster*)
{
    if (onOfferChanged)
        onOfferChanged();
}
