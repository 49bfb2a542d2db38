#pragma once

// What the review-sheet programs share: finding a Debian LV2 plug-in and writing a sheet.
#include <juce_audio_processors/juce_audio_processors.h>
#include <juce_gui_basics/juce_gui_basics.h>

#include <iostream>

namespace ReviewSheets
{
inline juce::PluginDescription lv2 (juce::AudioPluginFormatManager& formats, const juce::String& uri)
{
    for (auto* format : formats.getFormats())
        if (format->getName() == "LV2")
        {
            juce::OwnedArray<juce::PluginDescription> found;
            format->findAllTypesForFile (found, uri);
            if (!found.isEmpty())
                return *found.getFirst();
        }
    std::cerr << "LV2 plug-in not found: " << uri << "\n";
    return {};
}

// Writes the image as a PNG and names the file on stdout; false, with the reason, when it cannot.
inline bool writePng (const juce::Image& image, const juce::File& file)
{
    file.deleteFile();
    juce::FileOutputStream stream (file);
    juce::PNGImageFormat png;
    if (!stream.openedOk() || !png.writeImageToStream (image, stream))
    {
        std::cerr << "Cannot write " << file.getFullPathName() << "\n";
        return false;
    }
    std::cout << file.getFullPathName() << "\n";
    return true;
}
} // namespace ReviewSheets
