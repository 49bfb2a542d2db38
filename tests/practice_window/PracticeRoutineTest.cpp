// A routine of the practice journal run from the JOURNAL page of the Practice window with real
// clicks: its song exercises cue their songs in the real player, skip and edit work from the
// menus, and the practised minutes reach the log and journal.xml. The timer runs on a clock of
// the test's own, so the test waits for what it checks, not for minutes.
#include "PracticeWindowHarness.h"

#include "journal_window/JournalTimerParts.h"
#include "storage/UserProfileManager.h"

#include <algorithm>

namespace
{
using tonvik::test::pumpUntil;

// Chooses the open menu's item with the real pointer until what it does shows.
bool chooseMenuItem (const juce::String& text, std::function<bool()> arrived)
{
    return tonvik::test::chooseMenuRow ([&] { return findMenuItem (text); }, std::move (arrived));
}

class PracticeRoutineTest : public PracticeWindowTest
{
protected:
    juce::Point<int> rowPoint (int row, int x) const
    {
        auto& list = *component->timerPanel.routineList;
        const auto bounds = list.rowBounds (row);
        return list.localPointToGlobal (
            juce::Point<int> (x < 0 ? list.getWidth() + x : x, bounds.getCentreY()));
    }

    bool openJournal()
    {
        if (!component->journalShown && !clickAt (component->journalButton.getScreenBounds().getCentre()))
            return false;
        return pumpUntil ([this] { return component->journalPage.isShowing(); }, 5000);
    }

    // Lets the test's clock run the current exercise to its end.
    bool finishExercise()
    {
        clock += component->timerPanel.timer.remaining() + 0.05;
        const auto step = component->timerPanel.runningStep;
        return pumpUntil (
            [&] {
                return component->timerPanel.runningStep != step ||
                       component->timerPanel.runningRoutineId.isEmpty();
            },
            5000);
    }

    double clock = 100.0;
};

// A right click on a song row opens its menu: favourites, the setlists, "Web loops", then
// "Add to routine", and "Delete song..." last.
TEST_F (PracticeRoutineTest, SongMenuOffersWebLoopsBeforeAddToRoutine)
{
    TONVIK_REQUIRE_DISPLAY();
    const auto song = songWithTrack ("Menu song", writeTone ("menu.wav", 1.0));
    writeLibrary ({song}, song.id);
    openWindow (standalonePlayer);
    SetlistManager::Song member;
    member.id = song.id;
    member.name = song.title;
    setlists->addSongToSetlist (setlists->addSetlist ("Gig"), member);
    ASSERT_TRUE (pumpUntil ([&] { return component->song()->setlists.contains ("Gig"); }, 5000));
    auto* row = component->songList.getComponentForRowNumber (0);
    ASSERT_NE (nullptr, row);
    ASSERT_TRUE (clickAt (row->getScreenBounds().getCentre(), 3));
    ASSERT_TRUE (pumpUntil ([] { return findMenuItem ("Delete song...") != nullptr; }, 5000));

    // The menu's items from top to bottom.
    std::vector<std::pair<int, juce::String>> items;
    std::function<void (juce::Component&)> collect = [&] (juce::Component& c)
    {
        if (auto* handler = c.getAccessibilityHandler();
            handler != nullptr && handler->getRole() == juce::AccessibilityRole::menuItem && c.isShowing())
            items.emplace_back (c.getScreenY(), handler->getTitle());
        for (auto* child : c.getChildren())
            collect (*child);
    };
    collect (*findMenuItem ("Delete song...")->getTopLevelComponent());
    std::sort (items.begin(), items.end());
    juce::StringArray titles;
    for (const auto& item : items)
        titles.add (item.second);
    juce::PopupMenu::dismissAllActiveMenus();
    EXPECT_EQ (
        juce::String ("Add to favorites|Add to another setlist...|Move to setlist...|Remove from setlist|"
                      "Web loops|Add to routine|Delete song..."),
        titles.joinIntoString ("|"));
}

// The journal's dialogs open with their first field ready for typing, and Return adds what was
// typed: a goal from + ADD GOAL, "Something else...", and a routine from + NEW ROUTINE.
TEST_F (PracticeRoutineTest, TextTypedIntoTheJournalsNewDialogsIsAddedOnReturn)
{
    TONVIK_REQUIRE_DISPLAY();
    writeLibrary ({});
    UserProfileManager::currentDirectory().getChildFile ("journal.xml").deleteFile();
    openWindow (standalonePlayer);
    auto& page = component->journalPage;
    auto& journal = component->journal;
    const auto dialogShown = [] { return juce::Component::getCurrentlyModalComponent() != nullptr; };
    const struct
    {
        const char* dialogName;
        const char* field;
        std::function<bool()> open;
        std::function<juce::String()> added;
    } cases[] = {
        {"Add goal", "title",
         [&]
         {
             return clickAt (page.addGoalButton.getScreenBounds().getCentre()) &&
                    chooseMenuItem (
                        "Something else...",
                        [&] { return dialogShown() && findMenuItem ("Something else...") == nullptr; });
         },
         [&] { return journal.goals.empty() ? juce::String() : journal.goals[0].title; }},
        {"New routine", "name",
         [&] { return clickAt (component->timerPanel.newRoutineButton.getScreenBounds().getCentre()); },
         [&] { return journal.routines.empty() ? juce::String() : journal.routines[0].name; }},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.dialogName);
        ASSERT_TRUE (openJournal());
        ASSERT_TRUE (c.open());
        juce::AlertWindow* dialog = nullptr;
        ASSERT_TRUE (pumpUntil (
            [&]
            {
                dialog = dynamic_cast<juce::AlertWindow*> (juce::Component::getCurrentlyModalComponent());
                return dialog != nullptr && dialog->getName() == c.dialogName;
            },
            5000));
        ASSERT_TRUE (tonvik::test::waitUntilSettled (*dialog));
        auto* field = dialog->getTextEditor (c.field);
        ASSERT_NE (nullptr, field);
        // Typed where the dialog put the keyboard focus itself, as a user does.
        ASSERT_TRUE (
            tonvik::test::pressKeyIntoWindowUntil (*dialog, "w", [&] { return field->getText() == "w"; }));
        ASSERT_TRUE (xdotool ({"type", "--delay", "15", "arm up daily"}));
        ASSERT_TRUE (pumpUntil ([&] { return field->getText() == "warm up daily"; }, 5000));
        ASSERT_TRUE (tonvik::test::pressKeyIntoWindowUntil (*dialog, "Return",
                                                            [&] { return c.added().isNotEmpty(); }));
        EXPECT_EQ (juce::String ("warm up daily"), c.added());
    }
    EXPECT_EQ (0, page.goalItems[0].rowKind); // an open goal, no longer "No open goals"
}

TEST_F (PracticeRoutineTest, RoutineCuesItsSongsSkipsAndEditsAndLogsItsMinutes)
{
    TONVIK_REQUIRE_DISPLAY();
    auto first = songWithTrack ("First tune", writeTone ("first.wav", 3.0));
    auto second = songWithTrack ("Second tune", writeTone ("second.wav", 3.0, 660.0f));
    writeLibrary ({first, second}, first.id);

    JournalRoutine routine;
    {
        const auto journalFile = UserProfileManager::currentDirectory().getChildFile ("journal.xml");
        journalFile.deleteFile();
        PracticeJournal journal (journalFile);
        routine.name = "Evening set";
        JournalRoutine::Step a, click, b, last;
        a.name = "First at 80";
        a.seconds = 60;
        a.songId = first.id;
        a.speed = 0.8;
        click.name = "Clicks";
        click.seconds = 60;
        click.metronome = true;
        b.name = "Second";
        b.seconds = 60;
        b.songId = second.id;
        last.name = "Cool down";
        last.seconds = 60;
        routine.steps = {a, click, b, last};
        journal.routines = {routine};
        ASSERT_TRUE (journal.save());
    }
    openWindow (standalonePlayer);
    auto& p = panel();
    auto& timer = p.timerPanel;
    timer.timer.clock = [this] { return clock; };
    juce::StringArray clicks;
    p.onSetClickEnabled = [&clicks] (bool on)
    {
        clicks.add (on ? "on" : "off");
        return true;
    };

    ASSERT_TRUE (openJournal());
    timer.toggleRoutine (routine.id);          // opened, so its exercises have rows
    ASSERT_TRUE (clickAt (rowPoint (0, -25))); // the play button of the routine
    ASSERT_TRUE (pumpUntil ([&] { return timer.runningRoutineId == routine.id; }, 5000));

    // The first exercise cues its song at the exercise's speed, and plays it once rendered.
    ASSERT_TRUE (
        pumpUntil ([&] { return p.loadedSongId == first.id && standalonePlayer.playing.load(); }, 15000));
    EXPECT_EQ (first.id, p.song()->id);
    EXPECT_DOUBLE_EQ (0.8, p.song()->speed);
    EXPECT_FALSE (p.journalShown); // playing shows the player

    ASSERT_TRUE (finishExercise());
    EXPECT_EQ (1, timer.runningStep);
    ASSERT_TRUE (pumpUntil ([&] { return !standalonePlayer.playing.load(); }, 5000)); // a click exercise
    EXPECT_EQ (juce::StringArray ({"on"}), clicks);

    // Skip from the routine's menu: the next exercise cues the second song.
    ASSERT_TRUE (openJournal());
    ASSERT_TRUE (clickAt (rowPoint (0, 60), 3));
    ASSERT_TRUE (chooseMenuItem ("Skip to next exercise", [&] { return timer.runningStep == 2; }));
    ASSERT_TRUE (pumpUntil ([&] { return timer.runningStep == 2; }, 5000));
    EXPECT_EQ (juce::StringArray ({"on", "off"}), clicks);
    ASSERT_TRUE (
        pumpUntil ([&] { return p.loadedSongId == second.id && standalonePlayer.playing.load(); }, 15000));
    EXPECT_EQ (second.id, p.song()->id);

    // Edit the last exercise from its menu: two minutes instead of one.
    ASSERT_TRUE (openJournal());
    ASSERT_TRUE (clickAt (rowPoint (4, 80), 3));
    ASSERT_TRUE (chooseMenuItem (
        "Edit exercise (time, song or metronome, notes)...",
        [] { return dynamic_cast<juce::AlertWindow*> (juce::Component::getCurrentlyModalComponent()); }));
    auto* dialog = waitForDialog();
    ASSERT_NE (nullptr, dialog);
    auto* minutes = dialog->getTextEditor ("minutes");
    ASSERT_NE (nullptr, minutes);
    ASSERT_TRUE (tonvik::test::waitUntilSettled (*dialog));
    ASSERT_TRUE (clickAt (minutes->getScreenBounds().getCentre()));
    ASSERT_TRUE (pumpUntil ([&] { return minutes->hasKeyboardFocus (false); }, 5000));
    ASSERT_TRUE (xdotool ({"key", "ctrl+a", "type", "2"}));
    ASSERT_TRUE (pumpUntil ([&] { return minutes->getText() == "2"; }, 5000));
    juce::Button* save = nullptr;
    for (auto* child : dialog->getChildren())
        if (auto* button = dynamic_cast<juce::TextButton*> (child);
            button != nullptr && button->getButtonText() == "Save")
            save = button;
    ASSERT_NE (nullptr, save);
    ASSERT_TRUE (clickAt (save->getScreenBounds().getCentre()));
    ASSERT_TRUE (
        pumpUntil ([&] { return p.journal.findRoutine (routine.id)->steps[3].seconds == 120; }, 5000));

    ASSERT_TRUE (finishExercise());
    EXPECT_EQ (3, timer.runningStep);
    EXPECT_EQ (juce::String ("02:00"), timer.countdownText());
    ASSERT_TRUE (pumpUntil ([&] { return !standalonePlayer.playing.load(); }, 5000));
    ASSERT_TRUE (finishExercise());
    EXPECT_TRUE (timer.runningRoutineId.isEmpty());

    // 1 + 1 + 1 + 2 minutes of the routine, the skipped exercise not counted: one line in the log,
    // shown on the JOURNAL page and written to journal.xml once the practice stopped.
    ASSERT_TRUE (openJournal());
    ASSERT_EQ (1u, p.journal.log.size());
    EXPECT_NEAR (240.0, p.journal.log[0].seconds, 1.0);
    p.journalPage.refresh();
    const auto& rows = p.journalPage.logList->rows;
    ASSERT_EQ (2u, rows.size());
    EXPECT_EQ (0, rows[1].index);
    EXPECT_EQ (juce::String ("4 min"), PracticeJournal::durationText (rows[1].seconds));
    EXPECT_EQ (juce::String ("4 min in the last 7 days"), p.journalPage.weekTotalText());
    ASSERT_TRUE (pumpUntil (
        []
        {
            return PracticeJournal (UserProfileManager::currentDirectory().getChildFile ("journal.xml"))
                       .log.size() == 1;
        },
        10000));
}
} // namespace
