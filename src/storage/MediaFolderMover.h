#pragma once

#include <juce_core/juce_core.h>

#include <functional>

// Moves the user's media folders (Recordings, Loops, Jams, Riffs) to another root. The copy
// runs first, with a marker in the destination; only after the new root has been stored as
// the user's choice are the source files deleted, so an interruption never loses a take.
namespace MediaFolderMover
{
struct Result
{
    int moved = 0;
    int leftBehind = 0;
    juce::StringArray failed;
    juce::StringArray copied;
    // Each copied original's size and modification time (nanoseconds) as they were when it was
    // copied, in the order of copied.
    juce::Array<juce::int64> copiedSizes, copiedTimes;
    // Originals that changed after they were copied: kept in the old folder, relative paths.
    juce::StringArray changed;
    juce::StringArray conflicts;
};

// Where media go inside a folder the user picked.
juce::File targetFor (const juce::File& chosen);
// True when the root holds at least one media file.
bool hasContent (const juce::File& root);
// Empty when a move from the current to the new root may start, else the reason.
juce::String problemWith (const juce::File& currentRoot, const juce::File& newRoot);
// True when the new root is to be taken as it is rather than moved into: Tonvik's own media folder
// holding media (a drive come back, a copy elsewhere) with no copy into it unfinished, or the
// current root itself while it reads as missing. Its jams are used as they are; nothing moves.
bool takesInPlace (const juce::File& currentRoot, const juce::File& newRoot);
// Empty when the new root can be taken in place, else the reason.
juce::String problemTakingInPlace (const juce::File& currentRoot, const juce::File& newRoot);

// copyWithProgress, the copy behind a progress window: help/MediaFolderMoveWindow.h.
// The copy phase: every media file copied and checked by size; a failure removes every copy.
Result copyForMove (const juce::File& from, const juce::File& to, std::function<void (double)> progress);
// After the new root was stored: removes the marker, then the source files that are as they were
// when copied; one written since (a take or a jam saved meanwhile) stays and is listed in changed.
void completeMove (const juce::File& from, const juce::File& to, Result& result);
// Test seam: runs in completeMove before the first original is deleted.
void setBeforeDeletingOriginalsForTesting (std::function<void()> hook);
// Removes the copies, the folders they emptied and the marker.
void discardCopy (const juce::File& to, const Result& result);
// Where a file of the old root is after a move: the same place under the new root for a path
// inside one of the media folders, else the path as given.
juce::String movedPath (const juce::String& path, const juce::File& from, const juce::File& to);
// Moves the media files directly, leaving those that the destination already has.
Result move (const juce::File& from, const juce::File& to, std::function<void (double)> progress);
} // namespace MediaFolderMover

namespace UserProfileManager
{
// Moves the media files and rewrites their old paths in the profile's XML files.
void moveMediaInto (const juce::File& from, const juce::File& to, const juce::File& profileFolder);
} // namespace UserProfileManager
