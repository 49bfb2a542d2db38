/*
 * Runs the feedback form: it collects a topic, a message, optional setup details and an optional
 * email address, then sends them or hands them to a mail app. Both routes pass checkReady() and
 * take their content from request(). A sent message switches the form to a thanks view through
 * showThanks(); a failed one keeps the text and reveals the email button. thanksShown and
 * detailsOpen decide, through refreshDetails(), what is visible and how tall the form is, and
 * layout() both measures that height and places the children.
 */
#include "help/FeedbackComponent.h"

#include "help/TonvikLinks.h"
#include "look/ComponentIds.h"
#include "look/CorvaleLookAndFeel.h"
#include "platform/DesktopOpen.h"

namespace
{
using LnF = CorvaleLookAndFeel;

// For literals with escaped bytes beyond ASCII, such as the curly apostrophe; juce::String's plain
// char constructor expects ASCII only.
juce::String utf8 (const char* text)
{
    return juce::String (juce::CharPointer_UTF8 (text));
}

void styleButton (juce::TextButton& button, bool primary)
{
    button.setColour (juce::TextButton::buttonColourId, LnF::field);
    button.setColour (juce::TextButton::textColourOffId, LnF::textPrimary);
    button.getProperties().set (PropertyKeys::glow, primary);
}

void styleLink (juce::TextButton& button)
{
    button.setComponentID (ComponentIds::statusDeviceLink);
    button.setMouseCursor (juce::MouseCursor::PointingHandCursor);
    button.setColour (juce::TextButton::buttonColourId, juce::Colours::transparentBlack);
    button.setColour (juce::TextButton::buttonOnColourId, juce::Colours::transparentBlack);
    button.setColour (juce::TextButton::textColourOffId, LnF::accent);
    button.setColour (juce::TextButton::textColourOnId, LnF::textPrimary);
}

// The limit holds for what the user types or pastes, and no characters are excluded. A single-line
// editor leaves the Return key free for onReturnKey, while a multi-line one starts a new line with
// it.
void styleEditor (juce::TextEditor& editor, const juce::String& title, int limit, bool multiLine)
{
    editor.setMultiLine (multiLine, true);
    editor.setReturnKeyStartsNewLine (multiLine);
    editor.setScrollbarsShown (multiLine);
    editor.setInputRestrictions (limit);
    editor.setFont (LnF::uiFont (14.0f));
    editor.setColour (juce::TextEditor::backgroundColourId, LnF::field);
    editor.setColour (juce::TextEditor::textColourId, LnF::textPrimary);
    editor.setColour (juce::TextEditor::outlineColourId, LnF::panelOutline);
    editor.setColour (juce::TextEditor::focusedOutlineColourId, LnF::accent);
    editor.setIndents (10, multiLine ? 7 : 5);
    editor.setTitle (title);
}

void styleLabel (juce::Label& label, const juce::String& text, juce::Font font, juce::Colour colour,
                 juce::Justification justification = juce::Justification::topLeft)
{
    label.setText (text, juce::dontSendNotification);
    label.setFont (font);
    label.setColour (juce::Label::textColourId, colour);
    label.setJustificationType (justification);
    // Keeps long text from being squeezed sideways to fit; with no border either, the text starts
    // exactly at the label's left edge, in line with the editors.
    label.setMinimumHorizontalScale (1.0f);
    label.setBorderSize ({});
}

// Rounded up, so a width taken from it is not a fraction of a pixel too narrow.
int textWidth (const juce::String& text)
{
    return (int)std::ceil (LnF::uiFont (12.0f, juce::Font::bold).getStringWidthFloat (text));
}
} // namespace

// The sender is built from site, so site has to be declared before sender in the class: members
// are initialised in declaration order, not in the order written here. An empty siteRoot means the
// public web site. A null details callback gives a form without the setup details block.
FeedbackComponent::FeedbackComponent (FeedbackPrompt::Moment momentToUse,
                                      std::function<juce::String()> details, juce::String siteRoot)
    : moment (momentToUse), setupDetails (std::move (details)),
      site (siteRoot.isEmpty() ? juce::String (TonvikLinks::website) : siteRoot), sender ({}, site)
{
    // Defaults only. The three are read when they are needed, so they can be replaced once the
    // form exists, and each is checked for being empty before it is called.
    openMail = [] (const juce::String& mailto) { return FeedbackPrompt::openMailLink (mailto); };
    copyToClipboard = [] (const juce::String& text) { juce::SystemClipboard::copyTextToClipboard (text); };
    openLink = [] (const juce::String& url) { return DesktopOpen::openLink (url); };
    const bool crash = moment == FeedbackPrompt::Moment::afterCrash;
    // Tooltips and the privacy link use the public site even when siteRoot sends the feedback
    // elsewhere.
    const auto host = TonvikLinks::hostOf (TonvikLinks::website);

    styleLabel (titleLabel, crash ? "Tell us what happened" : "Send feedback",
                LnF::displayFont (16.0f, juce::Font::bold), LnF::textPrimary);
    styleLabel (
        introLabel,
        crash ? "Tonvik closed unexpectedly last time. What were you doing? A few words help the developer "
                "track it down."
              : "A bug, an idea, anything else: the developer reads every message, and yours could shape the "
                "next update.",
        LnF::uiFont (13.0f), LnF::textDim);
    styleLabel (topicHeading, "WHAT'S IT ABOUT?", LnF::displayFont (10.5f, juce::Font::bold), LnF::textDim);
    styleLabel (messageHeading, "MESSAGE", LnF::displayFont (10.5f, juce::Font::bold), LnF::textDim);
    styleLabel (counterLabel, "0 / 4,000", LnF::uiFont (11.5f), LnF::textDim, juce::Justification::topRight);
    for (auto* l : {&titleLabel, &introLabel, &topicHeading, &messageHeading, &counterLabel})
        addAndMakeVisible (l);

    for (auto* button : {&bugButton, &ideaButton, &otherButton})
    {
        button->setClickingTogglesState (true);
        // The shared group id makes the three topics exclude one another.
        button->setRadioGroupId (7301);
        button->getProperties().set (PropertyKeys::practiceLoop, true);
        button->setColour (juce::TextButton::textColourOffId, LnF::accent);
        button->setColour (juce::TextButton::textColourOnId, LnF::accent);
        button->onClick = [this] { topicChanged(); };
        addAndMakeVisible (button);
    }
    // Set without notification; topicChanged() at the end of the constructor brings the rest of
    // the form in line.
    bugButton.setToggleState (true, juce::dontSendNotification);

    styleEditor (messageEditor, "Message", 4000, true);
    // Typing removes an old error or status line, and topicChanged() also updates the character
    // counter.
    messageEditor.onTextChange = [this]
    {
        clearMessage();
        topicChanged();
    };
    addAndMakeVisible (messageEditor);

    // Without a provider the switch, its label and the link are still set up but never become
    // children; formParts() and layout() test for the provider too and leave them out.
    const bool hasProvider = setupDetails != nullptr;
    includeSwitch.setComponentID (ComponentIds::toggleSwitch);
    includeSwitch.setTitle ("Include setup details");
    includeSwitch.setTooltip ("Add your audio device, buffer and plugins, to help find bugs");
    includeSwitch.setClickingTogglesState (true);
    includeSwitch.onClick = [this] { refreshDetails(); };
    styleLabel (includeLabel, "Include setup details", LnF::uiFont (13.0f), LnF::textPrimary,
                juce::Justification::centredLeft);
    styleLabel (hintLabel, "Setup details help us find bugs faster.", LnF::uiFont (11.5f), LnF::accent);
    styleLink (detailsLink);
    detailsLink.setTooltip ("See exactly what Include setup details sends");
    // refreshDetails() reads detailsOpen, so the flag has to flip first.
    detailsLink.onClick = [this]
    {
        detailsOpen = !detailsOpen;
        refreshDetails();
    };
    styleEditor (detailsPreview, "Setup details", 8000, true);
    detailsPreview.setReadOnly (true);
    detailsPreview.setCaretVisible (false);
    // Overrides the font from styleEditor(). An editor's font applies to text added later, so this
    // has to happen while the preview is still empty.
    detailsPreview.setFont (LnF::uiFont (12.0f));
    detailsPreview.setColour (juce::TextEditor::textColourId, LnF::textDim);
    if (hasProvider)
        for (auto* c : std::initializer_list<juce::Component*>{&includeSwitch, &includeLabel, &detailsLink})
            addAndMakeVisible (c);
    // Added hidden: the hint and the preview appear only when refreshDetails() or topicChanged()
    // finds their conditions met.
    addChildComponent (hintLabel);
    addChildComponent (detailsPreview);

    styleLabel (emailHeading, "EMAIL (OPTIONAL, ONLY IF YOU'D LIKE A REPLY)",
                LnF::displayFont (10.5f, juce::Font::bold), LnF::textDim);
    styleEditor (emailEditor, "Email (optional)", 254, false);
    emailEditor.onTextChange = [this] { clearMessage(); };
    emailEditor.onReturnKey = [this] { send(); };
    styleLabel (privacyLabel,
                hasProvider
                    ? "We store your message with your Tonvik version and OS, your setup details only if you "
                      "include them, and your email only if you add one."
                    : "We store your message with your Tonvik version and OS, and your email only if you add "
                      "one. Nothing else is sent.",
                LnF::uiFont (11.5f), LnF::textDim);
    styleLink (privacyLink);
    privacyLink.setTooltip ("Open the privacy notice on " + host);
    privacyLink.onClick = [this]
    {
        if (openLink)
            openLink (FeedbackPrompt::privacyUrl (TonvikLinks::website));
    };
    for (auto* c :
         std::initializer_list<juce::Component*>{&emailHeading, &emailEditor, &privacyLabel, &privacyLink})
        addAndMakeVisible (c);

    styleLabel (thanksTitle, utf8 ("Thanks, it\xe2\x80\x99s sent."),
                LnF::displayFont (16.0f, juce::Font::bold), LnF::statusOk);
    styleLabel (thanksDetail, {}, LnF::uiFont (13.0f), LnF::textDim);
    addChildComponent (thanksTitle);
    addChildComponent (thanksDetail);

    styleButton (sendButton, true);
    sendButton.setTooltip ("Send this to the developer through " + host);
    // One button does two jobs: in the thanks view it brings back an empty form, otherwise it
    // sends.
    sendButton.onClick = [this]
    {
        if (thanksShown)
            showThanks (false);
        else
            send();
    };
    styleButton (emailButton, false);
    emailButton.setTooltip ("Open your mail app with this feedback, ready to send to " +
                            FeedbackPrompt::address());
    emailButton.onClick = [this] { emailInstead(); };
    styleButton (closeButton, false);
    closeButton.onClick = [this]
    {
        if (onClose)
            onClose();
    };
    addAndMakeVisible (sendButton);
    // Hidden until a send fails, so email is offered as the second route and not as an equal
    // choice.
    addChildComponent (emailButton);
    addAndMakeVisible (closeButton);
    styleLabel (statusLabel, {}, LnF::uiFont (12.5f), LnF::statusOk);
    addAndMakeVisible (statusLabel);

    // These two fill in the placeholder, counter, hint and link text. The height is measured after
    // them because it depends on whether the preview is visible.
    topicChanged();
    refreshDetails();
    // 480 is the 444 px column that layout (false) assumes plus 18 px on each side. The height
    // comes to 504 without a details provider and 556 with one.
    setSize (480, layout (false));
}

FeedbackComponent::~FeedbackComponent() = default;

// The result goes into the request as its kind and also picks the placeholder. Anything but the
// other two buttons counts as a bug.
juce::String FeedbackComponent::topic() const
{
    if (ideaButton.getToggleState())
        return "idea";
    if (otherButton.getToggleState())
        return "other";
    return "bug";
}

// Reads the form anew on each call and runs setupDetails() again when the switch is on, so the
// details are those of that moment and can differ from a preview opened earlier.
FeedbackPrompt::Request FeedbackComponent::request() const
{
    FeedbackPrompt::Request r;
    r.kind = topic();
    r.message = messageEditor.getText().trim();
    if (setupDetails != nullptr && includeSwitch.getToggleState())
        r.details = FeedbackPrompt::cleanDetails (setupDetails());
    r.email = emailEditor.getText().trim();
    return r;
}

// Stops at the first problem, reports it and moves the keyboard focus to the field concerned.
// request() trims both texts, so a message of blanks alone counts as empty, and so does an address
// of blanks.
bool FeedbackComponent::checkReady()
{
    const auto r = request();
    if (r.message.isEmpty())
    {
        showMessage ("Please write a message.", true);
        messageEditor.grabKeyboardFocus();
        return false;
    }
    if (r.email.isNotEmpty() && !FeedbackPrompt::looksLikeEmail (r.email))
    {
        showMessage (
            utf8 ("That email address doesn\xe2\x80\x99t look right. Leave it blank if you don\xe2\x80\x99t "
                  "need a reply."),
            true);
        emailEditor.grabKeyboardFocus();
        return false;
    }
    return true;
}

void FeedbackComponent::showMessage (const juce::String& text, bool isError)
{
    statusLabel.setColour (juce::Label::textColourId, isError ? LnF::statusWarn : LnF::statusOk);
    statusLabel.setText (text, juce::dontSendNotification);
}

void FeedbackComponent::clearMessage()
{
    statusLabel.setText ({}, juce::dontSendNotification);
}

void FeedbackComponent::send()
{
    // The disabled button alone would not prevent a second send, because Return in the email field
    // calls send() directly; isBusy() covers that route.
    if (thanksShown || sender.isBusy() || !checkReady())
        return;
    const auto r = request();
    sendButton.setEnabled (false);
    sendButton.setButtonText ("SENDING...");
    showMessage ({}, false);
    // Noted now, since the email field can still be edited while the request is under way and the
    // reply promise must match what was sent.
    const bool withAddress = r.email.isNotEmpty();
    // The form may be closed and deleted before the result arrives; the pointer then reads as null
    // and the callback does nothing.
    juce::Component::SafePointer<FeedbackComponent> safe (this);
    sender.send (r,
                 [safe, withAddress] (FeedbackPrompt::Result result)
                 {
                     if (safe == nullptr)
                         return;
                     auto& form = *safe;
                     // Done for both outcomes, because a failed send has to be possible again.
                     form.sendButton.setEnabled (true);
                     form.sendButton.setButtonText ("SEND FEEDBACK");
                     if (result.ok)
                     {
                         form.thanksDetail.setText (withAddress
                                                        ? utf8 ("We read every message, and we\xe2\x80\x99ll "
                                                                "reply by email.")
                                                        : "We read every message.",
                                                    juce::dontSendNotification);
                         form.showThanks (true);
                         return;
                     }
                     // The fields are left as they are, so nothing has to be typed again. layout()
                     // has already given the email button its place, so making it visible needs no
                     // new layout.
                     form.showMessage (result.message, true);
                     form.emailButton.setVisible (true);
                 });
}

// A text short enough for a mailto link travels in the link itself. A longer one goes to the
// clipboard, and the link carries only a note to paste it. The form keeps its content either way,
// because opening a mail app doesn't mean the message was sent.
void FeedbackComponent::emailInstead()
{
    if (!checkReady())
        return;
    const auto subject = FeedbackPrompt::subject();
    const auto body =
        FeedbackPrompt::body (request(), FeedbackPrompt::appVersion(), FeedbackPrompt::osName());
    const auto clip = FeedbackPrompt::clipboardText (subject, body);
    const auto fits = FeedbackPrompt::fitsMailto (subject, body);
    // Copied before the mail app opens, so the text is ready to paste when its window comes up.
    if (!fits && copyToClipboard)
        copyToClipboard (clip);
    const bool opened =
        openMail && openMail (FeedbackPrompt::mailtoUrl (subject, fits ? body : FeedbackPrompt::pasteNote));
    if (opened)
    {
        showMessage (
            fits ? "Your mail app opened with the message: press Send there. Thank you!"
                 : "Your mail app opened. The feedback is on the clipboard: paste it into the message and "
                   "press Send. Thank you!",
            false);
        return;
    }
    // Needed for the short text too, which until now was only in the link that failed to open.
    if (copyToClipboard)
        copyToClipboard (clip);
    showMessage ("No mail app opened, so the feedback is copied: paste it into an email to " +
                     FeedbackPrompt::address() + ". Thank you!",
                 false);
}

// Called for a new topic and for every edit of the message.
void FeedbackComponent::topicChanged()
{
    const auto t = topic();
    messageEditor.setTextToShowWhenEmpty (t == "idea"    ? "What would make Tonvik better for you?"
                                          : t == "other" ? utf8 ("What\xe2\x80\x99s on your mind?")
                                                         : "What happened, and what did you expect?",
                                          LnF::textDim);
    // The same condition stands in refreshDetails(), and the two have to stay alike. The hint
    // shows only for a bug report whose details are switched off.
    hintLabel.setVisible (setupDetails != nullptr && !thanksShown && t == "bug" &&
                          !includeSwitch.getToggleState());
    // Counts the text as typed, including the blanks at either end that request() trims.
    counterLabel.setText (juce::String (messageEditor.getTotalNumChars()) + " / 4,000",
                          juce::dontSendNotification);
    // Shows the new placeholder at once when the editor is empty.
    messageEditor.repaint();
}

// Brings the hint, the link's caption and the preview in line with the current flags. Safe to
// repeat: the size changes only when the preview appears or disappears.
void FeedbackComponent::refreshDetails()
{
    hintLabel.setVisible (setupDetails != nullptr && !thanksShown && topic() == "bug" &&
                          !includeSwitch.getToggleState());
    detailsLink.setButtonText (detailsOpen ? "HIDE WHAT'S SENT" : "SHOW WHAT'S SENT");
    const bool wanted = detailsOpen && setupDetails != nullptr && !thanksShown;
    // Passes the text through the same cleanDetails() as request(), so the preview shows the form
    // in which details are sent. It is filled even when the switch is off.
    if (wanted)
        detailsPreview.setText (FeedbackPrompt::cleanDetails (setupDetails()), false);
    if (detailsPreview.isVisible() != wanted)
    {
        // Has to come before layout (false), which reads the preview's visibility to work out the
        // height: opening it takes the form from 556 to 692 px.
        detailsPreview.setVisible (wanted);
        if (getWidth() > 0)
            setSize (getWidth(), layout (false));
    }
}

// The parts that give way to the thanks view. The hint and the preview are left out on purpose:
// refreshDetails() decides about them, and showing them here would override its conditions.
juce::Array<juce::Component*> FeedbackComponent::formParts()
{
    juce::Array<juce::Component*> parts{&topicHeading,   &bugButton,    &ideaButton,   &otherButton,
                                        &messageHeading, &counterLabel, &messageEditor};
    if (setupDetails != nullptr)
        parts.addArray (juce::Array<juce::Component*>{&includeSwitch, &includeLabel, &detailsLink});
    parts.addArray (juce::Array<juce::Component*>{&emailHeading, &emailEditor, &privacyLabel, &privacyLink});
    return parts;
}

void FeedbackComponent::showThanks (bool thanks)
{
    // Set before anything else, because refreshDetails() and topicChanged() hide the hint while it
    // is true.
    thanksShown = thanks;
    for (auto* part : formParts())
        part->setVisible (!thanks);
    thanksTitle.setVisible (thanks);
    thanksDetail.setVisible (thanks);
    // Closes the preview, so refreshDetails() shrinks the form now and the next message starts
    // with it closed.
    if (thanks)
        detailsOpen = false;
    refreshDetails();
    emailButton.setVisible (false);
    clearMessage();
    sendButton.setButtonText (thanks ? "SEND ANOTHER" : "SEND FEEDBACK");
    sendButton.setTooltip (thanks ? "Write another message"
                                  : "Send this to the developer through " +
                                        TonvikLinks::hostOf (TonvikLinks::website));
    // Only the message is emptied; topic, email address and the details switch stay for the next
    // one. Focus comes last, since a hidden editor cannot take it.
    if (!thanks)
    {
        messageEditor.clear();
        topicChanged();
        messageEditor.grabKeyboardFocus();
    }
}

// With place false it moves nothing and only returns the height needed, taking 444 px as the
// column width; with place true it sets the bounds for the actual width. The height depends on the
// details block and the preview, not on the width. Widths are held at 0 or more, so a very narrow
// form gives empty children rather than negative sizes.
int FeedbackComponent::layout (bool place)
{
    const int w = place ? juce::jmax (0, getWidth() - 36) : 444;
    auto set = [place] (juce::Component& c, int x, int y, int width, int height)
    {
        if (place)
            c.setBounds (x, y, juce::jmax (0, width), height);
    };
    set (titleLabel, 18, 18, w, 24);
    set (introLabel, 18, 44, w, 36);
    set (topicHeading, 18, 90, w, 16);
    // The thanks texts share the area of the topic buttons and message; the two groups are not
    // shown together.
    set (thanksTitle, 18, 106, w, 26);
    set (thanksDetail, 18, 136, w, 40);
    // At 444 px, b is (444 - 16) / 3 = 142, and the third button takes the rest, 444 - 284 - 16 =
    // 144, so the row ends flush with the column. The gaps shrink from 8 towards 0 when there is
    // no room.
    const int b = juce::jmax (0, (w - 16) / 3);
    const int gap1 = juce::jmin (8, juce::jmax (0, w - b));
    set (bugButton, 18, 110, b, 30);
    set (ideaButton, 18 + b + gap1, 110, b, 30);
    const int gap2 = juce::jmin (8, juce::jmax (0, w - 2 * b - gap1));
    set (otherButton, 18 + 2 * b + gap1 + gap2, 110, w - 2 * b - gap1 - gap2, 30);
    set (messageHeading, 18, 152, w, 16);
    set (counterLabel, 18 + w - juce::jmin (w, 90), 152, juce::jmin (w, 90), 16);
    set (messageEditor, 18, 172, w, 104);
    int y = 288;
    if (setupDetails != nullptr)
    {
        const int k = juce::jmin (w, 44);
        // Measured with one fixed caption, so the link and the label beside it keep their places
        // when the caption changes between SHOW and HIDE.
        const int s = juce::jmax (0, juce::jmin (w - k - 4, textWidth ("HIDE WHAT'S SENT") + 60));
        set (includeSwitch, 18 + (k - 40) / 2, y + 1, 40, 22);
        set (detailsLink, 24 + w - s, y, s, 24);
        set (includeLabel, 18 + k + 4, y, w - k - 4 - s, 24);
        set (hintLabel, 66, y + 24, w - 48, 18);
        if (detailsPreview.isVisible())
            set (detailsPreview, 18, y + 46, w, 132);
        // 52 px includes the hint's line even while it is hidden, so choosing another topic
        // doesn't shift the fields below. The open preview ends at 46 + 132 = 178, which leaves 10
        // px before the next heading.
        y += detailsPreview.isVisible() ? 188 : 52;
    }
    set (emailHeading, 18, y, w, 16);
    set (emailEditor, 18, y + 20, w, 30);
    set (privacyLabel, 18, y + 62, w, 30);
    set (privacyLink, 12, y + 92, juce::jmin (w, textWidth ("PRIVACY NOTICE") + 24), 20);
    // The close button is placed first, at the right edge, and the others share what remains. At
    // 444 px send takes 150, a gap 8 and the email button 130 of the 190 px left. In a narrow form
    // the email button is the first to shrink.
    const int c = juce::jmin (w, 96);
    set (closeButton, 18 + w - c, y + 122, c, 34);
    const int sendWidth = juce::jmax (0, juce::jmin (w - c, 150));
    set (sendButton, 18, y + 122, sendWidth, 34);
    const int gap = juce::jmin (8, juce::jmax (0, w - c - sendWidth));
    set (emailButton, 18 + sendWidth + gap, y + 122,
         juce::jmin (juce::jmax (0, w - c - sendWidth - gap), 130), 34);
    set (statusLabel, 18, y + 164, w, 34);
    // The status line ends at y + 198, and 18 px of margin follow, as on the other sides.
    return y + 216;
}

void FeedbackComponent::paint (juce::Graphics& g)
{
    g.fillAll (LnF::panel);
}

// Only places the children. Changing the size from here would call resized() again; the height is
// set in the constructor and in refreshDetails().
void FeedbackComponent::resized()
{
    layout (true);
}
