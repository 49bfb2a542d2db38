#pragma once

#include <juce_core/juce_core.h>

#include <limits>

// The user's choice of media folder, kept in storage.xml in the settings root. The media paths
// themselves build on it.
namespace UserMediaPaths
{
// The chosen folder (an absolute path from storage.xml), or an empty File when none is chosen.
juce::File chosenRoot();
// Writes storage.xml for this choice; the documents root or an empty File means no choice. An
// existing folder gets the media folder's mark first; false when the mark or the file fails.
bool setChosenRoot (const juce::File& folder);
// True when the folder is the media folder Tonvik filled: it holds the mark, or it holds Tonvik's
// media from before the mark (it is marked then). An empty folder left where a drive was mounted
// is not.
bool isMarkedMediaFolder (const juce::File& folder);
// Writes the mark into an existing folder; true when it is there.
bool markMediaFolder (const juce::File& folder);
// The folders Tonvik keeps its media in, inside the media folder.
inline constexpr const char* mediaFolderNames[] = {"Recordings", "Loops", "Jams", "Riffs"};
// The files at any depth inside those folders of root, at most limit of them.
juce::Array<juce::File> mediaFilesIn (const juce::File& root, int limit = std::numeric_limits<int>::max());
} // namespace UserMediaPaths
