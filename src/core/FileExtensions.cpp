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
    // On Linux the framework matches a list of wildcards by case (a single one not), so every file
    // is tested here by its extension.
    for (const auto& file : folder.findChildFiles (juce::File::findFiles, false, "*"))
        if (isOneOf (file, extensions))
            found.add (file);
    return found;
}
