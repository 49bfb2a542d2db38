/*
 * Checks the setlist store through its XML file: tests write a file or start without one, build a
 * SetlistManager on it, change it through its methods and often build a second one to see what
 * reached the disk. All of them share one file path under the temporary home, so a store has to be
 * created or reloaded after the file is written. Songs are tied together by id, which lets one
 * edit reach copies in several setlists and lets the selection follow a song as it moves. A
 * refused file can still be worked with in memory, but its bytes on disk must stay as they were.
 */
#include "storage/SetlistManager.h"
#include "storage/UserProfileManager.h"
#include "support/TestSupport.h"

#include <set>

namespace
{
using Song = SetlistManager::Song;

// The id is not set here, yet the tests compare songs by it, so every new Song has to bring its
// own.
Song song (const juce::String& name, const juce::String& band = {}, const juce::String& preset = {})
{
    Song s;
    s.name = name;
    s.band = band;
    s.preset = preset;
    return s;
}

// A plain int is enough, because change messages reach the listener on the message thread, which
// the test itself pumps.
class CountingListener : public juce::ChangeListener
{
public:
    void changeListenerCallback (juce::ChangeBroadcaster*) override { ++changes; }
    int changes = 0;
};

class SetlistManagerTest : public TempHomeTest
{
protected:
    // A first run installs the starter setlists; these tests start from none.
    void SetUp() override
    {
        TempHomeTest::SetUp();
        file().deleteFile();
    }

    juce::File file() const { return SetlistManager::getSetlistFile(); }

    // ASSERT_TRUE needs a function that returns void. A failure here marks the test as failed but
    // ends only this helper.
    void writeFile (const juce::String& text) { ASSERT_TRUE (file().replaceWithText (text)); }

    // Only the first setlist gets songs, each with its own id: (2, 3) gives L0 with songs 0, 1 and
    // 2 and an empty L1. This lets the two limits be tried separately.
    static juce::String setlistsWithSongs (int numSetlists, int songsInFirst)
    {
        juce::MemoryOutputStream text;
        text << "<SETLISTS version=\"2\">";
        for (int i = 0; i < numSetlists; ++i)
        {
            text << "<SETLIST name=\"L" << i << "\">";
            if (i == 0)
                for (int s = 0; s < songsInFirst; ++s)
                    text << "<SONG name=\"s\" id=\"" << s << "\"/>";
            text << "</SETLIST>";
        }
        text << "</SETLISTS>";
        return text.toString();
    }
};

TEST_F (SetlistManagerTest, WithoutAFileTheStoreIsEmptyAndTheFirstChangeWritesIt)
{
    SetlistManager store;
    CountingListener listener;
    store.addChangeListener (&listener);

    EXPECT_EQ (store.getNumSetlists(), 0);
    EXPECT_TRUE (store.isWritable());
    EXPECT_EQ (store.getSelectedSetlist(), -1);
    // Creating a store must not write anything; the file appears with the first change.
    EXPECT_FALSE (file().exists());

    EXPECT_EQ (store.addSetlist ("  Gig  "), 0);
    EXPECT_EQ (store.getSetlistName (0), "Gig");
    // Names are trimmed before they are compared, so "  Gig  " has already taken "Gig". A blank
    // name is refused in the same way, with -1.
    EXPECT_EQ (store.addSetlist ("Gig"), -1);
    EXPECT_EQ (store.addSetlist ("   "), -1);
    // Change messages are delivered asynchronously, so the message loop has to run before the
    // listener hears anything.
    EXPECT_TRUE (tonvik::test::pumpUntil ([&] { return listener.changes > 0; }, 2000));

    auto xml = juce::parseXML (file());
    ASSERT_NE (xml, nullptr);
    EXPECT_EQ (xml->getIntAttribute ("version"), 2);
    EXPECT_EQ (xml->getChildByName ("SETLIST")->getStringAttribute ("name"), "Gig");
    // The listener is destroyed before the store, as it was declared after it, so it is removed
    // while both still exist.
    store.removeChangeListener (&listener);
}

TEST_F (SetlistManagerTest, ARefusedFileIsNeverOverwritten)
{
    // Each text fails for a different reason: empty, a foreign root, a newer version, an unclosed
    // tag, a document type, a processing instruction, deep nesting, one setlist over 1024, one
    // song over 20000, and a size over 16 MiB. In the last, the comment's body alone is 16 MiB, so
    // the tags around it push the file past the limit.
    const juce::StringArray refused{
        "",
        "<PRESETS version=\"2\"/>",
        "<SETLISTS version=\"3\"><SETLIST name=\"Future\"/></SETLISTS>",
        "<SETLISTS version=\"2\"><SETLIST name=\"Broken\">",
        "<!DOCTYPE SETLISTS [<!ENTITY e \"x\">]><SETLISTS version=\"2\"><SETLIST name=\"&e;\"/></SETLISTS>",
        // The framework's parser loops for ever on the first and overflows the stack on the second.
        "<SETLISTS version=\"2\"><?x?>n</SETLISTS>",
        "<SETLISTS version=\"2\">" + juce::String::repeatedString ("<a>", 30000) +
            juce::String::repeatedString ("</a>", 30000) + "</SETLISTS>",
        setlistsWithSongs (1025, 0),
        setlistsWithSongs (1, 20001),
        "<SETLISTS version=\"2\"><!--" + juce::String::repeatedString ("x", 16 * 1024 * 1024) +
            "--></SETLISTS>",
    };
    for (const auto& text : refused)
    {
        // Only the start of the text is shown, since some of these run to millions of characters.
        SCOPED_TRACE (text.substring (0, 60));
        writeFile (text);
        // The raw bytes are compared, so even a rewrite that differs only in encoding or line ends
        // would be noticed.
        juce::MemoryBlock before;
        file().loadFileAsData (before);

        SetlistManager store;
        EXPECT_FALSE (store.isWritable());
        EXPECT_EQ (store.getNumSetlists(), 0);
        // The store still takes changes in memory; the comparison below proves that this one did
        // not reach the file.
        store.addSetlist ("New");
        EXPECT_EQ (store.getNumSetlists(), 1);

        juce::MemoryBlock after;
        file().loadFileAsData (after);
        EXPECT_TRUE (before == after);
    }
}

TEST_F (SetlistManagerTest, FilesAtTheLimitsAreRead)
{
    // These are the largest counts that are accepted, each one below a count refused in the test
    // above.
    const juce::StringArray accepted{
        setlistsWithSongs (1024, 0),
        setlistsWithSongs (1, 20000),
    };
    for (const auto& text : accepted)
    {
        writeFile (text);
        SetlistManager store;
        EXPECT_TRUE (store.isWritable());
        EXPECT_GE (store.getNumSetlists(), 1);
    }

    // Exactly 16 MiB on disk.
    const juce::String head ("<SETLISTS version=\"2\"><SETLIST name=\"Big\"/><!--");
    const juce::String tail ("--></SETLISTS>");
    // The head has 47 characters and the tail 14, so the filler is 16777216 - 61 = 16777155. All
    // of it is ASCII, so characters and bytes are the same number.
    writeFile (head + juce::String::repeatedString ("x", 16 * 1024 * 1024 - head.length() - tail.length()) +
               tail);
    ASSERT_EQ (file().getSize(), 16 * 1024 * 1024);
    SetlistManager store;
    EXPECT_TRUE (store.isWritable());
    EXPECT_EQ (store.getSetlistName (0), "Big");
}

TEST_F (SetlistManagerTest, ALoadThatIsRefusedKeepsWhatTheStoreHeld)
{
    writeFile ("<SETLISTS version=\"2\"><SETLIST name=\"Mine\"/></SETLISTS>");
    SetlistManager store;
    writeFile ("<SETLISTS version=\"7\"/>");
    // The refused reload changes whether the store may write, but leaves the setlists read
    // earlier.
    store.reloadFromDisk();
    EXPECT_FALSE (store.isWritable());
    EXPECT_EQ (store.getSetlistName (0), "Mine");

    file().deleteFile();
    // A missing file is not a refused one: it reads as an empty, writable store, so "Mine" is
    // dropped this time.
    store.reloadFromDisk();
    EXPECT_TRUE (store.isWritable());
    EXPECT_EQ (store.getNumSetlists(), 0);
}

TEST_F (SetlistManagerTest, AnOldFileGetsSharedIdsCleanNamesAndAValidSelection)
{
    // Building the arrow from its code point keeps this source file free of non-ASCII characters.
    const auto arrow = juce::String::charToString ((juce::juce_wchar)0x2192);
    writeFile ("<SETLISTS selectedSetlist=\"1\" selectedSong=\"5\">"
               "<SETLIST name=\"One\"><SONG name=\"Song\" band=\"Band\" preset=\"P\"/>"
               "<SONG name=\"Song\" band=\"Band\" preset=\"P\"/></SETLIST>"
               "<SETLIST name=\"   \"><SONG name=\"Lost\"/></SETLIST>"
               "<SETLIST name=\"Two\"><SONG name=\" Song \" band=\"Band\" preset=\"P\"/>"
               "<SONG name=\"Title  " +
               arrow +
               "  Lead\" preset=\"Lead\"/></SETLIST>"
               "<SETLIST name=\"Three\"><SONG name=\"Song\" band=\"Band\" preset=\"P\"/></SETLIST>"
               "</SETLISTS>");

    SetlistManager store;
    ASSERT_EQ (store.getNumSetlists(), 3);
    // These refer to songs inside the store and are valid only until it changes, so their last use
    // comes before the reload below.
    const auto& one = store.getSetlist (0)->songs;
    const auto& two = store.getSetlist (1)->songs;
    const auto& three = store.getSetlist (2)->songs;

    // Two equal songs within one setlist stay separate songs; ids are shared only between
    // setlists.
    EXPECT_NE (one[0].id, one[1].id);
    // The match is the last earlier song with the same fields, so it is one[1] and not one[0]. The
    // name " Song " is trimmed before the comparison.
    EXPECT_EQ (two[0].id, one[1].id);
    EXPECT_EQ (three[0].id, two[0].id);
    EXPECT_EQ (two[0].id.length(), 32);
    // The arrow and the preset name after it are cut off, together with the spaces before the
    // arrow.
    EXPECT_EQ (two[1].name, "Title");
    EXPECT_EQ (two[1].preset, "Lead");
    EXPECT_EQ (store.memberships (two[0].id), juce::StringArray ({"One", "Two", "Three"}));

    // The setlist with the blank name was dropped, so index 1 is now "Two". It has two songs, so
    // the stored song index 5 is out of range and becomes -1.
    EXPECT_EQ (store.getSelectedSetlist(), 1);
    EXPECT_EQ (store.getSelectedSong(), -1);

    writeFile ("<SETLISTS selectedSetlist=\"7\" selectedSong=\"0\"><SETLIST name=\"A\"><SONG "
               "name=\"x\"/></SETLIST></SETLISTS>");
    store.reloadFromDisk();
    // Index 7 does not exist, so the song selection is cleared too, although a song 0 exists in
    // the only setlist.
    EXPECT_EQ (store.getSelectedSetlist(), -1);
    EXPECT_EQ (store.getSelectedSong(), -1);
}

// A file at the limits of old songs without ids: each song takes the id of the last earlier
// song with its name, band and preset, however many setlists come before it.
TEST_F (SetlistManagerTest, ManySetlistsOfOldSongsShareIdsByTheirFields)
{
    // The band depends on i % 3, so setlist i repeats the songs of setlist i - 3. Setlist 500
    // belongs to band 2, and its first song is the only one with an id in the file.
    constexpr int numSetlists = 1000, songsEach = 20, bands = 3, fixedFrom = 500;
    juce::MemoryOutputStream text;
    text << "<SETLISTS>";
    for (int i = 0; i < numSetlists; ++i)
    {
        text << "<SETLIST name=\"L" << i << "\">";
        for (int j = 0; j < songsEach; ++j)
        {
            text << "<SONG name=\"Song " << j << "\" band=\"Band " << i % bands << "\"";
            if (i == fixedFrom && j == 0)
                text << " id=\"fixed\"";
            text << "/>";
        }
        text << "</SETLIST>";
    }
    text << "</SETLISTS>";
    writeFile (text.toString());

    SetlistManager store;
    ASSERT_EQ (store.getNumSetlists(), numSetlists);
    std::set<juce::String> distinct;
    for (int i = 0; i < numSetlists; ++i)
        for (int j = 0; j < songsEach; ++j)
        {
            const auto& id = store.getSetlist (i)->songs[j].id;
            distinct.insert (id);
            // From setlist 500 on, song 0 of every third setlist (503, 506 and so on) takes
            // "fixed" from the nearest earlier match. Setlists 2 to 497 of that band come before
            // it and keep the id made for setlist 2.
            const auto fixed = j == 0 && i % bands == fixedFrom % bands && i >= fixedFrom;
            const auto& first = store.getSetlist (i % bands)->songs[j].id;
            ASSERT_EQ (id, fixed ? juce::String ("fixed") : first) << "setlist " << i << ", song " << j;
        }
    // 3 bands times 20 songs give 60 ids, and "fixed" makes 61.
    EXPECT_EQ (distinct.size(), (size_t)(bands * songsEach + 1));
    // Band 0 is in setlists 0, 3, up to 999, which is 1000 / 3 rounded up, or 334. The fixed id
    // belongs to band 2 and does not change this count.
    EXPECT_EQ (store.memberships (store.getSetlist (0)->songs[0].id).size(),
               (numSetlists + bands - 1) / bands);

    // Fields that would make one text if they were simply joined are different songs.
    writeFile ("<SETLISTS><SETLIST name=\"Joined\"><SONG name=\"ab\" band=\"c\"/></SETLIST>"
               "<SETLIST name=\"Split\"><SONG name=\"a\" band=\"bc\"/></SETLIST></SETLISTS>");
    store.reloadFromDisk();
    ASSERT_EQ (store.getNumSetlists(), 2);
    EXPECT_NE (store.getSetlist (0)->songs[0].id, store.getSetlist (1)->songs[0].id);
}

TEST_F (SetlistManagerTest, EditsOfASharedSongReachEveryCopy)
{
    SetlistManager store;
    store.addSetlist ("A");
    store.addSetlist ("B");
    auto shared = song ("Song", "Band", "Clean");
    store.addSongToSetlist (0, shared);
    store.addSongToSetlist (0, shared);
    store.addSongToSetlist (1, shared);
    // The second add of the same song to setlist A did nothing, because its id was already there.
    EXPECT_EQ (store.getSetlist (0)->songs.size(), 1);

    shared.tuning = "Drop D";
    store.updateSong (shared);
    EXPECT_EQ (store.getSetlist (1)->songs[0].tuning, "Drop D");

    // The copy keeps the id, so the store treats it as the same song under a new name.
    auto edited = shared;
    edited.name = "Renamed";
    const auto other = song ("Other");
    store.setSelection (0, 0);
    store.setSongs (0, {other, edited});
    EXPECT_EQ (store.getSetlist (1)->songs[0].name, "Renamed");
    // The shared song was selected at index 0 and now stands second; the selection follows its id
    // to 1.
    EXPECT_EQ (store.getSelectedSong(), 1);

    // The old preset name is trimmed before it is compared, so " Clean " finds the link "Clean".
    store.rewritePresetLinks (" Clean ", "Sparkle");
    EXPECT_EQ (store.getSetlist (1)->songs[0].preset, "Sparkle");

    SetlistManager reloaded;
    EXPECT_EQ (reloaded.getSetlist (0)->songs[1].preset, "Sparkle");
    EXPECT_EQ (reloaded.getSetlist (0)->songs[1].id, shared.id);
    EXPECT_EQ (reloaded.getSelectedSong(), 1);
}

TEST_F (SetlistManagerTest, AnUnchangedUpdateWritesNothing)
{
    SetlistManager store;
    store.addSetlist ("A");
    const auto s = song ("Song");
    store.addSongToSetlist (0, s);
    // With the file gone, any write would bring it back, so its absence afterwards proves that
    // nothing was written.
    file().deleteFile();
    store.updateSong (s);
    EXPECT_FALSE (file().exists());
}

TEST_F (SetlistManagerTest, MovingAndDeletingKeepTheSelectionOnTheSameSong)
{
    SetlistManager store;
    store.addSetlist ("A");
    store.addSetlist ("B");
    store.addSetlist ("C");
    const auto first = song ("first");
    const auto second = song ("second");
    store.addSongToSetlist (1, first);
    store.addSongToSetlist (1, second);
    store.addSongToSetlist (2, first);
    store.setSelection (1, 1);

    // A move into the same setlist and a move of a song index that does not exist are both
    // refused.
    EXPECT_FALSE (store.moveSongToSetlist (1, 0, 1));
    EXPECT_FALSE (store.moveSongToSetlist (1, 5, 0));
    EXPECT_TRUE (store.moveSongToSetlist (1, 0, 2));
    EXPECT_EQ (store.getSetlist (1)->songs.size(), 1);
    // Setlist C already held this song, so the move takes it out of B without adding a second copy
    // to C.
    EXPECT_EQ (store.getSetlist (2)->songs.size(), 1);
    // The selected song "second" slid from index 1 to 0 when "first" left.
    EXPECT_EQ (store.getSelectedSong(), 0);

    EXPECT_TRUE (store.deleteSetlist (0));
    // Deleting A moved B from index 1 to 0, and the selection moved with it.
    EXPECT_EQ (store.getSelectedSetlist(), 0);
    // A setlist may keep its own name, but the name of another one is refused.
    EXPECT_EQ (store.renameSetlist (0, "B"), 0);
    EXPECT_EQ (store.renameSetlist (0, "C"), -1);
    EXPECT_TRUE (store.deleteSetlist (0));
    EXPECT_EQ (store.getSelectedSetlist(), -1);
    EXPECT_EQ (store.getSelectedSong(), -1);
}

// Removing songs from a setlist keeps the selected song by its id, on disk too; removing the
// selected song itself selects none.
TEST_F (SetlistManagerTest, RemovingASongKeepsTheSelectedSongByItsId)
{
    struct Case
    {
        const char* what;
        int setlist, removed; // the removed song of that setlist, by index
        int expected;         // the selected song's index afterwards in setlist 0
    };
    // The setlist starts as a, b, cc with b selected at index 1. Removing a puts b at 0, removing
    // b selects none, and removing cc or the copy in "Gig" leaves b at 1.
    const Case cases[] = {
        {"a song before the selected one", 0, 0, 0},
        {"the selected song", 0, 1, -1},
        {"a song after the selected one", 0, 2, 1},
        {"a copy in another setlist", 1, 0, 1},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        // Each case starts without the setlists that the previous one saved.
        file().deleteFile();
        SetlistManager store;
        store.addSetlist ("Learning");
        store.addSetlist ("Gig");
        const auto a = song ("Harbour Lights"), b = song ("Slow Train Home", {}, "British Rock"),
                   cc = song ("Glass River", {}, "Deluxe");
        for (const auto& s : {a, b, cc})
            store.addSongToSetlist (0, s);
        store.addSongToSetlist (1, b);
        store.setSelection (0, 1);

        store.removeSongFromSetlist (c.setlist, store.getSetlist (c.setlist)->songs[c.removed].id);
        EXPECT_EQ (store.getSelectedSetlist(), 0);
        EXPECT_EQ (store.getSelectedSong(), c.expected);
        if (c.expected >= 0)
        {
            EXPECT_EQ (store.getSetlist (0)->songs[c.expected].id, b.id);
        }
        SetlistManager reloaded;
        EXPECT_EQ (reloaded.getSelectedSong(), c.expected);
    }
}

TEST_F (SetlistManagerTest, SongTitlesAndLegacyArrows)
{
    struct Case
    {
        const char* name;
        const char* band;
        const char* title;
    };
    // The separator appears only when both name and band are present.
    for (const auto& c : {Case{"Song", "Band", "Song - Band"}, Case{"Song", "", "Song"},
                          Case{"", "Band", "Band"}, Case{"", "", ""}})
        EXPECT_EQ (SetlistManager::formatSongTitle (song (c.name, c.band)), c.title);

    // These three characters are the UTF-8 bytes of the arrow U+2192, each read as a character of
    // its own, as happens when such text is decoded with the wrong encoding.
    juce::String mangled ("Title  ");
    mangled << juce::String::charToString (0xe2) << juce::String::charToString (0x86)
            << juce::String::charToString (0x92) << "  Preset";
    // The index is where the spaces before the arrow begin, not the arrow itself: "Title" fills 0
    // to 4, the spaces are at 5 and 6 and the arrow starts at 7.
    EXPECT_EQ (SetlistManager::findLegacyPresetArrow (mangled), 5);
    EXPECT_EQ (SetlistManager::findLegacyPresetArrow ("Title - Preset"), -1);
}

TEST_F (SetlistManagerTest, TheSharedListsCopyIsTakenOnce)
{
    const auto copy = file().getSiblingFile ("setlists.before-shared-lists.xml");
    {
        SetlistManager store;
        EXPECT_TRUE (store.prepareSharedLists());
        // Without a setlist file there is nothing to copy, and that still counts as success.
        EXPECT_FALSE (copy.exists());
        store.addSetlist ("First");
        EXPECT_TRUE (store.prepareSharedLists());
        const auto taken = copy.loadFileAsString();
        store.addSetlist ("Second");
        EXPECT_TRUE (store.prepareSharedLists());
        // The copy must keep the state before the second setlist was added; a later call never
        // refreshes it.
        EXPECT_EQ (copy.loadFileAsString(), taken);
    }
    // The earlier copy is deleted so that the last check shows whether an unreadable file was
    // copied.
    copy.deleteFile();
    writeFile ("not xml");
    SetlistManager store;
    EXPECT_FALSE (store.prepareSharedLists());
    EXPECT_FALSE (copy.exists());
}
} // namespace
