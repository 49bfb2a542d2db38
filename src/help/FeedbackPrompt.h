#pragma once

#include <juce_core/juce_core.h>

// What the feedback form may attach of the user's setup, made safe to send.
namespace FeedbackPrompt
{
// A device name without a leading owner's name ("Anna's Scarlett 2i2" becomes "Scarlett 2i2").
juce::String withoutOwnerName (const juce::String& deviceName);
// CR LF as LF, home-folder paths as "~", trimmed, at most 8000 characters cut at a line end.
juce::String cleanDetails (const juce::String& text);

constexpr int maxDetailsCharacters = 8000;
} // namespace FeedbackPrompt
