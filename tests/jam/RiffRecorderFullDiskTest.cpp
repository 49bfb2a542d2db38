// Part files written onto a nearly full disk: every write either lands whole or reports failure
// and leaves nothing behind, wherever in the file the disk runs out.
#include "support/TestSupport.h"

#include "jam/RiffRecorder.h"

#include "../storage/helpers/ScopedTmpfs.h"

#include <juce_audio_formats/juce_audio_formats.h>

using R = RiffRecorder;

class RiffRecorderFullDiskTest : public TempHomeTest
{
};

TEST_F (RiffRecorderFullDiskTest, APartWriteThatRunsOutOfSpaceFailsAndLeavesNoFile)
{
    ScopedTmpfs disk (home().getChildFile ("small"), "64k");
    TONVIK_REQUIRE_TMPFS (disk);
    R looper;
    looper.prepare (48000.0, 256, 2);
    juce::WavAudioFormat wav;
    const auto target = home().getChildFile ("small/A.wav");

    // Stereo float frames are 8 bytes: from well inside the 64 KiB to past it, a step of a few
    // hundred bytes so that the disk runs out in the data, in the writer's last buffer and in the
    // header rewrite.
    int landed = 0, refused = 0;
    for (int frames = 6000; frames <= 10000; frames += 50)
    {
        SCOPED_TRACE (frames);
        std::vector<float> take ((size_t)frames);
        for (int i = 0; i < frames; ++i)
            take[(size_t)i] = (float)((i % 97) - 48) / 100.0f;
        ASSERT_TRUE (looper.restoreSectionContent (R::sectionA, take.data(), take.data(), frames, 1));
        target.deleteFile();
        if (looper.writeSectionToFile (R::sectionA, target, true))
        {
            ++landed;
            std::unique_ptr<juce::AudioFormatReader> reader (
                wav.createReaderFor (target.createInputStream().release(), true));
            ASSERT_NE (reader, nullptr);
            ASSERT_EQ (reader->lengthInSamples, frames) << "a write reported as done holds every sample";
            juce::AudioBuffer<float> audio (2, frames);
            ASSERT_TRUE (reader->read (&audio, 0, frames, 0, true, true));
            EXPECT_EQ (audio.getSample (0, frames - 1), take.back());
        }
        else
        {
            ++refused;
            EXPECT_EQ (home().getChildFile ("small").getNumberOfChildFiles (
                           juce::File::findFilesAndDirectories | juce::File::ignoreHiddenFiles),
                       0)
                << "nothing half-written stays";
            EXPECT_EQ (home().getChildFile ("small").getNumberOfChildFiles (juce::File::findFiles, "*"), 0);
        }
    }
    EXPECT_GT (landed, 0);
    EXPECT_GT (refused, 0);
}
