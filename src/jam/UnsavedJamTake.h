#pragma once

#include "jam/RiffRecorder.h"

#include <juce_core/juce_core.h>

// A take the looper holds unsaved when the app quits and its jam cannot be saved (its media drive
// away, the disk full): kept in the profile on the home drive and offered back at the next start,
// to be saved to its jam once it can be. Each quit keeps its own take, so none replaces another.
// Message thread only.
namespace UnsavedJamTake
{
struct Kept
{
    juce::File folder;
    // The jam the take belonged to; empty for a take of no saved jam.
    juce::String storageId, jamName;
    // A part's audio, none for a part the take left empty.
    juce::File parts[2];
    int bars[2] = {4, 4};
};

// The profile's folder of kept takes.
juce::File root();
// Writes the looper's parts and the jam they belong to; the error text, empty on success.
juce::String keep (RiffRecorder& looper, const juce::String& storageId, const juce::String& jamName);
// The oldest kept take that can be read; false when there is none.
bool readOldest (Kept& kept);
// Once the take is saved to its jam.
void discard (const Kept& kept);
} // namespace UnsavedJamTake
