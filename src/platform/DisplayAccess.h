#pragma once

#include <juce_core/juce_core.h>

// Whether the X display named by DISPLAY opens: the desktop application asks before it creates
// or writes anything, so a start from a text console or an SSH shell ends with a message instead
// of a crash and a report for a crash no one saw.
namespace DisplayAccess
{
// Empty when the display opens; otherwise the one line that tells the user why Tonvik cannot start.
juce::String problem();
} // namespace DisplayAccess
