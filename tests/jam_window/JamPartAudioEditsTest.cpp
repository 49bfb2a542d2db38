// The Jam Manager's part edits on a library jam: a file assigned to a part lands as the jam's
// A.wav and in its entry, a part is cleared, one loop disarms B, and the typed tempo is checked.
#include "JamPartFiles.h"

#include "jam_window/JamPartAudio.h"
#include "support/TestSupport.h"

#include <juce_audio_formats/juce_audio_formats.h>

using R = RiffRecorder;

namespace
{
using jam_parts::writeWav;

class JamPartAudioEditsTest : public TempHomeTest
{
protected:
    void SetUp() override
    {
        TempHomeTest::SetUp();
        looper.prepare (48000.0, 512, 2);
        library = std::make_unique<RiffManager>();
        index = library->addJam ("Song", {});
        ASSERT_GE (index, 0);
    }

    const RiffManager::Jam& jam() const { return *library->getJam (index); }

    R looper;
    std::unique_ptr<RiffManager> library;
    int index = -1;
};
} // namespace

TEST_F (JamPartAudioEditsTest, AnAssignedFileBecomesTheJamsPartFileAndClearingForgetsIt)
{
    const auto take = writeWav (home().getChildFile ("Riff Take.WAV"), 96000);
    ASSERT_TRUE (take.existsAsFile());
    EXPECT_FALSE (JamPartAudio::assignFile (*library, looper, index, take.withFileExtension ("m4a"),
                                            R::sectionA, true));

    ASSERT_TRUE (JamPartAudio::assignFile (*library, looper, index, take, R::sectionA, true));
    const auto partFile = library->getJamSectionFile ("Song", R::sectionA);
    EXPECT_TRUE (partFile.existsAsFile());
    EXPECT_TRUE (jam().hasA);
    EXPECT_EQ (jam().audioNameA, "Riff Take");
    EXPECT_EQ (jam().barsA, looper.getBars (R::sectionA));
    EXPECT_EQ (looper.unsavedMask.load(), 0) << "written into the jam, the part is saved";
    EXPECT_EQ (JamPartAudio::audioDisplayName (*library, index, R::sectionA), "Riff Take");
    // Reloaded from disk, the entry still says so.
    RiffManager reread;
    ASSERT_GE (reread.findJamIndex ("Song"), 0);
    EXPECT_TRUE (reread.getJam (reread.findJamIndex ("Song"))->hasA);

    // Clearing deletes the part file and the name but leaves the looper's take.
    JamPartAudio::clearPart (*library, index, R::sectionA);
    EXPECT_FALSE (partFile.exists());
    EXPECT_FALSE (jam().hasA);
    EXPECT_EQ (JamPartAudio::audioDisplayName (*library, index, R::sectionA), "A");
    EXPECT_TRUE (looper.hasSection (R::sectionA));
}

TEST_F (JamPartAudioEditsTest, AFileThatCannotBeWrittenStaysInTheLooperUnsavedAndTheEntryUnchanged)
{
    const auto take = writeWav (home().getChildFile ("take.wav"), 48000);
    // The jam's folder is taken by a file, so no part file can be written there.
    const auto folder = library->getJamFolder ("Song");
    folder.deleteRecursively();
    ASSERT_TRUE (folder.replaceWithText ("not a folder"));
    const auto before = jam();
    EXPECT_TRUE (JamPartAudio::assignFile (*library, looper, index, take, R::sectionB, true));
    EXPECT_EQ (looper.getContentSamples (R::sectionB), 48000);
    EXPECT_EQ (looper.unsavedMask.load(), 2);
    EXPECT_EQ (jam().hasB, before.hasB);
    EXPECT_EQ (jam().audioNameB, before.audioNameB);

    // A file the looper cannot decode changes nothing at all.
    const auto broken = home().getChildFile ("broken.wav");
    ASSERT_TRUE (broken.replaceWithText ("RIFF but not really"));
    EXPECT_FALSE (JamPartAudio::assignFile (*library, looper, index, broken, R::sectionB, true));
    EXPECT_EQ (looper.getContentSamples (R::sectionB), 48000);
}

TEST_F (JamPartAudioEditsTest, OneLoopDisarmsBAndTheTypedTempoIsCheckedAndRounded)
{
    auto setup = jam();
    setup.twoParts = true;
    setup.activePart = 1;
    setup.armB = true;
    setup.playMode = 2;
    ASSERT_TRUE (library->updateJam (index, setup));
    EXPECT_FALSE (JamPartAudio::setTwoLoops (*library, index, true)) << "already two loops";
    EXPECT_TRUE (JamPartAudio::setTwoLoops (*library, index, false));
    EXPECT_FALSE (jam().twoParts);
    EXPECT_EQ (jam().activePart, 0);
    EXPECT_FALSE (jam().armB);
    EXPECT_EQ (jam().playMode, 0);

    struct Case
    {
        const char* typed;
        int shown;
        bool accepted;
    };
    for (const auto& c :
         {Case{"35", 120, false}, Case{"99.6", 100, true}, Case{" 100.5 ", 100, true},
          Case{"101.5", 102, true}, Case{"fast", 120, false}, Case{"301", 120, false}, Case{"40", 40, true}})
    {
        SCOPED_TRACE (c.typed);
        const auto tempo = JamPartAudio::tempoFromText (c.typed, 120.4);
        EXPECT_EQ (tempo.shown, c.shown);
        EXPECT_EQ (tempo.accepted, c.accepted);
    }

    // Drops: A wins where the areas overlap; an empty area takes nothing; non-audio paths are skipped.
    const juce::Rectangle<int> a (0, 0, 100, 50), b (90, 0, 100, 50);
    EXPECT_EQ (JamPartAudio::partAt (a, b, {95, 10}), 0);
    EXPECT_EQ (JamPartAudio::partAt (a, b, {150, 10}), 1);
    EXPECT_EQ (JamPartAudio::partAt (a, {}, {150, 10}), -1);
    const auto take = writeWav (home().getChildFile ("second.wav"), 4800);
    EXPECT_EQ (JamPartAudio::firstAudioFile ({home().getChildFile ("notes.txt").getFullPathName(),
                                              take.getFullPathName(),
                                              home().getChildFile ("x.wav").getFullPathName()}),
               take);
}
