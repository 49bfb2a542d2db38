#include "fx/TonvikFxPrompt.h"

#include "fx/TonvikFxLookAndFeel.h"

using LF = TonvikFxLookAndFeel;

TonvikFxPrompt::TonvikFxPrompt (const juce::String& titleText, const juce::String& messageText,
                                const juce::String& confirmText, const juce::String& cancelText)
    : title (titleText), message (messageText)
{
    confirmButton.setButtonText (confirmText);
    // Drawn with the accent outline of a toggled button: the answer Return gives.
    confirmButton.setToggleState (true, juce::dontSendNotification);
    addAndMakeVisible (confirmButton);
    cancelButton.setButtonText (cancelText);
    addChildComponent (cancelButton);
    cancelButton.setVisible (cancelText.isNotEmpty());
    setWantsKeyboardFocus (true);
    juce::Desktop::getInstance().addFocusChangeListener (this);
}

TonvikFxPrompt::~TonvikFxPrompt()
{
    juce::Desktop::getInstance().removeFocusChangeListener (this);
}

void TonvikFxPrompt::addNameFields (const juce::String& initialName, const juce::StringArray& groupChoices,
                                    int selectedGroup, int maxNameLength)
{
    if (maxNameLength > 0)
        nameEditor.setInputRestrictions (maxNameLength);
    nameEditor.setText (initialName, false);
    nameEditor.setFont (LF::uiFont (13.5f, false));
    nameEditor.setIndents (8, 7);
    nameEditor.onReturnKey = [this] { confirmButton.triggerClick(); };
    nameEditor.onEscapeKey = [this] { cancelButton.triggerClick(); };
    addAndMakeVisible (nameEditor);
    nameField = true;

    if (!groupChoices.isEmpty())
    {
        groupField = true;
        groupBox.addItemList (groupChoices, 1);
        groupBox.setSelectedItemIndex (selectedGroup, juce::dontSendNotification);
        addAndMakeVisible (groupBox);
    }
    resized();
}

juce::String TonvikFxPrompt::enteredName() const
{
    return nameField ? nameEditor.getText().trim() : juce::String();
}

juce::String TonvikFxPrompt::chosenGroup() const
{
    if (!groupField || groupBox.getSelectedItemIndex() <= 0)
        return {};
    return groupBox.getText();
}

void TonvikFxPrompt::takeKeyboard()
{
    if (nameField)
    {
        nameEditor.grabKeyboardFocus();
        // The proposed name is selected once, as the prompt opens, so that typing replaces it.
        // The window's focus can come back later (a host that handed a key on gives it back):
        // what was typed by then stays as it is.
        if (!nameSelected)
            nameEditor.selectAll();
        nameSelected = true;
    }
    else
    {
        grabKeyboardFocus();
    }

    // Embedded in a host's window (jalv, Ardour), the FX's window takes the X focus itself as a
    // click lands, and when the X server's FocusIn arrives the framework hands the keyboard back to
    // the part it recorded at the last focus loss, the control under the prompt: typed text went
    // there. A loss and gain of the window's focus now records this prompt's part instead.
    if (auto* peer = getPeer(); peer != nullptr && hasKeyboardFocus (true))
    {
        peer->handleFocusLoss();
        peer->handleFocusGain();
    }
    if (auto* peer = getPeer())
        hostWindow.watch (peer->getNativeHandle());
}

void TonvikFxPrompt::followHostWindow()
{
    auto* peer = getPeer();
    if (peer == nullptr || !isShowing())
        return;
    hostWindow.watch (peer->getNativeHandle());
    if (hostWindow.cameBack())
    {
        // The framework can still count the field as holding the keyboard when it never heard the
        // window lose the X focus (the user left before it heard the window take it), and then it
        // would not ask the server for the focus again.
        peer->grabFocus();
        takeKeyboard();
    }
}

void TonvikFxPrompt::globalFocusChanged (juce::Component* focused)
{
    // Whatever else hands this window's keyboard to a control under the prompt, it comes back here;
    // the X focus itself is never taken from another window.
    auto* peer = getPeer();
    if (focused == nullptr || peer == nullptr || !isShowing() || focused == this || isParentOf (focused) ||
        focused->getPeer() != peer || !peer->isFocused())
        return;
    takeKeyboard();
}

bool TonvikFxPrompt::keyPressed (const juce::KeyPress& key)
{
    if (key == juce::KeyPress::returnKey)
    {
        confirmButton.triggerClick();
        return true;
    }
    if (key == juce::KeyPress::escapeKey)
    {
        (cancelButton.isVisible() ? cancelButton : confirmButton).triggerClick();
        return true;
    }
    return false;
}

void TonvikFxPrompt::resized()
{
    const auto width = getWidth();
    const auto boxWidth = juce::jmin (width, maxPanelWidth);
    const auto panelHeight = 158 + (nameField ? 58 : 0) + (groupField ? 58 : 0);
    panelBounds = {(width - boxWidth + 32) / 2, (getHeight() - panelHeight) / 2, boxWidth - 32, panelHeight};

    const auto innerWidth = juce::jmax (0, boxWidth - 72);
    auto area = panelBounds.withTrimmedLeft (20).withWidth (innerWidth);
    area.removeFromTop (18);
    area.removeFromTop (juce::jmin (panelHeight - 36, 80));
    if (nameField)
    {
        nameLabelBounds = area.removeFromTop (16);
        area.removeFromTop (4);
        nameEditor.setBounds (area.removeFromTop (30));
        area.removeFromTop (8);
    }
    if (groupField)
    {
        groupLabelBounds = area.removeFromTop (16);
        area.removeFromTop (4);
        groupBox.setBounds (area.removeFromTop (30));
        area.removeFromTop (8);
    }
    area.removeFromTop (12);
    auto buttons = area.removeFromTop (30);
    confirmButton.setBounds (buttons.removeFromRight (110));
    buttons.removeFromRight (8);
    cancelButton.setBounds (buttons.removeFromRight (100));
}

void TonvikFxPrompt::paint (juce::Graphics& g)
{
    g.fillAll (juce::Colours::black.withAlpha (0.62f));
    const auto panel = panelBounds.toFloat();
    g.setColour (juce::Colour (LF::panel));
    g.fillRoundedRectangle (panel, 10.0f);
    g.setColour (juce::Colour (LF::outline).brighter (0.2f));
    g.drawRoundedRectangle (panel.reduced (0.5f), 10.0f, 1.0f);

    const auto titleArea =
        juce::Rectangle<int> (panelBounds.getX() + 20, panelBounds.getY() + 18, panelBounds.getWidth() - 40,
                              juce::jmin (22, panelBounds.getHeight() - 36));
    g.setColour (juce::Colour (LF::text));
    g.setFont (LF::displayFont (14.0f, true));
    g.drawFittedText (title, titleArea, juce::Justification::centredLeft, 1);

    const auto messageArea = juce::Rectangle<int> (titleArea.getX(), titleArea.getBottom() + 6,
                                                   titleArea.getWidth(), messageHeight);
    g.setColour (juce::Colour (LF::dimText));
    g.setFont (LF::uiFont (12.5f, false));
    g.drawFittedText (message, messageArea, juce::Justification::topLeft, 4, 1.0f);

    g.setFont (LF::displayFont (10.0f, true));
    if (nameField)
        g.drawText ("NAME", nameLabelBounds, juce::Justification::bottomLeft, false);
    if (groupField)
        g.drawText ("GROUP", groupLabelBounds, juce::Justification::bottomLeft, false);
}
