#pragma once

#include <juce_core/juce_core.h>

// Opening links, files and folders with the desktop's handlers. Always xdg-open with an argument
// list: JUCE's own launchers run /bin/sh on Linux, where a crafted name could become a command.
namespace DesktopOpen
{
// Opens a link (mailto:, https:) with its default handler. False when xdg-open did not start.
bool openLink (const juce::String& link);
// Shows the folder holding the item in the file manager (the item itself is never executed).
bool reveal (const juce::File& item);
} // namespace DesktopOpen
