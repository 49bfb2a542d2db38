#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <cstdlib>
#include <iostream>

// What the review-sheet programs share: the output folder with a profile of its own, and a
// component's snapshot framed on a background and written as a PNG.
namespace ReviewSheet
{
// The folder named on the command line, created, with HOME and XDG_CONFIG_HOME inside it so the
// program never touches the user's profile; an invalid file when the usage was wrong or it failed.
inline juce::File prepareFolder (int argc, char* argv[], const char* program)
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

inline bool write (juce::Component& component, juce::Colour background, const juce::File& file)
{
    juce::Image sheet (juce::Image::ARGB, component.getWidth() + 24, component.getHeight() + 24, true);
    {
        juce::Graphics g (sheet);
        g.fillAll (background);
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
