#pragma once

#include <juce_core/juce_core.h>

// The user's choice of media folder, kept in storage.xml in the settings root. The media paths
// themselves build on it.
namespace UserMediaPaths
{
// The chosen folder (an absolute path from storage.xml), or an empty File when none is chosen.
juce::File chosenRoot();
// Writes storage.xml for this choice; the documents root or an empty File means no choice.
bool setChosenRoot (const juce::File& folder);
} // namespace UserMediaPaths
