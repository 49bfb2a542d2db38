#pragma once

#include <juce_core/juce_core.h>

namespace UserProfileManager
{
// Converts a media root from the earlier jam layout (jam folders directly in Jams, exports in
// Loops) to Jams/Sessions and Jams/Exports, rewriting the media paths in every profile's XML
// files. Journalled, so an interrupted run is completed by the next call. True when the root
// has the current layout on return.
bool reorganiseJamMedia (const juce::File& mediaRoot);
// True when the root needs no migration: it has the current layout, marked or not.
bool hasCurrentJamLayout (const juce::File& mediaRoot);
} // namespace UserProfileManager
