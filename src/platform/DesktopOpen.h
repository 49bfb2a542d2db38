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

// Links and files that come from outside (practice songs, drops, shared loops) are opened only
// when they pass these checks. Each gives an empty text when the item may be opened, else the
// sentence to show the user.
juce::String checkWebPage (const juce::String& link);
juce::String checkDocument (const juce::File& file);
// True when ".." stands as a whole segment of the path; dots inside a name ("Wait....pdf") are text.
bool hasParentSegment (const juce::String& path);
// Open an http/https page, or an existing regular file with its default application; error
// (optional) receives the refusal or a failure to start.
bool openWebPage (const juce::String& link, juce::String* error = nullptr);
bool openDocument (const juce::File& file, juce::String* error = nullptr);
} // namespace DesktopOpen
