#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>

// The name prompts, confirmations and refusals of the library manager pages. Answers arrive later
// on the message thread and only when the page that asked still exists; the caller finds what it
// acts on again by name, since the library may have been reloaded meanwhile.
namespace LibraryPrompts
{
// A form with one text field "name"; answered receives the field's text after the confirm button.
void askName (juce::Component& page, const juce::String& title, const juce::String& message,
              const juce::String& label, const juce::String& text, const juce::String& confirm,
              std::function<void (const juce::String&)> answered);
// The themed confirmation (its button is the title's first word); confirmed runs only for it.
void confirm (juce::Component& page, const juce::String& title, const juce::String& message,
              std::function<void()> confirmed);
void refuse (juce::Component& page, const juce::String& title, const juce::String& message);
} // namespace LibraryPrompts
