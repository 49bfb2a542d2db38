#pragma once

#include "help/FeedbackPrompt.h"
#include "help/UpdateChecker.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>
#include <memory>

class SettingsComponent;

// The About box, the feedback form and the update check of the main window: their windows, the
// one UpdateChecker, the update dialog and the manual check. The About window is built once and
// kept; the feedback window is rebuilt for most openings and closed through the message queue.
// Message thread only.
class HelpWindows : private juce::ChangeListener
{
public:
    struct Slots
    {
        std::unique_ptr<juce::Component>& about;
        std::unique_ptr<juce::Component>& feedback;
    };

    // siteRoot: the web site the checker and the form talk to (empty: the product site).
    HelpWindows (Slots slots, std::function<bool()> isPinnedOnTop, std::function<juce::String()> setupDetails,
                 juce::String siteRoot = {});
    ~HelpWindows() override;

    // The UPDATE button follows the offered release; the settings page shows the manual check.
    std::function<void()> onOfferChanged;
    std::function<SettingsComponent*()> settingsPage;
    // The component the update dialog is attached to.
    juce::Component* dialogOwner = nullptr;
    // How a download page is opened (the desktop's browser by default).
    std::function<bool (const juce::String& url)> openLink;

    void openAbout();
    void openFeedback (FeedbackPrompt::Moment moment);
    // The modal dialog for a release: Download, Skip This Version, Later.
    void showUpdate (const UpdateChecker::Release& release);
    void checkForUpdatesNow();
    // The automatic check, when one is due.
    void checkIfDue();

    UpdateChecker& updates() { return checker; }

private:
    void changeListenerCallback (juce::ChangeBroadcaster*) override;

    Slots slots;
    std::function<bool()> isPinnedOnTop;
    std::function<juce::String()> setupDetails;
    juce::String site;
    UpdateChecker checker;
    JUCE_DECLARE_WEAK_REFERENCEABLE (HelpWindows)
};
