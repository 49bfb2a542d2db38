// A second process for the jam save test; with "load" it only reads the library. Otherwise it
// gives the jam "Take" old takes, writes new takes of the jam "Take" through the media
// save journal, optionally records the save's generation in jams.xml, says "ready" and waits to
// be killed, as a crash in the middle of a save would leave things. With "stop" and a step name
// it runs the whole save and stops at that step instead.
#include "jam/RiffManager.h"
#include "storage/MediaSaveTransaction.h"

#include <iostream>
#include <thread>

int main (int argc, char** argv)
{
    const bool recordGeneration = argc > 1 && juce::String (argv[1]) == "record";
    const juce::String stopAt =
        argc > 2 && juce::String (argv[1]) == "stop" ? juce::String (argv[2]) : juce::String();
    juce::File folderShown;
    auto step = [&] (const juce::String& name)
    {
        if (name != stopAt)
            return;
        std::cout << "ready " << folderShown.getFullPathName() << std::endl;
        for (;;)
            std::this_thread::sleep_for (std::chrono::seconds (1));
    };
    MediaSaveTransaction::stepHook = step;

    RiffManager library;
    if (argc > 1 && juce::String (argv[1]) == "load")
        return 0; // reading the library finishes or undoes an interrupted save
    if (library.findJamIndex ("Take") < 0)
        library.addJam ("Take", {});
    const auto index = library.findJamIndex ("Take");
    const auto folder = library.getJamFolder ("Take");
    if (index < 0 || folder == juce::File())
    {
        std::cout << "no jam Take in " << library.getJamIndexFile().getFullPathName() << " ("
                  << library.getNumJams() << " jams, " << library.getUnreadableIndexFiles().size()
                  << " unreadable)" << std::endl;
        return 2;
    }
    folderShown = folder;
    folder.getChildFile ("A.wav").replaceWithText ("old A");
    folder.getChildFile ("B.wav").replaceWithText ("old B");

    RiffRecorder recorder;
    recorder.prepare (48000.0, 256, 2);
    std::vector<float> take (48000, 0.5f);
    for (auto section : {RiffRecorder::sectionA, RiffRecorder::sectionB})
        if (!recorder.restoreSectionContent (section, take.data(), take.data(), (int)take.size(), 1))
            return 3;

    MediaSaveTransaction save (folder);
    for (auto section : {RiffRecorder::sectionA, RiffRecorder::sectionB})
    {
        const auto target = library.getJamSectionFile ("Take", section);
        if (!recorder.writeSectionAudio (section, save.stageFileFor (target), true))
            return 4;
    }
    step ("staged");
    if (!save.commitFiles())
        return 5;
    step ("committed");
    if (recordGeneration || stopAt.isNotEmpty())
    {
        auto jam = *library.getJam (index);
        jam.audioGeneration = save.getGeneration();
        if (!library.updateJam (index, jam))
            return 6;
    }
    step ("recorded");
    if (stopAt.isNotEmpty())
    {
        save.finish();
        step ("finished");
        return 7;
    }
    std::cout << "ready " << folder.getFullPathName() << std::endl;
    for (;;)
        std::this_thread::sleep_for (std::chrono::seconds (1));
}
