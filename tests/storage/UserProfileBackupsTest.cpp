/*
 * Runs the backup, restore and pruning functions of UserProfileManager on real files under a
 * temporary home. SetUp initialises the profiles and gives Default known contents; a test then
 * makes a zip, with writeBackup or entry by entry with writeTestZip, and calls the function under
 * test. Folder snapshots from before and after the call show whether the profile was restored or
 * left as it was, and dated names show which copies were pruned. The last test takes the drive
 * away and brings it back around a write.
 */
#include "storage/MediaFolderChoice.h"
#include "storage/UserProfileBackups.h"
#include "storage/UserProfileManager.h"
#include "support/TestSupport.h"
#include "helpers/MediaDrive.h"
#include "helpers/TestZip.h"

#include <functional>

namespace
{
using tonvik::test::bytesOf;
using tonvik::test::snapshotOf;
using tonvik::test::writeTestZip;
using tonvik::test::ZipEntrySpec;

class UserProfileBackupsTest : public TempHomeTest
{
protected:
    void SetUp() override
    {
        TempHomeTest::SetUp();
        UserProfileManager::ensureInitialised();
        defaultFolder = UserProfileManager::profileDir ("Default");
        defaultFolder.getChildFile ("presets.xml").replaceWithText ("<PRESETS version=\"2\"/>");
        // create() also makes the missing Practice folder. The nested file makes snapshots and
        // zips cover a subfolder too.
        defaultFolder.getChildFile ("Practice/song.xml").create();
        defaultFolder.getChildFile ("Practice/song.xml").replaceWithText ("<SONG/>");
        zip = home().getChildFile ("chosen.zip");
    }

    static juce::MemoryBlock zeros (size_t size)
    {
        juce::MemoryBlock block (size, true);
        return block;
    }

    juce::File defaultFolder;
    juce::File zip;
};

// Restoring must replace the folder and not merge into it: one file is edited and one is added
// after the backup, so presets.xml has to go back to its old text and later.xml has to vanish.
TEST_F (UserProfileBackupsTest, ARealBackupRestoresToAnIdenticalProfile)
{
    const auto original = snapshotOf (defaultFolder);
    juce::String error;
    ASSERT_TRUE (UserProfileManager::writeBackup (zip, error)) << error;

    defaultFolder.getChildFile ("presets.xml")
        .replaceWithText ("<PRESETS version=\"2\"><GROUP name=\"later\"/></PRESETS>");
    defaultFolder.getChildFile ("later.xml").replaceWithText ("<LATER/>");
    const auto replaced = snapshotOf (defaultFolder);

    ASSERT_TRUE (UserProfileManager::restoreBackupToDefault (zip, error)) << error;
    EXPECT_TRUE (error.isEmpty());
    EXPECT_TRUE (snapshotOf (defaultFolder) == original);

    const auto backups = UserProfileManager::backupsRoot();
    const auto zips =
        backups.findChildFiles (juce::File::findFiles, false, "Tonvik-Default-before-restore-*.zip");
    const auto folders =
        backups.findChildFiles (juce::File::findDirectories, false, "Previous-Default-restore-*");
    ASSERT_EQ (zips.size(), 1);
    ASSERT_EQ (folders.size(), 1);
    EXPECT_EQ (UserProfileManager::stampOf (zips[0]), UserProfileManager::stampOf (folders[0]));
    EXPECT_TRUE (snapshotOf (folders[0]) == replaced);
    EXPECT_EQ (UserProfileManager::settingsRoot().getChildFile ("active_profile.txt").loadFileAsString(),
               "Default");
    // No dot-named folder may stay beside the profiles. findChildFiles lists hidden entries unless
    // told to ignore them, so a leftover would be found.
    EXPECT_TRUE (UserProfileManager::profilesRoot()
                     .findChildFiles (juce::File::findDirectories, false, ".*")
                     .isEmpty());
}

// Only the outer Default folder is stripped, and only once: Default/presets.xml becomes
// presets.xml, while Default/Default/nested.txt becomes Default/nested.txt inside the profile.
TEST_F (UserProfileBackupsTest, AZipOfTheProfileFolderWithItsNameRestoresLikeItsContent)
{
    writeTestZip (zip, {{"Default/presets.xml",
                         bytesOf ("<PRESETS version=\"2\"><GROUP name=\"from zip\"/></PRESETS>")},
                        {"Default/Default/nested.txt", bytesOf ("inner")}});
    juce::String error;
    ASSERT_TRUE (UserProfileManager::restoreBackupToDefault (zip, error)) << error;
    EXPECT_TRUE (defaultFolder.getChildFile ("presets.xml").loadFileAsString().contains ("from zip"));
    EXPECT_EQ (defaultFolder.getChildFile ("Default/nested.txt").loadFileAsString(), "inner");
}

// Every hostile or foreign archive is refused with its sentence, and neither Default nor
// Backups changes by a single byte.
TEST_F (UserProfileBackupsTest, HostileArchivesAreRefusedBeforeAnythingChanges)
{
    // Settings that are fine by themselves, so a case that holds them is refused for its other
    // entry or for its name.
    const auto settings = bytesOf ("<PRESETS version=\"2\"/>");
    std::vector<ZipEntrySpec> tooMany;
    // The names f0.xml to f2048.xml all differ, so the refusal comes from the count and not from a
    // duplicate.
    for (int i = 0; i < 2049; ++i)
        tooMany.push_back ({"f" + juce::String (i) + ".xml", bytesOf ("x")});
    // Six entries of one byte that each declare 100 MiB, 600 MiB together. The expected error
    // speaks of size and not of an incomplete file, so the declared sizes are judged before the
    // contents.
    std::vector<ZipEntrySpec> declaredLarge;
    for (int i = 0; i < 6; ++i)
        declaredLarge.push_back (
            {"big" + juce::String (i) + ".wav", bytesOf ("x"), true, false, 100LL * 1024 * 1024});

    struct Case
    {
        const char* what;
        std::vector<ZipEntrySpec> entries;
        const char* error;
    };
    // Some cases turn on one detail. a/../../evil.xml enters a, returns to the root and then
    // leaves it. In the nine-level path, i.xml sits below eight folders. aux.backup.xml is refused
    // for the part before its first dot, and PRESETS.xml because names are compared without regard
    // to case. The bytes c0 af are a two-byte form of '/' that UTF-8 forbids. Two cases declare
    // 1000 bytes: with 2000 real bytes the file counts as incomplete, with 129 MiB the restore
    // limit is reported.
    const std::vector<Case> cases{
        {"climbs out",
         {{"presets.xml", settings}, {"../evil.xml", settings}},
         "That backup contains an unsafe file path."},
        {"climbs inside",
         {{"presets.xml", settings}, {"a/../../evil.xml", settings}},
         "That backup contains an unsafe file path."},
        {"absolute", {{"/tmp/evil.xml", settings}}, "That backup contains an unsafe file path."},
        {"backslashes", {{"..\\evil.xml", settings}}, "That backup contains an unsafe file path."},
        {"drive letter", {{"C:/evil.xml", settings}}, "That backup contains an unsafe file path."},
        {"link",
         {{"presets.xml", settings}, {"link.xml", bytesOf ("/etc/passwd"), false, true}},
         "That backup contains an unsafe file path."},
        {"not UTF-8",
         {{juce::String (juce::CharPointer_UTF8 ("\xff")), settings, false}},
         "That backup contains an unsafe file path."},
        {"not UTF-8 after a good one",
         {{"presets.xml", settings}, {juce::String (juce::CharPointer_UTF8 ("a/\xc3")), settings}},
         "That backup contains an unsafe file path."},
        {"overlong '/' in a name",
         {{"presets.xml", settings}, {juce::String (juce::CharPointer_UTF8 ("a\xc0\xafx.xml")), settings}},
         "That backup contains an unsafe file path."},
        {"nine levels", {{"a/b/c/d/e/f/g/h/i.xml", settings}}, "That backup contains an unsafe file path."},
        {"device name",
         {{"presets.xml", settings}, {"aux.backup.xml", settings}},
         "That backup contains an unsafe file path."},
        {"duplicate",
         {{"presets.xml", settings}, {"PRESETS.xml", settings}},
         "That backup contains a duplicate or unsupported file."},
        {"program",
         {{"presets.xml", settings}, {"tool.EXE", settings}},
         "That backup contains a duplicate or unsupported file."},
        {"2049 entries", tooMany, "That backup has an unsupported number of files."},
        {"no entries", {}, "That backup has an unsupported number of files."},
        {"declared too large", declaredLarge, "That backup is too large to restore."},
        {"declared low",
         {{"presets.xml", bytesOf (juce::String::repeatedString ("x", 2000)), true, false, 1000}},
         "A backup file was incomplete."},
        {"bomb",
         {{"presets.xml", zeros (129 * 1024 * 1024), true, false, 1000}},
         "That backup exceeds the restore limit."},
        {"not settings", {{"notes.txt", bytesOf ("hello")}}, "That zip does not contain Tonvik settings."},
    };

    // Taken once for the whole table, so a change that one case leaves behind also fails the cases
    // after it.
    const auto backups = UserProfileManager::backupsRoot();
    const auto defaultBefore = snapshotOf (defaultFolder);
    const auto backupsBefore = snapshotOf (backups);
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        writeTestZip (zip, c.entries);
        juce::String error;
        EXPECT_FALSE (UserProfileManager::restoreBackupToDefault (zip, error));
        EXPECT_EQ (error, c.error);
        EXPECT_TRUE (snapshotOf (defaultFolder) == defaultBefore);
        EXPECT_TRUE (snapshotOf (backups) == backupsBefore);
        EXPECT_FALSE (home().getChildFile (".config/Tonvik/evil.xml").exists());
        EXPECT_TRUE (UserProfileManager::profilesRoot()
                         .findChildFiles (juce::File::findDirectories, false, ".*")
                         .isEmpty());
    }

    // JUCE opens a file without a zip directory as an archive with no entries, hence the same
    // sentence as for the empty zip.
    zip.replaceWithText ("not a zip at all");
    juce::String error;
    EXPECT_FALSE (UserProfileManager::restoreBackupToDefault (zip, error));
    EXPECT_EQ (error, "That backup has an unsupported number of files.");
    EXPECT_FALSE (UserProfileManager::restoreBackupToDefault (home().getChildFile ("missing.zip"), error));
    EXPECT_EQ (error, "Backup file not found.");
}

// The bad path comes last, after two good entries. Extracting while checking would already have
// created the target and two files, so the missing target shows that the whole list is checked
// first.
TEST_F (UserProfileBackupsTest, ValidationWritesNothingBeforeTheLastEntryPasses)
{
    writeTestZip (zip, {{"presets.xml", bytesOf ("<PRESETS/>")},
                        {"ok/file.xml", bytesOf ("x")},
                        {"../late.xml", bytesOf ("x")}});
    juce::ZipFile archive (zip);
    const auto target = home().getChildFile ("target");
    juce::String error;
    EXPECT_FALSE (UserProfileManager::extractValidatedBackup (archive, target, error));
    EXPECT_FALSE (target.exists());
}

// One zip a day over simulated days: a launch on a day whose zip exists writes nothing, a
// forced shutdown backup replaces it, 14 daily zips stay and a manual zip is never pruned.
TEST_F (UserProfileBackupsTest, DailyBackupsKeepFourteenDays)
{
    const auto automatic = UserProfileManager::automaticBackupsRoot();
    const auto manual = UserProfileManager::suggestedBackupFile();
    juce::String error;
    ASSERT_TRUE (UserProfileManager::writeBackup (manual, error)) << error;

    // Months count from 0 in juce::Time, so this is 1 January 2026 at 09:00, and the loop runs
    // through 20 January.
    const juce::Time start (2026, 0, 1, 9, 0);
    for (int day = 0; day < 20; ++day)
    {
        const auto now = start + juce::RelativeTime::days (day);
        ASSERT_TRUE (UserProfileManager::writeAutomaticBackupIfDue (error, false, now)) << error;
        const auto todays = automatic.getChildFile ("Tonvik-Default-" + now.formatted ("%Y-%m-%d") + ".zip");
        ASSERT_TRUE (todays.existsAsFile());

        // A second launch that day leaves the zip alone; the shutdown rewrites it.
        const auto written = todays.getLastModificationTime();
        // The profile now differs from the zip. The skipped write below therefore rests on the zip
        // of that date being there, not on equal contents.
        defaultFolder.getChildFile ("day.txt").replaceWithText (juce::String (day));
        ASSERT_TRUE (UserProfileManager::writeAutomaticBackupIfDue (error, false,
                                                                    now + juce::RelativeTime::hours (3)));
        EXPECT_EQ (todays.getLastModificationTime(), written);
        // Eight hours on is 17:00 of the same date, so the forced write goes to the same file name
        // instead of adding a second zip.
        ASSERT_TRUE (
            UserProfileManager::writeAutomaticBackupIfDue (error, true, now + juce::RelativeTime::hours (8)));
        juce::ZipFile dayZip (todays);
        ASSERT_NE (dayZip.getEntry ("day.txt"), nullptr);
    }

    // 20 days less the newest 14 leaves 6 to prune, 1 to 6 January. The two names below sit on
    // either side of that limit.
    const auto kept = automatic.findChildFiles (juce::File::findFiles, false, "*.zip");
    EXPECT_EQ (kept.size(), 14);
    EXPECT_FALSE (automatic.getChildFile ("Tonvik-Default-2026-01-06.zip").exists());
    EXPECT_TRUE (automatic.getChildFile ("Tonvik-Default-2026-01-07.zip").exists());
    EXPECT_TRUE (manual.existsAsFile());
}

// One automatic backup also prunes the copies left by restores. Of 12 safety zips the newest 10
// stay, and of 5 previous folders the newest 3, so 1 and 2 January go from both sets.
TEST_F (UserProfileBackupsTest, PruningKeepsTheNewestSafetyArchivesAndPreviousFolders)
{
    const auto backups = UserProfileManager::backupsRoot();
    for (int i = 0; i < 12; ++i)
    {
        // The stamp is date, time and an eight-digit tail. i = 1 gives 2026-01-02-120000-00000001;
        // i % 10 keeps the tail at eight digits for i = 10 and 11.
        const auto stamp = juce::String::formatted ("2026-01-%02d-120000-0000000%d", i + 1, i % 10);
        backups.getChildFile ("Tonvik-Default-before-restore-" + stamp + ".zip").replaceWithText ("z");
        if (i < 5)
            backups.getChildFile ("Previous-Default-" + stamp + "/presets.xml").create();
    }
    juce::String error;
    ASSERT_TRUE (UserProfileManager::writeAutomaticBackupIfDue (error, true));

    EXPECT_EQ (backups.findChildFiles (juce::File::findFiles, false, "Tonvik-*-before-*.zip").size(), 10);
    EXPECT_FALSE (
        backups.getChildFile ("Tonvik-Default-before-restore-2026-01-02-120000-00000001.zip").exists());
    EXPECT_TRUE (
        backups.getChildFile ("Tonvik-Default-before-restore-2026-01-03-120000-00000002.zip").exists());
    const auto previous = backups.findChildFiles (juce::File::findDirectories, false, "Previous-*");
    EXPECT_EQ (previous.size(), 3);
    EXPECT_FALSE (backups.getChildFile ("Previous-Default-2026-01-02-120000-00000001").exists());
}

// Force overrides the date check but not the rule that Default must be active.
TEST_F (UserProfileBackupsTest, TheAutomaticBackupNeedsDefaultActive)
{
    // The folder has to exist, because an active name without a folder falls back to Default and
    // the backup would then go ahead.
    UserProfileManager::profileDir ("Other").createDirectory();
    UserProfileManager::writeActiveName ("Other");
    juce::String error;
    EXPECT_FALSE (UserProfileManager::writeAutomaticBackupIfDue (error, true));
    EXPECT_EQ (error, "Default profile is not active.");
    EXPECT_TRUE (UserProfileManager::automaticBackupsRoot()
                     .findChildFiles (juce::File::findFiles, false, "*")
                     .isEmpty());
}
// A backup never makes its folder on the local disk under a drive that is away, where it would vanish
// once the drive mounts over it: the automatic and the manual one fail saying so and leave every file
// as it was, and with the drive back they work. The default folder goes away with the music folder
// the system mounts; a chosen media folder in every way a drive goes.
TEST_F (UserProfileBackupsTest, ABackupIsNeverMadeUnderADriveThatIsAway)
{
    struct Path
    {
        const char* what;
        std::function<bool (juce::String&)> write;
        std::function<juce::File()> written;
    };
    // Tries one way of writing twice, with the drive away and then with it back. An ASSERT that
    // fails in here returns from the lambda alone; the caller has to look for the fatal failure
    // itself.
    const auto check = [this] (MediaDrive& media, const Path& path)
    {
        SCOPED_TRACE (path.what);
        ASSERT_TRUE (media.takeAway());
        // Taken after the drive is gone, as removing it can change the tree under home by itself.
        const auto before = snapshotOf (home());
        juce::String error;
        EXPECT_FALSE (path.write (error));
        EXPECT_TRUE (error.startsWith ("The backup was not saved. The drive of ")) << error;
        EXPECT_TRUE (error.endsWith (" is not connected. Connect it and try again.")) << error;
        EXPECT_TRUE (media.placeUntouched()) << "nothing made where the drive was";
        EXPECT_TRUE (snapshotOf (home()) == before);

        ASSERT_TRUE (media.putBack());
        ASSERT_TRUE (path.write (error)) << error;
        EXPECT_NE (juce::ZipFile (path.written()).getEntry ("Practice/song.xml"), nullptr);
    };

    const auto music = UserProfileManager::userFilesBase();
    const auto today = juce::Time::getCurrentTime().formatted ("%Y-%m-%d");
    // The automatic write is forced, so a zip that already carries today's date can't make it
    // return early without trying the drive.
    const Path fromTheDefaultFolder[] = {
        {"automatic",
         [] (juce::String& error) { return UserProfileManager::writeAutomaticBackupIfDue (error, true); },
         [&] {
             return UserProfileManager::automaticBackupsRoot().getChildFile ("Tonvik-Default-" + today +
                                                                             ".zip");
         }},
        {"manual BACKUP",
         [] (juce::String& error)
         { return UserProfileManager::writeBackup (UserProfileManager::suggestedBackupFile(), error); },
         [] { return UserProfileManager::suggestedBackupFile(); }},
    };
    {
        const ListedMountPoints listed (home().getChildFile ("fstab"), {music});
        for (const auto& path : fromTheDefaultFolder)
        {
            const auto cannot = MediaDrive::forEachWay (music, {MediaDrive::Away::unmounted},
                                                        [&] (MediaDrive& media) { check (media, path); });
            if (cannot.isNotEmpty())
                GTEST_SKIP() << "The unmounted drive was not tried: " << cannot;
            // Needed because an ASSERT in check() doesn't end the test: without this line the next
            // path would run on a drive in an unknown state.
            ASSERT_FALSE (HasFatalFailure());
        }
    }

    const auto chosen = home().getChildFile ("Drive/Tonvik");
    ASSERT_TRUE (chosen.getChildFile ("Recordings/take.wav").create().wasOk());
    ASSERT_TRUE (UserMediaPaths::setChosenRoot (chosen));
    // The Backups folder doesn't exist yet. writeBackup makes it when the drive is there and must
    // not make it when the drive is away.
    const auto intoTheMediaFolder = chosen.getChildFile ("Backups/Tonvik.zip");
    const Path manualIntoTheMediaFolder{
        "manual BACKUP into the media folder",
        [&] (juce::String& error) { return UserProfileManager::writeBackup (intoTheMediaFolder, error); },
        [&] { return intoTheMediaFolder; }};
    const auto cannot = MediaDrive::forEachWay (
        chosen, {MediaDrive::Away::movedAway, MediaDrive::Away::emptyFolderLeft, MediaDrive::Away::unmounted},
        [&] (MediaDrive& media)
        {
            check (media, manualIntoTheMediaFolder);
            // The next way starts from the drive as it was.
            intoTheMediaFolder.getParentDirectory().deleteRecursively();
        });
    if (cannot.isNotEmpty())
        GTEST_SKIP() << "The unmounted drive was not tried: " << cannot;
}
} // namespace
