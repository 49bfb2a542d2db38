#include "core/FileExtensions.h"

bool FileExtensions::isOneOf (const juce::File& file, const juce::String& extensions)
{
    return extensions.isNotEmpty() && file.hasFileExtension (extensions);
}

juce::Array<juce::File> FileExtensions::filesIn (const juce::File& folder, const juce::String& extensions)
{
    juce::Array<juce::File> found;
    if (!folder.isDirectory())
        return found;
    // The framework's wildcards match case on Linux, so every file is read and tested here.
    for (const auto& file : folder.findChildFiles (juce::File::findFiles, false, "*"))
        if (isOneOf (file, extensions))
            found.add (file);
    return found;
}
