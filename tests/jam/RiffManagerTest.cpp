/*
 * Exercises the jam and riff library end to end: reading jams.xml, changing entries, saving, and
 * handling the media folders that belong to them. Tests either write an index by hand through
 * writeJams or build entries through the library, then compare three things: the manager's memory,
 * the text of the index file, and the folders on disk. Constructing a RiffManager loads the index,
 * so a second instance shows what really reached the disk. Refused operations answer -1 or false,
 * and the tests then check that memory and files are unchanged. Two tests go further and kill a
 * helper process during a save or take the media drive away.
 */
#include "../storage/helpers/MediaDrive.h"
#include "jam/JamLibraryFile.h"
#include "jam/RiffManager.h"
#include "storage/MediaSaveTransaction.h"
#include "storage/UserMediaPaths.h"
#include "storage/UserProfileManager.h"
#include "support/TestSupport.h"
#include "support/TrashedFiles.h"

#include <csignal>

namespace
{
// Gives each test a temporary home with an initialised profile and no jams.xml, so entry indices
// start at 0 and the counts are exact.
class RiffManagerTest : public TempHomeTest
{
protected:
    void SetUp() override
    {
        // The base class goes first because the profile that ensureInitialised sets up has to land
        // in the temporary home. The index can be deleted only after that, when its path is known.
        TempHomeTest::SetUp();
        UserProfileManager::ensureInitialised();
        jamsFile().deleteFile(); // start from an empty library, not the starter jams
    }

    juce::File jamsFile() const { return UserProfileManager::currentDirectory().getChildFile ("jams.xml"); }
    // Parent of the jam folders. A new entry's folder is named after its storageId, an older
    // entry's after its jam name or its legacyFolder.
    juce::File sessions() const { return UserMediaPaths::jamSubfolder (false); }

    // Replaces the whole index. The root attributes are pasted straight behind "<JAMS", so they
    // must start with a space: " selected='1'" gives <JAMS selected='1'>. Nothing is escaped, so
    // the body has to be valid XML as passed.
    void writeJams (const juce::String& body, const juce::String& rootAttributes = {})
    {
        jamsFile().replaceWithText ("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<JAMS" + rootAttributes +
                                    ">" + body + "</JAMS>\n");
    }

    // Builds a well-formed storage id that is unique per number: id (10) ends in 000000000010.
    // Tests that need several entries rely on different numbers giving different ids.
    static juce::String id (int n)
    {
        return "entry-00000000-0000-4000-8000-" + juce::String (n).paddedLeft ('0', 12);
    }
};
} // namespace

TEST_F (RiffManagerTest, ReadingClampsValuesAndKnowsTheOlderDefaults)
{
    // Out-of-range numbers are pulled to the nearest limit and do not make the file unreadable:
    // barsA 0 becomes 1, barsB 40 becomes 12 and active 7 becomes 1.
    writeJams ("<JAM name=' One ' barsA='0' barsB='40' styleB='-3' drumKit='4' active='7' sampledKit='1'/>"
               "<JAM name='Two' bpm='10' numerator='0' denominator='3' sceneA='9' setupVersion='1'"
               " partNames='Intro;;Solo;Outro' sampledKit='1' drums='0'/>"
               "<JAM name='Three' partNames=';' sampledKit='0' bpm='nan' loopDb='inf' drumDb='nan'/>"
               "<JAM name='  '/>",
               " selected='1'");
    RiffManager library;
    // Four entries are written but three count. A blank name on its own drops just that entry,
    // whereas the nameless entry with a beatA in the next test makes the whole file unusable.
    ASSERT_EQ (library.getNumJams(), 3);
    const auto& one = *library.getJam (0);
    EXPECT_EQ (one.name, "One");
    EXPECT_EQ (one.barsA, 1);
    EXPECT_EQ (one.barsB, 12);
    EXPECT_EQ (one.styleB, 0);
    // Kit 4 is stored but 5 is read, so this value is mapped, not clamped. The older sampledKit
    // attribute counts where drumKit is absent: jam Two has sampledKit 1 and gets kit 1, while
    // here drumKit wins.
    EXPECT_EQ (one.drumKit, 5);
    EXPECT_EQ (one.activePart, 1);
    EXPECT_EQ (one.countIn, 0) << "a stored jam without countIn had none";
    // Without setupVersion the entry is no full setup, and a missing scene stays at -1. Jam Two
    // has setupVersion 1, so its missing sceneB reads as 0 instead.
    EXPECT_EQ (one.sceneA, -1);
    EXPECT_FALSE (one.fullSetup);

    const auto& two = *library.getJam (1);
    EXPECT_DOUBLE_EQ (two.bpm, 40.0);
    EXPECT_EQ (two.numerator, 1);
    EXPECT_EQ (two.denominator, 4);
    EXPECT_EQ (two.sceneA, 3);
    EXPECT_EQ (two.sceneB, 0) << "a full setup without sceneB means scene A of the rig";
    // Empty names are dropped before the list is cut to two: "Intro;;Solo;Outro" gives Intro and
    // Solo, not Intro and a blank. If nothing remains, as with ";" in jam Three, the names are
    // Verse and Chorus.
    EXPECT_EQ (two.partNames.joinIntoString ("|"), "Intro|Solo");
    EXPECT_EQ (two.drumKit, 1);
    EXPECT_FALSE (two.drumsB) << "drums B follows drums";

    EXPECT_EQ (library.getJam (2)->partNames.joinIntoString ("|"), "Verse|Chorus");
    EXPECT_EQ (library.getJam (2)->drumKit, 0);
    EXPECT_DOUBLE_EQ (library.getJam (2)->bpm, 120.0) << "not a number reads as the default";
    EXPECT_FLOAT_EQ (library.getJam (2)->loopDb, -8.0f);
    EXPECT_FLOAT_EQ (library.getJam (2)->drumDb, -10.0f);
    // The selected attribute is a zero-based index here. With no lastLoadedId in the file, the
    // last loaded jam falls back to the same entry.
    EXPECT_EQ (library.getSelectedJamIndex(), 1);
    EXPECT_EQ (library.getLastLoadedJamIndex(), 1) << "files from before lastLoadedId";
}

// One bad entry condemns the whole file, because a partly read library would drop the user's other
// jams at its next save. While the file is unusable the manager stays empty and every write tried
// here is refused.
TEST_F (RiffManagerTest, UnusableFilesAreNeitherLoadedNorEverWritten)
{
    const auto good = "<JAM name='a' storageId='" + id (1) + "'/>";
    // One problem per body: names equal but for case, one storageId used twice, a storageId
    // together with a legacyFolder, a legacyFolder with a colon, a beat without a name, and a
    // storageId containing path steps.
    const juce::String cases[] = {
        "<JAM name='Same'/><JAM name='same'/>",
        "<JAM name='a' storageId='" + id (10) + "'/><JAM name='b' storageId='" +
            id (10).toUpperCase().replace ("ENTRY", "entry") + "'/>",
        "<JAM name='a' storageId='" + id (2) + "' legacyFolder='a'/>",
        "<JAM name='a' legacyFolder='x:y'/>",
        "<JAM name='' beatA='{}'/>",
        "<JAM name='a' storageId='entry-../../etc'/>",
    };
    for (const auto& body : cases)
    {
        writeJams (body);
        // Taken before the manager exists, so a rewrite during loading would show up as well as
        // one by addJam or saveJamsToDisk.
        const auto before = jamsFile().loadFileAsString();
        RiffManager library;
        EXPECT_EQ (library.getNumJams(), 0) << body;
        EXPECT_EQ (library.getUnreadableIndexFiles().size(), 1) << body;
        EXPECT_EQ (library.addJam ("New", {}), -1);
        EXPECT_FALSE (library.saveJamsToDisk());
        EXPECT_EQ (jamsFile().loadFileAsString(), before) << body;
    }

    // The body is the one that loads without trouble further down, so the version attribute alone
    // causes the refusal. Selecting a jam is tried here because it is another call that could end
    // in a save.
    writeJams (good, " version='2'");
    const auto newer = jamsFile().loadFileAsString();
    RiffManager library;
    EXPECT_FALSE (library.setSelectedJamIndex (0));
    EXPECT_EQ (jamsFile().loadFileAsString(), newer);

    // Reuses the same manager on purpose: loadFromDisk has to clear the unreadable state left by
    // the newer file, or the library would stay locked until a restart.
    writeJams (good);
    library.loadFromDisk();
    EXPECT_EQ (library.getNumJams(), 1) << "a later load decides again";
    EXPECT_TRUE (library.getUnreadableIndexFiles().isEmpty());
}

TEST_F (RiffManagerTest, SizeAndCountLimitsOfTheFile)
{
    // Exactly 8 MiB is read; one byte more is refused.
    const juce::String head = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<JAMS><JAM name='a' pad='";
    const juce::String tail = "'/></JAMS>\n";
    // Pads one attribute until the file has exactly the wanted size. The text is plain ASCII, so
    // characters equal bytes, and "\n" is passed as the line ending because JUCE's default of
    // "\r\n" would add a byte per line and miss the limit.
    auto sized = [&] (int total)
    {
        jamsFile().replaceWithText (
            head + juce::String::repeatedString ("x", total - head.length() - tail.length()) + tail, false,
            false, "\n");
    };
    sized (8 * 1024 * 1024);
    EXPECT_EQ (RiffManager().getNumJams(), 1);
    sized (8 * 1024 * 1024 + 1);
    EXPECT_EQ (RiffManager().getUnreadableIndexFiles().size(), 1);

    // Names and ids all differ, so the number of entries is the one thing that can get this file
    // refused.
    juce::String many;
    for (int i = 0; i < RiffManager::maxEntries; ++i)
        many << "<JAM name='j" << i << "' storageId='" << id (i) << "'/>";
    writeJams (many);
    RiffManager full;
    ASSERT_EQ (full.getNumJams(), RiffManager::maxEntries);
    EXPECT_EQ (full.addJam ("one more", {}), -1) << "the reader refuses a 10,001st entry";
    // Number 20000 lies outside the ids already used, which run from 0 to maxEntries - 1. The
    // refusal therefore comes from the count and not from a repeated id.
    writeJams (many + "<JAM name='extra' storageId='" + id (20000) + "'/>");
    EXPECT_EQ (RiffManager().getUnreadableIndexFiles().size(), 1);
}

// Saving applies the reader's own limits. Otherwise a save could succeed and leave an index that
// the next start refuses, taking every jam with it.
TEST_F (RiffManagerTest, SaveRefusesAFileItsReaderWouldRefuse)
{
    RiffManager library;
    ASSERT_GE (library.addJam ("Big", {}), 0);
    auto jam = *library.getJam (0);
    // 9 MiB in one field puts the index over the 8 MiB that the reader accepts.
    jam.preset = juce::String::repeatedString ("p", 9 * 1024 * 1024);
    const auto before = jamsFile().loadFileAsString();
    EXPECT_FALSE (library.updateJam (0, jam));
    EXPECT_EQ (jamsFile().loadFileAsString(), before);
    // The manager has to take back its in-memory change as well, or the next unrelated save would
    // fail over the same preset.
    EXPECT_TRUE (library.getJam (0)->preset.isEmpty());

    // The long preset is cleared first, so the second refusal can come only from the unreadable
    // beat.
    jam.preset = {};
    jam.beatA = "{not a beat}";
    EXPECT_FALSE (library.updateJam (0, jam));
}

// Links are compared as whole names with their case: "british rock" and "British Rock 2" are
// different presets and must not follow the rename.
TEST_F (RiffManagerTest, ARenamedPresetsLinksFollowItOnlyWhenTheWholeSaveSucceeds)
{
    RiffManager library;
    // The first pair is spelt out to give the braced list its element type; the others are
    // converted to it.
    for (const auto& [name, preset] : {std::pair<const char*, const char*>{"One", "British Rock"},
                                       {"Two", "british rock"},
                                       {"Three", "British Rock 2"},
                                       {"Four", "British Rock"}})
    {
        const auto index = library.addJam (name, {});
        ASSERT_GE (index, 0);
        // addJam takes only a name and a group, so the preset goes in through a changed copy and
        // updateJam.
        auto jam = *library.getJam (index);
        jam.preset = preset;
        ASSERT_TRUE (library.updateJam (index, jam));
    }
    const auto presets = [] (const RiffManager& jams)
    {
        juce::StringArray links;
        for (int i = 0; i < jams.getNumJams(); ++i)
            links.add (jams.getJam (i)->preset);
        return links;
    };
    const juce::StringArray before{"British Rock", "british rock", "British Rock 2", "British Rock"};

    // A save the reader would refuse fails whole: memory and file keep the old links.
    const auto file = jamsFile().loadFileAsString();
    // 9 << 20 is 9437184 characters, more than the 8388608 bytes allowed, and two jams would carry
    // the new name.
    EXPECT_FALSE (library.rewritePresetLinks ("British Rock", juce::String::repeatedString ("p", 9 << 20)));
    EXPECT_EQ (presets (library), before);
    EXPECT_EQ (jamsFile().loadFileAsString(), file);
    EXPECT_FALSE (library.rewritePresetLinks ("Gone", "Brit Rock")) << "nothing linked";
    EXPECT_EQ (jamsFile().loadFileAsString(), file);

    // Both names are trimmed before use. Without that the old one would match nothing and the new
    // one would be stored with its trailing spaces.
    EXPECT_TRUE (library.rewritePresetLinks (" British Rock ", "Brit Rock  "));
    const juce::StringArray after{"Brit Rock", "british rock", "British Rock 2", "Brit Rock"};
    EXPECT_EQ (presets (library), after);
    // A fresh manager reads the file again, which proves that the new links were saved and not
    // just held in memory.
    EXPECT_EQ (presets (RiffManager()), after);
}

// Names and groups are trimmed and compared without regard to case, but the spelling first stored
// is what stays visible.
TEST_F (RiffManagerTest, AddRenameGroupAndUpdateCompareNamesIgnoringCase)
{
    RiffManager library;
    const auto a = library.addJam ("  Blues  ", " Practice ");
    ASSERT_EQ (a, 0);
    const auto& jam = *library.getJam (0);
    EXPECT_EQ (jam.name, "Blues");
    EXPECT_EQ (jam.group, "Practice");
    EXPECT_TRUE (JamLibraryFile::isStorageId (jam.storageId));
    // The folder is made together with the entry and named after the storageId, so a later rename
    // need not move any media.
    EXPECT_TRUE (sessions().getChildFile (jam.storageId).isDirectory());

    EXPECT_EQ (library.addJam ("blues", {}), -1);
    EXPECT_EQ (library.findJamIndex ("BLUES"), 0);
    ASSERT_EQ (library.addJam ("Rock", {}), 1);
    // Renaming answers with the entry's index, or -1 when another jam holds the name. The entry
    // itself is left out of that comparison, so changing only the case works.
    EXPECT_EQ (library.renameJam (1, "BLUES"), -1);
    EXPECT_EQ (library.renameJam (0, "blues"), 0) << "a jam may take its own name in another case";

    // Refused although no jam uses it as a group: the word is reserved in any case.
    EXPECT_FALSE (library.setJamGroup (1, "ungrouped"));
    // A group that already exists keeps its first spelling. Jam 0 brought in "Practice", so
    // "PRACTICE" joins it and getJamGroups still lists one group.
    EXPECT_TRUE (library.setJamGroup (1, "PRACTICE"));
    EXPECT_EQ (library.getJam (1)->group, "Practice");
    EXPECT_EQ (library.getJamGroups().joinIntoString (","), "Practice");

    // updateJam stores settings such as barsA but ignores the name and group in the copy; those
    // change through renameJam and setJamGroup, which check for clashes.
    auto changed = *library.getJam (1);
    changed.name = "Renamed";
    changed.group = "Other";
    changed.barsA = 7;
    changed.audioGeneration = "g1";
    ASSERT_TRUE (library.updateJam (1, changed));
    // An empty audioGeneration does not erase the stored one. A caller holding an older copy of
    // the jam can save its settings without losing "g1".
    changed.audioGeneration = {};
    ASSERT_TRUE (library.updateJam (1, changed));
    EXPECT_EQ (library.getJam (1)->name, "Rock");
    EXPECT_EQ (library.getJam (1)->group, "Practice");
    EXPECT_EQ (library.getJam (1)->audioGeneration, "g1");

    RiffManager reread;
    ASSERT_EQ (reread.getNumJams(), 2);
    EXPECT_EQ (reread.getJam (1)->barsA, 7);
    EXPECT_TRUE (reread.getUnreadableIndexFiles().isEmpty());
}

TEST_F (RiffManagerTest, RenamingAnOlderEntryKeepsItsFolderAsLegacyFolder)
{
    // An entry without a storageId finds its folder by its name, so the folder "Old Jam" belongs
    // to it as soon as the index is read.
    writeJams ("<JAM name='Old Jam'/>");
    sessions().getChildFile ("Old Jam").createDirectory();
    sessions().getChildFile ("Old Jam/A.wav").replaceWithText ("take");
    RiffManager library;
    ASSERT_TRUE (library.getJam (0)->hasA);
    ASSERT_EQ (library.renameJam (0, "New Name"), 0);
    EXPECT_EQ (library.getJam (0)->legacyFolder, "Old Jam");
    // Asked for under the new name, the take still comes from the old folder. Without the
    // legacyFolder entry, the rename would cut the jam off from its recordings.
    EXPECT_EQ (library.getJamSectionFile ("New Name", RiffRecorder::sectionA).loadFileAsString(), "take");

    // A name starting with ".deleted-" gets no folder at all: getJamFolder answers with an empty
    // File.
    writeJams ("<JAM name='.deleted-x'/>");
    library.loadFromDisk();
    EXPECT_EQ (library.getJamFolder (".deleted-x"), juce::File());
}

TEST_F (RiffManagerTest, DuplicateCopiesRegularFilesIntoTheNextFreeName)
{
    RiffManager library;
    // "Blues copy" and "Blues copy 2" are taken beforehand, so the search for a free name has to
    // go on to "Blues copy 3".
    ASSERT_EQ (library.addJam ("Blues", "Slow"), 0);
    ASSERT_EQ (library.addJam ("Blues copy", {}), 1);
    ASSERT_EQ (library.addJam ("Blues copy 2", {}), 2);
    const auto source = library.getJamFolder ("Blues");
    source.getChildFile ("A.wav").replaceWithText ("a");
    source.getChildFile ("B.wav").replaceWithText ("b");
    // A link inside the source folder points at a file outside it. Following it would copy foreign
    // content into the new jam, so the duplicate must not contain link.wav in any form.
    const auto secret = home().getChildFile ("secret.txt");
    secret.replaceWithText ("not jam media");
    ASSERT_TRUE (secret.createSymbolicLink (source.getChildFile ("link.wav"), true));

    const auto copy = library.duplicateJam (0);
    ASSERT_EQ (copy, 3);
    EXPECT_EQ (library.getJam (copy)->name, "Blues copy 3");
    EXPECT_EQ (library.getJam (copy)->group, "Slow");
    const auto target = library.getJamFolder ("Blues copy 3");
    EXPECT_EQ (target.getChildFile ("A.wav").loadFileAsString(), "a");
    EXPECT_EQ (target.getChildFile ("B.wav").loadFileAsString(), "b");
    EXPECT_FALSE (target.getChildFile ("link.wav").exists());
}

// The selection is an index, so deleting an earlier entry has to shift it. With c selected at 2,
// removing a leaves c at 1; removing c itself leaves nothing selected, which is -1.
TEST_F (RiffManagerTest, DeleteMovesTheSelectionAndRefusesLinkedFolders)
{
    RiffManager library;
    for (auto name : {"a", "b", "c"})
        library.addJam (name, {});
    library.setSelectedJamIndex (2);
    // Fetched before the delete, because the folder is looked up by jam name and the name is gone
    // afterwards.
    const auto folderA = library.getJamFolder ("a");
    ASSERT_TRUE (library.deleteJam (0));
    EXPECT_FALSE (folderA.exists());
    EXPECT_EQ (library.getSelectedJamIndex(), 1);
    ASSERT_TRUE (library.deleteJam (1));
    EXPECT_EQ (library.getSelectedJamIndex(), -1);

    // A jam folder replaced by a link to elsewhere is never deleted through.
    const auto folderB = library.getJamFolder ("b");
    const auto elsewhere = home().getChildFile ("elsewhere");
    elsewhere.getChildFile ("keep.txt").create();
    // The real folder must go first so that the link can take its exact path.
    folderB.deleteRecursively();
    ASSERT_TRUE (elsewhere.createSymbolicLink (folderB, true));
    // The refusal also keeps the entry in the library, so the jam does not vanish while its folder
    // is still in place.
    EXPECT_FALSE (library.deleteJam (0));
    EXPECT_EQ (library.getNumJams(), 1);
    EXPECT_TRUE (elsewhere.getChildFile ("keep.txt").existsAsFile());
}

// A delete never deletes a take outright: a jam's or a riff's folder with files in it goes to the
// Trash, or where no trash takes it stays aside in the media folder, and the library says where.
TEST_F (RiffManagerTest, ADeletedEntrysFilesGoToTheTrashOrStayAsideNeverAway)
{
    RiffManager library;
    // Wraps the jam and riff calls in one shape, so both kinds run through the same three
    // deletions and cannot drift apart in behaviour. The lambdas refer to the library above and
    // must not outlive it.
    struct Kind
    {
        const char* what;
        std::function<int (const juce::String&)> add;
        std::function<juce::File (const juce::String&)> folder;
        std::function<bool (int)> remove;
        juce::File root;
    };
    const Kind kinds[] = {
        {"jam", [&] (const juce::String& n) { return library.addJam (n, {}); },
         [&] (const juce::String& n) { return library.getJamFolder (n); },
         [&] (int i) { return library.deleteJam (i); }, library.getJamsRoot()},
        {"riff", [&] (const juce::String& n) { return library.addRiff (n); },
         [&] (const juce::String& n) { return library.getRiffFolder (n); },
         [&] (int i) { return library.deleteRiff (i); }, library.getRiffsRoot()},
    };
    const auto homeTrash = Trash::homeTrash();
    for (const auto& kind : kinds)
    {
        SCOPED_TRACE (kind.what);
        // With takes, one of them kept aside by an earlier clear: all go to the Trash together.
        const auto index = kind.add ("Takes");
        ASSERT_GE (index, 0);
        // Kept from before the delete: the Trash copy is looked up by this original path, and the
        // library no longer answers for the name afterwards.
        const auto folder = kind.folder ("Takes");
        ASSERT_TRUE (folder.getChildFile ("A.wav").replaceWithText ("take A"));
        ASSERT_TRUE (folder.getChildFile ("A (kept 2026-12-18 09.22.04).wav").replaceWithText ("kept A"));
        ASSERT_TRUE (kind.remove (index));
        EXPECT_FALSE (folder.exists());
        const auto trashed = tonvik::test::trashedCopyOf (folder);
        EXPECT_EQ (library.getDeletedMediaPlace(), trashed);
        EXPECT_EQ (trashed.getChildFile ("A.wav").loadFileAsString(), "take A");
        EXPECT_EQ (trashed.getChildFile ("A (kept 2026-12-18 09.22.04).wav").loadFileAsString(), "kept A");

        // Without files: the folder simply goes.
        const auto empty = kind.add ("Empty");
        ASSERT_GE (empty, 0);
        const auto emptyFolder = kind.folder ("Empty");
        ASSERT_TRUE (kind.remove (empty));
        EXPECT_FALSE (emptyFolder.exists());
        // The place reported by the previous delete must be cleared, or the user would be sent to
        // the takes of another entry.
        EXPECT_EQ (library.getDeletedMediaPlace(), juce::File());
        EXPECT_EQ (tonvik::test::trashedCopyOf (emptyFolder), juce::File());

        // No trash takes it: it stays aside beside the other entries' folders.
        ASSERT_TRUE (homeTrash.deleteRecursively() && homeTrash.replaceWithText ("in the way"));
        // By now a plain file sits where the Trash folder belongs, so nothing can be moved into it
        // and the delete has to fall back to keeping the folder aside.
        const auto last = kind.add ("Last");
        ASSERT_GE (last, 0);
        const auto lastFolder = kind.folder ("Last");
        ASSERT_TRUE (lastFolder.getChildFile ("B.wav").replaceWithText ("take B"));
        ASSERT_TRUE (kind.remove (last));
        const auto kept = library.getDeletedMediaPlace();
        EXPECT_EQ (kept.getParentDirectory(), kind.root);
        // The kept folder carries the original folder name plus a " (kept " suffix, so it can be
        // matched to its entry without taking over a live folder's path.
        EXPECT_TRUE (kept.getFileName().startsWith (lastFolder.getFileName() + " (kept "))
            << kept.getFileName();
        EXPECT_EQ (kept.getChildFile ("B.wav").loadFileAsString(), "take B");
        // Removes the blocking file so that the riff round again starts with a usable Trash.
        ASSERT_TRUE (homeTrash.deleteFile());
    }
}

// A helper process saves a jam and is killed part way, then a second one loads the library. Takes
// A and B must afterwards come from the same save, either both old or both new.
TEST_F (RiffManagerTest, AJamSaveKilledMidwayKeepsOneWholePairOfTakes)
{
    // Killed before its generation reached jams.xml, the save is undone; killed after, it stands.
    for (const bool recorded : {false, true})
    {
        tonvik::test::Process helper;
        const auto output = home().getChildFile ("helper.txt");
        ASSERT_TRUE (
            helper.start ({tonvik::test::helperExecutable ("tonvik_jam_save_helper").getFullPathName(),
                           recorded ? "record" : "keep"},
                          output));
        // Waits for the helper's "ready" line instead of a fixed time. The loop also ends when the
        // helper exits or 20 seconds pass, so a broken helper fails the next assertion and does
        // not hang the run.
        const auto until = juce::Time::getMillisecondCounter() + 20000;
        while (!output.loadFileAsString().contains ("ready") && helper.isRunning() &&
               juce::Time::getMillisecondCounter() < until)
            juce::Thread::sleep (10);
        ASSERT_TRUE (output.loadFileAsString().contains ("ready"))
            << output.loadFileAsString() << " exit " << (helper.waitForExit (1000) ? helper.exitCode() : -1);
        // SIGKILL cannot be caught, so the helper gets no chance to tidy up and leaves the files
        // exactly as they stood at that moment.
        helper.signal (SIGKILL);
        ASSERT_TRUE (helper.waitForExit (5000));

        // The helper prints the jam's folder behind "ready ", so that is the path to inspect.
        const juce::File folder (
            output.loadFileAsString().fromFirstOccurrenceOf ("ready ", false, false).trim());
        ASSERT_TRUE (folder.isDirectory()) << folder.getFullPathName();
        // Loading happens in a process of its own, as after a real restart, and it is this load
        // that settles the interrupted save.
        tonvik::test::Process load;
        ASSERT_TRUE (load.start (
            {tonvik::test::helperExecutable ("tonvik_jam_save_helper").getFullPathName(), "load"}));
        ASSERT_TRUE (load.waitForExit (20000));
        EXPECT_EQ (load.exitCode(), 0);
        const auto a = folder.getChildFile ("A.wav");
        const auto b = folder.getChildFile ("B.wav");
        if (recorded)
        {
            // 48000 * 4 is 192000 bytes, far more than the five bytes of "old A", so size alone
            // tells a new take from an old one.
            EXPECT_GT (a.getSize(), 48000 * 4) << "the new take A";
            EXPECT_GT (b.getSize(), 48000 * 4) << "the new take B";
        }
        else
        {
            EXPECT_EQ (a.loadFileAsString(), "old A");
            EXPECT_EQ (b.loadFileAsString(), "old B");
        }
        // Whichever way the save was settled, its journal must be gone, or a later load would find
        // it and try to settle the save again.
        EXPECT_FALSE (folder.getChildFile (MediaSaveTransaction::journalName).exists());
    }
}

TEST_F (RiffManagerTest, JamSettingsGoBetweenTheLibraryAndTheLooper)
{
    RiffRecorder recorder;
    RiffManager::Jam jam;
    // Play mode 2 and active part 1 do not fit a jam without a second part. With twoParts off,
    // both come back as part A.
    jam.playMode = 2;
    jam.twoParts = false;
    jam.activePart = 1;
    jam.drumKit = 4;
    jam.loopDb = -60.0f;
    jam.countIn = 2;
    jam.styleA = 44;
    jam.armB = true;
    RiffManager::applyJamSettingsToRecorder (recorder, jam);
    EXPECT_EQ (recorder.getPlayMode(), RiffRecorder::onlyA);
    EXPECT_EQ (recorder.getActiveSection(), RiffRecorder::sectionA);
    EXPECT_EQ (recorder.getDrumKit(), 5);
    EXPECT_FALSE (recorder.isSectionArmed (RiffRecorder::sectionB)) << "a disabled B cannot be armed";

    const auto captured = RiffManager::captureJamFromRecorder (recorder);
    EXPECT_EQ (captured.styleA, 44);
    EXPECT_EQ (captured.countIn, 2);
    // The looper limits the level on the way in: -60 dB was applied and -40 dB is captured.
    EXPECT_FLOAT_EQ (captured.loopDb, -40.0f);
    EXPECT_FALSE (captured.twoParts);
    EXPECT_FALSE (captured.fullSetup);
}

// A new jam or riff makes its folder on the media drive: while the drive is away neither is added,
// and nothing is made where it was, which would put the media folder back on the local disk.
TEST_F (RiffManagerTest, WhileTheMediaDriveIsAwayNoJamOrRiffIsAddedAndNothingIsMadeWhereItWas)
{
    const auto drive = home().getChildFile ("Drive");
    ASSERT_TRUE (drive.createDirectory());
    ASSERT_TRUE (UserMediaPaths::setChosenRoot (drive));
    struct Case
    {
        const char* what;
        std::function<int (RiffManager&, const juce::String&)> add;
        std::function<int (const RiffManager&)> count;
    };
    const std::vector<Case> cases{
        {"a jam", [] (RiffManager& l, const juce::String& name) { return l.addJam (name, {}); },
         [] (const RiffManager& l) { return l.getNumJams(); }},
        {"a riff", [] (RiffManager& l, const juce::String& name) { return l.addRiff (name); },
         [] (const RiffManager& l) { return l.getNumRiffs(); }},
    };
    int way = 0;
    const auto cannot = MediaDrive::forEachWay (
        drive, {MediaDrive::Away::movedAway, MediaDrive::Away::emptyFolderLeft, MediaDrive::Away::unmounted},
        [&] (MediaDrive& media)
        {
            // Entries from earlier rounds stay in the index. A new name per round ("Added 1",
            // "Added 2") makes sure that a refusal comes from the absent drive and not from a
            // duplicate name.
            const auto name = "Added " + juce::String (++way);
            // Loaded while the drive is still there, so the test covers a drive that disappears
            // under a running library.
            RiffManager library;
            ASSERT_TRUE (media.takeAway());
            for (const auto& c : cases)
            {
                const auto before = c.count (library);
                EXPECT_EQ (c.add (library, name), -1) << c.what;
                EXPECT_EQ (c.count (library), before) << c.what;
            }
            // Has to be checked before putBack, which changes the very place being looked at.
            EXPECT_TRUE (media.placeUntouched()) << "nothing is made where the drive was";

            ASSERT_TRUE (media.putBack());
            for (const auto& c : cases)
                EXPECT_GE (c.add (library, name), 0) << c.what << " is added once the drive is back";
        });
    // Unmounting may not be possible on the machine running the tests. The skip comes last, so the
    // other ways have already been checked by then.
    if (cannot.isNotEmpty())
        GTEST_SKIP() << "The unmounted drive was not tried: " << cannot;
}
