#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>

// The asynchronous dialogs of the preset bar: forms, questions and messages in the themed look.
// Every callback runs on the message thread after the window closed; the window itself is
// still readable then and deleted right after.
namespace PresetBarDialogs
{
// A question window at the component; the caller adds its fields before show.
juce::AlertWindow* form (const juce::String& title, const juce::String& message, juce::Component* at);
// A text field of at most maxLength characters (0 for no limit) holding the text.
void addField (juce::AlertWindow& window, const juce::String& name, const juce::String& label,
               const juce::String& text, int maxLength = 0);
// Adds the actions (the first answers Return with 1, the next 2, ...) and "Cancel" (Escape, 0),
// lays the window out as a form of width 320, or as a message when asForm is false, and shows it.
void show (juce::AlertWindow* window, const juce::StringArray& actions,
           std::function<void (int result, juce::AlertWindow&)> done, bool asForm = true);
void warn (const juce::String& title, const juce::String& message, juce::Component* at);
void inform (const juce::String& title, const juce::String& message, juce::Component* at);
// A question whose safe answer is the default: "Cancel" (0) holds the keyboard focus and answers
// Return and Escape; the action (1) answers only its own click. done receives the result.
void askCancelFirst (const juce::String& title, const juce::String& message, const juce::String& action,
                     juce::Component* at, std::function<void (int result)> done);
// The themed confirmation; onConfirmed runs only for the confirm button.
void confirm (juce::MessageBoxIconType kind, const juce::String& title, const juce::String& message,
              juce::Component* at, std::function<void()> onConfirmed);
} // namespace PresetBarDialogs
