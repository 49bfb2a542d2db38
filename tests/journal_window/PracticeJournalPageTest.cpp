// The JOURNAL page over a fixture journal: the log's month and year groups across a year
// boundary, the last-7-days total, goal progress from the practice library, manual lines.
#include "journal_window/PracticeJournalComponent.h"

#include "support/TestSupport.h"

namespace
{
using Kind = JournalSession::Kind;

// Months are passed as people write them, 1 to 12, while juce::Time counts from 0, so 1 becomes 0
// for January. The time is local, and the noon default keeps a date well away from midnight.
juce::Time at (int year, int month, int day, int hour = 12)
{
    return juce::Time (year, month - 1, day, hour, 0, 0, 0, true);
}

class PracticeJournalPageTest : public TempHomeTest
{
protected:
    void SetUp() override
    {
        TempHomeTest::SetUp();
        journal = std::make_unique<PracticeJournal> (home().getChildFile ("journal.xml"));
        // Lines on both sides of New Year, the newest a few days into January.
        journal->addManual (Kind::other, {}, "Gig", at (2025, 11, 20), 3600);
        journal->addManual (Kind::song, "s1", "Riff", at (2025, 12, 20), 600);
        journal->addManual (Kind::song, "s1", "Riff", at (2025, 12, 30), 1200);
        journal->addManual (Kind::routine, "r1", "Warm up", at (2026, 1, 2), 900);
        journal->addManual (Kind::other, {}, "Lesson", at (2026, 1, 3), 1800);
        // These 30 seconds get no row of their own and are left out of the month's total: January
        // shows 900 + 1800 = 2700.
        journal->addPractice (Kind::song, "s2", "Short", at (2026, 1, 4), 30); // under a minute
        page = std::make_unique<PracticeJournalComponent> (*journal);
        // Today is pinned before refresh() so that the groups don't depend on the real date. Seven
        // days back from 5 January takes in the 1200 s of 30 December but not the 600 s of the
        // 20th: 1200 + 900 + 1800 = 3900 s, or 1 h 5 min.
        page->now = [] { return at (2026, 1, 5); };
        page->setSize (800, 600);
        page->refresh();
    }

    void TearDown() override
    {
        // The page works on the journal by reference, so it goes first, and both go before the
        // base class ends the temporary home.
        page.reset();
        journal.reset();
        TempHomeTest::TearDown();
    }

    // Flattens the visible rows for comparison. Kind 2 is a single log line, shown indented by its
    // label; its index points into journal->log, so the rows must match the present log. Other
    // rows are group headings with their key and total seconds.
    juce::StringArray rowTexts() const
    {
        juce::StringArray texts;
        for (const auto& row : page->logList->rows)
            texts.add (row.rowKind == 2 ? "  " + journal->log[(size_t)row.index].label
                                        : row.key + " " + juce::String (row.seconds, 0));
        return texts;
    }

    std::unique_ptr<PracticeJournal> journal;
    std::unique_ptr<PracticeJournalComponent> page;
};

TEST_F (PracticeJournalPageTest, LogGroupsByMonthAndYearAcrossNewYear)
{
    // Only the current month is open; last year is one closed group with its total.
    EXPECT_EQ (juce::StringArray ({"2026-01 2700", "  Lesson", "  Warm up", "2025 5400"}), rowTexts());

    // Opening a year reveals its months still closed: December is 600 + 1200 = 1800, November
    // 3600, together the year's 5400.
    page->toggleLogGroup ("2025");
    EXPECT_EQ (juce::StringArray (
                   {"2026-01 2700", "  Lesson", "  Warm up", "2025 5400", "2025-12 1800", "2025-11 3600"}),
               rowTexts());
    EXPECT_TRUE (page->logList->rows[4].pastYear);
    // Each group opens and closes by itself, so closing January leaves December open. Its two
    // lines for the same song stay separate.
    page->toggleLogGroup ("2025-12");
    page->toggleLogGroup ("2026-01");
    EXPECT_EQ (
        juce::StringArray ({"2026-01 2700", "2025 5400", "2025-12 1800", "  Riff", "  Riff", "2025-11 3600"}),
        rowTexts());
    EXPECT_EQ (juce::String ("December 2025"), PracticeJournalComponent::logGroupName ("2025-12"));
    EXPECT_EQ (juce::String ("2025"), PracticeJournalComponent::logGroupName ("2025"));

    // The last 7 days reach back over New Year: 30 + 15 + 20 minutes.
    EXPECT_EQ (juce::String ("1 h 5 min in the last 7 days"), page->weekTotalText());
    journal->tracking = false;
    EXPECT_EQ (juce::String ("Tracking off"), page->weekTotalText());
}

TEST_F (PracticeJournalPageTest, ManualLinesOpenTheirGroupAndEditsKeepTheOldLineWhenRefused)
{
    int logChanges = 0;
    page->onLogChanged = [&] { ++logChanges; };
    // The length is given in minutes and stored in seconds: 90 becomes 5400. A line in a closed
    // past month opens both the year and the month, or it would stay hidden.
    const int index = page->addManualEntry (Kind::other, {}, "Band practice", at (2025, 10, 4), 90);
    ASSERT_GE (index, 0);
    EXPECT_EQ (1, logChanges);
    EXPECT_TRUE (page->isLogGroupOpen ("2025"));
    EXPECT_TRUE (page->isLogGroupOpen ("2025-10"));
    EXPECT_EQ (5400.0, journal->log[(size_t)index].seconds);

    // A length of 0 is refused and the old line is kept.
    EXPECT_FALSE (page->editManualEntry (index, Kind::other, {}, "Band practice", at (2025, 10, 4), 0));
    EXPECT_EQ (juce::String ("Band practice"), journal->log[(size_t)index].label);
    EXPECT_TRUE (page->editManualEntry (index, Kind::other, {}, "Band rehearsal", at (2026, 1, 1), 45));
    // The new date moves the line between the three of 2025 and those of January, so it is read at
    // 3, not at its old index.
    EXPECT_EQ (juce::String ("Band rehearsal"), journal->log[3].label);

    page->clearLogGroup ("2025");
    for (const auto& line : journal->log)
        EXPECT_EQ (2026, line.start.getYear());
    // The add, the accepted edit and the clearing each report once; the refused edit reports
    // nothing.
    EXPECT_EQ (3, logChanges);
}

TEST_F (PracticeJournalPageTest, GoalProgressComesFromTheLibrary)
{
    PracticeLibrary library (home().getChildFile ("practice.xml"));
    PracticeSong a, b, c;
    a.title = "Alpha";
    a.rating = 3;
    a.setlists = {"Gig"};
    b.title = "Beta";
    b.rating = 5;
    b.setlists = {"Gig"};
    c.title = "Gamma";
    c.rating = 1;
    library.songs = {a, b, c};
    page->setLibrary (&library);

    // An empty title is made up from the song or set list. The set list name and the notes are
    // trimmed, so " Gig " still finds its songs.
    const auto song = page->addGoal (JournalGoal::Kind::song, "", 4, a.id, {}, {});
    const auto setlist = page->addGoal (JournalGoal::Kind::setlist, "", 3, {}, " Gig ", " tight ");
    const auto missing = page->addGoal (JournalGoal::Kind::song, "Old", 2, "gone", {}, {});
    // A refused goal returns an empty id: a text goal needs a title that isn't blank, and a song
    // goal needs a song id even when titled.
    EXPECT_TRUE (page->addGoal (JournalGoal::Kind::text, "  ", 5, {}, {}, {}).isEmpty());
    EXPECT_TRUE (page->addGoal (JournalGoal::Kind::song, "x", 5, {}, {}, {}).isEmpty());

    EXPECT_EQ (juce::String ("Learn Alpha"), journal->findGoal (song)->title);
    EXPECT_EQ (juce::String ("Gig at 3 stars"), journal->findGoal (setlist)->title);
    EXPECT_EQ (juce::String ("tight"), journal->findGoal (setlist)->notes);

    const auto progress = [&] (const juce::String& id) { return page->progressOf (*journal->findGoal (id)); };
    // A song goal measures its rating against the target, here 3 of 4. A set list goal counts the
    // songs that reach the target: Alpha at 3 and Beta at 5 make 2 of 2, and Gamma isn't in the
    // list.
    EXPECT_EQ (3, progress (song).done);
    EXPECT_EQ (4, progress (song).total);
    EXPECT_EQ (2, progress (setlist).done);
    EXPECT_EQ (2, progress (setlist).total);
    EXPECT_EQ (juce::String ("2 of 2 songs at 3 stars"), progress (setlist).text);
    EXPECT_EQ (juce::String ("This song is no longer in the practice library"), progress (missing).text);

    page->setGoalDone (song, true);
    EXPECT_EQ (at (2026, 1, 5), journal->findGoal (song)->completed);
    // The left side becomes "open" only if the finished goal is still the first item, so this
    // passes when another goal has taken its place.
    ASSERT_EQ (juce::String(), page->goalItems[0].goalId == song ? juce::String ("open") : juce::String());
    page->removeGoal (missing);
    EXPECT_EQ (2u, journal->goals.size());
    EXPECT_TRUE (journal->dirty);
}
} // namespace
