#pragma once

// What the review-sheet programs share: the output folder with a profile of the sheets' own,
// and writing a component's picture as a PNG sheet.
#include "look/CorvaleLookAndFeel.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <cstdlib>
#include <iostream>

namespace ReviewSheet
{
// The folder named on the command line, created, with HOME and XDG_CONFIG_HOME pointed into
// it so that the program reads and writes only a profile of its own; an empty file (after a
// message) when the command line or the folder is wrong. Call before JUCE starts.
inline juce::File outputFolder (int argc, char* argv[], const char* program)
{
    if (argc != 2)
    {
        std::cerr << "usage: " << program << " <output folder>\n";
        return {};
    }
    const auto folder = juce::File::getCurrentWorkingDirectory().getChildFile (argv[1]);
    if (const auto created = folder.createDirectory(); created.failed())
    {
        std::cerr << created.getErrorMessage() << "\n";
        return {};
    }
    const auto home = folder.getChildFile ("home");
    home.createDirectory();
    setenv ("HOME", home.getFullPathName().toRawUTF8(), 1);
    setenv ("XDG_CONFIG_HOME", home.getChildFile (".config").getFullPathName().toRawUTF8(), 1);
    return folder;
}

// The component's picture on a 12 px panel-coloured margin, written as a PNG.
inline bool write (juce::Component& component, const juce::File& file)
{
    juce::Image sheet (juce::Image::ARGB, component.getWidth() + 24, component.getHeight() + 24, true);
    {
        juce::Graphics g (sheet);
        g.fillAll (CorvaleLookAndFeel::panel);
        g.drawImageAt (component.createComponentSnapshot (component.getLocalBounds(), true, 1.0f), 12, 12);
    }
    file.deleteFile();
    juce::FileOutputStream stream (file);
    juce::PNGImageFormat png;
    if (!stream.openedOk() || !png.writeImageToStream (sheet, stream))
    {
        std::cerr << "Cannot write " << file.getFullPathName() << "\n";
        return false;
    }
    std::cout << file.getFullPathName() << "\n";
    return true;
}
} // namespace ReviewSheet
