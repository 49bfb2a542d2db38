#pragma once

#include <juce_core/juce_core.h>

// The file a save or export really writes when it adds its format's extension to the name the user
// chose. Decided before anything is written, so that the question about replacing a file is asked
// about this name and the message names it.
namespace SaveFileName
{
// The chosen file with ".extension" added to its whole name unless the name already ends with it
// (any case). Nothing the user typed is dropped: ".hidden mix" becomes ".hidden mix.wav" and
// "Take 1.mp3" becomes "Take 1.mp3.wav".
juce::File withExtension (const juce::File& chosen, const juce::String& extension);
} // namespace SaveFileName
