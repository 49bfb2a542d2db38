/*
 * Tests how PresetManager keeps presets.xml correct while several writers share it. Most tests
 * open a store on the profile folder, edit it, and then compare three views: the store in memory,
 * a second store that reads the file afresh, and the raw XML. RigLibraryWriter, further stores,
 * save snapshots and helper processes act as the other writers. A save first takes in what changed
 * in the file since the store last read or wrote it, then writes the result; a file it cannot
 * accept must stay as it is. Later tests cover failed writes, saves made in the background, and
 * writers that run at the same time or are killed.
 */
#include "support/TestSupport.h"

#include "PresetLibraryFixtures.h"
#include "helpers/ScopedTmpfs.h"
#include "engine/rig/RigLibraryWriter.h"
#include "storage/PresetManager.h"
#include "storage/UserProfileManager.h"

#include <functional>

#include <sys/stat.h>

using namespace presetfixtures;

namespace
{
// Each test starts with a profile folder that has no presets.xml, so the first preset saved gets
// index 0 and the indexes in the tests can be written as plain numbers.
class PresetManagerTest : public TempHomeTest
{
protected:
    void SetUp() override
    {
        TempHomeTest::SetUp();
        folder = UserProfileManager::currentDirectory();
        folder.getChildFile ("presets.xml").deleteFile(); // start without the starter library
    }

    juce::File libraryFile() const { return folder.getChildFile ("presets.xml"); }

    juce::File folder;
};
} // namespace

// savePreset returns the index of the preset and trims name and group, so "  Lead " in " Live "
// becomes "Lead" in "Live". saveToDisk is not called: the reloaded store still finds the favourite
// and the recent entry, so those two edits write to disk by themselves.
TEST_F (PresetManagerTest, WritesTheLibraryFormatAndReadsItBack)
{
    PresetManager store (folder);
    EXPECT_TRUE (store.isWritable());
    EXPECT_EQ (store.savePreset (preset ("  Lead ", " Live ")), 0);
    EXPECT_EQ (store.savePreset (preset ("Clean")), 1);
    store.toggleFavorite (0);
    store.addRecent (1);

    const auto text = libraryFile().loadFileAsString();
    EXPECT_TRUE (
        text.startsWith ("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\r\n\r\n<PRESETS version=\"2\""));
    // Pins the exact layout, with CRLF line ends, an indent of two spaces, and the group declared
    // ahead of the presets. The text helpers in the fixtures build their documents in this same
    // layout.
    EXPECT_TRUE (text.contains ("\r\n  <GROUP name=\"Live\"/>\r\n  <PRESET name=\"Lead\" group=\"Live\""));
    EXPECT_TRUE (text.contains ("</PRESET>\r\n  <PRESET name=\"Clean\""));
    EXPECT_TRUE (text.contains ("<FAVORITES>"));

    PresetManager reloaded (folder);
    ASSERT_EQ (reloaded.getNumPresets(), 2);
    EXPECT_EQ (reloaded.getPresetName (0), "Lead");
    EXPECT_EQ (reloaded.getPresetGroup (0), "Live");
    EXPECT_EQ (reloaded.getPreset (0)->slots[0].state, preset ("Lead").slots[0].state);
    EXPECT_EQ (reloaded.getFavoriteIndexes(), juce::Array<int> ({0}));
    EXPECT_EQ (reloaded.getRecentIndexes(), juce::Array<int> ({1}));
}

// With no presets, the line that would hold them shrinks to its two spaces. The exact match makes
// a change of this layout show up as a failure.
TEST_F (PresetManagerTest, EmptyLibraryLeavesOnlyTheIndentOnThePresetLine)
{
    PresetManager store (folder);
    ASSERT_TRUE (store.saveToDisk());
    EXPECT_TRUE (libraryFile().loadFileAsString().contains ("\">\r\n  \r\n  <FAVORITES/>"));
}

TEST_F (PresetManagerTest, LoadRulesForGroupsNamesAndVersions)
{
    auto grouped = preset ("B", "Undeclared");
    // The root has no version attribute, so the file loads as version 1. Labels and group names
    // are trimmed, which turns " Live " and "Live" into one group. "Undeclared" is named only by
    // the preset and is added after the declared groups, giving two in all. The favourite "Gone"
    // matches no preset and is dropped, so B at index 0 is what remains.
    libraryFile().replaceWithText (
        "<PRESETS ungroupedLabel=\" Loose \"><GROUP name=\" Live \"/><GROUP name=\"Live\"/>" +
        presetElement (grouped) +
        "<FAVORITES><NAME>Gone</NAME><NAME>B</NAME></FAVORITES>"
        "<RECENTS><NAME>B</NAME><NAME>x</NAME></RECENTS></PRESETS>");

    PresetManager store (folder);
    EXPECT_TRUE (store.isWritable());
    EXPECT_EQ (store.getUngroupedLabel(), "Loose");
    EXPECT_EQ (store.getNumGroups(), 2);
    EXPECT_EQ (store.getGroupName (0), "Live");
    EXPECT_EQ (store.getGroupName (1), "Undeclared");
    EXPECT_EQ (store.getFavoriteIndexes(), juce::Array<int> ({0}));

    ASSERT_TRUE (store.saveToDisk()); // a version-1 file is written back as version 2
    EXPECT_TRUE (libraryFile().loadFileAsString().contains ("<PRESETS version=\"2\""));
}

// Runs each kind of file the store must refuse through the same checks: no edit succeeds, no
// preset or group is shown, and the file stays the same. A single unreadable preset is enough to
// refuse the whole library, because saving without it would drop it from the file.
TEST_F (PresetManagerTest, RefusedFilesStayByteIdenticalAndNothingIsSavedForTheRun)
{
    juce::Array<RigPreset> full;
    // One more than the limit of 1024. The states are only 8 bytes each, which keeps the document
    // small, so it is the count that gets it refused and not its size.
    for (int i = 0; i < 1025; ++i)
        full.add (preset ("P" + juce::String (i), {}, 8, i));
    juce::Array<RigPreset> newer;
    newer.add (preset ("Newer"));
    juce::Array<RigPreset> withBadPreset;
    withBadPreset.add (preset ("Good"));
    withBadPreset.add (unreadable ("Bad"));

    const struct
    {
        const char* label;
        juce::String content;
        juce::int64 sparseSize; // > 0: a file of this size instead of content
        const char* fxMessage;  // nullptr: the FX writer may save into it
    } cases[] = {
        {"damaged", "<PRESETS version=\"2\"><PRESET name=", 0,
         "Your Tonvik library could not be read, so it was left unchanged."},
        {"entity", "<!DOCTYPE PRESETS [<!ENTITY x \"y\">]><PRESETS version=\"2\"/>", 0,
         "Your Tonvik library could not be read, so it was left unchanged."},
        {"wrong root", "<SETLISTS version=\"2\"/>", 0,
         "Your Tonvik library could not be read, so it was left unchanged."},
        {"processing instruction", "<PRESETS version=\"2\"><?x?>n</PRESETS>", 0,
         "Your Tonvik library could not be read, so it was left unchanged."},
        {"deep nesting",
         "<PRESETS version=\"2\">" + juce::String::repeatedString ("<GROUP>", 30000) +
             juce::String::repeatedString ("</GROUP>", 30000) + "</PRESETS>",
         0, "Your Tonvik library could not be read, so it was left unchanged."},
        {"oversized", {}, PresetManager::maxFileBytes + 1, "Your Tonvik library is too large to update."},
        {"over-full", libraryText (full), 0, "Your Tonvik library is full (1024 presets)."},
        {"newer", libraryText (newer, "3"), 0,
         "Your Tonvik library was saved by a newer Tonvik. Update Tonvik FX to save into it."},
        {"unreadable preset", libraryText (withBadPreset), 0, nullptr},
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.label);
        libraryFile().deleteFile();
        if (c.sparseSize > 0)
        {
            // Moving to the last position and writing one byte gives a file of the full size
            // without writing its content. For maxFileBytes + 1 the byte goes to offset
            // maxFileBytes.
            juce::FileOutputStream out (libraryFile());
            ASSERT_TRUE (out.setPosition (c.sparseSize - 1));
            out.writeByte ('x');
        }
        else
        {
            libraryFile().replaceWithText (c.content);
        }
        juce::MemoryBlock before;
        if (c.sparseSize == 0)
        {
            libraryFile().loadFileAsData (before);
        }
        // Taken before the store opens the file, so that even a rewrite with identical bytes would
        // be noticed.
        const auto modifiedBefore = libraryFile().getLastModificationTime();

        PresetManager store (folder);
        EXPECT_FALSE (store.isWritable());
        // The preset itself is valid; it is the refused file that makes the save return -1. The
        // preset must not stay in memory either, hence the count of 0 that follows.
        EXPECT_EQ (store.savePreset (preset ("Mine")), -1);
        EXPECT_EQ (store.getNumPresets(), 0);
        EXPECT_EQ (store.addGroup ("Later"), -1); // nothing is shown that would be gone at the next start
        EXPECT_EQ (store.getNumGroups(), 0);
        EXPECT_FALSE (store.saveToDisk());

        // The case without a message is a file the FX writer may save into. It is skipped here
        // because a successful save would change the file and break the comparison below.
        if (c.fxMessage != nullptr)
        {
            EXPECT_EQ (RigLibraryWriter::savePreset (preset ("From FX")), c.fxMessage);
        }

        EXPECT_EQ (libraryFile().getLastModificationTime(), modifiedBefore);
        // Oversized files are compared by length alone, which avoids loading them into memory.
        if (c.sparseSize == 0)
        {
            juce::MemoryBlock after;
            libraryFile().loadFileAsData (after);
            EXPECT_EQ (after, before);
        }
        else
        {
            EXPECT_EQ (libraryFile().getSize(), c.sparseSize);
        }
    }
}

// Tests the limit from the inside: 1024 presets load, a further one is refused, and its group "New
// Group" must not remain behind from the refused save. Saving "P7" again returns its existing
// index 7, because a replacement does not raise the count.
TEST_F (PresetManagerTest, ALibraryOf1024PresetsLoadsButRefusesTheNext)
{
    juce::Array<RigPreset> presets;
    for (int i = 0; i < 1024; ++i)
        presets.add (preset ("P" + juce::String (i), {}, 8, i));
    libraryFile().replaceWithText (libraryText (presets));

    PresetManager store (folder);
    ASSERT_TRUE (store.isWritable());
    ASSERT_EQ (store.getNumPresets(), 1024);
    EXPECT_EQ (store.savePreset (preset ("One Too Many", "New Group")), -1);
    EXPECT_EQ (store.getNumPresets(), 1024);
    EXPECT_EQ (store.getNumGroups(), 0);
    EXPECT_EQ (store.savePreset (preset ("P7")), 7); // replacing stays possible
}

TEST_F (PresetManagerTest, EditingOperationsFollowTheirRules)
{
    PresetManager store (folder);
    store.savePreset (preset ("A", "Live"));
    store.savePreset (preset ("B"));
    store.toggleFavorite (0);
    store.addRecent (0);

    // The name "A" is taken by the other preset, so the rename is refused and B keeps its name.
    EXPECT_EQ (store.renamePreset (1, "A"), -1);
    EXPECT_EQ (store.renamePreset (0, " Alpha "), 0);
    // Favourites and recents are stored by name in the file, so a rename has to carry them along
    // or the preset would lose both marks.
    EXPECT_EQ (store.getFavoriteIndexes(), juce::Array<int> ({0}));
    EXPECT_EQ (store.getRecentIndexes(), juce::Array<int> ({0}));

    // Renaming a group to the name it already has counts as success. The ungrouped label is
    // reserved in whatever case it is typed, and in turn the label cannot take the name of an
    // existing group.
    EXPECT_EQ (store.renameGroup (0, "Live"), 0);
    EXPECT_EQ (store.renameGroup (0, "ungrouped"), -1);
    EXPECT_EQ (store.addGroup ("UNGROUPED"), -1);
    EXPECT_FALSE (store.setUngroupedLabel ("Live"));

    // Scene names are cut to three characters, so "Solo" is stored as "Sol". The "sol" tried for
    // scene 2 then clashes with it, as case is ignored. Clearing a scene name is allowed.
    EXPECT_TRUE (store.setSceneName (0, 1, "Solo"));
    EXPECT_EQ (store.getSceneName (0, 1), "Sol");
    EXPECT_FALSE (store.setSceneName (0, 2, "sol"));
    EXPECT_TRUE (store.setSceneName (0, 2, ""));

    // Deleting a group keeps its presets and leaves them ungrouped, while deleting a preset also
    // removes it from the favourites.
    EXPECT_TRUE (store.deleteGroup (0));
    EXPECT_EQ (store.getPresetGroup (0), "");
    EXPECT_TRUE (store.deletePreset (0));
    EXPECT_TRUE (store.getFavoriteIndexes().isEmpty());

    const auto revision = store.getRevision();
    // Index 99 matches no preset, yet the revision still goes up by one.
    store.addRecent (99);
    EXPECT_EQ (store.getRevision(), revision + 1);
}

// A save of one preset writes the others from the texts of the last write. Whatever else changed
// a preset since then, or replaced its text in the shared cache, must still reach the file.
TEST_F (PresetManagerTest, EditsBeforeASaveOfAnotherPresetReachTheFile)
{
    // Each edit changes C, at index 2, or its group by a different route. Afterwards B is saved,
    // which is the moment a stale text for C would be written if the route had not marked it as
    // changed.
    const struct
    {
        const char* what;
        std::function<void (PresetManager&)> edit;
    } cases[] = {
        {"group set", [] (PresetManager& s) { s.setPresetGroup (2, "Moved"); }},
        {"renamed", [] (PresetManager& s) { s.renamePreset (2, "Renamed"); }},
        {"scene named", [] (PresetManager& s) { s.setSceneName (2, 1, "Solo"); }},
        {"group renamed", [] (PresetManager& s) { s.renameGroup (s.findGroupIndex ("Live"), "Stage"); }},
        {"group deleted", [] (PresetManager& s) { s.deleteGroup (s.findGroupIndex ("Live")); }},
        {"failed save of it", [] (PresetManager& s) { s.savePreset (unreadable ("C")); }},
        {"saved by a snapshot that was not adopted",
         [] (PresetManager& s) { s.createSaveSnapshot()->savePreset (preset ("C", "Live", 64, 9)); }},
        {"saved by the FX and reloaded",
         [] (PresetManager& s)
         {
             RigLibraryWriter::savePreset (preset ("C", "Live", 64, 7));
             s.reloadFromDisk();
         }},
    };
    for (const auto& c : cases)
    {
        libraryFile().deleteFile();
        PresetManager store (folder);
        // The fourth entry saves A again with another state, so it replaces index 0 instead of
        // adding a preset. The store then holds A, B and C at indexes 0, 1 and 2, which the edits
        // rely on.
        for (const auto& rig : {preset ("A"), preset ("B"), preset ("C", "Live"), preset ("A", {}, 64, 2)})
            ASSERT_GE (store.savePreset (rig), 0) << c.what;
        c.edit (store);
        ASSERT_EQ (store.savePreset (preset ("B", {}, 64, 3)), 1) << c.what;

        PresetManager reloaded (folder);
        ASSERT_EQ (reloaded.getNumPresets(), 3) << c.what;
        // Compares the complete XML text of each preset, so a stale name, group, scene name or
        // state in the file fails in the same way.
        for (int i = 0; i < 3; ++i)
            EXPECT_EQ (presetElement (*reloaded.getPreset (i)), presetElement (*store.getPreset (i)))
                << c.what << ": " << store.getPresetName (i);
    }
}

TEST_F (PresetManagerTest, RecentsKeepThreeNewestFirstAndAnOversizedFileIsIgnored)
{
    PresetManager store (folder);
    for (const auto* name : {"A", "B", "C", "D"})
        store.savePreset (preset (name));
    // Adding 0 to 3 leaves 3, 2, 1, because the newest goes first and three are kept. Adding 2
    // again moves it to the front instead of listing it twice: 2, 3, 1, that is C, D, B.
    for (int i = 0; i < 4; ++i)
        store.addRecent (i);
    store.addRecent (2);
    ASSERT_TRUE (store.saveToDisk()); // the library's own RECENTS now says C, D, B as well

    auto xml = juce::parseXML (store.recentsFile());
    ASSERT_NE (xml, nullptr);
    juce::StringArray names;
    for (auto* name : xml->getChildIterator())
        names.add (name->getAllSubText());
    EXPECT_EQ (names.joinIntoString (","), "C,D,B");

    // The text is valid XML and names A, but more than 65536 spaces follow it. If it were read,
    // the recents would be index 0; the expected list shows that the store fell back to its other
    // copy.
    store.recentsFile().replaceWithText ("<RECENTS><NAME>A</NAME></RECENTS>" +
                                         juce::String::repeatedString (" ", 65537));
    PresetManager reloaded (folder);
    EXPECT_EQ (reloaded.getRecentIndexes(), juce::Array<int> ({2, 3, 1})); // from presets.xml
}

// A rename would give the file a new inode: an unchanged recents list must not be written again,
// and a changed one must.
TEST_F (PresetManagerTest, ASaveRewritesTheRecentsFileOnlyWhenTheRecentsChanged)
{
    // Returns -1 if the file cannot be examined, so the check on the first inode also proves that
    // the recents file exists.
    auto inodeOf = [] (const juce::File& file)
    {
        // The struct keyword is needed because POSIX has a function named stat as well, which
        // hides the type name.
        struct stat info
        {
        };
        return ::stat (file.getFullPathName().toRawUTF8(), &info) == 0 ? (long long)info.st_ino : -1LL;
    };
    PresetManager store (folder);
    store.savePreset (preset ("A"));
    store.savePreset (preset ("B"));
    store.addRecent (0);
    const auto before = inodeOf (store.recentsFile());
    ASSERT_GE (before, 0);

    // Neither call touches the recents, yet both write the library, so the same inode shows that
    // the two files are written independently.
    store.savePreset (preset ("C"));
    ASSERT_TRUE (store.saveToDisk());
    EXPECT_EQ (inodeOf (store.recentsFile()), before);
    EXPECT_EQ (presetNamesInFile (libraryFile()).joinIntoString (","), "A,B,C");

    store.addRecent (1);
    EXPECT_NE (inodeOf (store.recentsFile()), before);
    // The temporary store reads from disk, so this checks what was written and not what the first
    // store remembers.
    EXPECT_EQ (PresetManager (folder).getRecentIndexes(), juce::Array<int> ({1, 0}));

    // A file changed by someone else is put right by the next save.
    store.recentsFile().replaceWithText ("<RECENTS/>");
    ASSERT_TRUE (store.saveToDisk());
    EXPECT_EQ (PresetManager (folder).getRecentIndexes(), juce::Array<int> ({1, 0}));
}

TEST_F (PresetManagerTest, PresetsSavedByTheFxSideSurviveTheNextSave)
{
    PresetManager store (folder);
    store.savePreset (preset ("Shared", {}, 64, 1));

    // Same name as the stored preset but another seed, so the two can be told apart by their state
    // bytes.
    auto fromFx = preset ("Shared", {}, 64, 2);
    ASSERT_EQ (RigLibraryWriter::savePreset (fromFx), "");
    ASSERT_EQ (RigLibraryWriter::savePreset (preset ("FX Only", "FX Group")), "");
    EXPECT_TRUE (store.changedOnDisk());

    ASSERT_EQ (store.savePreset (preset ("App Only")), 1);
    // The store's own new preset is added first and the merged one follows it. That is why the
    // save above returned 1 although "FX Only" was already in the file.
    EXPECT_EQ (presetNamesInFile (libraryFile()).joinIntoString (","), "Shared,App Only,FX Only");
    // The store had not changed "Shared" since it wrote it: the FX's change of it is kept.
    PresetManager reloaded (folder);
    EXPECT_EQ (reloaded.getPreset (0)->slots[0].state, fromFx.slots[0].state);
    // The merge must update the open store as well as the file. Otherwise its next save would
    // write the old "Shared" over the FX's change.
    EXPECT_EQ (store.getPreset (0)->slots[0].state, fromFx.slots[0].state);
    EXPECT_EQ (reloaded.findGroupIndex ("FX Group"), 0);
}

namespace
{
// The library's notes, as the application's log gets them.
class NoteCapture : public juce::Logger
{
public:
    // Swaps itself in as JUCE's current logger for its lifetime and puts the former one back at
    // the end. JUCE does not own the logger it is given, so the swap must be reversed before this
    // object is gone.
    NoteCapture() : previous (juce::Logger::getCurrentLogger()) { juce::Logger::setCurrentLogger (this); }
    ~NoteCapture() override { juce::Logger::setCurrentLogger (previous); }
    void logMessage (const juce::String& message) override { notes.add (message); }
    juce::StringArray notes;

private:
    juce::Logger* previous;
};
} // namespace

// The application and the FX each have a store on the one file. A save in one takes what the other
// saved since it last read or wrote the file, unless it changed that preset too.
TEST_F (PresetManagerTest, ASaveTakesWhatTheOtherStoreChangedSinceItLastReadTheFile)
{
    // Gives an empty block for a null preset, which lets a missing P be compared in the same way
    // as a present one.
    const auto stateOf = [] (const RigPreset* rig)
    { return rig != nullptr ? rig->slots[0].state : juce::MemoryBlock(); };
    // Three versions of P told apart by their seeds: p1 is what both stores start from, p2 is the
    // other store's change, and p3 is this store's own. Only p2 has the group "Theirs", so that
    // group reveals whether p2 was taken.
    const auto p1 = preset ("P", {}, 64, 1);
    const auto p2 = preset ("P", "Theirs", 64, 2);
    const auto p3 = preset ("P", {}, 64, 3);
    struct Case
    {
        const char* what;
        std::function<void (PresetManager& other)> theirs; // saved by the other store first
        std::function<bool (PresetManager& mine)> mine;    // then this store, which read the file before
        const char* namesInFile;
        juce::MemoryBlock stateOfP; // empty: P is gone
        bool noted;                 // the other store's change that was not taken is in the log
    };
    // The rule behind the table: the other store's change wins unless this store saved the same
    // preset too, and a change that loses is noted in the log. Saving P again with equal content
    // counts as a change of its own, so p1 wins over p2. The rename case arrives as P missing and
    // P2 new, which is why the file reads "O,P2".
    const Case cases[] = {
        {"their change, my new preset", [&] (auto& other) { other.savePreset (p2); },
         [] (auto& mine) { return mine.savePreset (preset ("Q")) >= 0; }, "P,O,Q", p2.slots[0].state, false},
        {"their change, my rename of another", [&] (auto& other) { other.savePreset (p2); },
         [] (auto& mine) { return mine.renamePreset (mine.findPreset ("O"), "O2") >= 0; }, "P,O2",
         p2.slots[0].state, false},
        {"their change, my delete of another", [&] (auto& other) { other.savePreset (p2); },
         [] (auto& mine) { return mine.deletePreset (mine.findPreset ("O")); }, "P", p2.slots[0].state,
         false},
        {"both changed it", [&] (auto& other) { other.savePreset (p2); },
         [&] (auto& mine) { return mine.savePreset (p3) >= 0; }, "P,O", p3.slots[0].state, true},
        {"both saved it unchanged and changed", [&] (auto& other) { other.savePreset (p2); },
         [&] (auto& mine) { return mine.savePreset (p1) >= 0; }, "P,O", p1.slots[0].state, true},
        {"their delete, mine unchanged",
         [] (auto& other) { other.deletePreset (other.findPreset ("P")); },
         [] (auto& mine) { return mine.savePreset (preset ("Q")) >= 0; },
         "O,Q",
         {},
         false},
        {"their delete, my change", [] (auto& other) { other.deletePreset (other.findPreset ("P")); },
         [&] (auto& mine) { return mine.savePreset (p3) >= 0; }, "P,O", p3.slots[0].state, true},
        {"their rename",
         [] (auto& other) { other.renamePreset (other.findPreset ("P"), "P2"); },
         [] (auto& mine) { return mine.toggleFavorite (mine.findPreset ("O")); },
         "O,P2",
         {},
         false},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        libraryFile().deleteFile();
        {
            // This store exists only to write the common starting file and is gone before the two
            // rivals open it.
            PresetManager first (folder);
            ASSERT_GE (first.savePreset (p1), 0);
            ASSERT_GE (first.savePreset (preset ("O")), 0);
        }
        // Both stores must read the file before either edits it. If this one were opened after the
        // other's save, there would be nothing left to merge.
        PresetManager mine (folder);
        PresetManager other (folder);
        c.theirs (other);
        ASSERT_FALSE (other.lastWriteFailed());

        // Installed after the other store has saved, so notes from that save cannot be counted as
        // coming from this one.
        NoteCapture log;
        ASSERT_TRUE (c.mine (mine));
        EXPECT_EQ (presetNamesInFile (libraryFile()).joinIntoString (","), c.namesInFile);
        PresetManager onDisk (folder);
        EXPECT_EQ (stateOf (onDisk.getPreset (onDisk.findPreset ("P"))), c.stateOfP);
        EXPECT_EQ (stateOf (mine.getPreset (mine.findPreset ("P"))), c.stateOfP);
        // The group has to arrive together with the preset that uses it, and must not appear when
        // the other store's version lost.
        EXPECT_EQ (mine.findGroupIndex ("Theirs") >= 0, c.stateOfP == p2.slots[0].state);
        EXPECT_EQ (log.notes.joinIntoString ("\n").contains ("\"P\""), c.noted)
            << log.notes.joinIntoString ("\n");

        // The next save of either store keeps what the first one wrote.
        ASSERT_GE (other.savePreset (preset ("R")), 0);
        PresetManager after (folder);
        EXPECT_EQ (stateOf (after.getPreset (after.findPreset ("P"))), c.stateOfP);
    }
}

// A save that fails after taking the other store's changes keeps them for the next save: the
// file's stamp says it is known, so it is not merged again.
TEST_F (PresetManagerTest, AFailedSaveKeepsTheOtherStoresChangesAndDeletes)
{
    PresetManager mine (folder);
    ASSERT_GE (mine.savePreset (preset ("Changed", {}, 64, 1)), 0);
    ASSERT_GE (mine.savePreset (preset ("Deleted")), 0);
    const auto changed = preset ("Changed", {}, 64, 2);
    {
        PresetManager other (folder);
        ASSERT_GE (other.savePreset (changed), 0);
        ASSERT_TRUE (other.deletePreset (other.findPreset ("Deleted")));
    }

    // The save merges the other store's work first and then fails on the preset, whose gain is
    // outside the accepted range. The failure must remove "Broken" alone and leave the merged
    // change and the merged delete in memory.
    EXPECT_EQ (mine.savePreset (unreadable ("Broken")), -1);
    EXPECT_FALSE (mine.changedOnDisk());
    EXPECT_LT (mine.findPreset ("Deleted"), 0);
    EXPECT_LT (mine.findPreset ("Broken"), 0);
    ASSERT_GE (mine.findPreset ("Changed"), 0);
    EXPECT_EQ (mine.getPreset (mine.findPreset ("Changed"))->slots[0].state, changed.slots[0].state);

    ASSERT_GE (mine.savePreset (preset ("Next")), 0);
    // "Deleted" was still in this store when the other one removed it. Its absence shows that the
    // delete survived the failed save and that the next save did not write the preset back.
    EXPECT_EQ (presetNamesInFile (libraryFile()).joinIntoString (","), "Changed,Next");
    PresetManager onDisk (folder);
    EXPECT_EQ (onDisk.getPreset (0)->slots[0].state, changed.slots[0].state);
}

// The save after a delete or a rename merges what the FX side added meanwhile, from a file that
// still holds the old name: the old name must stay gone.
TEST_F (PresetManagerTest, ADeleteOrRenameAfterAnFxSaveStaysDone)
{
    // Each edit reports whether it succeeded, and the expected text lists the names in file order.
    // A renamed preset keeps its place, while the merged one is added at the end.
    const struct
    {
        std::function<bool (PresetManager&)> edit;
        const char* expected;
    } cases[] = {
        {[] (PresetManager& store) { return store.deletePreset (store.findPreset ("Mine")); },
         "Other,From FX"},
        {[] (PresetManager& store) { return store.renamePreset (store.findPreset ("Mine"), "Renamed") >= 0; },
         "Renamed,Other,From FX"},
    };
    for (const auto& c : cases)
    {
        libraryFile().deleteFile();
        PresetManager store (folder);
        ASSERT_GE (store.savePreset (preset ("Mine")), 0);
        ASSERT_GE (store.savePreset (preset ("Other")), 0);
        // From here the file holds Mine, Other and From FX. The merge in the next save meets two
        // names that the store will not have by then, and must tell them apart: From FX is new and
        // is taken in, whereas Mine was removed by the store itself and stays out.
        ASSERT_EQ (RigLibraryWriter::savePreset (preset ("From FX")), "");

        ASSERT_TRUE (c.edit (store)) << c.expected;
        EXPECT_EQ (presetNamesInFile (libraryFile()).joinIntoString (","), c.expected);
        EXPECT_LT (store.findPreset ("Mine"), 0) << c.expected;
        EXPECT_GE (store.findPreset ("From FX"), 0) << c.expected;
    }
}

// A failed save must not lose what it merged: the stamp says the file is known afterwards, so
// the presets would never be merged again.
TEST_F (PresetManagerTest, AFailedSaveKeepsPresetsMergedFromTheFile)
{
    PresetManager store (folder);
    store.savePreset (preset ("Mine"));
    ASSERT_EQ (RigLibraryWriter::savePreset (preset ("From FX", "FX Group")), "");

    EXPECT_EQ (store.savePreset (unreadable ("Broken")), -1);
    // The two presets are "Mine" and "From FX"; the rejected one is not kept.
    EXPECT_EQ (store.getNumPresets(), 2);
    EXPECT_FALSE (store.changedOnDisk());

    ASSERT_GE (store.savePreset (preset ("Next")), 0);
    // "From FX" comes before "Next" because the failed save had already put it into the store. Had
    // it been merged during the second save, it would follow the new preset.
    EXPECT_EQ (presetNamesInFile (libraryFile()).joinIntoString (","), "Mine,From FX,Next");
    EXPECT_EQ (store.findGroupIndex ("FX Group"), 0);
}

// Runs each editing call against a library that cannot be written, in two situations. The call
// must return failure, lastWriteFailed must be set, and both the store and the file must look as
// they did before, so that nobody sees an edit that the next start would lose.
TEST_F (PresetManagerTest, EditsThatCannotBeWrittenReportItAndChangeNothing)
{
    struct Edit
    {
        const char* label;
        std::function<bool (PresetManager&)> run;
    };
    const Edit edits[] = {
        {"delete", [] (PresetManager& s) { return s.deletePreset (0); }},
        {"rename", [] (PresetManager& s) { return s.renamePreset (0, "Renamed") >= 0; }},
        {"scene name", [] (PresetManager& s) { return s.setSceneName (0, 1, "SOL"); }},
        {"favourite", [] (PresetManager& s) { return s.toggleFavorite (1); }},
        {"move to group", [] (PresetManager& s) { return s.setPresetGroup (1, "Live"); }},
        {"add group", [] (PresetManager& s) { return s.addGroup ("Jazz") >= 0; }},
        {"rename group", [] (PresetManager& s) { return s.renameGroup (0, "Stage") >= 0; }},
        {"delete group", [] (PresetManager& s) { return s.deleteGroup (0); }},
        {"ungrouped label", [] (PresetManager& s) { return s.setUngroupedLabel ("Other"); }},
    };
    // Puts everything these edits can change into one string, so a single comparison covers them
    // all. A preset such as Lead adds "Lead|B|0|Live": its name, the scene at index 1, the
    // favourite flag and the group.
    auto describe = [] (const PresetManager& s)
    {
        juce::StringArray out;
        for (int i = 0; i < s.getNumPresets(); ++i)
            out.add (s.getPresetName (i) + "|" + s.getSceneName (i, 1) + "|" +
                     juce::String ((int)s.isFavorite (i)) + "|" + s.getPresetGroup (i));
        for (int g = 0; g < s.getNumGroups(); ++g)
            out.add ("group " + s.getGroupName (g));
        return out.joinIntoString (",") + " / " + s.getUngroupedLabel();
    };

    // A library that a newer version rewrote while the store was open, then one on a disk that
    // turned read-only.
    auto lead = preset ("Lead");
    lead.sceneNames = {"A", "B", "", ""};
    // The group gives the group edits something to work on at index 0, and gives the move of
    // "Clean" an existing target.
    lead.group = "Live";
    const juce::Array<RigPreset> library{lead, preset ("Clean")};
    for (const bool newer : {true, false})
    {
        ScopedTmpfs disk (folder, "4m");
        if (!newer)
        {
            // Only the read-only round depends on the mount; the newer round works on whatever
            // file system the folder has.
            TONVIK_REQUIRE_TMPFS (disk);
            // Written ahead of makeReadOnly, since afterwards the library could no longer be put
            // there.
            libraryFile().replaceWithText (libraryText (library));
            ASSERT_TRUE (disk.makeReadOnly());
        }
        for (const auto& edit : edits)
        {
            SCOPED_TRACE (juce::String (newer ? "newer: " : "read-only: ") + edit.label);
            // The previous edit left a version 3 file behind. A store opened on that would show no
            // presets, so each edit starts again from a readable one.
            if (newer)
                libraryFile().replaceWithText (libraryText (library));
            PresetManager store (folder);
            if (newer)
            {
                // The file turns into version 3 under an open store. The reload refuses it but
                // keeps the two presets already loaded, as the check that follows requires, so
                // there is still something to edit.
                libraryFile().replaceWithText (libraryText (library, "3"));
                store.reloadFromDisk();
            }
            ASSERT_EQ (store.getNumPresets(), 2);
            juce::MemoryBlock before;
            libraryFile().loadFileAsData (before);
            const auto shown = describe (store);

            EXPECT_FALSE (edit.run (store));
            EXPECT_TRUE (store.lastWriteFailed());
            EXPECT_EQ (describe (store), shown);
            juce::MemoryBlock after;
            libraryFile().loadFileAsData (after);
            EXPECT_EQ (after, before);
        }
    }

    // A refusal that is not a write failure says so.
    libraryFile().deleteFile();
    PresetManager store (folder);
    store.savePreset (preset ("A"));
    store.savePreset (preset ("B"));
    // The name "A" is taken, so the same -1 comes back without any attempt to write having failed.
    // lastWriteFailed is what lets a caller tell the two apart.
    EXPECT_EQ (store.renamePreset (1, "A"), -1);
    EXPECT_FALSE (store.lastWriteFailed());
}

TEST_F (PresetManagerTest, BackgroundSaveAdoptsOnlyWhenNothingChangedMeanwhile)
{
    PresetManager store (folder);
    store.savePreset (preset ("A"));
    // The caller notes the revision before a background save and compares it afterwards. If it is
    // unchanged, the live store may take over the snapshot's result; if it has moved, adopting
    // would wipe out the edit made meanwhile.
    const auto noted = store.getRevision();

    auto snapshot = store.createSaveSnapshot();
    ASSERT_EQ (snapshot->savePreset (preset ("B")), 1);
    ASSERT_EQ (store.getRevision(), noted);
    store.adoptSavedLibrary (*snapshot);
    EXPECT_EQ (store.getNumPresets(), 2);
    // Adopting also takes over the knowledge of the file just written, so the live store does not
    // see the snapshot's own save as a foreign change.
    EXPECT_FALSE (store.changedOnDisk());

    auto second = store.createSaveSnapshot();
    // This moves the live revision, so the second snapshot is not adopted although its save has
    // already put C into the file.
    store.addRecent (0); // the user loads a preset meanwhile
    ASSERT_EQ (second->savePreset (preset ("C")), 2);
    EXPECT_NE (store.getRevision(), noted + 0);
    // The live store does not know C yet while the file does. Saving it must give one entry at
    // index 2 and not a second C.
    ASSERT_EQ (store.savePreset (preset ("C")), 2); // saved again on the live store
    EXPECT_EQ (presetNamesInFile (libraryFile()).joinIntoString (","), "A,B,C");
}

// The snapshot still holds a preset the user deletes (or renames) during the background save; the
// live store's next merge must not take it in again.
TEST_F (PresetManagerTest, PresetsRemovedDuringABackgroundSaveStayRemoved)
{
    PresetManager store (folder);
    store.savePreset (preset ("Keep"));
    store.savePreset (preset ("Delete Me"));
    store.savePreset (preset ("Old Name"));

    // The snapshot is a copy with all three presets, and the two edits that follow reach only the
    // live store and the file.
    auto snapshot = store.createSaveSnapshot();
    ASSERT_TRUE (store.deletePreset (1));
    // Deleting index 1 moved "Old Name" from 2 to 1, which is why the same index is used twice.
    ASSERT_EQ (store.renamePreset (1, "New Name"), 1);
    // The snapshot's merge takes the delete and the rename from the file, as it would another
    // program's: its unchanged copies are not written back.
    ASSERT_GE (snapshot->savePreset (preset ("Current")), 0);
    EXPECT_FALSE (presetNamesInFile (libraryFile()).contains ("Delete Me"));
    EXPECT_FALSE (presetNamesInFile (libraryFile()).contains ("Old Name"));

    ASSERT_GE (store.savePreset (preset ("Current")), 0);
    // Releases the snapshot before the last part of the test. As long as it lives it could still
    // write the old names, so the live store has to keep them out of its merges.
    snapshot.reset();
    EXPECT_EQ (presetNamesInFile (libraryFile()).joinIntoString (","), "Keep,New Name,Current");

    // Once the snapshot is gone the name is free again: an FX save of it is taken in.
    ASSERT_GE (store.savePreset (preset ("Another")), 0);
    ASSERT_EQ (RigLibraryWriter::savePreset (preset ("Delete Me")), "");
    ASSERT_GE (store.savePreset (preset ("Last")), 0);
    EXPECT_TRUE (presetNamesInFile (libraryFile()).contains ("Delete Me"));
}

// A helper process saves 80 presets through the FX side while this process saves 80 of its own
// into the same file. Each side lists the names it was told were saved, and every one of them must
// be in the final file. A lost update would show as a missing name.
TEST_F (PresetManagerTest, TwoProcessesSavingAtOnceLoseNothing)
{
    const auto helperOutput = home().getChildFile ("fx-saved.txt");
    tonvik::test::Process fx;
    ASSERT_TRUE (fx.start ({tonvik::test::helperExecutable ("tonvik_preset_library_helper").getFullPathName(),
                            "fx", "80", "fx", "0"},
                           helperOutput));

    PresetManager store (folder);
    juce::StringArray appSaved;
    juce::Random random;
    for (int i = 0; i < 80; ++i)
    {
        // The index keeps the names unique within the run, so each save adds a preset instead of
        // replacing one.
        const auto name = "app-" + juce::String (i) + "-" + juce::String::toHexString (random.nextInt());
        // States of 200 to 2199 bytes give documents of varying length. Only names whose save was
        // accepted are noted.
        if (store.savePreset (preset (name, "App", 200 + random.nextInt (2000), i)) >= 0)
            appSaved.add (name);
    }
    // Waiting comes before the last save, so that save can merge whatever the helper wrote at the
    // end.
    ASSERT_TRUE (fx.waitForExit (20000));
    EXPECT_EQ (fx.exitCode(), 0);
    store.saveToDisk();

    juce::StringArray fxSaved;
    fxSaved.addLines (helperOutput.loadFileAsString());
    fxSaved.removeEmptyStrings();
    // Together that is 160 presets, far below the limit of 1024, so a refused save on either side
    // cannot be blamed on a full library.
    EXPECT_EQ (appSaved.size(), 80);
    EXPECT_EQ (fxSaved.size(), 80);

    PresetManager reloaded (folder);
    ASSERT_TRUE (reloaded.isWritable()); // it parsed and every preset read
    const auto inFile = presetNamesInFile (libraryFile());
    for (const auto& name : appSaved)
        EXPECT_TRUE (inFile.contains (name)) << name;
    for (const auto& name : fxSaved)
        EXPECT_TRUE (inFile.contains (name)) << name;
}

TEST_F (PresetManagerTest, AWriterKilledWhileSavingLeavesAWholeDocument)
{
    // A fixed seed gives the same kill counts in each run, though the exact moment of each kill
    // still depends on timing.
    juce::Random random (42);
    for (const juce::String mode : {"app", "fx"})
    {
        for (int round = 0; round < 6; ++round)
        {
            SCOPED_TRACE (mode + " round " + juce::String (round));
            libraryFile().deleteFile();
            // Starts each round with an empty library, so the names in the file can be matched one
            // by one with those the writer reports.
            PresetManager (folder).saveToDisk();

            const auto output = home().getChildFile ("killed-" + mode + juce::String (round) + ".txt");
            tonvik::test::Process writer;
            ASSERT_TRUE (writer.start (
                {tonvik::test::helperExecutable ("tonvik_preset_library_helper").getFullPathName(), mode, "0",
                 "kill", folder.getFullPathName()},
                output));
            // Killed once it has reported a chosen number of saves: somewhere in the save after.
            const auto saves = 1 + random.nextInt (6);
            // Also stops waiting if the writer ends by itself, so a helper that fails at the start
            // does not use up the full minute.
            ASSERT_TRUE (tonvik::test::pumpUntil (
                [&]
                {
                    juce::StringArray lines;
                    lines.addLines (output.loadFileAsString());
                    lines.removeEmptyStrings();
                    return lines.size() >= saves || !writer.isRunning();
                },
                60000));
            writer.signal (SIGKILL);
            ASSERT_TRUE (writer.waitForExit (5000));

            // Read again after the process has ended, since it may have reported more saves
            // between the last poll and the kill.
            juce::StringArray reported;
            reported.addLines (output.loadFileAsString());
            reported.removeEmptyStrings();

            // The file is one of the documents the writer made: it parses, every preset reads,
            // and it holds exactly the presets of the first k saves.
            PresetManager reloaded (folder);
            ASSERT_TRUE (reloaded.isWritable());
            const auto inFile = presetNamesInFile (libraryFile());
            // The writer reports a save after making it, so a kill in between leaves one preset
            // more in the file than was reported. With 4 reported, 4 or 5 are fine; 3 would mean a
            // reported save was lost.
            EXPECT_TRUE (inFile.size() == reported.size() || inFile.size() == reported.size() + 1)
                << inFile.size() << " in the file, " << reported.size() << " reported";
            for (int i = 0; i < reported.size(); ++i)
                EXPECT_EQ (inFile[i], reported[i]);
        }
    }
}
