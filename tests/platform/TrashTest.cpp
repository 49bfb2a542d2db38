// Moving to the trash on the drive a file lives on: the home trash for the home's drive, the
// drive's own trash in its top folder for another one, and a file kept aside where no trash can be
// made, never deleted.
#include "core/Log.h"
#include "platform/Trash.h"
#include "support/TestSupport.h"
#include "support/TrashedFiles.h"

#include "../storage/helpers/MediaDrive.h"
#include "../storage/helpers/ScopedTmpfs.h"

#include <sys/stat.h>
#include <unistd.h>

using tonvik::test::trashedCopyOf;

namespace
{
const juce::String uid = juce::String ((juce::int64)::getuid());

int modeOf (const juce::File& folder)
{
    struct stat info;
    return ::lstat (folder.getFullPathName().toRawUTF8(), &info) == 0 ? (int)(info.st_mode & 07777) : -1;
}

bool makeFolder (const juce::File& folder, int mode)
{
    return folder.createDirectory() && ::chmod (folder.getFullPathName().toRawUTF8(), (mode_t)mode) == 0;
}

using TrashTest = TempHomeTest;
} // namespace

TEST_F (TrashTest, ADrivesTopFolderGivesItsSharedTrashOnlyWhenItIsSetUpAsTheRuleAsks)
{
    struct Case
    {
        const char* what;
        std::function<bool (const juce::File& top)> arrange;
        const char* expected; // relative to the top folder; empty: no trash
        bool needsUnprivilegedUser = false;
    };
    const auto sticky = [] (const juce::File& top)
    { return makeFolder (top.getChildFile (".Trash"), 01777); };
    const Case cases[] = {
        {"shared .Trash present and sticky", sticky, ".Trash/%uid%"},
        {"no .Trash", [] (const juce::File&) { return true; }, ".Trash-%uid%"},
        {"shared .Trash not sticky",
         [] (const juce::File& top) { return makeFolder (top.getChildFile (".Trash"), 0777); },
         ".Trash-%uid%"},
        {"shared .Trash a link to a sticky folder",
         [] (const juce::File& top)
         {
             const auto real = top.getSiblingFile ("elsewhere");
             return makeFolder (real, 01777) && real.createSymbolicLink (top.getChildFile (".Trash"), true);
         },
         ".Trash-%uid%"},
        {"the user's folder in the shared .Trash taken by a file",
         [sticky] (const juce::File& top)
         { return sticky (top) && top.getChildFile (".Trash/" + uid).replaceWithText ("x"); },
         ".Trash-%uid%"},
        {"the user's own trash a link",
         [] (const juce::File& top)
         {
             const auto real = top.getSiblingFile ("elsewhere");
             return real.createDirectory() &&
                    real.createSymbolicLink (top.getChildFile (".Trash-" + uid), true);
         },
         ""},
        {"the user's own trash taken by a file",
         [] (const juce::File& top) { return top.getChildFile (".Trash-" + uid).replaceWithText ("x"); }, ""},
        {"its files/ taken by a file",
         [] (const juce::File& top)
         {
             return makeFolder (top.getChildFile (".Trash-" + uid), 0700) &&
                    top.getChildFile (".Trash-" + uid + "/files").replaceWithText ("x");
         },
         ""},
        {"the top folder not writable",
         [] (const juce::File& top) { return ::chmod (top.getFullPathName().toRawUTF8(), 0555) == 0; }, "",
         true},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        if (c.needsUnprivilegedUser && ::geteuid() == 0)
        {
            std::cout << "[ SKIPPED  ] \"" << c.what << "\": root writes into any folder\n";
            continue;
        }
        const auto top = home().getChildFile ("drive");
        top.setReadOnly (false);
        home().getChildFile ("elsewhere").deleteRecursively();
        top.deleteRecursively();
        ASSERT_TRUE (top.createDirectory());
        ASSERT_TRUE (c.arrange (top));

        const auto trash = Trash::topDirectoryTrash (top);
        const auto expected = juce::String (c.expected).replace ("%uid%", uid);
        if (expected.isEmpty())
        {
            EXPECT_EQ (trash, juce::File());
            continue;
        }
        EXPECT_EQ (trash, top.getChildFile (expected));
        for (const auto& folder : {trash, trash.getChildFile ("files"), trash.getChildFile ("info")})
            EXPECT_EQ (modeOf (folder), 0700) << folder.getFullPathName();

        // A file moved there records its place relative to the top folder.
        const auto song = top.getChildFile ("Tonvik/Jams/Sessions/entry-1/A.wav");
        ASSERT_TRUE (song.create().wasOk() && song.replaceWithText ("take"));
        ASSERT_TRUE (Trash::moveToTrashIn (top, song, song));
        EXPECT_FALSE (song.exists());
        EXPECT_EQ (trashedCopyOf (song, trash, top).loadFileAsString(), "take");
        EXPECT_EQ (trash.getChildFile ("info/A.wav.trashinfo")
                       .loadFileAsString()
                       .fromFirstOccurrenceOf ("Path=", false, false)
                       .upToFirstOccurrenceOf ("\n", false, false),
                   "Tonvik/Jams/Sessions/entry-1/A.wav");
    }
    home().getChildFile ("drive").setReadOnly (false);
}

TEST_F (TrashTest, AFileOnAnotherDriveGoesToThatDrivesTrashOrIsKeptAsideButNeverDeleted)
{
    ScopedTmpfs drive (home().getChildFile ("drive"), "1m");
    TONVIK_REQUIRE_TMPFS (drive);
    const auto top = home().getChildFile ("drive");
    const auto jam = top.getChildFile ("Tonvik/Jams/Sessions/entry-1");
    const auto partA = jam.getChildFile ("A.wav");
    ASSERT_TRUE (jam.createDirectory() && partA.replaceWithText ("take one"));

    // The home trash lives on another drive: a rename cannot get there, the drive's own trash takes it.
    ASSERT_TRUE (Trash::moveToTrash (partA));
    EXPECT_FALSE (partA.exists());
    const auto driveTrash = top.getChildFile (".Trash-" + uid);
    EXPECT_EQ (trashedCopyOf (partA, driveTrash, top).loadFileAsString(), "take one");
    EXPECT_EQ (trashedCopyOf (partA), juce::File()) << "nothing went to the home trash";

    // A home-drive file still goes to the home trash with its full path.
    const auto local = home().getChildFile ("local.wav");
    ASSERT_TRUE (local.replaceWithText ("local"));
    ASSERT_TRUE (Trash::moveToTrash (local));
    EXPECT_EQ (trashedCopyOf (local).loadFileAsString(), "local");

    // No trash can be made on the drive: the file is kept aside in its own folder, the log says where.
    ASSERT_TRUE (driveTrash.deleteRecursively() && driveTrash.replaceWithText ("in the way"));
    ASSERT_TRUE (partA.replaceWithText ("take two"));
    EXPECT_FALSE (Trash::moveToTrash (partA));
    EXPECT_EQ (partA.loadFileAsString(), "take two") << "a refused move leaves the file";
    const auto aside = Trash::moveToTrashOrKeepAside (partA, partA);
    EXPECT_FALSE (partA.exists());
    EXPECT_EQ (aside.getParentDirectory(), jam);
    EXPECT_TRUE (aside.getFileName().startsWith ("A (kept ")) << aside.getFileName();
    EXPECT_EQ (aside.getFileExtension(), ".wav");
    EXPECT_EQ (aside.loadFileAsString(), "take two");
    EXPECT_TRUE (CrashReporter::lastActions().joinIntoString ("\n").contains ("Kept aside at"));

    // The drive turned read-only: nothing can move, so the file stays where it was.
    ASSERT_TRUE (partA.replaceWithText ("take three"));
    ASSERT_TRUE (drive.makeReadOnly());
    EXPECT_EQ (Trash::moveToTrashOrKeepAside (partA, partA), juce::File());
    EXPECT_EQ (partA.loadFileAsString(), "take three");
}

// A folder of the home drive bind-mounted elsewhere shares the home's device, but no rename
// crosses the mount: a file there goes to the mount's own trash, not aside.
TEST_F (TrashTest, AFileOnABindMountOfTheHomeDriveGoesToTheMountsOwnTrash)
{
    const auto place = home().getChildFile ("Music");
    ASSERT_TRUE (place.createDirectory());
    MediaDrive mount (place, MediaDrive::Away::unmounted);
    if (const auto why = mount.prepare(); why.isNotEmpty())
        GTEST_SKIP() << why;
    const auto partA = place.getChildFile ("Tonvik/Jams/Sessions/entry-1/A.wav");
    ASSERT_TRUE (partA.getParentDirectory().createDirectory() && partA.replaceWithText ("take"));

    const auto went = Trash::moveToTrashOrKeepAside (partA, partA);
    EXPECT_FALSE (partA.exists());
    const auto mountTrash = place.getChildFile (".Trash-" + uid);
    EXPECT_EQ (went, trashedCopyOf (partA, mountTrash, place));
    EXPECT_EQ (went.loadFileAsString(), "take");
    EXPECT_EQ (trashedCopyOf (partA), juce::File()) << "nothing went to the home trash";
    EXPECT_FALSE (Trash::homeTrash().exists()) << "the home trash was not tried first";
}
