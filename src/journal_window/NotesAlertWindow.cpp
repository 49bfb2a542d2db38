/*
 * Builds an alert window that carries a multi-line notes editor and other components it owns, and
 * detaches them again when it is destroyed. A free function reorders the keyboard focus of the
 * window's fields.
 */
#include "journal_window/NotesAlertWindow.h"

#include "look/CorvaleLookAndFeel.h"

NotesAlertWindow::NotesAlertWindow (const juce::String& title, const juce::String& message,
                                    juce::Component* associated)
    : juce::AlertWindow (title, message, juce::MessageBoxIconType::NoIcon, associated)
{
}

NotesAlertWindow::~NotesAlertWindow()
{
    // The alert window does not own its custom components: take them out before they go.
    for (int i = getNumCustomComponents(); --i >= 0;)
        if (auto* c = getCustomComponent (i); c == &notes || extras.contains (c))
            removeCustomComponent (i);
    // Deletes the extras only after the loop above has detached them, the last added first.
    while (!extras.isEmpty())
        extras.removeLast();
}

void NotesAlertWindow::addNotes (const juce::String& text, int maxLength)
{
    notes.setMultiLine (true, true);
    notes.setReturnKeyStartsNewLine (true);
    notes.setScrollbarsShown (true);
    notes.setInputRestrictions (maxLength);
    notes.setTextToShowWhenEmpty ("Notes (optional)", CorvaleLookAndFeel::textDim);
    notes.setTitle ("Notes");
    notes.setText (text, false);
    notes.setSize (380, 120);
    addCustomComponent (&notes);
}

void focusFieldsFirst (juce::AlertWindow& window)
{
    // Looks at direct children only. Order 1 ties the fields with the buttons, and JUCE breaks a
    // tie by position, so the topmost component comes first.
    for (auto* child : window.getChildren())
        if (dynamic_cast<juce::TextEditor*> (child) != nullptr ||
            dynamic_cast<juce::ComboBox*> (child) != nullptr)
            child->setExplicitFocusOrder (1);
}
