/*
 * Builds and updates the line of the settings page that deals with newer versions. The toggle
 * stores its choice through UpdateChecker as soon as it is clicked, while CHECK NOW only calls
 * onCheckForUpdates. Progress and result come back through setUpdateStatus, which rewrites the
 * label and locks the button during a check.
 */
#include "help/SettingsComponent.h"

#include "help/FeedbackPrompt.h"
#include "help/TonvikLinks.h"
#include "help/UpdateChecker.h"
#include "look/CorvaleLookAndFeel.h"

void SettingsComponent::setUpUpdatesLine()
{
    updatesLabel.setText ("UPDATES   Tonvik " + FeedbackPrompt::appVersion(), juce::dontSendNotification);
    updatesLabel.setFont (CorvaleLookAndFeel::uiFont (13.0f, juce::Font::bold));
    updatesLabel.setColour (juce::Label::textColourId, CorvaleLookAndFeel::textPrimary);
    updatesLabel.setColour (juce::Label::backgroundColourId, CorvaleLookAndFeel::field);
    updatesLabel.setColour (juce::Label::outlineColourId, CorvaleLookAndFeel::panelOutline);
    updatesLabel.setBorderSize ({0, 10, 0, 10});
    updatesLabel.setJustificationType (juce::Justification::centredLeft);
    updatesLabel.setMinimumHorizontalScale (0.8f);
    content.addChildComponent (updatesLabel);

    // The text is empty because updateUpdateAutoButton derives it from the toggle state, here at
    // the end of the setup and after each click.
    addButton (updatesAutoButton, {},
               "Check for a newer version once a day when Tonvik starts (sends only the app version and "
               "operating system)",
               [this]
               {
                   UpdateChecker::setAutomaticChecks (updatesAutoButton.getToggleState());
                   updateUpdateAutoButton();
               });
    // The button flips its state before its click handler runs, so the handler reads the new value
    // and stores that.
    updatesAutoButton.setClickingTogglesState (true);
    updatesAutoButton.setColour (juce::TextButton::textColourOnId, CorvaleLookAndFeel::accent);
    // Without a notification, so that loading the stored choice doesn't run the click handler and
    // write it back.
    updatesAutoButton.setToggleState (UpdateChecker::automaticChecks(), juce::dontSendNotification);
    addButton (checkNowButton, "CHECK NOW",
               "Check " + TonvikLinks::hostOf (TonvikLinks::website) + " for a newer version of Tonvik",
               [this]
               {
                   if (onCheckForUpdates)
                       onCheckForUpdates();
               });
    // All three parts of the line start hidden; they appear only once something makes them
    // visible.
    updatesAutoButton.setVisible (false);
    checkNowButton.setVisible (false);
    updateUpdateAutoButton();
}

void SettingsComponent::updateUpdateAutoButton()
{
    updatesAutoButton.setButtonText (updatesAutoButton.getToggleState() ? "AUTO: ON" : "AUTO: OFF");
}

void SettingsComponent::setUpdateStatus (const juce::String& text, bool checking)
{
    updatesLabel.setText ("UPDATES   " + text, juce::dontSendNotification);
    checkNowButton.setEnabled (!checking);
}
