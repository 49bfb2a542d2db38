// practice.xml on real files: what is read and clamped, what is refused and left untouched,
// what is written, and the one-time move of setlist names into the shared setlists.
#include "practice/PracticeLibrary.h"
#include "storage/SetlistManager.h"
#include "storage/UserProfileManager.h"
#include "support/TestSupport.h"

#include <chrono>
#include <cstdlib>
#include <memory>
#include <string>

namespace
{
class PracticeLibraryTest : public TempHomeTest
{
protected:
    juce::File libraryFile() const { return home().getChildFile ("profile/practice.xml"); }

    // Writes a library file around the given elements. Attributes passed in replace the default
    // version, so an empty text gives a root without one, which the library still reads.
    juce::File write (const juce::String& body, const juce::String& rootAttributes = "version=\"6\"")
    {
        const auto file = libraryFile();
        file.getParentDirectory().createDirectory();
        file.replaceWithText ("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<PracticeLibrary " +
                              rootAttributes + ">" + body + "</PracticeLibrary>\n");
        return file;
    }
};

// Collects in a std::string, which appends without searching for its end, and converts once. The
// limit tests repeat an element more often than the library allows, so the cost per append
// matters.
juce::String repeated (const std::string& element, int count)
{
    std::string text;
    for (int i = 0; i < count; ++i)
        text += element;
    return text;
}

// The playback rate must stay the one value here whose text contains "0.5", because the test of
// refused files replaces that text to spoil the rate. The line break in the notes serves the check
// that a saved loop stays on one line.
PracticeWebLoop sampleLoop()
{
    PracticeWebLoop loop;
    loop.videoId = "dQw4w9WgXcQ";
    loop.title = "Lesson";
    loop.loopName = "Intro";
    loop.notes = "one\ntwo";
    loop.startSeconds = 1.25;
    loop.endSeconds = 9.5;
    loop.playbackRate = 0.5;
    return loop;
}
} // namespace

TEST_F (PracticeLibraryTest, MissingFileGivesAnEmptyLibraryAndSaveWritesEverythingBack)
{
    // A missing file is no error, so loadError stays empty and the save below is allowed.
    PracticeLibrary library (libraryFile());
    EXPECT_TRUE (library.songs.empty());
    EXPECT_EQ (library.loadError, "");

    PracticeSong song;
    song.title = "Song & \"Title\"";
    song.artist = "Band";
    song.audio = "/music/track.wav";
    song.notes = "line one\nline two";
    song.status = 1;
    song.rating = 4;
    song.key = -3;
    song.speed = 0.1 + 0.65;
    song.loopA = 10.0;
    song.loopB = 12.5;
    song.looping = true;
    song.favorite = true;
    song.practicedSeconds = 1234.5;
    song.setlists = {"Gig", "Rehearsal"};
    song.sections = {{"Intro", 0.0, -1}, {"Verse", 12.0, 2}};
    song.webLoops = {sampleLoop()};
    library.songs.push_back (song);
    // A song left at its defaults has an empty title. It must be written and read back as empty,
    // since a song with no title attribute at all reads as "Untitled song".
    library.songs.push_back (PracticeSong());
    library.selected = song.id;
    library.listCollapsed = true;
    // Both this and the four recent ids go past what the library keeps. The values read back are
    // 1.5 and the first three ids.
    library.sidebarScale = 3.0;
    library.recent = {"a", "b", "c", "d"};
    ASSERT_TRUE (library.save());

    PracticeLibrary again (libraryFile());
    ASSERT_EQ (again.loadError, "");
    ASSERT_EQ (again.songs.size(), 2u);
    const auto& read = again.songs[0];
    EXPECT_EQ (read.id, song.id);
    EXPECT_EQ (read.id.length(), 32);
    EXPECT_TRUE (read.id.containsOnly ("0123456789abcdef"));
    EXPECT_EQ (read.title, song.title);
    EXPECT_EQ (read.notes, song.notes);
    EXPECT_EQ (read.speed, song.speed); // doubles come back exactly
    EXPECT_EQ (read.key, -3);
    EXPECT_EQ (read.rating, 4);
    EXPECT_TRUE (read.looping && read.favorite);
    EXPECT_EQ (read.setlists, song.setlists);
    ASSERT_EQ (read.sections.size(), 2u);
    EXPECT_EQ (read.sections[1].name, "Verse");
    EXPECT_EQ (read.sections[1].scene, 2);
    ASSERT_EQ (read.webLoops.size(), 1u);
    EXPECT_EQ (read.webLoops[0].notes, "one\ntwo");
    EXPECT_EQ (read.webLoops[0].startSeconds, 1.25);
    EXPECT_EQ (again.songs[1].title, "");
    EXPECT_EQ (again.selected, song.id);
    EXPECT_TRUE (again.listCollapsed);
    EXPECT_EQ (again.sidebarScale, 1.5);
    EXPECT_EQ (again.recent, juce::StringArray ({"a", "b", "c"}));

    // Every attribute is written, empty texts included, in the file's order.
    const auto xml = libraryFile().loadFileAsString();
    // One unbroken text is searched for, so this checks the order of the attributes as well as
    // their presence. The migrated flag is 0 because syncSetlists has not run.
    EXPECT_TRUE (
        xml.contains ("<PracticeLibrary version=\"6\" sharedListsMigrated=\"0\" selected=\"" + song.id));
    EXPECT_TRUE (xml.contains ("<Song id=\"" + again.songs[1].id + "\" title=\"\" artist=\"\" setlist=\"\""));
    const auto loopLine = xml.fromFirstOccurrenceOf ("<WebLoop>", false, false)
                              .upToFirstOccurrenceOf ("</WebLoop>", false, false);
    // The notes hold a line break, so it must have been escaped inside the loop's text and not
    // written raw.
    EXPECT_FALSE (loopLine.containsAnyOf ("\r\n"));
}

TEST_F (PracticeLibraryTest, ValuesAreClampedAndDefaultsFilled)
{
    // Nearly every value here is out of range, repeated or missing, yet the file must load without
    // an error. Of the recent ids x, empty, y, x, z, w, the empty one and the second x are dropped
    // and the list is full at three, which leaves x, y, z.
    write (R"(<Recent id="x"/><Recent id=""/><Recent id="y"/><Recent id="x"/><Recent id="z"/><Recent id="w"/>
        <Song id="s1" speed="2.0" key="-20" viewZoom="0" loopA="10" loopB="4" position="-3" status="1"
              looping="yes" favorite=" T" practicedSeconds="-1">
          <Setlist name="Gig"/><Setlist name="Gig"/><Setlist name="Club"/>
          <Section name="Late" start="30" scene="7"/><Section start="5" scene="-5"/><Section name="Tie" start="30"/>
          <Section name="Before" start="-2"/>
        </Song>
        <Song status="2" rating="9"/>
        <Song status="2"/>
        <Other/>)",
           "version=\"6\" sidebarScale=\"0.2\" listCollapsed=\"1\"");
    PracticeLibrary library (libraryFile());
    ASSERT_EQ (library.loadError, "");
    ASSERT_EQ (library.songs.size(), 3u);

    const auto& s = library.songs[0];
    EXPECT_EQ (s.speed, 1.5);
    EXPECT_EQ (s.key, -12);
    EXPECT_EQ (s.viewZoom, 1.0);
    // A loop end before its start is raised to the start: 4 becomes 10.
    EXPECT_EQ (s.loopB, 10.0);
    EXPECT_EQ (s.position, 0.0);
    EXPECT_EQ (s.practicedSeconds, 0.0);
    // This song has a status but no rating, so the rating comes from the status: 1 gives 3, and
    // the third song's 2 gives 5.
    EXPECT_EQ (s.rating, 3);
    // Flags are read leniently: "yes" and " T" with its leading blank both count as true.
    EXPECT_TRUE (s.looping && s.favorite);
    EXPECT_EQ (s.title, "Untitled song");
    EXPECT_EQ (s.setlists, juce::StringArray ({"Gig", "Club"}));
    ASSERT_EQ (s.sections.size(), 4u);
    // Sections are sorted by start: -2, 5, 30, 30. "Late" and "Tie" share a start and must keep
    // the file's order, so the sort has to be stable. The section without a name is called
    // "Section".
    const char* order[] = {"Before", "Section", "Late", "Tie"};
    for (int i = 0; i < 4; ++i)
        EXPECT_EQ (s.sections[(size_t)i].name, order[i]);
    // Scenes are held between -1 and 3: -5 becomes -1 and 7 becomes 3.
    EXPECT_EQ (s.sections[1].scene, -1);
    EXPECT_EQ (s.sections[2].scene, 3);

    // Here the file does give a rating, and 9 is cut to the highest value, 5.
    EXPECT_EQ (library.songs[1].rating, 5);
    EXPECT_EQ (library.songs[2].rating, 5);
    EXPECT_EQ (library.songs[1].id.length(), 32);
    // Songs without an id each get a new one. Two alike would make selected and recent, which
    // refer to songs by id, ambiguous.
    EXPECT_NE (library.songs[1].id, library.songs[2].id);
    EXPECT_EQ (library.recent, juce::StringArray ({"x", "y", "z"}));
    // The lower bound, 0.2 raised to 0.85. The upper one, 1.5, is checked in the test above.
    EXPECT_EQ (library.sidebarScale, 0.85);
    EXPECT_TRUE (library.listCollapsed);
}

TEST_F (PracticeLibraryTest, RefusedFilesKeepTheirBytesAndBlockSaving)
{
    const juce::String invalidValues =
        "The practice library contains invalid values. Your saved file has been preserved.";
    const juce::String unreadable =
        "The practice library could not be read. Your saved file has been preserved.";
    const auto manySongs = repeated ("<Song/>", PracticeLibrary::maximumSongs + 1);
    const auto manySections =
        "<Song>" + repeated ("<Section/>", PracticeLibrary::maximumLoopsAndSections + 1) + "</Song>";
    // Changing the rate from 0.5 to 0.6 leaves the loop's text well formed, so it is refused for
    // its value and not for its syntax.
    const auto badLoop =
        "<Song><WebLoop>" + sampleLoop().toJsonText (true).replace ("0.5", "0.6") + "</WebLoop></Song>";

    struct Case
    {
        juce::String body, rootAttributes, error;
    };
    // A non-finite speed, loop end, section start or sidebar scale refuses the whole file, unlike
    // viewZoom and viewStart, which fall back to defaults. Version 7 is refused because it is
    // newer than the 6 that save writes.
    const Case cases[] = {
        {"<Song/>", "version=\"7\"", unreadable},
        {"<Song speed=\"inf\"/>", "version=\"6\"", invalidValues},
        {"<Song loopB=\"nan\"/>", "version=\"6\"", invalidValues},
        {"", "sidebarScale=\"-inf\"", invalidValues},
        {manySongs, "", "The practice library has too many songs."},
        {"<Song><Section start=\"inf\"/></Song>", "",
         "The practice library contains invalid sections. Your saved file has been preserved."},
        {manySections, "",
         "The practice library contains invalid sections. Your saved file has been preserved."},
        {badLoop, "", "Invalid saved web loops. Your library is preserved."},
    };
    for (const auto& c : cases)
    {
        const auto file = write (c.body, c.rootAttributes);
        juce::MemoryBlock before;
        file.loadFileAsData (before);
        PracticeLibrary library (file);
        EXPECT_EQ (library.loadError, c.error) << c.rootAttributes << c.body.substring (0, 60);
        EXPECT_TRUE (library.songs.empty());
        // Gives the library something worth saving. The save must still fail, because after a
        // failed load it would replace the user's songs with this one.
        library.songs.push_back (PracticeSong());
        EXPECT_FALSE (library.save());
        juce::MemoryBlock after;
        file.loadFileAsData (after);
        EXPECT_EQ (before, after);
    }

    const auto notXml = libraryFile();
    // The last text has the right root element and is refused for its DOCTYPE. The second is valid
    // XML with the wrong root.
    for (const juce::String text : {"not xml", "<Other version=\"6\"/>", "<!DOCTYPE x><PracticeLibrary/>"})
    {
        notXml.replaceWithText (text);
        EXPECT_EQ (PracticeLibrary (notXml).loadError, unreadable) << text;
    }
}

TEST_F (PracticeLibraryTest, SizeAndCountLimitsAreInclusive)
{
    const auto file = write (repeated ("<Song/>", PracticeLibrary::maximumSongs));
    EXPECT_EQ (PracticeLibrary (file).songs.size(), (size_t)PracticeLibrary::maximumSongs);

    // Padded with blanks to exactly 32 MiB, then one byte more.
    juce::String text = file.loadFileAsString();
    // A blank takes one byte in UTF-8, so the number of blanks is the number of bytes still
    // missing. Blanks after the root element are legal XML, which leaves the size as the one thing
    // under test.
    text << juce::String::repeatedString (
        " ", (int)(PracticeLibrary::maximumFileBytes - text.getNumBytesAsUTF8()));
    ASSERT_TRUE (file.replaceWithText (text));
    ASSERT_EQ (file.getSize(), PracticeLibrary::maximumFileBytes);
    EXPECT_EQ (PracticeLibrary (file).loadError, "");
    ASSERT_TRUE (file.appendText (" "));
    EXPECT_EQ (PracticeLibrary (file).loadError,
               "The practice library is too large to read. Your saved file has been preserved.");
}

TEST_F (PracticeLibraryTest, NonFiniteViewValuesReadAsTheirDefaults)
{
    // A bad zoom or scroll position costs the user only the view, so the songs load with 1.0 and
    // 0.0 and no error is set.
    write (R"(<Song viewZoom="nan" viewStart="inf"/><Song viewZoom="-inf" viewStart="nan"/>)",
           "version=\"6\" sidebarScale=\"1.2\"");
    PracticeLibrary library (libraryFile());
    ASSERT_EQ (library.loadError, "");
    for (const auto& song : library.songs)
    {
        EXPECT_EQ (song.viewZoom, 1.0);
        EXPECT_EQ (song.viewStart, 0.0);
    }
}

// Long lists within the size limit load in time that grows with their length: on a thread, so that
// a quadratic load fails the test instead of stalling the suite for hours.
TEST_F (PracticeLibraryTest, LongListsLoadInLinearTime)
{
    std::string recents, setlists;
    // Each setlist name comes twice, 200000 apart, so 200000 distinct names remain. Comparing each
    // entry with all the names kept so far would take about 40 billion comparisons, where a hashed
    // or sorted lookup needs one short search per entry.
    for (int i = 0; i < 400000; ++i)
    {
        recents += "<Recent id=\"r" + std::to_string (i) + "\"/>";
        setlists += "<Setlist name=\"s" + std::to_string (i % 200000) + "\"/>";
    }
    const auto file =
        write (juce::String (recents) + "<Song id=\"a\">" + juce::String (setlists) + "</Song>");
    // Over the size limit the file would be refused at once and the load would never be put to the
    // test.
    ASSERT_LT (file.getSize(), PracticeLibrary::maximumFileBytes);

    // The library belongs to the message thread; a quadratic load of this file runs for many
    // minutes, past the test's time limit, so it fails instead of passing slowly.
    const auto library = std::make_unique<PracticeLibrary> (file);
    ASSERT_EQ (library->loadError, "");
    EXPECT_EQ (library->recent, juce::StringArray ({"r0", "r1", "r2"}));
    ASSERT_EQ (library->songs.size(), 1u);
    EXPECT_EQ (library->songs[0].setlists.size(), 200000);
    // The last name sits at the last index, so removing the repeats keeps the order of first
    // appearance.
    EXPECT_EQ (library->songs[0].setlists[199999], "s199999");
}

TEST_F (PracticeLibraryTest, RecentSongsMoveToTheFront)
{
    PracticeLibrary library (libraryFile());
    for (const auto* id : {"a", "b", "c"})
        library.touchRecent (id);
    EXPECT_EQ (library.recent, juce::StringArray ({"c", "b", "a"}));
    // An id already listed is moved and not added twice, so the length stays at three. The new id
    // after it pushes out the oldest, "a", and an empty id changes nothing.
    library.touchRecent ("b");
    EXPECT_EQ (library.recent, juce::StringArray ({"b", "c", "a"}));
    library.touchRecent ("d");
    EXPECT_EQ (library.recent, juce::StringArray ({"d", "b", "c"}));
    library.touchRecent ("");
    EXPECT_EQ (library.recent.size(), 3);
}

TEST_F (PracticeLibraryTest, SetlistNamesMoveIntoTheSharedSetlistsOnce)
{
    // The library must lie in the current profile here, because SetlistManager takes its own file
    // from a fixed place and is not given one.
    const auto file = UserProfileManager::currentDirectory().getChildFile ("practice.xml");
    SetlistManager setlists;
    // Deleting from the front until none is left makes "Gig" the list at index 0, which the counts
    // and indexes below rely on.
    while (setlists.getNumSetlists() > 0) // the starter profile's own
        setlists.deleteSetlist (0);
    const int gig = setlists.addSetlist ("Gig");
    // Artist, title and preset equal those of the "Known" song below, while the id differs. That
    // is how the migration can see that both are the same song.
    setlists.addSongToSetlist (gig, {"Band", "Known", "Clean", "sharedid", "Drop D", "cat1"});
    {
        // Version 5 songs name their setlist in a text; one of them is already in "Gig".
        PracticeLibrary old (file);
        PracticeSong known, loose;
        known.title = "Known";
        known.artist = "Band";
        known.preset = "Clean";
        known.setlist = "Gig";
        loose.title = "Loose";
        loose.setlist = "New list";
        old.songs = {known, loose};
        // Holds the id from before the migration. It must follow when the song takes over the
        // shared id, or the selection would point at nothing.
        old.selected = known.id;
        ASSERT_TRUE (old.save());
    }

    PracticeLibrary library (file);
    library.syncSetlists (setlists);
    ASSERT_EQ (library.loadError, "");
    EXPECT_TRUE (library.sharedListsMigrated);
    // Both files are rewritten by the migration, so each must first have a copy beside it.
    EXPECT_TRUE (file.getSiblingFile ("practice.before-shared-lists.xml").existsAsFile());
    EXPECT_TRUE (
        SetlistManager::getSetlistFile().getSiblingFile ("setlists.before-shared-lists.xml").existsAsFile());
    ASSERT_EQ (library.songs.size(), 2u);
    // The practice song takes the id and the tuning of its match in the shared list. From then on
    // the id ties the two together.
    EXPECT_EQ (library.songs[0].id, "sharedid");
    EXPECT_EQ (library.selected, "sharedid");
    EXPECT_EQ (library.songs[0].tuning, "Drop D");
    EXPECT_EQ (library.songs[0].setlist, "Gig");
    EXPECT_EQ (library.songs[1].setlist, "New list");
    ASSERT_EQ (setlists.getNumSetlists(), 2);
    // Still one song: the match was recognised, not added again. "New list" did not exist and was
    // created behind it, holding the loose song under the id it has in the library.
    EXPECT_EQ (setlists.getSetlist (0)->songs.size(), 1);
    EXPECT_EQ (setlists.getSetlist (1)->songs[0].id, library.songs[1].id);

    // Afterwards only names and the setlist texts follow the shared setlists.
    setlists.addSongToSetlist (1, setlists.getSetlist (0)->songs[0]);
    auto renamed = setlists.getSetlist (0)->songs[0];
    renamed.name = "Known (live)";
    setlists.updateSong (renamed);
    // The library does not know this id, so the next sync must add a practice song for it.
    setlists.addSongToSetlist (0, {"Other", "From setlist", "", "fresh", "", ""});
    library.syncSetlists (setlists);
    ASSERT_EQ (library.songs.size(), 3u);
    EXPECT_EQ (library.songs[0].title, "Known (live)");
    EXPECT_EQ (library.songs[0].setlist, "Gig, New list");
    EXPECT_EQ (library.songs[2].id, "fresh");
    // A second migration would take the text "Gig, New list" for the name of a list and create a
    // third one. The count of two shows that it ran once.
    EXPECT_EQ (setlists.getNumSetlists(), 2);
}

TEST_F (PracticeLibraryTest, UnreadableSetlistsStopTheMigrationAndSaving)
{
    const auto setlistFile = SetlistManager::getSetlistFile();
    setlistFile.getParentDirectory().createDirectory();
    // Well-formed XML with the wrong root, so the setlists exist on disk but cannot be read.
    // Migrating now could overwrite them.
    ASSERT_TRUE (setlistFile.replaceWithText ("<NotSetlists/>"));
    SetlistManager setlists;
    PracticeLibrary library (UserProfileManager::currentDirectory().getChildFile ("practice.xml"));
    library.syncSetlists (setlists);
    EXPECT_EQ (library.loadError, "Could not read or back up the existing setlists before migration.");
    EXPECT_FALSE (library.sharedListsMigrated);
    // An error set by syncSetlists blocks saving just as one from loading does, so the practice
    // file keeps its old setlist texts for a later try.
    EXPECT_FALSE (library.save());
}
