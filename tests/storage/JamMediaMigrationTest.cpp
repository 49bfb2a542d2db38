/*
 * Exercises the move of jam media from the earlier layout to Jams/Sessions and Jams/Exports,
 * together with the rewriting of paths in the profile's XML files. The fixture builds the old
 * layout, reorganiseJamMedia converts it and expectMigrated checks media and XML together. Three
 * hidden names under the media root carry the state: the journal .tonvik-layout-pending, the
 * folder .tonvik-sessions-staging and the marker Jams/.sessions-and-exports of the finished
 * layout. The tests leave these in different combinations, block a run or kill it, and check what
 * the next call or lookup makes of it.
 */
#include "engine/rig/RigLibraryFile.h"
#include "storage/JamMediaMigration.h"
#include "storage/UserMediaPaths.h"
#include "storage/UserProfileManager.h"
#include "support/TestSupport.h"
#include "helpers/TestZip.h"

#include <csignal>
#include <thread>

namespace
{
class JamMediaMigrationTest : public TempHomeTest
{
protected:
    void SetUp() override
    {
        // The base class goes first, because the roots below are looked up in the temporary home.
        TempHomeTest::SetUp();
        UserProfileManager::ensureInitialised();
        root = UserProfileManager::documentsRoot();
        profile = UserProfileManager::profileDir ("Default");
    }

    juce::File at (const juce::String& path) const { return root.getChildFile (path); }

    // The earlier layout: one jam folder in Jams, one export in Loops, profile files naming both.
    void makeOldLayout()
    {
        // create() also makes the missing parent folders, which replaceWithText needs to find in
        // place.
        at ("Jams/entry-a/A.wav").create();
        at ("Jams/entry-a/A.wav").replaceWithText ("take A");
        at ("Loops/x.wav").create();
        at ("Loops/x.wav").replaceWithText ("export x");
        const auto jams = at ("Jams").getFullPathName();
        const auto loops = at ("Loops").getFullPathName();
        // Three paths test the match: the exact folder, the same folder in capitals, which must be
        // found too, and JamsOld, which begins with the same text but is another folder and must
        // stay.
        profile.getChildFile ("jams.xml")
            .replaceWithText ("<JAMS><JAM audio=\"" + jams + "/entry-a/A.wav\" upper=\"" +
                              jams.toUpperCase() + "/entry-a/A.wav\" sibling=\"" + jams +
                              "Old/entry-a/A.wav\"/></JAMS>");
        // This file lies in a subfolder of the profile. It names an export in an attribute, and
        // the Jams folder itself, with nothing after it, in an element's text; the rewrite has to
        // reach both.
        profile.getChildFile ("Practice/practice.xml").create();
        profile.getChildFile ("Practice/practice.xml")
            .replaceWithText ("<PRACTICE><SONG file=\"" + loops + "/x.wav\"><PATH>" + jams +
                              "</PATH></SONG></PRACTICE>");
    }

    // Holds for a finished migration of makeOldLayout, whether it took one run or was completed
    // after a rollback or a kill. An ASSERT in here ends only this function, so the calling test
    // goes on.
    void expectMigrated()
    {
        EXPECT_EQ (at ("Jams/Sessions/entry-a/A.wav").loadFileAsString(), "take A");
        EXPECT_EQ (at ("Jams/Exports/x.wav").loadFileAsString(), "export x");
        EXPECT_TRUE (at ("Jams/.sessions-and-exports").existsAsFile());
        // The journal and the staging folder belong to a run under way and must be gone at its
        // end, as must the emptied Loops.
        EXPECT_FALSE (at (".tonvik-layout-pending").exists());
        EXPECT_FALSE (at (".tonvik-sessions-staging").exists());
        EXPECT_FALSE (at ("Loops").exists());

        const auto sessions = at ("Jams/Sessions").getFullPathName();
        auto jams = juce::parseXML (profile.getChildFile ("jams.xml"));
        ASSERT_NE (jams, nullptr);
        auto* jam = jams->getChildByName ("JAM");
        EXPECT_EQ (jam->getStringAttribute ("audio"), sessions + "/entry-a/A.wav");
        // The path written in capitals comes back with the real spelling of the folder.
        EXPECT_EQ (jam->getStringAttribute ("upper"), sessions + "/entry-a/A.wav");
        EXPECT_EQ (jam->getStringAttribute ("sibling"), at ("Jams").getFullPathName() + "Old/entry-a/A.wav");

        auto practice = juce::parseXML (profile.getChildFile ("Practice/practice.xml"));
        ASSERT_NE (practice, nullptr);
        auto* song = practice->getChildByName ("SONG");
        EXPECT_EQ (song->getStringAttribute ("file"), at ("Jams/Exports/x.wav").getFullPathName());
        EXPECT_EQ (song->getChildByName ("PATH")->getAllSubText(), sessions);
    }

    juce::File root, profile;
};

TEST_F (JamMediaMigrationTest, AnEmptyRootGetsTheNewLayout)
{
    // With no old path to rewrite, the run may not change any profile file.
    const auto before = tonvik::test::snapshotOf (profile);
    ASSERT_TRUE (UserProfileManager::reorganiseJamMedia (root));
    EXPECT_TRUE (at ("Jams/Sessions").isDirectory());
    EXPECT_TRUE (at ("Jams/Exports").isDirectory());
    EXPECT_EQ (at ("Jams/.sessions-and-exports").loadFileAsString(), "Sessions and Exports");
    EXPECT_FALSE (at (".tonvik-layout-pending").exists());
    EXPECT_TRUE (tonvik::test::snapshotOf (profile) == before);
}

TEST_F (JamMediaMigrationTest, TheOldLayoutMovesAndEveryPathFollows)
{
    makeOldLayout();
    ASSERT_TRUE (UserProfileManager::reorganiseJamMedia (root));
    expectMigrated();
    EXPECT_EQ (UserMediaPaths::jamSubfolder (false), at ("Jams/Sessions"));
    EXPECT_EQ (UserMediaPaths::jamSubfolder (true), at ("Jams/Exports"));
}

// A copy tool that skips hidden files drops the layout's marker (and the media folder's mark): a
// folder in the current layout is never migrated again, or every jam would go one folder deeper.
TEST_F (JamMediaMigrationTest, TheCurrentLayoutWithoutItsHiddenFilesIsNeverMovedAgain)
{
    struct Case
    {
        const char* what;
        juce::StringArray files;
    };
    const Case cases[] = {
        {"jams and exports", {"Jams/Sessions/entry-a/A.wav", "Jams/Exports/x.wav"}},
        {"jams alone", {"Jams/Sessions/entry-a/A.wav", "Jams/Sessions/entry-b/B.wav"}},
        {"exports alone", {"Jams/Exports/x.wav"}},
    };
    // What an older version left in its own layout is not copied into the current one.
    UserProfileManager::legacySettingsFolder().getChildFile ("Jams/entry-old/A.wav").create();
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        // The marker goes with the folder. The lookups of the previous case had put it back, and
        // each case has to start without it.
        ASSERT_TRUE (at ("Jams").deleteRecursively());
        for (const auto& file : c.files)
            ASSERT_TRUE (at (file).create().wasOk());
        const auto jamsXml = profile.getChildFile ("jams.xml");
        ASSERT_TRUE (profile.createDirectory().wasOk());
        // This path is already the current one. A second migration would turn
        // Jams/Sessions/entry-a into Jams/Sessions/Sessions/entry-a, and the snapshot would show
        // it.
        ASSERT_TRUE (jamsXml.replaceWithText ("<JAMS><JAM audio=\"" + at (c.files[0]).getFullPathName() +
                                              "\"/></JAMS>"));
        const auto before = tonvik::test::snapshotOf (profile);

        // The test does not call the migration itself: these two lookups recognise the layout by
        // its folders and restore the marker.
        EXPECT_EQ (UserMediaPaths::jamSubfolder (false), at ("Jams/Sessions"));
        EXPECT_EQ (UserMediaPaths::jamSubfolder (true), at ("Jams/Exports"));
        for (const auto& file : c.files)
            EXPECT_TRUE (at (file).existsAsFile()) << file;
        EXPECT_FALSE (at ("Jams/Sessions/Sessions").exists());
        EXPECT_FALSE (at ("Jams/Sessions/Exports").exists());
        EXPECT_FALSE (at ("Jams/entry-old").exists());
        EXPECT_TRUE (at ("Jams/.sessions-and-exports").existsAsFile()) << "the marker is back";
        EXPECT_FALSE (at (".tonvik-layout-pending").exists());
        EXPECT_TRUE (tonvik::test::snapshotOf (profile) == before) << "no path rewritten";
    }
}

// A store that refused its file must find it as it left it.
TEST_F (JamMediaMigrationTest, RefusedAndNewerFilesAreLeftUntouched)
{
    makeOldLayout();
    const auto jams = at ("Jams").getFullPathName();
    // All three files name the old Jams folder, so a rewrite would show in their text. Version 2
    // of presets.xml is rewritten in the lock test below; version 3 is not.
    profile.getChildFile ("presets.xml")
        .replaceWithText ("<PRESETS version=\"3\"><P f=\"" + jams + "/entry-a/A.wav\"/></PRESETS>");
    profile.getChildFile ("setlists.xml").replaceWithText ("<SETLISTS version=\"9\" f=\"" + jams + "\"/>");
    profile.getChildFile ("other.xml")
        .replaceWithText ("<!DOCTYPE X [<!ENTITY e \"x\">]><X f=\"" + jams + "\">&e;</X>");
    const auto presets = profile.getChildFile ("presets.xml").loadFileAsString();
    const auto setlists = profile.getChildFile ("setlists.xml").loadFileAsString();
    const auto other = profile.getChildFile ("other.xml").loadFileAsString();

    // Files that have to be left alone do not make the migration fail; the media and the other
    // profile files still follow.
    ASSERT_TRUE (UserProfileManager::reorganiseJamMedia (root));
    expectMigrated();
    EXPECT_EQ (profile.getChildFile ("presets.xml").loadFileAsString(), presets);
    EXPECT_EQ (profile.getChildFile ("setlists.xml").loadFileAsString(), setlists);
    EXPECT_EQ (profile.getChildFile ("other.xml").loadFileAsString(), other);
}

// presets.xml is only written under the library lock; a lock held elsewhere makes the
// migration undo everything it did and report false.
TEST_F (JamMediaMigrationTest, ALibraryThatCannotBeLockedRollsEverythingBack)
{
    makeOldLayout();
    // This file holds an old path in a version that gets rewritten, so the run cannot finish
    // without the lock.
    profile.getChildFile ("presets.xml")
        .replaceWithText ("<PRESETS version=\"2\"><P f=\"" + at ("Jams").getFullPathName() +
                          "/entry-a/A.wav\"/></PRESETS>");
    // Both trees are recorded, as a rollback has to undo moved media and rewritten XML alike.
    const auto profilesBefore = tonvik::test::snapshotOf (UserProfileManager::profilesRoot());
    const auto mediaBefore = tonvik::test::snapshotOf (root);

    std::atomic<bool> locked{false}, release{false};
    std::thread holder (
        [&]
        {
            // The lock lives as long as this scope, so the thread stays in it until release is
            // set.
            RigLibraryFile::ScopedLock lock (1000);
            locked = lock.isLocked();
            while (!release)
                juce::Thread::sleep (5);
        });
    // Without this wait the migration could take the lock before the holder does, and succeed.
    while (!locked)
        juce::Thread::sleep (5);

    // This is an EXPECT because an ASSERT would leave the function with the thread not yet joined,
    // and destroying such a thread ends the process.
    EXPECT_FALSE (UserProfileManager::reorganiseJamMedia (root));
    release = true;
    holder.join();

    EXPECT_TRUE (tonvik::test::snapshotOf (UserProfileManager::profilesRoot()) == profilesBefore);
    EXPECT_TRUE (tonvik::test::snapshotOf (root) == mediaBefore);

    // The rolled-back state is a full starting point: the same call succeeds once the lock is
    // free.
    ASSERT_TRUE (UserProfileManager::reorganiseJamMedia (root));
    expectMigrated();
    EXPECT_TRUE (profile.getChildFile ("presets.xml")
                     .loadFileAsString()
                     .contains (at ("Jams/Sessions").getFullPathName()));
}

TEST_F (JamMediaMigrationTest, AStagingFolderWithoutJournalIsNeverTouched)
{
    // With no journal beside it, the staging folder is left alone and the call returns false. The
    // lookup then names the staging folder as the sessions folder, so the take in it stays in
    // reach.
    at (".tonvik-sessions-staging/entry-b/A.wav").create();
    EXPECT_FALSE (UserProfileManager::reorganiseJamMedia (root));
    EXPECT_TRUE (at (".tonvik-sessions-staging/entry-b/A.wav").existsAsFile());
    EXPECT_EQ (UserMediaPaths::jamSubfolder (false), at (".tonvik-sessions-staging"));
}

// A resumed run that finds exports already in Jams/Exports stops rather than mix two folders.
TEST_F (JamMediaMigrationTest, ExportsInTheWayStopTheMigrationAndLoopsStayInUse)
{
    // The journal makes this a resumed run. The two exports do not share a name: a single file
    // already in Jams/Exports is enough to stop it.
    at (".tonvik-layout-pending").replaceWithText ("staged");
    at ("Jams/Exports/mine.wav").create();
    at ("Loops/x.wav").create();
    EXPECT_FALSE (UserProfileManager::reorganiseJamMedia (root));
    EXPECT_TRUE (at ("Loops/x.wav").existsAsFile());
    EXPECT_TRUE (at ("Jams/Exports/mine.wav").existsAsFile());
    // The sessions half is done while exports still come from Loops, so the two lookups can point
    // into different layouts at the same time.
    EXPECT_TRUE (at ("Jams/Sessions").isDirectory());
    EXPECT_EQ (UserMediaPaths::jamSubfolder (true), at ("Loops"));
}

TEST_F (JamMediaMigrationTest, AJournalLeftBesideTheFinishedLayoutIsCleared)
{
    // The first call completes the layout. The journal and an empty Loops are then put back by
    // hand, as if the run had stopped just before clearing them.
    ASSERT_TRUE (UserProfileManager::reorganiseJamMedia (root));
    at (".tonvik-layout-pending").replaceWithText ("staged");
    at ("Loops").createDirectory();
    EXPECT_TRUE (UserProfileManager::reorganiseJamMedia (root));
    EXPECT_FALSE (at (".tonvik-layout-pending").exists());
    EXPECT_FALSE (at ("Loops").exists());
}

// A real second process runs the migration and is killed at every rename and removal in
// turn; the next call must complete it with no take lost and every path rewritten.
TEST_F (JamMediaMigrationTest, AKilledMigrationIsCompletedByTheNextCall)
{
    const auto helper = tonvik::test::helperExecutable ("tonvik_storage_crash_helper");
    ASSERT_TRUE (helper.existsAsFile());

    int kills = 0;
    // The step number tells the helper where to die. Once it lies past the last step the helper
    // exits with 0 and the loop ends, so 60 is only an upper bound.
    for (int step = 1; step < 60; ++step)
    {
        SCOPED_TRACE (step);
        // Every round starts from the old layout. The marker goes with Jams, and makeOldLayout
        // writes the old paths into the profile files again, which the previous round had
        // rewritten.
        for (auto* name : {"Jams", "Loops", ".tonvik-sessions-staging", ".tonvik-layout-pending"})
            at (name).deleteRecursively();
        makeOldLayout();

        tonvik::test::Process process;
        ASSERT_TRUE (process.start (
            {helper.getFullPathName(), juce::String (step), "migrate", root.getFullPathName()}));
        ASSERT_TRUE (process.waitForExit (10000));
        if (process.exitCode() == 0)
            break;
        // Death by SIGKILL is reported as 128 + 9 = 137. Any other code means that the helper
        // itself went wrong.
        ASSERT_EQ (process.exitCode(), 128 + SIGKILL);
        ++kills;

        EXPECT_TRUE (UserProfileManager::reorganiseJamMedia (root));
        expectMigrated();
    }
    // A helper that exited with 0 at once would end the loop without a single kill, and the test
    // would have shown nothing.
    EXPECT_GE (kills, 5);
}
} // namespace
