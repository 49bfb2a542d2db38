#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include "fx/HostWindowReturn.h"

// A question or notice laid over the whole FX editor: it dims the editor, takes every click over
// it and shows a panel with a title, a message, optional name and group fields and one or two
// buttons. The editor owns it (TonvikFxEditor::showPrompt) and wires the buttons. While it shows,
// the keyboard of the FX's window stays in it. Message thread.
class TonvikFxPrompt : public juce::Component, private juce::FocusChangeListener
{
public:
    static constexpr int maxPanelWidth = 412;
    static constexpr int messageHeight = 52;

    // The cancel button shows only when its text is not empty.
    TonvikFxPrompt (const juce::String& title, const juce::String& message, const juce::String& confirmText,
                    const juce::String& cancelText);
    ~TonvikFxPrompt() override;

    // maxNameLength 0 = no limit. A group list is added only when there are choices.
    void addNameFields (const juce::String& initialName, const juce::StringArray& groupChoices,
                        int selectedGroup, int maxNameLength);

    bool hasNameField() const { return nameField; }
    bool hasGroupField() const { return groupField; }
    // The trimmed name; empty without a name field.
    juce::String enteredName() const;
    // Empty without a group list or while the first choice (the ungrouped one) is selected.
    juce::String chosenGroup() const;
    juce::String getTitle() const { return title; }
    juce::String getMessage() const { return message; }
    juce::Rectangle<int> getPanelBounds() const { return panelBounds; }

    // Gives the keyboard to the name field, or to the prompt itself when it has none, and makes the
    // window remember it as its focused part, so the keys stay here when the X focus comes back.
    // The first call selects the proposed name.
    void takeKeyboard();

    // Takes the keyboard when the user came back to the host's window that holds the FX's window
    // since the last call, so the first key typed there reaches the prompt and not the host.
    // Called on each tick of the editor while the prompt shows.
    void followHostWindow();

    void paint (juce::Graphics&) override;
    bool keyPressed (const juce::KeyPress&) override;
    void resized() override;

    juce::TextButton confirmButton;
    juce::TextButton cancelButton;
    juce::TextEditor nameEditor;

private:
    void globalFocusChanged (juce::Component* focused) override;

    juce::String title;
    juce::String message;
    juce::ComboBox groupBox;
    juce::Rectangle<int> panelBounds, nameLabelBounds, groupLabelBounds;
    bool nameField = false;
    bool groupField = false;
    bool nameSelected = false;
    HostWindowReturn hostWindow;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (TonvikFxPrompt)
};
