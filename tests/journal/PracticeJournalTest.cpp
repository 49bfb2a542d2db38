/*
 * Checks how the practice journal loads, edits, saves and merges its XML file. Constructing a
 * PracticeJournal reads the file and leaves loadError set when it refuses it; edits then change
 * the public fields, and save() writes them back. The tests either write XML by hand and check the
 * loaded fields, work the log in memory, or let two journals, and finally two processes, save to
 * one file. Fields are often changed directly, so several tests set dirty by hand, while addManual
 * and clearLog set it themselves and addPractice sets timeDirty.
 */
#include "journal/PracticeJournal.h"

#include "support/TestSupport.h"

namespace
{
using Kind = JournalSession::Kind;

// Takes the month as 1 to 12, while juce::Time counts from 0, hence the month - 1: at (2026, 3, 1)
// is 1 March at noon. The final true makes it local time.
juce::Time at (int year, int month, int day, int hour = 12, int minute = 0, int second = 0)
{
    return juce::Time (year, month - 1, day, hour, minute, second, 0, true);
}

// The id is fresh for each goal, so a goal can be followed through a merge even when its title has
// been edited.
JournalGoal goalTitled (const juce::String& title)
{
    JournalGoal goal;
    goal.id = PracticeJournal::newId();
    goal.title = title;
    return goal;
}

// Compares raw bytes, because reading as text could hide a change in invalid UTF-8 or line
// endings. A missing file also gives an empty block, so an empty result alone does not prove that
// the file exists.
juce::MemoryBlock bytesOf (const juce::File& file)
{
    juce::MemoryBlock block;
    file.loadFileAsData (block);
    return block;
}

class PracticeJournalTest : public TempHomeTest
{
protected:
    juce::File journalFile() const { return home().getChildFile ("profile").getChildFile ("journal.xml"); }

    juce::File write (const juce::String& text) const
    {
        // The parent folder is created first, since the file cannot be written without it. The
        // text goes out as UTF-8 with no byte order mark and with plain line feeds, the same on
        // each platform.
        const auto file = journalFile();
        file.getParentDirectory().createDirectory();
        file.replaceWithText (text, false, false, "\n");
        return file;
    }

    // The body goes between the root tags as it stands, so the caller must escape it. Version is
    // text, which lets a test pose as an older, current or newer writer.
    juce::File writeJournal (const juce::String& body, const juce::String& version = "2") const
    {
        return write ("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<TonvikJournal version=\"" + version +
                      "\">\n" + body + "\n</TonvikJournal>\n");
    }
};

TEST_F (PracticeJournalTest, EverythingWrittenReadsBackThroughTheFile)
{
    {
        PracticeJournal journal (journalFile());
        EXPECT_TRUE (journal.loadError.isEmpty());
        journal.timerSeconds = 600;
        journal.timerMetronome = true;
        journal.tracking = false;
        JournalRoutine routine;
        routine.name = "Warm up";
        JournalRoutine::Step click;
        click.name = "Spider";
        click.seconds = 240;
        click.metronome = true;
        click.bpm = 92;
        click.meterNumerator = 7;
        click.meterDenominator = 8;
        // The ampersand must be escaped in the XML and come back as a single character.
        click.notes = "slow & clean";
        JournalRoutine::Step song;
        song.name = "Riff";
        song.songId = "0123456789abcdef0123456789abcdef";
        song.speed = 0.75;
        song.part = "Solo";
        song.from = 12.5;
        song.to = 30.25;
        routine.steps = {click, song};
        journal.routines.push_back (routine);
        // A routine with no steps must survive the trip as well, rather than being dropped as
        // empty.
        journal.routines.push_back (JournalRoutine());
        journal.routines.back().name = "Empty";
        JournalGoal goal;
        goal.id = PracticeJournal::newId();
        goal.title = "Play it at 120";
        goal.kind = JournalGoal::Kind::song;
        goal.songId = song.songId;
        goal.stars = 4;
        goal.created = at (2025, 12, 31, 23, 59, 58);
        journal.goals.push_back (goal);
        // addPractice records nothing while tracking is off, so it is switched on for this one
        // call and off again, which leaves false as the value to be saved and read back.
        journal.tracking = true;
        journal.addPractice (Kind::song, song.songId, "Riff - Band", at (2026, 1, 2, 10), 95.4);
        journal.tracking = false;
        // Manual lines are taken even with tracking off. The result is the line's index: 0,
        // because it starts a day before the song line and the log is kept in start order.
        // Kind::other drops the id, and the label is trimmed to "Lesson".
        EXPECT_EQ (0, journal.addManual (Kind::other, "ignored", "  Lesson  ", at (2026, 1, 1, 9), 3600));
        ASSERT_TRUE (journal.save());
        EXPECT_FALSE (journal.dirty || journal.timeDirty);
    }
    PracticeJournal journal (journalFile());
    ASSERT_TRUE (journal.loadError.isEmpty());
    EXPECT_EQ (600, journal.timerSeconds);
    EXPECT_TRUE (journal.timerMetronome);
    EXPECT_FALSE (journal.tracking);
    ASSERT_EQ (2u, journal.routines.size());
    EXPECT_TRUE (journal.routines[1].steps.empty());
    const auto& steps = journal.routines[0].steps;
    ASSERT_EQ (2u, steps.size());
    EXPECT_EQ (juce::String ("slow & clean"), steps[0].notes);
    EXPECT_EQ (92, steps[0].bpm);
    EXPECT_EQ (7, steps[0].meterNumerator);
    EXPECT_EQ (8, steps[0].meterDenominator);
    EXPECT_EQ (0.75, steps[1].speed);
    EXPECT_EQ (juce::String ("Solo"), steps[1].part);
    EXPECT_EQ (12.5, steps[1].from);
    EXPECT_EQ (30.25, steps[1].to);
    // The song step never set its seconds and has the default 180, so the total is 240 + 180 =
    // 420.
    EXPECT_EQ (420, journal.routines[0].totalSeconds());
    ASSERT_EQ (1u, journal.goals.size());
    EXPECT_EQ (4, journal.goals[0].stars);
    EXPECT_EQ (at (2025, 12, 31, 23, 59, 58), journal.goals[0].created);
    EXPECT_EQ (0, journal.goals[0].completed.toMilliseconds());
    ASSERT_EQ (2u, journal.log.size());
    EXPECT_EQ (juce::String ("Lesson"), journal.log[0].label);
    EXPECT_TRUE (journal.log[0].id.isEmpty());
    EXPECT_TRUE (journal.log[0].manual);
    // The 95.4 seconds added above are stored as whole seconds.
    EXPECT_EQ (95.0, journal.log[1].seconds);
    EXPECT_EQ (at (2026, 1, 2, 10), journal.log[1].end);
}

// Every file the journal cannot take is left exactly as it was, and no save replaces it.
TEST_F (PracticeJournalTest, RefusedFilesStayByteForByte)
{
    struct Case
    {
        const char* name;
        std::string bytes;
        const char* error;
    };
    const std::string head = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n";
    // The first three are not complete XML. The others look closer to a journal: a valid document
    // with another root, one that declares an entity, and a title holding the bytes FF FE, which
    // never occur in UTF-8. All must give the same error text.
    const std::vector<Case> cases{
        {"empty file", "", PracticeJournal::unreadableText},
        {"not xml", "this is not a journal", PracticeJournal::unreadableText},
        {"truncated", head + "<TonvikJournal version=\"2\"><Goals><Goal title=\"x\"",
         PracticeJournal::unreadableText},
        {"other root", head + "<PracticeLibrary version=\"2\"/>", PracticeJournal::unreadableText},
        {"entity", head + "<!DOCTYPE j [<!ENTITY e \"x\">]><TonvikJournal>&e;</TonvikJournal>",
         PracticeJournal::unreadableText},
        {"bad utf-8",
         head + "<TonvikJournal version=\"2\"><Goals><Goal title=\"\xff\xfe\"/></Goals></TonvikJournal>",
         PracticeJournal::unreadableText},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        // This makes the folder and a file; the exact bytes are then put in as data, since some of
        // them are not valid text.
        const auto file = write ({});
        ASSERT_TRUE (file.replaceWithData (c.bytes.data(), c.bytes.size()));
        ASSERT_TRUE (file.create()); // an empty replacement deletes the file
        const auto before = bytesOf (file);
        PracticeJournal journal (file);
        EXPECT_EQ (juce::String (c.error), journal.loadError);
        journal.goals.push_back (goalTitled ("New goal"));
        // With a change waiting, a false from save() means it refused, not that there was nothing
        // to write. Dirty must stay set afterwards, because the new goal has not reached the disk.
        journal.dirty = true;
        EXPECT_FALSE (journal.save());
        EXPECT_TRUE (journal.dirty);
        EXPECT_EQ (before, bytesOf (file));
        EXPECT_FALSE (file.getSiblingFile ("journal.newer-version.xml").exists());
    }
}

// A newer version's journal is used, and kept once as it was before this version's form replaces it.
TEST_F (PracticeJournalTest, NewerVersionIsReadAndKeptOnceBeforeTheFirstSave)
{
    const auto file = writeJournal (
        "<Timer seconds=\"300\"/><Goals><Goal id=\"g\" title=\"Sight-read\"/></Goals><Moods level=\"4\"/>",
        "3");
    const auto original = bytesOf (file);
    const auto copy = file.getSiblingFile ("journal.newer-version.xml");
    // Stands for a copy left by an earlier run, which must not keep the new copy from being made.
    ASSERT_TRUE (copy.replaceWithText ("an earlier copy"));

    PracticeJournal journal (file);
    EXPECT_TRUE (journal.newerVersion);
    EXPECT_TRUE (journal.loadError.isEmpty());
    EXPECT_EQ (300, journal.timerSeconds);
    ASSERT_EQ (1u, journal.goals.size());

    // A copy that cannot be written stops the save, and the next save tries again.
    ASSERT_TRUE (copy.deleteFile() && copy.getChildFile ("x").create());
    // The copy's path is now a folder with a file in it, so no copy can be written there. The save
    // has to stop before it touches the journal, or the newer version's content would be lost
    // without a copy.
    journal.goals.push_back (goalTitled ("Scales"));
    journal.dirty = true;
    EXPECT_FALSE (journal.save());
    EXPECT_TRUE (journal.dirty);
    EXPECT_EQ (original, bytesOf (file));
    ASSERT_TRUE (copy.deleteRecursively() && copy.replaceWithText ("an earlier copy"));

    EXPECT_TRUE (journal.save());
    EXPECT_EQ (original, bytesOf (copy)) << "the copy holds the old bytes, replacing an earlier one";
    // The file is parsed directly to see its written form: the version goes down to 2, Moods is
    // carried over with its level, and the goals are the loaded one plus "Scales".
    const auto written = juce::parseXML (file);
    ASSERT_NE (nullptr, written);
    EXPECT_EQ (2, written->getIntAttribute ("version"));
    ASSERT_NE (nullptr, written->getChildByName ("Moods"));
    EXPECT_EQ (4, written->getChildByName ("Moods")->getIntAttribute ("level"));
    EXPECT_EQ (2, written->getChildByName ("Goals")->getNumChildElements());

    // The file on disk is now in version 2 form, so copying again would overwrite the newer
    // version's bytes with it. The marker text would reveal that.
    ASSERT_TRUE (copy.replaceWithText ("left alone"));
    journal.timerSeconds = 240;
    journal.dirty = true;
    EXPECT_TRUE (journal.save());
    EXPECT_EQ (copy.loadFileAsString(), "left alone") << "no second copy in the same run";

    PracticeJournal reread (file);
    EXPECT_FALSE (reread.newerVersion);
    EXPECT_EQ (240, reread.timerSeconds);
    EXPECT_EQ (2u, reread.goals.size());
}

TEST_F (PracticeJournalTest, FileOverTheSizeLimitIsNotReadNorReplaced)
{
    // The body ends inside an open XML comment, so the closing root tag added by writeJournal
    // becomes part of that comment. The filler follows it.
    auto file = writeJournal ("<Goals><Goal title=\"kept\"/></Goals><!--");
    {
        juce::FileOutputStream out (file);
        ASSERT_TRUE (out.openedOk());
        // Writing resumes over the file's last line feed, still inside the comment. Blocks of 1
        // MiB are added until the size passes the limit.
        out.setPosition (file.getSize() - 1);
        const std::string filler (1 << 20, 'x');
        while (out.getPosition() <= PracticeJournal::maxFileBytes)
            out.write (filler.data(), filler.size());
        // Closing the comment and the root makes the file well formed again, so its size is the
        // only reason left to refuse it.
        out.writeText ("-->\n</TonvikJournal>\n", false, false, nullptr);
    }
    const auto size = file.getSize();
    ASSERT_GT (size, PracticeJournal::maxFileBytes);
    const auto modified = file.getLastModificationTime();
    PracticeJournal journal (file);
    EXPECT_EQ (juce::String (PracticeJournal::tooLargeText), journal.loadError);
    EXPECT_TRUE (journal.goals.empty());
    journal.dirty = true;
    EXPECT_FALSE (journal.save());
    EXPECT_EQ (size, file.getSize());
    EXPECT_EQ (modified, file.getLastModificationTime());
}

// The old layout: the exercise list before routines, and per-day totals of an earlier log.
TEST_F (PracticeJournalTest, LegacyExercisesBecomeARoutineAndDaysStayUntilTheLogIsCleared)
{
    writeJournal (R"(<Timer seconds="5"/>
<Exercises><Exercise name="Scales" seconds="300"/><Exercise name=" "/><Exercise name="Chords" metronome="yes" bpm="20" meter="3"/></Exercises>
<Day date="2024-03-05" seconds="900"/>
<Notes text="keep me"><Line>one</Line></Notes>)",
                  "1");
    {
        PracticeJournal journal (journalFile());
        ASSERT_TRUE (journal.loadError.isEmpty());
        // The 5 seconds in the file are raised to the lowest timer value, 10.
        EXPECT_EQ (10, journal.timerSeconds);
        ASSERT_EQ (1u, journal.routines.size());
        EXPECT_EQ (juce::String ("My exercises"), journal.routines[0].name);
        EXPECT_EQ (32, journal.routines[0].id.length());
        // Three exercises give two steps, because the one with a blank name is skipped.
        ASSERT_EQ (2u, journal.routines[0].steps.size());
        EXPECT_EQ (300, journal.routines[0].steps[0].seconds);
        EXPECT_TRUE (journal.routines[0].steps[1].metronome);
        // The tempo of 20 is raised to 40, and a meter written as just "3" is read as 3/4.
        EXPECT_EQ (40, journal.routines[0].steps[1].bpm);
        EXPECT_EQ (3, journal.routines[0].steps[1].meterNumerator);
        EXPECT_EQ (4, journal.routines[0].steps[1].meterDenominator);
        // Day and Notes are kept as extra elements and written back with the next save.
        ASSERT_EQ (2, journal.extraElements.size());
        ASSERT_TRUE (journal.save());
    }
    const auto text = journalFile().loadFileAsString();
    EXPECT_FALSE (text.contains ("<Exercises"));
    EXPECT_TRUE (text.contains ("version=\"2\""));
    EXPECT_GT (text.indexOf ("<Day"), text.indexOf ("<Log"));
    EXPECT_GT (text.indexOf ("<Notes"), text.indexOf ("<Day"));
    {
        PracticeJournal journal (journalFile());
        // The exercises were saved as a routine, so loading the new form must not turn them into a
        // second one.
        ASSERT_EQ (1u, journal.routines.size());
        EXPECT_EQ (2, journal.extraElements.size());
        // There are no log lines to remove, hence 0, but the old per-day totals go too. That is a
        // change to save, so dirty must be set.
        EXPECT_EQ (0, journal.clearLog ({}));
        EXPECT_TRUE (journal.dirty);
        ASSERT_TRUE (journal.save());
    }
    const auto cleared = journalFile().loadFileAsString();
    EXPECT_FALSE (cleared.contains ("<Day"));
    EXPECT_TRUE (cleared.contains ("<Notes text=\"keep me\"><Line>one</Line></Notes>") ||
                 cleared.contains ("<Line>one</Line>"));
}

TEST_F (PracticeJournalTest, ValuesAreClampedAndBrokenItemsSkipped)
{
    juce::String routines = "<Routines>";
    for (int r = 0; r < 60; ++r)
        routines << "<Routine name=\"R" << r << "\"/>";
    routines << "</Routines>";
    juce::String steps = "<Routines><Routine id=\"big\" name=\" Big \">";
    for (int s = 0; s < 60; ++s)
        steps << "<Step name=\"" << (s == 3 ? juce::String (" ") : "S" + juce::String (s)) << "\"/>";
    steps << "<Step name=\"a\" seconds=\"5\"/>";
    steps << R"(</Routine><Routine name=""/><Routine name="Odd"><Step name="a" seconds="5" speed="2"/>
<Step name="b" seconds="100000" bpm="400" meter="13/2"/><Step name="c" seconds="ten" speed="nan" from="-4"/>
<Step name="d" meter="7/8" metronome="0"/></Routine></Routines>)";

    writeJournal (steps);
    {
        PracticeJournal journal (journalFile());
        ASSERT_EQ (2u, journal.routines.size());
        EXPECT_EQ (juce::String ("Big"), journal.routines[0].name);
        // The blank S3 is skipped before the limit of 50 is counted, so the kept steps run from S0
        // to S50 without S3, and the last is S50 rather than S49. The routine with an empty name
        // is skipped too, which puts "Odd" at index 1.
        ASSERT_EQ (50u, journal.routines[0].steps.size());
        EXPECT_EQ (juce::String ("S50"), journal.routines[0].steps.back().name);
        const auto& odd = journal.routines[1].steps;
        ASSERT_EQ (4u, odd.size());
        EXPECT_EQ (10, odd[0].seconds);
        EXPECT_EQ (1.5, odd[0].speed);
        // Values over the range come down to its top: 100000 seconds to 21600, a tempo of 400 to
        // 300. The meter 13/2 becomes 12/4, as 2 is not accepted as a denominator.
        EXPECT_EQ (21600, odd[1].seconds);
        EXPECT_EQ (300, odd[1].bpm);
        EXPECT_EQ (12, odd[1].meterNumerator);
        EXPECT_EQ (4, odd[1].meterDenominator);
        // Text that is no number ends at the lowest value, 10 seconds and speed 0.5, not at the
        // default. Only a missing attribute gives the default, as the 180 seconds of the last step
        // show.
        EXPECT_EQ (10, odd[2].seconds);
        EXPECT_EQ (0.5, odd[2].speed);
        EXPECT_EQ (0.0, odd[2].from);
        EXPECT_EQ (180, odd[3].seconds);
        EXPECT_EQ (7, odd[3].meterNumerator);
        EXPECT_EQ (8, odd[3].meterDenominator);
        EXPECT_FALSE (odd[3].metronome);
    }
    writeJournal (routines);
    EXPECT_EQ (50u, PracticeJournal (journalFile()).routines.size());

    juce::String goals = "<Goals>";
    for (int g = 0; g < 600; ++g)
        goals << "<Goal title=\"G" << g << "\" kind=\"" << (g % 3 == 0 ? "song" : "mood")
              << "\" stars=\"9\"/>";
    goals << "</Goals>";
    writeJournal (goals);
    PracticeJournal journal (journalFile());
    // Of 600 goals the first 500 stay. The unknown kind "mood" falls back to text, 9 stars are cut
    // to 5, and goals without an id in the file each receive their own.
    ASSERT_EQ (500u, journal.goals.size());
    EXPECT_EQ (JournalGoal::Kind::song, journal.goals[0].kind);
    EXPECT_EQ (JournalGoal::Kind::text, journal.goals[1].kind);
    EXPECT_EQ (5, journal.goals[0].stars);
    EXPECT_NE (journal.goals[0].id, journal.goals[1].id);
}

TEST_F (PracticeJournalTest, LogLinesAreKeptOnlyWhenComplete)
{
    struct Case
    {
        const char* attributes;
        bool kept;
        double seconds;
    };
    // A line needs at least 60 seconds and is cut to one day, 86400. The start must be a real date
    // with seconds, not before 1970; a space for the T, a fraction and a Z are accepted. An id is
    // required, except for kind "other", which needs a label instead.
    const std::vector<Case> cases{
        {R"(id="s" start="2024-03-05T18:07:00" seconds="90")", true, 90},
        {R"(id="s" start="2024-03-05T18:07:00" seconds="59")", false, 0},
        {R"(id="s" start="2024-03-05T18:07:00" seconds="90000")", true, 86400},
        {R"(id="s" start="2024-03-05 18:07:00.123Z" seconds="60")", true, 60},
        {R"(id="s" start="2024-13-05T18:07:00" seconds="90")", false, 0},
        {R"(id="s" start="1969-12-31T23:59:59" seconds="90")", false, 0},
        {R"(id="s" start="2024-03-05T18:07" seconds="90")", false, 0},
        {R"(id="s" start="yesterday" seconds="90")", false, 0},
        {R"(id="" start="2024-03-05T18:07:00" seconds="90")", false, 0},
        {R"(kind="other" label="Gig" start="2024-03-05T18:07:00" seconds="90")", true, 90},
        {R"(kind="other" start="2024-03-05T18:07:00" seconds="90")", false, 0},
        {R"(id="s" start="2024-03-05T18:07:00" seconds="lots")", false, 0},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.attributes);
        writeJournal (juce::String ("<Log><Session ") + c.attributes + "/></Log>");
        PracticeJournal journal (journalFile());
        ASSERT_TRUE (journal.loadError.isEmpty());
        ASSERT_EQ (c.kept ? 1u : 0u, journal.log.size());
        if (c.kept)
        {
            EXPECT_EQ (c.seconds, journal.log[0].seconds);
            EXPECT_EQ (journal.log[0].start, journal.log[0].end); // no end: the start
        }
    }

    juce::String many = "<Log>";
    for (int i = 0; i < 6000; ++i)
        many << "<Session id=\"s\" label=\"L" << i << "\" start=\"2024-03-05T18:07:00\" seconds=\"60\"/>";
    many << "</Log>";
    writeJournal (many);
    PracticeJournal journal (journalFile());
    // Unlike routines and goals, which keep their first entries, the log drops from the front:
    // 6000 lines leave L1000 to L5999.
    ASSERT_EQ (5000u, journal.log.size());
    EXPECT_EQ (juce::String ("L1000"), journal.log.front().label);
    EXPECT_EQ (juce::String ("L5999"), journal.log.back().label);
}

TEST_F (PracticeJournalTest, AutomaticPracticeMergesIntoMinutes)
{
    PracticeJournal journal (journalFile());
    const auto t0 = at (2026, 3, 1, 18);
    journal.addPractice (Kind::song, "song", "Song", t0, 30);
    journal.addPractice (Kind::song, "song", "Song - Band", t0 + juce::RelativeTime::minutes (5), 30);
    ASSERT_EQ (1u, journal.log.size());
    // The second report comes within ten minutes for the same kind and id, so it extends the line:
    // 30 + 30 seconds, with the later end and the newer label.
    EXPECT_EQ (60.0, journal.log[0].seconds);
    EXPECT_EQ (t0 + juce::RelativeTime::minutes (5), journal.log[0].end);
    EXPECT_EQ (juce::String ("Song - Band"), journal.log[0].label);
    // Automatic time has its own flag, so practice alone does not mark the journal as edited by
    // the user.
    EXPECT_TRUE (journal.timeDirty);
    EXPECT_FALSE (journal.dirty);

    // Exactly ten minutes after the line's end still continues it; a second more starts anew, and
    // a newest line that never reached a minute is dropped then.
    journal.addPractice (Kind::song, "song", {}, journal.log[0].end + juce::RelativeTime::seconds (600), 1);
    ASSERT_EQ (1u, journal.log.size());
    journal.addPractice (Kind::routine, "r", "Warm up", journal.log[0].end + juce::RelativeTime::seconds (1),
                         30);
    journal.addPractice (Kind::routine, "r", "Warm up",
                         journal.log[1].end + juce::RelativeTime::seconds (601), 30);
    // The first routine line had only 30 seconds when the next report came 601 seconds after its
    // end, so it was dropped and replaced. That leaves the song line, with 30 + 30 + 1 = 61
    // seconds, and the new routine line.
    ASSERT_EQ (2u, journal.log.size());
    EXPECT_EQ (30.0, journal.log[1].seconds);
    EXPECT_EQ (61.0, journal.log[0].seconds);

    // Manual lines are never extended nor dropped.
    ASSERT_GE (journal.addManual (Kind::routine, "r", "Warm up", journal.log[1].end, 60), 0);
    const auto manualEnd = journal.log.back().end;
    journal.addPractice (Kind::routine, "r", "Warm up", manualEnd + juce::RelativeTime::seconds (5), 5);
    // Song, routine, manual line and a new automatic one make four. The 30-second routine line
    // stays this time, because the manual line after it was the newest when the new one began.
    ASSERT_EQ (4u, journal.log.size());
    EXPECT_TRUE (journal.log[2].manual);
    EXPECT_EQ (60.0, journal.log[2].seconds);

    // Tracking off, nothing to add or no id: nothing changes.
    const auto lines = journal.log.size();
    // Cleared so that any of the three calls below would show if it recorded something.
    journal.timeDirty = false;
    journal.addPractice (Kind::song, "", "x", t0, 30);
    journal.addPractice (Kind::song, "song", "x", t0, 0);
    journal.tracking = false;
    journal.addPractice (Kind::song, "song", "x", t0, 30);
    EXPECT_EQ (lines, journal.log.size());
    EXPECT_FALSE (journal.timeDirty);
}

TEST_F (PracticeJournalTest, ManualLinesKeepStartOrderWithinLimits)
{
    PracticeJournal journal (journalFile());
    const auto day = at (2026, 2, 1, 10);
    // Each refusal returns -1 and leaves the journal unchanged: under a minute, over a day, a
    // blank label, a song without an id, and an unset start time.
    EXPECT_EQ (-1, journal.addManual (Kind::other, {}, "x", day, 59));
    EXPECT_EQ (-1, journal.addManual (Kind::other, {}, "x", day, 86401));
    EXPECT_EQ (-1, journal.addManual (Kind::other, {}, "   ", day, 600));
    EXPECT_EQ (-1, journal.addManual (Kind::song, {}, "x", day, 600));
    EXPECT_EQ (-1, journal.addManual (Kind::other, {}, "x", {}, 600));
    EXPECT_FALSE (journal.dirty);
    EXPECT_EQ (0, journal.addManual (Kind::other, {}, "b", day, 86400));
    // Starting an hour before "b", this line goes in at index 0 and moves "b" to 1. An index
    // returned earlier may therefore no longer be valid after another insertion.
    EXPECT_EQ (0, journal.addManual (Kind::other, {}, "a", day - juce::RelativeTime::hours (1), 600));
    EXPECT_EQ (2, journal.addManual (Kind::other, {}, "c", day, 600)); // after the equal start
    const auto longLine =
        journal.addManual (Kind::other, {}, juce::String::repeatedString ("z", 300), day, 600);
    ASSERT_EQ (3, longLine);
    // A label that is too long is cut to 200 characters, not refused.
    EXPECT_EQ (200, journal.log[(size_t)longLine].label.length());
    EXPECT_TRUE (journal.dirty);

    journal.log.clear();
    for (int i = 0; i < PracticeJournal::maxLogLines; ++i)
        journal.addManual (Kind::other, {}, "l", day + juce::RelativeTime::minutes (i), 60);
    const auto first = journal.log.front().start;
    // The log is full and this line would be its oldest, so it is refused instead of pushing out a
    // newer one.
    EXPECT_EQ (-1, journal.addManual (Kind::other, {}, "old", day - juce::RelativeTime::days (1), 60));
    EXPECT_EQ (first, journal.log.front().start);
    EXPECT_EQ ((size_t)PracticeJournal::maxLogLines, journal.log.size());
}

TEST_F (PracticeJournalTest, QueriesCountOnlyWholeMinutesAndClearKeepsTheBoundary)
{
    PracticeJournal journal (journalFile());
    const auto t = at (2026, 4, 10, 12);
    journal.addManual (Kind::song, "s", "S", t - juce::RelativeTime::days (40), 600);
    journal.addManual (Kind::song, "s", "S", t - juce::RelativeTime::days (2), 120);
    journal.addPractice (Kind::song, "s", "S", t, 59); // under a minute: never counted
    // 600 + 120 = 720; the 59 seconds count neither here nor as the last practice, which is the
    // end of the line from two days ago.
    EXPECT_EQ (720.0, journal.practisedSeconds (Kind::song, "s"));
    EXPECT_EQ (t - juce::RelativeTime::days (2) + juce::RelativeTime::seconds (120),
               journal.lastPractised (Kind::song, "s"));
    EXPECT_EQ (0, journal.lastPractised (Kind::routine, "s").toMilliseconds());
    EXPECT_EQ (120.0, journal.secondsSince (t - juce::RelativeTime::days (7)));

    // clearLog removes lines that ended before the given time. One ending exactly then stays, and
    // a second later it goes. An unset time clears the rest, including the line under a minute.
    const auto boundary = journal.log[0].end;
    EXPECT_EQ (0, journal.clearLog (boundary));
    EXPECT_EQ (1, journal.clearLog (boundary + juce::RelativeTime::seconds (1)));
    EXPECT_EQ (2, journal.clearLog ({}));
    EXPECT_TRUE (journal.log.empty());
}

TEST (PracticeJournalText, DurationsRoundToMinutes)
{
    // Ties go to the even minute: 90 s is 1.5 and gives 2, 150 s is 2.5 and also gives 2. Zero
    // still shows as 1 min, and 3570 s rounds to 60 minutes, so it must read "1 h" and not "60
    // min".
    const std::vector<std::pair<double, const char*>> cases{
        {0, "1 min"},  {89, "1 min"}, {90, "2 min"},       {150, "2 min"},      {3540, "59 min"},
        {3570, "1 h"}, {3600, "1 h"}, {3660, "1 h 1 min"}, {7500, "2 h 5 min"},
    };
    for (const auto& [seconds, text] : cases)
        EXPECT_EQ (juce::String (text), PracticeJournal::durationText (seconds)) << seconds;
}

// Two copies of the journal on one file, as two windows of the app would hold: each save takes
// in what the other changed since, and a change on both sides keeps this side's.
TEST_F (PracticeJournalTest, SavesMergeWhatAnotherWriterChanged)
{
    {
        PracticeJournal seed (journalFile());
        for (const auto* title : {"Keep", "Delete elsewhere", "Edit elsewhere", "Edit both"})
            seed.goals.push_back (goalTitled (title));
        seed.addManual (Kind::other, {}, "Old lesson", at (2026, 1, 1), 600);
        ASSERT_TRUE (seed.save());
    }
    // Both load the same state before either saves, so each save has to tell its own changes from
    // those the other made.
    PracticeJournal app (journalFile());
    PracticeJournal other (journalFile());

    // Erasing shifts the rest down, so in this journal index 2 is "Edit both", while in app it is
    // still index 3.
    other.goals.erase (other.goals.begin() + 1);
    other.goals[1].title = "Edited elsewhere";
    other.goals[2].title = "Both: other";
    other.timerSeconds = 900;
    // App still holds the old lesson in memory, and its later save must not bring the line back.
    other.clearLog ({});
    other.addManual (Kind::other, {}, "Other's line", at (2026, 1, 3), 600);
    ASSERT_TRUE (other.save());

    app.goals[3].title = "Both: app";
    app.goals.push_back (goalTitled ("App's goal"));
    app.addManual (Kind::other, {}, "App's line", at (2026, 1, 2), 600);
    ASSERT_TRUE (app.save());

    PracticeJournal result (journalFile());
    juce::StringArray titles, labels;
    for (const auto& goal : result.goals)
        titles.add (goal.title);
    for (const auto& line : result.log)
        labels.add (line.label);
    EXPECT_EQ (juce::StringArray ({"Keep", "Edited elsewhere", "Both: app", "App's goal"}), titles);
    EXPECT_EQ (juce::StringArray ({"App's line", "Other's line"}), labels);
    EXPECT_EQ (900, result.timerSeconds);
    EXPECT_EQ (titles.size(), (int)app.goals.size()); // the app's model has the other's changes too
}

TEST_F (PracticeJournalTest, TwoProcessesSavingAtOnceLoseNothing)
{
    const int count = 40;
    {
        // The file exists before either side starts, so both begin from the same saved journal.
        PracticeJournal seed (journalFile());
        ASSERT_TRUE (seed.save());
    }
    PracticeJournal app (journalFile());
    tonvik::test::Process helper;
    // The helper receives the file, the prefix "helper" for its labels and titles, and the number
    // of entries, and writes while the loop below runs.
    ASSERT_TRUE (
        helper.start ({tonvik::test::helperExecutable ("tonvik_journal_writer_helper").getFullPathName(),
                       journalFile().getFullPathName(), "helper", juce::String (count)},
                      home().getChildFile ("helper.log")));
    const auto base = juce::Time (2026, 0, 10, 8, 0, 0, 0, true);
    for (int i = 0; i < count; ++i)
    {
        app.addManual (Kind::other, {}, "app " + juce::String (i),
                       base + juce::RelativeTime::minutes (i * 7 + 4), 120);
        app.goals.push_back (goalTitled ("app goal " + juce::String (i)));
        // A save may fail while the other process is busy with the file. The changes stay in app,
        // so it simply tries again, and the test gives up at the fiftieth failure.
        int attempts = 0;
        while (!app.save())
            ASSERT_LT (++attempts, 50);
    }
    ASSERT_TRUE (helper.waitForExit (60000));
    ASSERT_EQ (0, helper.exitCode()) << home().getChildFile ("helper.log").loadFileAsString();
    ASSERT_TRUE (app.save());

    PracticeJournal result (journalFile());
    juce::StringArray labels, titles;
    for (const auto& line : result.log)
        labels.add (line.label);
    for (const auto& goal : result.goals)
        titles.add (goal.title);
    for (int i = 0; i < count; ++i)
        for (const auto* who : {"app", "helper"})
        {
            EXPECT_TRUE (labels.contains (juce::String (who) + " " + juce::String (i))) << who << i;
            EXPECT_TRUE (titles.contains (juce::String (who) + " goal " + juce::String (i))) << who << i;
        }
    // The checks above would pass with duplicates; the exact counts show that no entry was merged
    // in twice.
    EXPECT_EQ (2 * count, labels.size());
    EXPECT_EQ (2 * count, titles.size());
    for (size_t i = 1; i < result.log.size(); ++i)
        EXPECT_LE (result.log[i - 1].start, result.log[i].start);
}
} // namespace
