#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

// An alert window with an optional notes editor and further owned fields, for the goal,
// practice-line and exercise dialogs.
class NotesAlertWindow : public juce::AlertWindow
{
public:
    NotesAlertWindow (const juce::String& title, const juce::String& message, juce::Component* associated);
    ~NotesAlertWindow() override;

    // Shows the notes editor below the window's own fields.
    void addNotes (const juce::String& text, int maxLength);
    // Adds a component the window owns, below the fields added so far.
    template <typename ComponentType> ComponentType& addExtra (std::unique_ptr<ComponentType> component)
    {
        auto& added = *component;
        addCustomComponent (component.get());
        extras.add (component.release());
        return added;
    }

    juce::TextEditor notes;
    juce::OwnedArray<juce::Component> extras;
};

// The alert window puts its buttons first in the focus order, so it would give its keyboard focus
// to a button when it opens and typing would be lost: its text fields and lists join them, and the
// topmost field takes the focus. Call once the fields are added, before the window is shown.
void focusFieldsFirst (juce::AlertWindow& window);
