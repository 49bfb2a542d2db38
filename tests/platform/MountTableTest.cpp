// The system's mount table read as the media folders need it: which listed drive is away now, and
// which mount point holds a file (no rename crosses one).
#include "platform/MountTable.h"
#include "support/TestSupport.h"

#include "../storage/helpers/MediaDrive.h"

#include <sys/stat.h>

namespace
{
using MountTableTest = TempHomeTest;

juce::String fstabListing (const juce::String& point)
{
    return "UUID=0a1b / ext4 errors=remount-ro 0 1\n/dev/sdz1 " + point + " ext4 defaults,nofail 0 2\n";
}

// Rewrites the table where it stands (same file, same size) and gives it the modification time asked.
void rewriteInPlace (const juce::File& table, const juce::String& text, const timespec& modified)
{
    {
        juce::FileOutputStream out (table);
        ASSERT_TRUE (out.openedOk() && out.setPosition (0) && out.truncate().wasOk());
        ASSERT_TRUE (out.writeText (text, false, false, nullptr));
    }
    const timespec times[2] = {modified, modified};
    ASSERT_EQ (::utimensat (AT_FDCWD, table.getFullPathName().toRawUTF8(), times, 0), 0);
}

timespec modifiedOf (const juce::File& file)
{
    struct stat info
    {
    };
    ::stat (file.getFullPathName().toRawUTF8(), &info);
    return info.st_mtim;
}
} // namespace

// The listed mount points are parsed once and kept while the table is the same file with the same
// time and size: every change to it, or a new test table, gives the new answer.
TEST_F (MountTableTest, TheListedMountPointsAreReadAgainExactlyWhenTheTableChanges)
{
    const auto table = home().getChildFile ("fstab");
    juce::Array<juce::File> drives;
    for (const auto* name : {"drive-a", "drive-b", "drive-c"})
    {
        drives.add (home().getChildFile (name));
        ASSERT_TRUE (drives.getLast().createDirectory());
    }
    const auto awayAbove = [&] (int drive)
    { return MountTable::awayMountPointOf (drives[drive].getChildFile ("Tonvik/Jams")).getFullPathName(); };
    const ListedMountPoints listed (table, {drives[0]});
    ASSERT_EQ (awayAbove (0), drives[0].getFullPathName());

    // Replaced by a new file, as an editor saves it.
    ASSERT_TRUE (table.replaceWithText (fstabListing (drives[1].getFullPathName())));
    EXPECT_EQ (awayAbove (0), "");
    EXPECT_EQ (awayAbove (1), drives[1].getFullPathName());

    // Rewritten where it stands to the same size, only its time telling.
    auto modified = modifiedOf (table);
    modified.tv_sec += 1;
    rewriteInPlace (table, fstabListing (drives[2].getFullPathName()), modified);
    EXPECT_EQ (awayAbove (1), "");
    EXPECT_EQ (awayAbove (2), drives[2].getFullPathName());

    // Same time, size and file: the list parsed before serves, the table is not read again.
    rewriteInPlace (table, fstabListing (drives[0].getFullPathName()), modified);
    EXPECT_EQ (awayAbove (0), "");
    EXPECT_EQ (awayAbove (2), drives[2].getFullPathName());

    // Naming the test table again reads it afresh; another table is read for itself.
    MountTable::setListedMountsForTesting (table);
    EXPECT_EQ (awayAbove (0), drives[0].getFullPathName());
    const auto other = home().getChildFile ("fstab.other");
    ASSERT_TRUE (other.replaceWithText (fstabListing (drives[1].getFullPathName())));
    MountTable::setListedMountsForTesting (other);
    EXPECT_EQ (awayAbove (0), "");
    EXPECT_EQ (awayAbove (1), drives[1].getFullPathName());

    // No table: nothing listed.
    ASSERT_TRUE (other.deleteFile());
    EXPECT_EQ (awayAbove (1), "");
}

// fstab may write a mount point through a link or with doubled slashes; the system mounts it at
// the resolved place. Mounted it is there, unmounted it is away, whichever way it was written.
TEST_F (MountTableTest, AListedMountPointWrittenAnotherWayReadsAsMountedWhileItIs)
{
    const auto place = home().getChildFile ("drives/Music");
    const auto link = home().getChildFile ("link");
    ASSERT_TRUE (place.createDirectory() && home().getChildFile ("drives").createSymbolicLink (link, true));
    const auto table = home().getChildFile ("fstab");

    struct Case
    {
        const char* what;
        juce::String written;
        juce::File folder;
        juce::File away;
    };
    const Case cases[] = {
        {"as it is", place.getFullPathName(), place.getChildFile ("Tonvik"), place},
        {"through a link", link.getFullPathName() + "/Music", link.getChildFile ("Music/Tonvik"),
         link.getChildFile ("Music")},
        {"with doubled slashes", "/" + home().getFullPathName() + "//drives//Music",
         place.getChildFile ("Tonvik"), place},
    };
    MediaDrive drive (place, MediaDrive::Away::unmounted);
    if (const auto why = drive.prepare(); why.isNotEmpty())
        GTEST_SKIP() << why;
    const ListedMountPoints listed (table, {});
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        ASSERT_TRUE (table.replaceWithText (fstabListing (c.written)));
        EXPECT_EQ (MountTable::awayMountPointOf (c.folder).getFullPathName(), "") << "mounted now";
        ASSERT_TRUE (drive.takeAway());
        EXPECT_EQ (MountTable::awayMountPointOf (c.folder).getFullPathName(), c.away.getFullPathName());
        ASSERT_TRUE (drive.putBack());
    }
}

// The mount point holding a file, its path resolved first: the one a rename could not cross.
TEST_F (MountTableTest, TheMountPointHoldingAFileIsTheDeepestAboveItsResolvedPath)
{
    EXPECT_EQ (MountTable::mountPointOf (juce::File ("/")).getFullPathName(), "/");
    EXPECT_EQ (MountTable::mountPointOf (juce::File ("/proc/self/mountinfo")).getFullPathName(), "/proc")
        << "/proc/self is a link into /proc";

    const auto place = home().getChildFile ("drives/Music");
    const auto link = home().getChildFile ("link");
    ASSERT_TRUE (place.getChildFile ("Tonvik").createDirectory() &&
                 place.getChildFile ("Tonvik/A.wav").replaceWithText ("take") &&
                 home().getChildFile ("drives").createSymbolicLink (link, true));
    const auto homeMount = MountTable::mountPointOf (home());
    ASSERT_NE (homeMount, juce::File());
    MediaDrive drive (place, MediaDrive::Away::unmounted);
    if (const auto why = drive.prepare(); why.isNotEmpty())
        GTEST_SKIP() << why;

    const std::pair<juce::File, juce::File> cases[] = {
        {place, place},
        {place.getChildFile ("Tonvik/A.wav"), place},
        {place.getChildFile ("not/made/yet.wav"), place},
        {link.getChildFile ("Music/Tonvik/A.wav"), place},
        {home().getChildFile ("drives/elsewhere.wav"), homeMount},
    };
    for (const auto& [item, mount] : cases)
        EXPECT_EQ (MountTable::mountPointOf (item).getFullPathName(), mount.getFullPathName())
            << item.getFullPathName();
}
