// A jam's audio and its library entry change as one unit: an app killed at any step of a save or
// a delete leaves the old jam or the new one whole, and the next start finishes or undoes it.
#include "jam/RiffManager.h"
#include "storage/MediaSaveTransaction.h"
#include "storage/UserMediaPaths.h"
#include "storage/UserProfileManager.h"
#include "support/TestSupport.h"
#include "support/TrashedFiles.h"

#include <csignal>

namespace
{
class JamCrashRecoveryTest : public TempHomeTest
{
protected:
    void SetUp() override
    {
        TempHomeTest::SetUp();
        UserProfileManager::ensureInitialised();
        UserProfileManager::currentDirectory().getChildFile ("jams.xml").deleteFile();
    }

    // Runs the save helper until it stops at the step, kills it, and gives the jam's folder.
    juce::File killSaveAt (const juce::String& step)
    {
        tonvik::test::Process helper;
        const auto output = home().getChildFile ("helper-" + step.replaceCharacter (' ', '-') + ".txt");
        const auto exe = tonvik::test::helperExecutable ("tonvik_jam_save_helper").getFullPathName();
        EXPECT_TRUE (helper.start ({exe, "stop", step}, output));
        const auto until = juce::Time::getMillisecondCounter() + 20000;
        while (!output.loadFileAsString().contains ("ready") && helper.isRunning() &&
               juce::Time::getMillisecondCounter() < until)
            juce::Thread::sleep (5);
        EXPECT_TRUE (output.loadFileAsString().contains ("ready"))
            << step << ": " << output.loadFileAsString();
        helper.signal (SIGKILL);
        EXPECT_TRUE (helper.waitForExit (5000));
        return juce::File (output.loadFileAsString().fromFirstOccurrenceOf ("ready ", false, false).trim());
    }
};

bool isOldPair (const juce::File& folder)
{
    return folder.getChildFile ("A.wav").loadFileAsString() == "old A" &&
           folder.getChildFile ("B.wav").loadFileAsString() == "old B";
}

bool isNewPair (const juce::File& folder)
{
    return folder.getChildFile ("A.wav").getSize() > 48000 * 4 &&
           folder.getChildFile ("B.wav").getSize() > 48000 * 4;
}
} // namespace

TEST_F (JamCrashRecoveryTest, ASaveKilledAtAnyStepLeavesTheOldOrTheNewPairAndNoLeftovers)
{
    // Until jams.xml records the save's generation, the old takes are the jam; from then on, the new.
    const struct
    {
        const char* step;
        bool newPair;
    } cases[] = {{"staged", false},          {"journal written", false},   {"moved aside A.wav", false},
                 {"installed A.wav", false}, {"moved aside B.wav", false}, {"installed B.wav", false},
                 {"committed", false},       {"recorded", true},           {"backups removed", true},
                 {"finished", true}};
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.step);
        const auto folder = killSaveAt (c.step);
        ASSERT_TRUE (folder.isDirectory()) << folder.getFullPathName();

        RiffManager library; // the next start
        const auto index = library.findJamIndex ("Take");
        ASSERT_GE (index, 0);
        if (c.newPair)
            EXPECT_TRUE (isNewPair (folder));
        else
            EXPECT_TRUE (isOldPair (folder))
                << folder.getChildFile ("A.wav").getSize() << " " << folder.getChildFile ("B.wav").getSize();
        EXPECT_TRUE (library.getJam (index)->hasA && library.getJam (index)->hasB);
        juce::StringArray left;
        for (const auto& file : folder.findChildFiles (juce::File::findFilesAndDirectories, false, "*"))
            left.add (file.getFileName());
        left.sort (false);
        EXPECT_EQ (left.joinIntoString (","), "A.wav,B.wav") << "nothing half-written stays behind";
    }
}

TEST_F (JamCrashRecoveryTest, ADeleteCutShortBeforeTheIndexWasSavedBringsTheJamBack)
{
    // The two states a delete passes through on disk: its folder moved aside, before and after
    // jams.xml lost the entry.
    for (const bool indexSaved : {false, true})
    {
        SCOPED_TRACE (indexSaved ? "index saved" : "index not saved");
        UserProfileManager::currentDirectory().getChildFile ("jams.xml").deleteFile();
        juce::File folder, aside;
        {
            RiffManager library;
            ASSERT_GE (library.addJam ("Keep", {}), 0);
            ASSERT_GE (library.addJam ("Gone", {}), 0);
            folder = library.getJamFolder ("Gone");
            ASSERT_TRUE (folder.createDirectory());
            ASSERT_TRUE (folder.getChildFile ("A.wav").replaceWithText ("take"));
            aside = folder.getSiblingFile (".deleted-" + folder.getFileName());
            ASSERT_TRUE (folder.moveFileTo (aside));
            if (indexSaved)
            {
                // Saved without the entry, as deleteJam saves it; the folder stays aside.
                ASSERT_TRUE (aside.moveFileTo (folder));
                ASSERT_TRUE (library.deleteJam (library.findJamIndex ("Gone")));
                ASSERT_TRUE (folder.createDirectory());
                ASSERT_TRUE (folder.getChildFile ("A.wav").replaceWithText ("take"));
                ASSERT_TRUE (folder.moveFileTo (aside));
            }
        }
        RiffManager library;
        EXPECT_FALSE (aside.exists());
        if (indexSaved)
        {
            EXPECT_LT (library.findJamIndex ("Gone"), 0);
            EXPECT_FALSE (folder.exists());
            EXPECT_EQ (tonvik::test::trashedCopyOf (folder).getChildFile ("A.wav").loadFileAsString(), "take")
                << "the take is in the Trash, not gone";
        }
        else
        {
            const auto index = library.findJamIndex ("Gone");
            ASSERT_GE (index, 0);
            EXPECT_EQ (folder.getChildFile ("A.wav").loadFileAsString(), "take");
            EXPECT_TRUE (library.getJam (index)->hasA);
        }
        EXPECT_GE (library.findJamIndex ("Keep"), 0);
    }
}
