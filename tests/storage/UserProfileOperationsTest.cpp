/*
 * Exercises UserProfileManager against real folders: creating, renaming and deleting profiles,
 * restoring them from zips, and moving a whole settings tree. The fixture prepares the settings
 * before each test; the tests then plant folders or archives, call the manager and check both its
 * answer and the disk. Zips come from writeTestZip, and snapshotOf captures a tree before a call
 * so that a later comparison shows what the call touched.
 */
#include "storage/UserProfileBackups.h"
#include "storage/UserProfileManager.h"
#include "storage/UserProfileOperations.h"
#include "support/TestSupport.h"
#include "helpers/TestZip.h"

namespace
{
using tonvik::test::bytesOf;
using tonvik::test::snapshotOf;
using tonvik::test::writeTestZip;

class UserProfileOperationsTest : public TempHomeTest
{
protected:
    void SetUp() override
    {
        // The base setup runs before ensureInitialised. The tests rely on a Default profile being
        // present afterwards, as they use it without creating it.
        TempHomeTest::SetUp();
        UserProfileManager::ensureInitialised();
    }

    // Reads the stored choice straight from disk instead of asking the manager, so a change held
    // only in memory would not satisfy a test.
    static juce::String activeFileText()
    {
        return UserProfileManager::settingsRoot().getChildFile ("active_profile.txt").loadFileAsString();
    }
};

TEST_F (UserProfileOperationsTest, ProfilesAreListedCreatedRenamedAndDeleted)
{
    const auto profiles = UserProfileManager::profilesRoot();
    // Three entries that the listing must leave out: a name starting with a dot, a reserved device
    // name and a link to a real profile.
    profiles.getChildFile (".Default-restore-x").createDirectory();
    profiles.getChildFile ("CON").createDirectory();
    profiles.getChildFile ("Link").createSymbolicLink (profiles.getChildFile ("Default"), true);

    ASSERT_TRUE (UserProfileManager::createProfile ("gig", true));
    EXPECT_TRUE (UserProfileManager::profileDir ("gig").getChildFile ("presets.xml").existsAsFile());
    // Refused because gig was created just above; the next call is refused for its leading space.
    EXPECT_FALSE (UserProfileManager::createProfile ("gig", false));
    EXPECT_FALSE (UserProfileManager::createProfile (" padded", false));
    ASSERT_TRUE (UserProfileManager::createProfile ("Alpha", false));
    // The comparison covers order as well as content, and the three planted entries must be
    // absent.
    EXPECT_EQ (UserProfileManager::getNames(), juce::StringArray ({"Alpha", "Default", "gig"}));

    // The three refusals differ: Default keeps its name, a change of case alone is not accepted,
    // and Alpha is already taken.
    EXPECT_FALSE (UserProfileManager::renameProfile ("Default", "Main"));
    EXPECT_FALSE (UserProfileManager::renameProfile ("gig", "GIG"));
    EXPECT_FALSE (UserProfileManager::renameProfile ("gig", "Alpha"));
    // The profile is made active first, so that the rename has to carry the stored name along from
    // gig to Stage.
    ASSERT_TRUE (UserProfileManager::setActive ("gig"));
    ASSERT_TRUE (UserProfileManager::renameProfile ("gig", "Stage"));
    EXPECT_EQ (activeFileText(), "Stage");

    EXPECT_FALSE (UserProfileManager::deleteProfile ("Default"));
    // Stage is active at this point, so deleting it must also put the stored choice back to
    // Default.
    ASSERT_TRUE (UserProfileManager::deleteProfile ("Stage"));
    EXPECT_EQ (activeFileText(), "Default");
    ASSERT_TRUE (UserProfileManager::deleteProfile ("Alpha"));
    EXPECT_EQ (UserProfileManager::getNames(), juce::StringArray ({"Default"}));
    EXPECT_TRUE (profiles.getChildFile ("Default").isDirectory());
}

TEST_F (UserProfileOperationsTest, ARestoredZipBecomesANewActiveProfileNamedAfterIt)
{
    const auto zips = home().getChildFile ("zips");
    const auto dated = zips.getChildFile ("Tonvik-Default-2024-05-01.zip");
    zips.createDirectory();
    // The settings sit under a Default folder inside the zip, yet presets.xml is expected directly
    // in the new profile's folder.
    writeTestZip (dated, {{"Default/presets.xml", bytesOf ("<PRESETS version=\"2\"/>")}});

    // Takes the name the zip would lead to. Tonvik-Default-2024-05-01 without its prefix and final
    // -01 gives Default-2024-05, so the restore has to settle on "Default-2024-05 2".
    UserProfileManager::profileDir ("Default-2024-05").createDirectory();
    const auto existing = snapshotOf (UserProfileManager::profilesRoot());

    juce::String name, error;
    ASSERT_TRUE (UserProfileManager::restoreBackup (dated, name, error)) << error;
    EXPECT_EQ (name, "Default-2024-05 2");
    EXPECT_TRUE (UserProfileManager::profileDir (name).getChildFile ("presets.xml").existsAsFile());
    EXPECT_EQ (activeFileText(), name);

    const auto weird = zips.getChildFile ("Tonvik-CON.zip");
    // This archive has its settings at the top level, with no enclosing folder. CON cannot serve
    // as a profile name, so the restore succeeds under the fallback name.
    writeTestZip (weird, {{"jams.xml", bytesOf ("<JAMS/>")}});
    ASSERT_TRUE (UserProfileManager::restoreBackup (weird, name, error)) << error;
    EXPECT_EQ (name, "Restored");

    // Nothing that was there before changed.
    for (const auto& [path, data] : existing)
        EXPECT_TRUE (snapshotOf (UserProfileManager::profilesRoot())[path] == data) << path;
}

// The name chosen for a restore may already be taken by a profile, a file or a link; the
// restore never writes into or removes what is there, even when it fails.
TEST_F (UserProfileOperationsTest, ARestoreNeverReusesOrDeletesAnExistingFolder)
{
    const auto profiles = UserProfileManager::profilesRoot();
    profiles.getChildFile ("Gig/presets.xml").create();
    profiles.getChildFile ("Gig/presets.xml").replaceWithText ("mine");
    // With Gig itself, this occupies the plain name and the numbered names from "Gig 2" to "Gig
    // 99".
    for (int i = 2; i <= 99; ++i)
        profiles.getChildFile ("Gig " + juce::String (i)).createDirectory();
    const auto outside = home().getChildFile ("outside");
    outside.createDirectory();
    const auto before = snapshotOf (profiles);

    const auto zip = home().getChildFile ("Tonvik-Gig.zip");
    juce::String name, error;
    writeTestZip (zip, {{"notes.txt", bytesOf ("not settings")}});
    EXPECT_FALSE (UserProfileManager::restoreBackup (zip, name, error));
    EXPECT_EQ (error, "That zip does not contain Tonvik settings.");
    // Comparing the whole maps also catches an added folder, so a failed restore may leave nothing
    // half-made behind.
    EXPECT_TRUE (snapshotOf (profiles) == before);

    // The valid presets.xml comes before the climbing path, so a restore that wrote entries as it
    // met them would leave a trace in the profiles.
    writeTestZip (zip, {{"presets.xml", bytesOf ("<PRESETS/>")}, {"../escape.xml", bytesOf ("x")}});
    EXPECT_FALSE (UserProfileManager::restoreBackup (zip, name, error));
    EXPECT_EQ (error, "That backup contains an unsafe file path.");
    EXPECT_TRUE (snapshotOf (profiles) == before);

    writeTestZip (zip, {{"presets.xml", bytesOf ("<PRESETS/>")}});
    ASSERT_TRUE (UserProfileManager::restoreBackup (zip, name, error)) << error;
    // Only the beginning is checked, as the numbers up to 99 are used up and the test leaves open
    // what follows.
    EXPECT_TRUE (name.startsWith ("Gig "));
    // Goes through the old entries only, because the new profile is a legitimate addition to the
    // tree.
    for (const auto& [path, data] : before)
        EXPECT_TRUE (snapshotOf (profiles)[path] == data) << path;
    EXPECT_EQ (UserProfileManager::profileDir (name).getChildFile ("presets.xml").loadFileAsString(),
               "<PRESETS/>");
}

TEST_F (UserProfileOperationsTest, ASettingsTreeMovesWithAZipOfItsProfiles)
{
    const auto from = home().getChildFile ("old-base");
    const auto to = home().getChildFile ("new-base");
    from.getChildFile ("Profiles/Default/presets.xml").create();
    from.getChildFile ("Profiles/Default/presets.xml").replaceWithText ("<PRESETS/>");
    from.getChildFile ("plugin_scan.settings").replaceWithText ("scan");
    from.getChildFile ("Logs/today.log").create();
    // The same file exists on both sides with different text, to show that a conflict leaves both
    // copies as they were.
    to.getChildFile ("plugin_scan.settings").create();
    to.getChildFile ("plugin_scan.settings").replaceWithText ("kept");
    // Taken before the move, since the Profiles folder is gone from the old base afterwards.
    const auto profiles = snapshotOf (from.getChildFile ("Profiles"));

    juce::String error;
    ASSERT_TRUE (UserProfileManager::moveSettingsToAppData (from, to, error)) << error;
    EXPECT_TRUE (snapshotOf (to.getChildFile ("Profiles")) == profiles);
    EXPECT_FALSE (from.getChildFile ("Profiles").exists());
    EXPECT_TRUE (to.getChildFile ("Logs/today.log").existsAsFile());
    EXPECT_FALSE (from.getChildFile ("Logs").exists());
    EXPECT_EQ (to.getChildFile ("plugin_scan.settings").loadFileAsString(), "kept");
    EXPECT_EQ (from.getChildFile ("plugin_scan.settings").loadFileAsString(), "scan");
    EXPECT_EQ (from.getChildFile ("Backups")
                   .findChildFiles (juce::File::findFiles, false, "Tonvik-Profiles-moved-to-AppData-*.zip")
                   .size(),
               1);

    // Into itself: refused before anything is copied or deleted.
    to.getChildFile ("Inner").createDirectory();
    // The source is now the destination of the first move, so it holds real profiles that must
    // survive the refusal.
    EXPECT_FALSE (UserProfileManager::moveSettingsToAppData (to, to.getChildFile ("Inner"), error));
    EXPECT_TRUE (to.getChildFile ("Profiles/Default/presets.xml").existsAsFile());
}
} // namespace
