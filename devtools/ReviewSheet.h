#pragma once

// What the review-sheet programs share: the output folder with a profile of the sheets' own,
// finding a Debian LV2 plug-in, and writing a picture as a PNG sheet. Setting up the folder also
// keeps X errors about other processes' closed windows from ending the program.
#include "look/CorvaleLookAndFeel.h"
#include "platform/X11Errors.h"

#include <juce_audio_processors/juce_audio_processors.h>
#include <juce_gui_basics/juce_gui_basics.h>

#include <atomic>
#include <cstdlib>
#include <functional>
#include <iostream>
#include <memory>

namespace ReviewSheet
{
// The folder named on the command line, created, with HOME and the XDG folders pointed into a
// fresh "home" inside it, so that the program reads and writes only a profile of its own; an
// empty file (after a message) when the command line or the folder is wrong. Call before JUCE
// starts.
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
    home.deleteRecursively();
    home.createDirectory();
    const auto point = [&home] (const char* name, const char* path)
    { setenv (name, home.getChildFile (path).getFullPathName().toRawUTF8(), 1); };
    setenv ("HOME", home.getFullPathName().toRawUTF8(), 1);
    point ("XDG_CONFIG_HOME", ".config");
    point ("XDG_CACHE_HOME", ".cache");
    point ("XDG_DATA_HOME", ".local/share");
    point ("XDG_MUSIC_DIR", "Music");
    X11Errors::ignoreAll();
    return folder;
}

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

// Runs the message loop until every message posted before the call has been handled (10 s at
// most): a dialog dismissed with exitModalState is deleted, and its callback called, by a message
// the modal manager posts, and a dialog still waiting for it when the sheet ends would be deleted
// at JUCE's shutdown, after its timers, and crash there.
inline bool settle()
{
    auto handled = std::make_shared<std::atomic<bool>> (false);
    juce::MessageManager::callAsync ([handled] { handled->store (true); });
    const auto deadline = juce::Time::getMillisecondCounter() + 10000;
    while (!handled->load() && juce::Time::getMillisecondCounter() < deadline)
        juce::MessageManager::getInstance()->runDispatchLoopUntil (10);
    return handled->load();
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

// The component's picture on a 12 px panel-coloured margin, written as a PNG.
inline bool write (juce::Component& component, const juce::File& file)
{
    juce::Image sheet (juce::Image::ARGB, component.getWidth() + 24, component.getHeight() + 24, true);
    {
        juce::Graphics g (sheet);
        g.fillAll (CorvaleLookAndFeel::panel);
        g.drawImageAt (component.createComponentSnapshot (component.getLocalBounds(), true, 1.0f), 12, 12);
    }
    return writePng (sheet, file);
}

// A sheet program's main: the output folder (see outputFolder), JUCE and Tonvik's look around
// render, which writes the sheets into the folder and returns 0, or 1 when one was not written.
// 2 when the command line or the folder is wrong.
inline int run (int argc, char* argv[], const char* program,
                const std::function<int (const juce::File&)>& render)
{
    const auto folder = outputFolder (argc, argv, program);
    if (folder == juce::File())
        return 2;

    // A sheet that crashes says where, in the log of the test that renders it.
    static const char* crashingProgram = nullptr;
    crashingProgram = program;
    juce::SystemStats::setApplicationCrashHandler (
        [] (void*)
        {
            std::cerr << crashingProgram << " crashed:\n"
                      << juce::SystemStats::getStackBacktrace() << std::flush;
            std::_Exit (139);
        });
    juce::ScopedJuceInitialiser_GUI juce;
    CorvaleLookAndFeel lookAndFeel;
    juce::LookAndFeel::setDefaultLookAndFeel (&lookAndFeel);
    const auto result = render (folder);
    juce::LookAndFeel::setDefaultLookAndFeel (nullptr);
    return result;
}
} // namespace ReviewSheet
