#pragma once

#include "help/FeedbackPrompt.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>

// The feedback form: topic, message, optional setup details (with a look at exactly what goes),
// optional reply address, SEND FEEDBACK in the background, a thank-you state, and EMAIL INSTEAD
// after a failure. Never blocks: the only wait is the Sender's post.
class FeedbackComponent : public juce::Component
{
public:
    // siteRoot: where the Sender posts (empty: the product site).
    FeedbackComponent (FeedbackPrompt::Moment moment, std::function<juce::String()> setupDetails,
                       juce::String siteRoot = {});
    ~FeedbackComponent() override;

    std::function<void()> onClose;
    // The mail handler for a mailto link (true when one opened) and the clipboard.
    std::function<bool (const juce::String& mailto)> openMail;
    std::function<void (const juce::String& text)> copyToClipboard;
    std::function<bool (const juce::String& url)> openLink;

    juce::String topic() const;
    FeedbackPrompt::Request request() const;
    bool checkReady();
    void showMessage (const juce::String& text, bool isError);
    void clearMessage();
    void send();
    void emailInstead();
    void showThanks (bool thanks);

    bool isShowingThanks() const { return thanksShown; }
    juce::String getStatus() const { return statusLabel.getText(); }
    bool isSending() const { return sender.isBusy(); }

    void paint (juce::Graphics&) override;
    void resized() override;

private:
    void topicChanged();
    void refreshDetails();
    juce::Array<juce::Component*> formParts();
    int layout (bool place);

    FeedbackPrompt::Moment moment;
    juce::Label titleLabel, introLabel, topicHeading, messageHeading, counterLabel;
    juce::TextButton bugButton{"BUG"}, ideaButton{"IDEA"}, otherButton{"OTHER"};
    juce::TextEditor messageEditor;
    std::function<juce::String()> setupDetails;
    juce::TextButton includeSwitch;
    juce::Label includeLabel, hintLabel;
    juce::TextButton detailsLink{"SHOW WHAT'S SENT"};
    juce::TextEditor detailsPreview;
    bool detailsOpen = false;
    juce::Label emailHeading;
    juce::TextEditor emailEditor;
    juce::Label privacyLabel;
    juce::TextButton privacyLink{"PRIVACY NOTICE"};
    juce::Label thanksTitle, thanksDetail;
    juce::TextButton sendButton{"SEND FEEDBACK"}, emailButton{"EMAIL INSTEAD"}, closeButton{"CLOSE"};
    juce::Label statusLabel;
    bool thanksShown = false;
    juce::String site;
    // Declared last: destroyed first, so a late answer never reaches a half-destroyed form.
    FeedbackPrompt::Sender sender;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (FeedbackComponent)
};
