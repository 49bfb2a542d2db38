/*
 * Exercises the change of the media folder. targetFor settles which folder is meant, problemWith
 * returns a reason against it or an empty text, copyForMove copies the takes, setChosenRoot
 * switches the root and completeMove deletes the originals. That order matters: nothing is deleted
 * before the switch, so the root in use holds every take at each moment. Between copy and
 * completion the file .tonvik-move-incomplete marks the new root, which lets a later attempt
 * continue there. Other tests cover folders taken as they are, the one-call moves, full or
 * read-only disks, and a helper process killed on the way.
 */
#include "storage/JamMediaMigration.h"
#include "storage/MediaFolderMover.h"
#include "storage/UserMediaPaths.h"
#include "storage/UserProfileBackups.h"
#include "storage/UserProfileManager.h"
#include "support/TestSupport.h"
#include "helpers/TestZip.h"
#include "helpers/MediaDrive.h"
#include "helpers/ScopedTmpfs.h"

#include <csignal>
#include <sys/mount.h>
#include <unistd.h>

namespace
{
class MediaFolderMoverTest : public TempHomeTest
{
protected:
    void SetUp() override
    {
        TempHomeTest::SetUp();
        UserProfileManager::ensureInitialised();
        from = UserProfileManager::documentsRoot();
        // Neither this folder nor its parent exists yet; each test that needs them has them made
        // by the code under test or by writeTake.
        to = home().getChildFile ("External/Tonvik");
    }

    // An existing file is overwritten, which a later test uses to change an original after its
    // copy. The ASSERT ends only this helper, not the test that called it.
    static void writeTake (const juce::File& root, const juce::String& path, const juce::String& content)
    {
        const auto file = root.getChildFile (path);
        file.getParentDirectory().createDirectory();
        ASSERT_TRUE (file.replaceWithText (content));
    }

    // Four takes, the number that the copied and moved counts below refer to. One lies in a
    // subfolder and one is hidden, so a copy that skips either is noticed.
    void writeTakes()
    {
        writeTake (from, "Recordings/take 1.wav", "take 1");
        writeTake (from, "Recordings/Song/take 2.wav", "take 2");
        writeTake (from, "Jams/Sessions/entry-a/A.wav", "jam A");
        writeTake (from, "Riffs/.hidden.wav", "hidden riff");
    }

    // Every take is in the root that storage.xml names, with its content.
    void expectTakesIn (const juce::File& root)
    {
        EXPECT_EQ (root.getChildFile ("Recordings/take 1.wav").loadFileAsString(), "take 1");
        EXPECT_EQ (root.getChildFile ("Recordings/Song/take 2.wav").loadFileAsString(), "take 2");
        EXPECT_EQ (root.getChildFile ("Jams/Sessions/entry-a/A.wav").loadFileAsString(), "jam A");
        EXPECT_EQ (root.getChildFile ("Riffs/.hidden.wav").loadFileAsString(), "hidden riff");
    }

    juce::File from, to;
};

TEST_F (MediaFolderMoverTest, TheTargetInsideAChosenFolder)
{
    // The answer changes with the content. A missing folder, or one with only hidden files, is
    // used itself; a visible foreign file leads to a Tonvik folder inside it; a Recordings folder
    // marks it as a media folder, which is used itself again.
    const auto chosen = home().getChildFile ("Chosen");
    EXPECT_EQ (MediaFolderMover::targetFor (chosen), chosen);
    chosen.getChildFile (".hidden").create();
    EXPECT_EQ (MediaFolderMover::targetFor (chosen), chosen);
    chosen.getChildFile ("notes.txt").create();
    EXPECT_EQ (MediaFolderMover::targetFor (chosen), chosen.getChildFile ("Tonvik"));
    chosen.getChildFile ("Recordings").createDirectory();
    EXPECT_EQ (MediaFolderMover::targetFor (chosen), chosen);
}

TEST_F (MediaFolderMoverTest, ReasonsNotToStart)
{
    // A plain file stands where a parent folder would be needed, so creating the new root below it
    // must fail.
    const auto fileInTheWay = home().getChildFile ("plain-file");
    fileInTheWay.replaceWithText ("x");
    struct Case
    {
        juce::File newRoot;
        juce::String reason;
    };
    const std::vector<Case> cases{
        {from, "Your recordings and jams are already saved there."},
        {from.getParentDirectory(), "Choose a folder outside " + from.getFullPathName() + "."},
        {from.getChildFile ("Inner"), "Choose a folder outside " + from.getFullPathName() + "."},
        {fileInTheWay.getChildFile ("Tonvik"),
         "Tonvik can't create " + fileInTheWay.getChildFile ("Tonvik").getFullPathName() + "."},
    };
    for (const auto& c : cases)
        EXPECT_EQ (MediaFolderMover::problemWith (from, c.newRoot), c.reason);
    // Asking for a reason must not leave the refused folder behind.
    EXPECT_FALSE (from.getChildFile ("Inner").exists());

    // A jam folder alone makes the target unusable, but the marker of an unfinished copy lifts
    // that: the jams are then taken as part of an earlier attempt, which may go on.
    to.getChildFile ("Jams/entry-x").createDirectory();
    EXPECT_EQ (MediaFolderMover::problemWith (from, to),
               "That folder already has Tonvik jams in it. Choose an empty folder.");
    to.getChildFile (".tonvik-move-incomplete").replaceWithText ("Tonvik is copying media here.");
    EXPECT_EQ (MediaFolderMover::problemWith (from, to), "");
    // The check tries to write into the folder, and its test file must be gone afterwards.
    EXPECT_TRUE (to.findChildFiles (juce::File::findFiles, false, "*write-test*").isEmpty());
}

// Tonvik's own media folder (its drive back, a copy elsewhere, or the chosen one reading as missing)
// is taken as it is: nothing moves or merges into it. A folder without media is moved into as ever.
TEST_F (MediaFolderMoverTest, TonviksOwnFolderIsTakenAsItIs)
{
    writeTakes();
    // EXPECT is used here because an ASSERT cannot stand in a function that returns a value.
    const auto own = [this] (const char* name, std::initializer_list<const char*> files)
    {
        const auto folder = home().getChildFile (name);
        for (auto* file : files)
            EXPECT_TRUE (folder.getChildFile (file).create().wasOk());
        return folder;
    };
    struct Case
    {
        const char* what;
        juce::File folder;
        bool inPlace;
    };
    // Takes in the folder decide, not the mark alone: a marked folder with only notes is not taken
    // in place, while an unmarked copy with Jams/Sessions is. The marker of an unfinished copy
    // rules it out, as some takes may be missing.
    const Case cases[] = {
        {"the drive's folder, marked, every take in it",
         own ("Drive", {".tonvik-media-folder", "Recordings/Take 1.wav", "Jams/Sessions/entry-a/A.wav"}),
         true},
        {"a copy that lost its hidden files",
         own ("Copy", {"Jams/Sessions/entry-a/A.wav", "Jams/Exports/x.wav"}), true},
        {"the old folder a move left, marked and empty", own ("Old", {".tonvik-media-folder", "Notes/n.txt"}),
         false},
        {"a copy into it left unfinished",
         own ("Unfinished", {".tonvik-move-incomplete", "Recordings/Take 1.wav"}), false},
        {"an empty folder", own ("Empty", {}), false},
        {"the folder in use, there", from, false},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        EXPECT_EQ (MediaFolderMover::takesInPlace (from, c.folder), c.inPlace);
        EXPECT_EQ (MediaFolderMover::targetFor (c.folder), c.folder) << "never a Tonvik folder inside it";
        if (c.inPlace)
        {
            EXPECT_EQ (MediaFolderMover::problemTakingInPlace (from, c.folder), "");
        }
    }
    EXPECT_EQ (MediaFolderMover::problemWith (from, from),
               "Your recordings and jams are already saved there.");

    // The default folder holding only Tonvik's leftovers is the target itself, not a folder in it.
    ASSERT_TRUE (from.getChildFile ("Recordings").deleteRecursively());
    ASSERT_TRUE (from.getChildFile ("Jams").deleteRecursively());
    ASSERT_TRUE (from.getChildFile ("Riffs").deleteRecursively());
    // Backups is a visible folder that holds no media. In any other folder foreign content would
    // lead to a Tonvik folder inside; the default folder stays the target.
    ASSERT_TRUE (from.getChildFile ("Backups/Tonvik-Default-2026-12-18.zip").create().wasOk());
    EXPECT_EQ (MediaFolderMover::targetFor (from), from);

    // The chosen folder reading as missing (back without its mark) is taken again after the write
    // check, which marks it.
    const auto drive = home().getChildFile ("Drive");
    // Choosing the folder marks it. Deleting the mark makes it read as missing although all its
    // takes are there.
    ASSERT_TRUE (UserMediaPaths::setChosenRoot (drive));
    ASSERT_TRUE (drive.getChildFile (".tonvik-media-folder").deleteFile());
    ASSERT_TRUE (UserMediaPaths::chosenRootMissing());
    // The same folder is given as old and new root. That counts as taking it in place only while
    // it reads as missing; the last check of this block shows the usual refusal once it is back.
    EXPECT_TRUE (MediaFolderMover::takesInPlace (drive, drive));
    EXPECT_EQ (MediaFolderMover::problemTakingInPlace (drive, drive), "");
    ASSERT_TRUE (UserMediaPaths::setChosenRoot (drive));
    EXPECT_FALSE (UserMediaPaths::chosenRootMissing());
    EXPECT_TRUE (drive.getChildFile ("Jams/Sessions/entry-a/A.wav").existsAsFile());
    EXPECT_EQ (MediaFolderMover::problemTakingInPlace (drive, drive),
               "Your recordings and jams are already saved there.");

    // Nothing is taken, made or written under a mount point that is not mounted.
    const auto mountPoint = home().getChildFile ("Mount");
    ASSERT_TRUE (mountPoint.createDirectory().wasOk());
    // The table written here lists the mount point, but nothing is mounted on it. Whatever was
    // created below it would land on the wrong disk and be hidden once the drive is back.
    const ListedMountPoints listed (home().getChildFile ("fstab"), {mountPoint});
    // Its content alone would let this folder be taken in place, so the refusal comes from the
    // missing mount.
    const auto standIn = own ("Mount/Tonvik", {"Recordings/Take 1.wav"});
    const auto away =
        "The drive of " + standIn.getFullPathName() + " is not mounted. Connect it and choose it again.";
    EXPECT_EQ (MediaFolderMover::problemTakingInPlace (drive, standIn), away);
    EXPECT_EQ (MediaFolderMover::problemWith (drive, mountPoint.getChildFile ("New")),
               "The drive of " + mountPoint.getChildFile ("New").getFullPathName() +
                   " is not mounted. Connect it and choose it again.");
    EXPECT_FALSE (mountPoint.getChildFile ("New").exists());
}

// A journal left by an interruption just before the migration removed it must not block
// moves for ever; a migration really under way still does.
TEST_F (MediaFolderMoverTest, OnlyAMigrationUnderWayBlocksAMove)
{
    // The journal without the layout's marker means that the migration is still under way.
    from.getChildFile (".tonvik-layout-pending").replaceWithText ("staged");
    EXPECT_EQ (
        MediaFolderMover::problemWith (from, to),
        "Jam folders are still being reorganised. Reopen Tonvik to finish before changing the media folder.");

    // With the marker present the layout is finished and the journal is only a leftover: it no
    // longer blocks the move, and the next migration call removes it.
    from.getChildFile ("Jams/.sessions-and-exports").create();
    EXPECT_EQ (MediaFolderMover::problemWith (from, to), "");
    EXPECT_TRUE (UserProfileManager::reorganiseJamMedia (from));
    EXPECT_FALSE (from.getChildFile (".tonvik-layout-pending").exists());
}

TEST_F (MediaFolderMoverTest, AConflictStopsTheCopyBeforeAnythingIsWritten)
{
    writeTakes();
    // One of the four takes exists in the target with other content. The other three could be
    // copied, but the unchanged snapshot shows that none was.
    writeTake (to, "Recordings/take 1.wav", "other take");
    const auto before = tonvik::test::snapshotOf (to);
    // The progress callback may be empty.
    const auto result = MediaFolderMover::copyForMove (from, to, {});
    EXPECT_EQ (result.conflicts, juce::StringArray ({"Recordings/take 1.wav"}));
    EXPECT_TRUE (result.copied.isEmpty());
    EXPECT_TRUE (tonvik::test::snapshotOf (to) == before);
}

TEST_F (MediaFolderMoverTest, ACompletedMoveLeavesEveryTakeInTheNewRoot)
{
    writeTakes();
    // Backups is not one of the media folders, so this file must stay in the old root.
    from.getChildFile ("Backups/keep.zip").create();
    std::vector<double> progress;
    auto result =
        MediaFolderMover::copyForMove (from, to, [&] (double value) { progress.push_back (value); });
    ASSERT_TRUE (result.failed.isEmpty());
    EXPECT_EQ (result.copied.size(), 4);
    // The last report is exactly 1.0, so a progress bar ends full.
    EXPECT_EQ (progress.back(), 1.0);
    // After the copy both roots hold every take and the marker is still there. Stopping at this
    // point loses nothing.
    EXPECT_TRUE (to.getChildFile (".tonvik-move-incomplete").existsAsFile());
    expectTakesIn (from);
    expectTakesIn (to);

    // The switch comes between the copy and the deletion. With the two swapped, an interruption
    // could leave the root in use without its takes.
    ASSERT_TRUE (UserMediaPaths::setChosenRoot (to));
    MediaFolderMover::completeMove (from, to, result);
    EXPECT_EQ (result.moved, 4);
    EXPECT_EQ (result.leftBehind, 0);
    EXPECT_FALSE (to.getChildFile (".tonvik-move-incomplete").exists());
    expectTakesIn (UserMediaPaths::root());
    EXPECT_FALSE (from.getChildFile ("Recordings").exists());
    EXPECT_TRUE (from.getChildFile ("Backups/keep.zip").existsAsFile());
    // All four media folders exist in the new root, Loops included, though no take was written to
    // it.
    for (auto* name : {"Recordings", "Loops", "Jams", "Riffs"})
        EXPECT_TRUE (to.getChildFile (name).isDirectory());
}

TEST_F (MediaFolderMoverTest, AnEmptyRootMovesOnlyTheMarkerAndFolders)
{
    // With no file to copy, the empty folders of the old root still have to be cleared away at the
    // end.
    from.getChildFile ("Recordings/Empty").createDirectory();
    auto result = MediaFolderMover::copyForMove (from, to, {});
    EXPECT_TRUE (result.copied.isEmpty());
    EXPECT_TRUE (to.getChildFile (".tonvik-move-incomplete").existsAsFile());
    MediaFolderMover::completeMove (from, to, result);
    EXPECT_FALSE (from.getChildFile ("Recordings").exists());
    EXPECT_FALSE (to.getChildFile (".tonvik-move-incomplete").exists());
}

// The direct move rewrites the old paths in the profile's files, escaped ones included, each
// file replaced through a temporary file.
// A path inside one of the moved media folders goes to the same place under the new root; any
// other path stays as it is.
TEST_F (MediaFolderMoverTest, APathFollowsTheMoveOnlyFromInsideAMediaFolder)
{
    const auto inside = [this] (const char* path) { return from.getChildFile (path).getFullPathName(); };
    struct Case
    {
        juce::String path, expected;
    };
    // A path has to continue below a media folder to be changed. The Recordings folder itself,
    // Recordings2 with the same beginning, a file directly in the root, a relative path and an
    // empty one come back as they were.
    const Case cases[] = {
        {inside ("Jams/Exports/Riff mix.wav"),
         to.getChildFile ("Jams/Exports/Riff mix.wav").getFullPathName()},
        {inside ("Recordings/Song/Take 1.wav"),
         to.getChildFile ("Recordings/Song/Take 1.wav").getFullPathName()},
        {inside ("Loops/Groove.pdf"), to.getChildFile ("Loops/Groove.pdf").getFullPathName()},
        {inside ("Recordings"), inside ("Recordings")},
        {inside ("Recordings2/Take.wav"), inside ("Recordings2/Take.wav")},
        {inside ("Backing.wav"), inside ("Backing.wav")},
        {home().getChildFile ("Music/Backing.wav").getFullPathName(),
         home().getChildFile ("Music/Backing.wav").getFullPathName()},
        {"Recordings/Take.wav", "Recordings/Take.wav"},
        {{}, {}},
    };
    for (const auto& c : cases)
        EXPECT_EQ (MediaFolderMover::movedPath (c.path, from, to), c.expected) << c.path;
}

TEST_F (MediaFolderMoverTest, TheDirectMoveRewritesPathsInProfileFiles)
{
    // The ampersand is written as &amp; in XML, so a search for the plain path in the file's text
    // would not find it.
    const auto odd = home().getChildFile ("Rock & Roll's/Tonvik");
    writeTake (odd, "Recordings/take 1.wav", "take 1");
    writeTake (odd, "Loops/x.wav", "export");
    // The target already has an export of this name. It must keep its content, and the one in the
    // old root must stay where it is.
    writeTake (to, "Loops/x.wav", "already there");

    const auto profile = UserProfileManager::currentDirectory();
    juce::XmlElement practice ("PRACTICE");
    practice.createNewChildElement ("SONG")->setAttribute (
        "file", odd.getChildFile ("Recordings/take 1.wav").getFullPathName());
    // Here the path of the media folder itself is rewritten as well, unlike in movedPath, which
    // changes only paths below it.
    practice.createNewChildElement ("SONG")->setAttribute ("folder",
                                                           odd.getChildFile ("Recordings").getFullPathName());
    ASSERT_TRUE (practice.writeTo (profile.getChildFile ("practice.xml")));

    UserProfileManager::moveMediaInto (odd, to, profile);

    EXPECT_EQ (to.getChildFile ("Recordings/take 1.wav").loadFileAsString(), "take 1");
    EXPECT_EQ (to.getChildFile ("Loops/x.wav").loadFileAsString(), "already there");
    EXPECT_EQ (odd.getChildFile ("Loops/x.wav").loadFileAsString(), "export");
    auto rewritten = juce::parseXML (profile.getChildFile ("practice.xml"));
    ASSERT_NE (rewritten, nullptr);
    EXPECT_EQ (rewritten->getChildElement (0)->getStringAttribute ("file"),
               to.getChildFile ("Recordings/take 1.wav").getFullPathName());
    EXPECT_EQ (rewritten->getChildElement (1)->getStringAttribute ("folder"),
               to.getChildFile ("Recordings").getFullPathName());
    // A temporary file still present would mean that a replacement was left unfinished.
    EXPECT_TRUE (profile.findChildFiles (juce::File::findFiles, false, "*temp*").isEmpty());
}

// The media root on another disk: the direct move copies, verifies and only then deletes.
TEST_F (MediaFolderMoverTest, AMoveAcrossFileSystemsLosesNothing)
{
    // The mounted disk is a file system of its own. A rename cannot cross from one to another, so
    // the takes have to be copied.
    ScopedTmpfs disk (home().getChildFile ("mnt"), "8m");
    TONVIK_REQUIRE_TMPFS (disk);
    writeTakes();
    const auto target = home().getChildFile ("mnt/Tonvik");

    // This single call copies and deletes, without the separate steps that the other tests go
    // through.
    const auto result = MediaFolderMover::move (from, target, {});
    EXPECT_EQ (result.moved, 4);
    EXPECT_TRUE (result.failed.isEmpty());
    expectTakesIn (target);
    EXPECT_FALSE (from.getChildFile ("Recordings/take 1.wav").exists());
}

// A disk that fills on the third of ten files: the copies and the marker go, the old root is
// untouched and the failed file is named.
TEST_F (MediaFolderMoverTest, AFullDiskUndoesTheCopy)
{
    ScopedTmpfs disk (home().getChildFile ("mnt"), "600k");
    TONVIK_REQUIRE_TMPFS (disk);
    // Each file has 256000 bytes and the disk 614400: two files take 512000, and the third would
    // need 768000.
    const juce::String big = juce::String::repeatedString ("x", 250 * 1024);
    for (int i = 0; i < 10; ++i)
        writeTake (from, "Recordings/take " + juce::String (i) + ".wav", big);
    const auto before = tonvik::test::snapshotOf (from);
    const auto target = home().getChildFile ("mnt/Tonvik");

    const auto result = MediaFolderMover::copyForMove (from, target, {});
    // The copy stops at the first failure, so one name is listed and not eight.
    ASSERT_EQ (result.failed.size(), 1);
    // Only the folder is compared, since the order in which the files are copied is not fixed
    // here.
    EXPECT_TRUE (result.failed[0].startsWith (from.getChildFile ("Recordings").getFullPathName()));
    // The two copies that succeeded are removed again and leave the list with them.
    EXPECT_TRUE (result.copied.isEmpty());
    EXPECT_FALSE (target.getChildFile (".tonvik-move-incomplete").exists());
    EXPECT_TRUE (target.findChildFiles (juce::File::findFiles, true, "*").isEmpty());
    EXPECT_TRUE (tonvik::test::snapshotOf (from) == before);
}

// An original written after its copy (a jam's automatic save during the move, same length) or
// removed meanwhile is never deleted: it stays in the old folder and is named; the rest move.
TEST_F (MediaFolderMoverTest, AnOriginalChangedAfterItsCopyStaysInTheOldFolder)
{
    writeTakes();
    auto result = MediaFolderMover::copyForMove (from, to, {});
    ASSERT_TRUE (result.failed.isEmpty());
    // Both texts have five characters, so comparing sizes would not reveal the change.
    writeTake (from, "Jams/Sessions/entry-a/A.wav", "jam B"); // the same size, written anew
    ASSERT_TRUE (from.getChildFile ("Recordings/Song/take 2.wav").deleteFile());

    ASSERT_TRUE (UserMediaPaths::setChosenRoot (to));
    MediaFolderMover::completeMove (from, to, result);
    // Only the rewritten original is listed here. Of the four takes one was changed and one
    // removed, which leaves two moved; neither of the others counts as left behind.
    EXPECT_EQ (result.changed, juce::StringArray{"Jams/Sessions/entry-a/A.wav"});
    EXPECT_EQ (result.moved, 2);
    EXPECT_EQ (result.leftBehind, 0);
    EXPECT_EQ (from.getChildFile ("Jams/Sessions/entry-a/A.wav").loadFileAsString(), "jam B");
    // The new root keeps the state from the time of the copy, so both versions of the jam survive.
    EXPECT_EQ (to.getChildFile ("Jams/Sessions/entry-a/A.wav").loadFileAsString(), "jam A");
    EXPECT_FALSE (from.getChildFile ("Recordings/take 1.wav").exists());
    EXPECT_EQ (to.getChildFile ("Recordings/Song/take 2.wav").loadFileAsString(), "take 2");
}

TEST_F (MediaFolderMoverTest, ASourceThatCannotBeDeletedIsLeftBehind)
{
    ScopedTmpfs disk (home().getChildFile ("mnt"), "1m");
    TONVIK_REQUIRE_TMPFS (disk);
    const auto source = home().getChildFile ("mnt/Tonvik");
    writeTake (source, "Recordings/take 1.wav", "take 1");
    // The disk is locked only after the take is written. From here on it can be read, and so
    // copied, but nothing on it can be deleted.
    ASSERT_TRUE (disk.makeReadOnly());

    auto result = MediaFolderMover::copyForMove (source, to, {});
    ASSERT_TRUE (result.failed.isEmpty());
    MediaFolderMover::completeMove (source, to, result);
    // A take counts as moved only when its original is gone. This one is complete in the new root
    // but still in the old one too.
    EXPECT_EQ (result.moved, 0);
    EXPECT_EQ (result.leftBehind, 1);
    EXPECT_TRUE (source.getChildFile ("Recordings/take 1.wav").existsAsFile());
    EXPECT_EQ (to.getChildFile ("Recordings/take 1.wav").loadFileAsString(), "take 1");
}

// Backups on another disk than the settings: the replaced Default is copied there and verified.
TEST_F (MediaFolderMoverTest, ARestoreWithBackupsOnAnotherDisk)
{
    ScopedTmpfs disk (home().getChildFile ("Music"), "16m");
    TONVIK_REQUIRE_TMPFS (disk);
    const auto defaultFolder = UserProfileManager::profileDir ("Default");
    // The profiles are set up once a process; a run of several tests has a new home since.
    ASSERT_TRUE (defaultFolder.createDirectory());
    ASSERT_TRUE (defaultFolder.getChildFile ("presets.xml").replaceWithText ("<PRESETS version=\"2\"/>"));
    // The snapshot, the backup and later.xml follow in this order: later.xml is in neither of the
    // first two, so a restored Default must not contain it.
    const auto original = tonvik::test::snapshotOf (defaultFolder);
    const auto zip = home().getChildFile ("backup.zip");
    juce::String error;
    ASSERT_TRUE (UserProfileManager::writeBackup (zip, error)) << error;
    defaultFolder.getChildFile ("later.xml").replaceWithText ("<LATER/>");

    ASSERT_TRUE (UserProfileManager::restoreBackupToDefault (zip, error)) << error;
    EXPECT_TRUE (tonvik::test::snapshotOf (defaultFolder) == original);
    const auto previous =
        UserProfileManager::backupsRoot().findChildFiles (juce::File::findDirectories, false, "Previous-*");
    // The replaced folder is set aside whole, and later.xml in it shows that work newer than the
    // backup is not lost by a restore.
    ASSERT_EQ (previous.size(), 1);
    EXPECT_TRUE (previous[0].getChildFile ("later.xml").existsAsFile());
}

// A real second process runs the settings page's move and is killed at every copied file,
// rename and removal in turn; the root that storage.xml names always holds every take, and
// choosing the same folder again completes the move.
TEST_F (MediaFolderMoverTest, AKilledMoveNeverLosesATake)
{
    const auto helper = tonvik::test::helperExecutable ("tonvik_storage_crash_helper");
    ASSERT_TRUE (helper.existsAsFile());

    int kills = 0;
    // The step number tells the helper where to die. The loop ends when the helper gets through
    // and exits with 0, so 40 is only an upper bound.
    for (int step = 1; step < 40; ++step)
    {
        SCOPED_TRACE (step);
        // Every round starts afresh: no target, new takes in the default folder, and an empty
        // chosen root, since the previous round had chosen the folder that is deleted here.
        to.getParentDirectory().deleteRecursively();
        for (auto* name : {"Recordings", "Jams", "Riffs"})
            from.getChildFile (name).deleteRecursively();
        ASSERT_TRUE (UserMediaPaths::setChosenRoot ({}));
        writeTakes();

        tonvik::test::Process process;
        ASSERT_TRUE (process.start ({helper.getFullPathName(), juce::String (step), "move",
                                     from.getFullPathName(), to.getFullPathName()}));
        ASSERT_TRUE (process.waitForExit (10000));
        if (process.exitCode() == 0)
            break;
        ASSERT_EQ (process.exitCode(), 128 + SIGKILL);
        ++kills;

        // The root may be the old or the new one, depending on whether the kill came before or
        // after the switch. It has to hold every take either way.
        const auto current = UserMediaPaths::root();
        expectTakesIn (current);

        // Before the switch the user would choose the same folder again. The remains of the killed
        // copy must not count as a problem or as conflicts.
        if (current == from)
        {
            ASSERT_EQ (MediaFolderMover::problemWith (from, to), "");
            auto again = MediaFolderMover::copyForMove (from, to, {});
            ASSERT_TRUE (again.failed.isEmpty() && again.conflicts.isEmpty());
            ASSERT_TRUE (UserMediaPaths::setChosenRoot (to));
            MediaFolderMover::completeMove (from, to, again);
        }
        // When the kill came after the switch this holds without another step, as every take had
        // been copied by then.
        expectTakesIn (to);
    }
    // This keeps the test from passing with a helper that exits with 0 on an early step.
    EXPECT_GE (kills, 6);
}
} // namespace
