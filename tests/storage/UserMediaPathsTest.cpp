#include "helpers/MediaDrive.h"
#include "storage/MediaFolderChoice.h"
#include "storage/UserMediaPaths.h"
#include "storage/UserProfileManager.h"
#include "support/TestSupport.h"

#include <functional>

namespace
{
class UserMediaPathsTest : public TempHomeTest
{
protected:
    void SetUp() override
    {
        TempHomeTest::SetUp();
        UserProfileManager::ensureInitialised();
        documents = UserProfileManager::documentsRoot();
    }

    void writeStorage (const juce::String& text)
    {
        ASSERT_TRUE (UserProfileManager::settingsRoot().getChildFile ("storage.xml").replaceWithText (text));
    }

    juce::File documents;
};

TEST_F (UserMediaPathsTest, ADemoProfileKeepsItsMediaInsideItself)
{
    const auto elsewhere = home().getChildFile ("Elsewhere");
    ASSERT_TRUE (UserMediaPaths::setChosenRoot (elsewhere));
    UserProfileManager::currentDirectory().getChildFile ("demo_profile.xml").replaceWithText ("<DEMO/>");

    EXPECT_EQ (UserMediaPaths::root(), UserProfileManager::currentDirectory().getChildFile ("Media"));
    EXPECT_TRUE (UserMediaPaths::root().isDirectory());
    EXPECT_FALSE (UserMediaPaths::chosenRootMissing());
}

TEST_F (UserMediaPathsTest, AnUnusableChoiceMeansTheDocumentsRoot)
{
    for (const auto& text : {"<Storage mediaFolder=\"relative/path\"/>", "<Storage mediaFolder=\"  \"/>",
                             "<Storage/>", "not xml"})
    {
        writeStorage (text);
        EXPECT_EQ (UserMediaPaths::root(), documents);
        EXPECT_FALSE (UserMediaPaths::chosenRootMissing());
    }
}

// A folder on a disk that is not mounted: the paths point there, but nothing is created,
// copied or migrated until it comes back.
TEST_F (UserMediaPathsTest, AMissingChosenRootIsNeverCreated)
{
    const auto unplugged = home().getChildFile ("Unplugged/Tonvik");
    ASSERT_TRUE (UserMediaPaths::setChosenRoot (unplugged));

    EXPECT_EQ (UserMediaPaths::root(), unplugged);
    EXPECT_TRUE (UserMediaPaths::chosenRootMissing());
    EXPECT_EQ (UserMediaPaths::subfolder ("Recordings"), unplugged.getChildFile ("Recordings"));
    EXPECT_EQ (UserMediaPaths::jamSubfolder (false), unplugged.getChildFile ("Jams/Sessions"));
    EXPECT_FALSE (home().getChildFile ("Unplugged").exists());

    // Made by hand, an empty folder is not the media folder; chosen again, it is.
    ASSERT_TRUE (unplugged.createDirectory().wasOk());
    EXPECT_TRUE (UserMediaPaths::chosenRootMissing());
    ASSERT_TRUE (UserMediaPaths::setChosenRoot (unplugged));
    EXPECT_FALSE (UserMediaPaths::chosenRootMissing());
    EXPECT_TRUE (UserMediaPaths::jamSubfolder (false).isDirectory());
}

// The chosen folder is the media folder once it was chosen or holds what Tonvik saved there
// (earlier versions wrote no mark); a folder of that name that is neither reads as missing.
TEST_F (UserMediaPathsTest, TheChosenFolderCountsWhenChosenOrHoldingTonviksMedia)
{
    struct Case
    {
        const char* what;
        std::function<void (const juce::File&)> arrange;
        bool missing;
    };
    const auto make = [] (const char* path) {
        return [path] (const juce::File& folder)
        { ASSERT_TRUE (folder.getChildFile (path).create().wasOk()); };
    };
    const Case cases[] = {
        {"chosen in the settings, empty",
         [] (const juce::File& f) { ASSERT_TRUE (UserMediaPaths::setChosenRoot (f)); }, false},
        {"a take an earlier version saved", make ("Recordings/Take 1.wav"), false},
        {"a jam an earlier version saved", make ("Jams/Sessions/entry-1/A.wav"), false},
        {"the jam layout an earlier version finished", make ("Jams/.sessions-and-exports"), false},
        {"the four folders a move left, nothing saved yet",
         [] (const juce::File& f)
         {
             for (auto* name : {"Recordings", "Loops", "Jams", "Riffs"})
                 ASSERT_TRUE (f.getChildFile (name).createDirectory().wasOk());
         },
         false},
        {"an empty folder (a mount point with its drive away)", [] (const juce::File&) {}, true},
        {"empty media folders alone",
         [] (const juce::File& f)
         { ASSERT_TRUE (f.getChildFile ("Jams/Sessions").createDirectory().wasOk()); },
         true},
        {"files that are not Tonvik's", make ("notes.txt"), true},
    };
    int n = 0;
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        const auto folder = home().getChildFile ("Drive " + juce::String (++n));
        ASSERT_TRUE (folder.createDirectory().wasOk());
        writeStorage ("<Storage mediaFolder=\"" + folder.getFullPathName() + "\"/>");
        c.arrange (folder);
        EXPECT_EQ (UserMediaPaths::chosenRootMissing(), c.missing);
        EXPECT_EQ (UserMediaPaths::root(), folder);
        if (c.missing)
            continue;
        // Known now for good: emptied, it is still the media folder.
        for (const auto& child : folder.findChildFiles (juce::File::findFilesAndDirectories, false))
        {
            if (!child.getFileName().startsWithChar ('.'))
            {
                ASSERT_TRUE (child.deleteRecursively());
            }
        }
        EXPECT_FALSE (UserMediaPaths::chosenRootMissing());
    }

    const auto plainFile = home().getChildFile ("Drive file");
    ASSERT_TRUE (plainFile.replaceWithText ("x"));
    writeStorage ("<Storage mediaFolder=\"" + plainFile.getFullPathName() + "\"/>");
    EXPECT_TRUE (UserMediaPaths::chosenRootMissing());
}

// Every way a drive goes away leaves the chosen folder missing: the paths still point there, but
// nothing is created, copied, migrated or written where it was; back, it is used as it was.
TEST_F (UserMediaPathsTest, AChosenFolderAwayInAnyWayGetsNothingWrittenInItsPlace)
{
    const auto drive = home().getChildFile ("Drive");
    const auto take = drive.getChildFile ("Recordings/Take 1.wav");
    ASSERT_TRUE (take.create().wasOk());
    ASSERT_TRUE (take.replaceWithText ("the drive's take"));
    ASSERT_TRUE (UserMediaPaths::setChosenRoot (drive));
    UserProfileManager::legacySettingsFolder().getChildFile ("Recordings/legacy.wav").create();
    const auto elsewhere = home().getChildFile ("Elsewhere/Take 2.wav");

    const auto ways = {MediaDrive::Away::movedAway, MediaDrive::Away::emptyFolderLeft,
                       MediaDrive::Away::unmounted};
    const auto cannot = MediaDrive::forEachWay (
        drive, ways,
        [&] (MediaDrive& media)
        {
            ASSERT_FALSE (UserMediaPaths::chosenRootMissing());
            ASSERT_TRUE (media.takeAway());

            EXPECT_TRUE (UserMediaPaths::chosenRootMissing());
            EXPECT_EQ (UserMediaPaths::root(), drive);
            EXPECT_EQ (UserMediaPaths::subfolder ("Recordings"), drive.getChildFile ("Recordings"));
            EXPECT_EQ (UserMediaPaths::jamSubfolder (false), drive.getChildFile ("Jams/Sessions"));
            EXPECT_EQ (UserMediaPaths::jamSubfolder (true), drive.getChildFile ("Jams/Exports"));
            EXPECT_EQ (UserMediaPaths::riffs(), drive.getChildFile ("Riffs"));
            EXPECT_EQ (UserMediaPaths::jamFolder ("entry-1"), drive.getChildFile ("Jams/Sessions/entry-1"));
            EXPECT_TRUE (UserMediaPaths::insideMissingRoot (drive));
            EXPECT_TRUE (UserMediaPaths::insideMissingRoot (take));
            EXPECT_FALSE (UserMediaPaths::insideMissingRoot (elsewhere));
            const auto start = UserMediaPaths::reachableFolder (take.getParentDirectory());
            EXPECT_TRUE (start.isDirectory() && !start.isAChildOf (drive)) << start.getFullPathName();
            EXPECT_EQ (UserMediaPaths::reachableFolder (elsewhere.getParentDirectory()),
                       elsewhere.getParentDirectory());
            EXPECT_TRUE (media.placeUntouched()) << "nothing made where the drive was";

            ASSERT_TRUE (media.putBack());
            EXPECT_FALSE (UserMediaPaths::chosenRootMissing());
            EXPECT_FALSE (UserMediaPaths::insideMissingRoot (take));
            EXPECT_EQ (take.loadFileAsString(), "the drive's take");
            EXPECT_TRUE (UserMediaPaths::subfolder ("Recordings").getChildFile ("legacy.wav").existsAsFile());
            EXPECT_TRUE (UserMediaPaths::jamSubfolder (false).isDirectory());
            ASSERT_TRUE (drive.getChildFile ("Recordings/legacy.wav").deleteFile());
            ASSERT_TRUE (drive.getChildFile ("Jams").deleteRecursively());
            ASSERT_TRUE (drive.getChildFile ("Loops").deleteRecursively());
        });
    if (cannot.isNotEmpty())
        GTEST_SKIP() << "The unmounted drive was not tried: " << cannot;
}

// What an earlier version wrote where the media folder's drive was: the layout, a jam, a take.
void writeStandIn (const juce::File& place)
{
    for (auto* path : {"Jams/.sessions-and-exports", "Jams/Sessions/entry-1/A.wav", "Recordings/Take 9.wav"})
        ASSERT_TRUE (place.getChildFile (path).create().wasOk()) << path;
}

void removeStandIn (const juce::File& place, bool placeWasLeft)
{
    if (!placeWasLeft)
    {
        ASSERT_TRUE (place.deleteRecursively());
        return;
    }
    for (const auto& child : place.findChildFiles (juce::File::findFilesAndDirectories, false, "*"))
        ASSERT_TRUE (child.deleteRecursively());
}

// The default folder on a drive the system mounts at the music folder: once away, it reads as
// missing and nothing is made on the local disk under the empty mount point; back, its jams are
// there. (The default folder is made again on use only where no such drive is away.)
TEST_F (UserMediaPathsTest, TheDefaultFolderOnADriveThatIsAwayReadsAsMissing)
{
    const auto music = UserProfileManager::userFilesBase();
    const auto jam = documents.getChildFile ("Jams/Sessions/entry-2/A.wav");
    ASSERT_TRUE (jam.create().wasOk());
    ASSERT_TRUE (jam.replaceWithText ("jam 2"));
    ASSERT_TRUE (documents.getChildFile ("Jams/.sessions-and-exports").create().wasOk());
    const ListedMountPoints listed (home().getChildFile ("fstab"), {music});

    const auto cannot = MediaDrive::forEachWay (
        music, {MediaDrive::Away::unmounted},
        [&] (MediaDrive& media)
        {
            ASSERT_FALSE (UserMediaPaths::chosenRootMissing());
            ASSERT_TRUE (media.takeAway());

            EXPECT_TRUE (UserMediaPaths::chosenRootMissing());
            EXPECT_EQ (UserMediaPaths::root(), documents);
            EXPECT_EQ (UserMediaPaths::subfolder ("Recordings"), documents.getChildFile ("Recordings"));
            EXPECT_EQ (UserMediaPaths::jamFolder ("entry-2"), jam.getParentDirectory());
            EXPECT_EQ (UserMediaPaths::jamSubfolder (true), documents.getChildFile ("Jams/Exports"));
            EXPECT_EQ (UserMediaPaths::riffs(), documents.getChildFile ("Riffs"));
            EXPECT_TRUE (UserMediaPaths::insideMissingRoot (jam));
            EXPECT_EQ (UserProfileManager::backupsRoot(), documents.getChildFile ("Backups"));
            EXPECT_TRUE (media.placeUntouched()) << "nothing made where the drive was";

            // What an earlier version wrote there meanwhile is not taken for it either.
            writeStandIn (documents);
            EXPECT_TRUE (UserMediaPaths::chosenRootMissing());
            EXPECT_FALSE (documents.getChildFile (".tonvik-media-folder").exists());
            removeStandIn (music, true);

            ASSERT_TRUE (media.putBack());
            EXPECT_FALSE (UserMediaPaths::chosenRootMissing());
            EXPECT_EQ (UserMediaPaths::jamFolder ("entry-2").getChildFile ("A.wav").loadFileAsString(),
                       "jam 2");
        });
    if (cannot.isNotEmpty())
        GTEST_SKIP() << "The unmounted drive was not tried: " << cannot;
}

// A new user who deleted the default folder by hand (no drive involved) gets it made again.
TEST_F (UserMediaPathsTest, ADeletedDefaultFolderIsMadeAgain)
{
    ASSERT_TRUE (UserMediaPaths::subfolder ("Recordings").getChildFile ("Take 1.wav").create().wasOk());
    ASSERT_FALSE (UserMediaPaths::chosenRootMissing());
    ASSERT_TRUE (documents.deleteRecursively());

    EXPECT_FALSE (UserMediaPaths::chosenRootMissing());
    EXPECT_TRUE (UserMediaPaths::subfolder ("Recordings").isDirectory());
    EXPECT_TRUE (UserMediaPaths::jamSubfolder (false).isDirectory());
}

// A folder Tonvik marked that comes back without its mark, holding what an earlier version wrote
// where the drive was, is a stand-in: it is never taken for the media folder nor marked. Nor is
// anything under a mount point the system lists that is not mounted now, even unremembered.
TEST_F (UserMediaPathsTest, AStandInIsNeverTakenForTheMediaFolder)
{
    const auto drive = home().getChildFile ("Drive");
    ASSERT_TRUE (drive.getChildFile ("Recordings/Take 1.wav").create().wasOk());
    ASSERT_TRUE (UserMediaPaths::setChosenRoot (drive));

    const auto ways = {MediaDrive::Away::movedAway, MediaDrive::Away::emptyFolderLeft,
                       MediaDrive::Away::unmounted};
    const auto cannot =
        MediaDrive::forEachWay (drive, ways,
                                [&] (MediaDrive& media)
                                {
                                    ASSERT_FALSE (UserMediaPaths::chosenRootMissing());
                                    ASSERT_TRUE (media.takeAway());
                                    const auto placeLeft = drive.isDirectory();
                                    writeStandIn (drive);

                                    EXPECT_TRUE (UserMediaPaths::chosenRootMissing());
                                    EXPECT_TRUE (UserMediaPaths::chosenRootMissing())
                                        << "asked again, still missing";
                                    EXPECT_FALSE (drive.getChildFile (".tonvik-media-folder").exists());

                                    removeStandIn (drive, placeLeft);
                                    ASSERT_TRUE (media.putBack());
                                    EXPECT_FALSE (UserMediaPaths::chosenRootMissing());
                                });

    // Listed but not mounted: a storage.xml from before the mark, chosen or default.
    const auto mountPoint = home().getChildFile ("My Drive");
    const auto onMount = mountPoint.getChildFile ("Tonvik");
    ASSERT_TRUE (mountPoint.createDirectory().wasOk());
    const ListedMountPoints listed (home().getChildFile ("fstab"),
                                    {mountPoint, UserProfileManager::userFilesBase()});
    writeStandIn (onMount);
    writeStorage ("<Storage mediaFolder=\"" + onMount.getFullPathName() + "\"/>");
    EXPECT_TRUE (UserMediaPaths::chosenRootMissing());
    EXPECT_FALSE (UserMediaPaths::setChosenRoot (onMount));
    writeStorage ("<Storage/>");
    writeStandIn (documents);
    ASSERT_TRUE (documents.getChildFile (".tonvik-media-folder").deleteFile());
    EXPECT_TRUE (UserMediaPaths::chosenRootMissing());
    EXPECT_FALSE (onMount.getChildFile (".tonvik-media-folder").exists());
    EXPECT_FALSE (documents.getChildFile (".tonvik-media-folder").exists());

    if (cannot.isNotEmpty())
        GTEST_SKIP() << "The unmounted drive was not tried: " << cannot;
}

// The default folder, once marked, is not taken back when it returns unmarked with media in it
// (a stand-in, or a copy that lost its hidden files): Settings takes it back on purpose.
TEST_F (UserMediaPathsTest, AMarkedDefaultFolderThatLostItsMarkIsNotTakenBack)
{
    ASSERT_FALSE (UserMediaPaths::chosenRootMissing());
    ASSERT_TRUE (documents.getChildFile (".tonvik-media-folder").existsAsFile());
    ASSERT_TRUE (documents.getChildFile ("Jams/Sessions/entry-1/A.wav").create().wasOk());
    ASSERT_TRUE (documents.getChildFile (".tonvik-media-folder").deleteFile());
    EXPECT_TRUE (UserMediaPaths::chosenRootMissing());
    EXPECT_FALSE (documents.getChildFile (".tonvik-media-folder").exists());
}

TEST_F (UserMediaPathsTest, LegacyMediaAreCopiedOnceAndNeverReplaced)
{
    const auto legacy = UserProfileManager::legacySettingsFolder().getChildFile ("Recordings");
    legacy.getChildFile ("take 1.wav").create();
    legacy.getChildFile ("take 1.wav").replaceWithText ("legacy take");
    legacy.getChildFile ("Song/take 2.wav").create();

    const auto recordings = UserProfileManager::documentsRoot().getChildFile ("Recordings");
    recordings.getChildFile ("take 2.wav").create();
    EXPECT_EQ (UserMediaPaths::subfolder ("Recordings"), recordings);
    EXPECT_EQ (recordings.getChildFile ("take 1.wav").loadFileAsString(), "legacy take");
    EXPECT_TRUE (recordings.getChildFile ("Song/take 2.wav").existsAsFile());

    recordings.getChildFile ("take 1.wav").replaceWithText ("edited take");
    UserMediaPaths::subfolder ("Recordings");
    EXPECT_EQ (recordings.getChildFile ("take 1.wav").loadFileAsString(), "edited take");
    EXPECT_EQ (legacy.getChildFile ("take 1.wav").loadFileAsString(), "legacy take");
}

TEST_F (UserMediaPathsTest, AnEmptyRiffsFolderDisappearsWithoutLegacyRiffs)
{
    documents.getChildFile ("Riffs").createDirectory();
    EXPECT_EQ (UserMediaPaths::riffs(), documents.getChildFile ("Riffs"));
    EXPECT_FALSE (documents.getChildFile ("Riffs").exists());

    UserProfileManager::legacySettingsFolder().getChildFile ("Riffs/riff.wav").create();
    EXPECT_TRUE (UserMediaPaths::riffs().getChildFile ("riff.wav").existsAsFile());
}

// Storage ids come from jams.xml: only a single plain folder name becomes a jam folder.
TEST_F (UserMediaPathsTest, OnlySafeStorageIdsNameAJamFolder)
{
    const auto sessions = UserMediaPaths::jamSubfolder (false);
    EXPECT_EQ (UserMediaPaths::jamFolder ("entry-1f0c9a7b-0000-4000-8000-000000000001"),
               sessions.getChildFile ("entry-1f0c9a7b-0000-4000-8000-000000000001"));
    for (auto* unsafe : {"", ".", "..", "../../.config", "a/b", "/etc", "a\\b", "CON", ".hidden", "name."})
        EXPECT_EQ (UserMediaPaths::jamFolder (unsafe), juce::File()) << unsafe;
}
} // namespace
