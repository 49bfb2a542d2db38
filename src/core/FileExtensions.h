#pragma once

#include <juce_core/juce_core.h>

// The one rule by which files are known by their extension, letter case ignored: what a save
// accepts as already ending in its extension is what every search finds again, so a take saved as
// "Take 1.WAV" is listed beside "Take 2.wav".
namespace FileExtensions
{
// True when the file's extension is one of the list ("wav", ".wav" or "wav;aif;aiff"), any case.
bool isOneOf (const juce::File& file, const juce::String& extensions);

// The files (not folders, not in subfolders) directly in the folder whose extension is one of the
// list, any case; none when the folder is missing.
juce::Array<juce::File> filesIn (const juce::File& folder, const juce::String& extensions);
} // namespace FileExtensions
