/*
 * Tells whether key presses belong to an input control, by walking from the focused component up
 * through its parents until one of them decides.
 */
#include "practice_window/PracticeShortcuts.h"

bool PracticeShortcuts::isTextInputFocused()
{
    for (auto* focused = juce::Component::getCurrentlyFocusedComponent(); focused != nullptr;
         focused = focused->getParentComponent())
    {
        // A read-only editor ends the walk with false, whatever its parents are.
        if (auto* editor = dynamic_cast<juce::TextEditor*> (focused))
            return !editor->isReadOnly();
        if (dynamic_cast<juce::ComboBox*> (focused) != nullptr)
            return true;
        if (auto* label = dynamic_cast<juce::Label*> (focused))
            if (label->isBeingEdited())
                return true;
    }
    return false;
}
