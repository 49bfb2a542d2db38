#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>

// What the tool panels need of the key map, which lives above them: the owner sets these once.
// Unset, tooltips carry no key and no key press maps to an action.
struct ToolShortcuts
{
    // The text with the key of the action appended, as action buttons show it.
    std::function<juce::String (const juce::String& action, const juce::String& text)> withShortcut;
    // The id of the action a key press triggers, or empty.
    std::function<juce::String (const juce::KeyPress&)> actionFor;
    // True while a text field has the keyboard focus, so keys belong to it.
    std::function<bool()> isTextInputFocused;

    juce::String tooltip (const juce::String& action, const juce::String& text) const
    {
        return withShortcut ? withShortcut (action, text) : text;
    }
    juce::String actionOf (const juce::KeyPress& key) const
    {
        return actionFor ? actionFor (key) : juce::String();
    }
    bool textInputFocused() const { return isTextInputFocused && isTextInputFocused(); }
};
