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
    // A part's kept length in seconds, 0 where none was stored (a take of a free-length looper, or
    // one kept by an earlier version): its bars then come from `bars`.
    double keptSeconds[2] = {0.0, 0.0};
    // Bit 1 A, bit 2 B: the parts the user emptied in the window since its jam was saved, whose
    // files go with the save, and the parts whose files its load found missing, which the entry
    // keeps. missingParts is -1 for a take kept by an earlier version, which did not say.
    int emptiedParts = 0, missingParts = -1;
};

// The profile's folder of kept takes.
juce::File root();
// Writes the looper's parts and the jam they belong to; the error text, empty on success.
juce::String keep (RiffRecorder& looper, const juce::String& storageId, const juce::String& jamName,
                   int emptiedParts, int missingParts);
// The oldest kept take that can be read; false when there is none.
bool readOldest (Kept& kept);
// Once the take is saved to its jam.
void discard (const Kept& kept);
// A take whose audio cannot be loaded is renamed "Failed <its name>", kept for the user but never
// offered again, so that the takes after it can be; the folder it is at now, empty on failure.
juce::File setAside (const Kept& kept);
} // namespace UnsavedJamTake
