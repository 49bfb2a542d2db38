#pragma once

#include <juce_core/juce_core.h>

// What other subsystems rely on of the jam library file jams.xml (in the profile folder) and of
// the storage ids that name each jam's audio folder in the media root.
namespace JamLibraryFile
{
// "jams.xml"; root element JAMS (attribute selected), one JAM element per jam.
juce::String fileName();
juce::String rootTag();
juce::String jamTag();
juce::String storageIdAttribute();

// "entry-" followed by a new UUID in its dashed 8-4-4-4-12 form.
juce::String newStorageId();
// True only for that exact form, so the id can stand as one folder name inside the media root.
bool isStorageId (const juce::String& text);
} // namespace JamLibraryFile
