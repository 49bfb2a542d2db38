/*
 * Adds an extension to a chosen file name when needed.
 */
#include "core/SaveFileName.h"

#include "core/FileExtensions.h"

juce::File SaveFileName::withExtension (const juce::File& chosen, const juce::String& extension)
{
    if (chosen == juce::File())
        return {};
    const auto ending = extension.startsWithChar ('.') ? extension : "." + extension;
    const auto name = chosen.getFileName();
    // A bare ".wav" is no longer than its ending, so it becomes ".wav.wav".
    if (FileExtensions::isOneOf (chosen, ending) && name.length() > ending.length())
        return chosen;
    return chosen.getSiblingFile (name + ending);
}
