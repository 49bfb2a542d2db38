#pragma once

#include <juce_core/juce_core.h>

#include <limits>

// The user's choice of media folder, kept in storage.xml in the settings root, and the rule that
// says whether the media folder is there. The media paths themselves build on it.
namespace UserMediaPaths
{
// The chosen folder (an absolute path from storage.xml), or an empty File when none is chosen.
juce::File chosenRoot();
// Writes storage.xml for this choice; the documents root or an empty File means no choice. An
// existing folder gets the media folder's mark first, and storage.xml remembers it was marked;
// false when the mark or the file fails.
bool setChosenRoot (const juce::File& folder);
// True when the folder lies where a drive the system mounts there is away (its mount point is
// listed but not mounted): whatever stands there is the local disk, never the media folder.
bool onDriveAway (const juce::File& folder);
// Whether the media folder (chosen, or the default when chosen is false) is there. The one rule
// every path asks. A folder on a drive that is away never is. A folder holding the mark is. One
// holding Tonvik's media without it is taken back once (earlier versions wrote no mark) and
// marked, unless this path was marked before: a folder that comes back unmarked is a stand-in or
// a copy that lost its hidden files. Otherwise a chosen folder is not (an empty folder left where
// a drive was mounted), while the default one is (made again on use, and then marked).
bool mediaFolderThere (const juce::File& folder, bool chosen);
// True when the folder carries the mark (it was the media folder here or elsewhere).
bool carriesMark (const juce::File& folder);
// Writes the mark into an existing folder, never on a drive that is away; true when it is there.
bool markMediaFolder (const juce::File& folder);
// The folders Tonvik keeps its media in, inside the media folder.
inline constexpr const char* mediaFolderNames[] = {"Recordings", "Loops", "Jams", "Riffs"};
// The files at any depth inside those folders of root, at most limit of them.
juce::Array<juce::File> mediaFilesIn (const juce::File& root, int limit = std::numeric_limits<int>::max());
} // namespace UserMediaPaths
