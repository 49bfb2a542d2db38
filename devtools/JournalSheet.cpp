// Renders the JOURNAL page of the Practice window into PNG sheets for review, over a journal
// with goals, a year of practice log and routines, one of them running:
//   JournalSheet <output folder>
// Sheets: journal-page (goals, log and the timer panel), journal-timer (the timer running a
// routine with its exercises opened), journal-dialogs (the routine, exercise, goal and practice
// dialogs side by side), journal-in-window (the page as the full Practice window shows it).
#include "journal/PracticeJournal.h"
#include "journal_window/JournalTimerPanel.h"
#include "journal_window/PracticeJournalComponent.h"
#include "look/CorvaleLookAndFeel.h"
#include "practice/PracticeLibrary.h"
#include "practice_window/PracticeComponent.h"
#include "storage/UserProfileManager.h"
#include "ReviewSheet.h"

#include <iostream>

namespace
{
// Takes the month as people write it, 1 to 12, and shifts it to juce::Time's 0 to 11: at (2026, 1,
// 6, 19) is 6 January 2026, 19:00. The last argument asks for local time.
juce::Time at (int year, int month, int day, int hour = 18)
{
    return juce::Time (year, month - 1, day, hour, 0, 0, 0, true);
}

// The modal dialog now open, drawn, then dismissed.
juce::Image takeDialog()
{
    // Dialogs may open only once messages are handled, so this polls for up to 40 x 25 ms, one
    // second, and stops as soon as one is modal.
    for (int i = 0; i < 40 && juce::Component::getCurrentlyModalComponent() == nullptr; ++i)
        juce::MessageManager::getInstance()->runDispatchLoopUntil (25);
    auto* dialog = juce::Component::getCurrentlyModalComponent();
    // An invalid image stands for a dialog that never opened; renderSheets reports it and leaves
    // it out of the sheet.
    if (dialog == nullptr)
        return {};
    juce::MessageManager::getInstance()->runDispatchLoopUntil (100);
    auto image = dialog->createComponentSnapshot (dialog->getLocalBounds(), true, 1.0f);
    // Dismissed only after the snapshot, since the dialog may be deleted once it leaves its modal
    // state. It has to be gone before the next prompt, because the next call takes whichever
    // component is modal then.
    dialog->exitModalState (0);
    ReviewSheet::settle();
    return image;
}

// Writes the sheets into the folder: 0, or 1 when one was not written.
int renderSheets (const juce::File& folder)
{
    // The page's own library and journal use files under the output folder, apart from the profile
    // copies saved further down.
    const auto home = folder.getChildFile ("home");
    int result = 0;
    {
        PracticeLibrary library (home.getChildFile ("practice.xml"));
        PracticeSong riff, blues, ballad;
        riff.title = "Midnight Run";
        riff.artist = "The Practice Band";
        riff.rating = 3;
        riff.setlists = {"Friday Gig"};
        riff.practicedSeconds = 5400;
        blues.title = "Slow Blues in A";
        blues.rating = 4;
        blues.setlists = {"Friday Gig"};
        ballad.title = "Last Waltz";
        ballad.rating = 5;
        library.songs = {riff, blues, ballad};

        PracticeJournal journal (home.getChildFile ("journal.xml"));
        // A fixed present keeps the sheets the same whatever day they are rendered. The page, the
        // timer and the Practice window's journal page are all given it.
        const auto now = at (2026, 1, 6, 19);
        JournalRoutine warmUp;
        warmUp.name = "Daily warm-up";
        JournalRoutine::Step spider;
        spider.name = "Chromatic spider";
        spider.seconds = 180;
        spider.metronome = true;
        spider.bpm = 92;
        spider.meterNumerator = 4;
        spider.notes = "Alternate picking, one finger per fret";
        JournalRoutine::Step song;
        song.name = "Midnight Run solo";
        song.seconds = 300;
        song.songId = riff.id;
        song.speed = 0.8;
        JournalRoutine::Step bends;
        bends.name = "Bends in tune";
        bends.seconds = 120;
        // The steps are copied in, so bends can serve in both routines. The warm-up adds up to 180
        // + 300 + 120 = 600 seconds.
        warmUp.steps = {spider, song, bends};
        JournalRoutine theory;
        theory.name = "Theory";
        theory.steps = {bends};
        journal.routines = {warmUp, theory};

        // Appends one goal with a fresh id. An empty done leaves the goal open, as in the first
        // three calls; the fourth passes a date and so shows a completed one.
        const auto goal = [&] (JournalGoal::Kind kind, const juce::String& title, const juce::String& songId,
                               const juce::String& setlist, int stars, const juce::String& notes,
                               juce::Time done)
        {
            JournalGoal g;
            g.id = PracticeJournal::newId();
            g.kind = kind;
            g.title = title;
            g.songId = songId;
            g.setlist = setlist;
            g.stars = stars;
            g.notes = notes;
            g.completed = done;
            journal.goals.push_back (g);
        };
        goal (JournalGoal::Kind::song, "Learn Midnight Run", riff.id, {}, 5, "The bridge at full speed", {});
        goal (JournalGoal::Kind::setlist, "Play Friday Gig", {}, "Friday Gig", 4, {}, {});
        goal (JournalGoal::Kind::text, "Practise every day in January", {}, {}, 5, {}, {});
        goal (JournalGoal::Kind::text, "Restring the Tele", {}, {}, 5, {}, at (2026, 1, 2));

        // Durations are in seconds, so 7200 is a two-hour rehearsal. Three sessions fall in 2025
        // and three in January 2026, which gives the log an earlier year to group.
        journal.addManual (JournalSession::Kind::other, {}, "Band rehearsal", at (2025, 11, 14), 7200);
        journal.addManual (JournalSession::Kind::song, riff.id, "Midnight Run - The Practice Band",
                           at (2025, 12, 22), 1500);
        journal.addManual (JournalSession::Kind::routine, warmUp.id, warmUp.name, at (2025, 12, 30), 900);
        journal.addPractice (JournalSession::Kind::routine, warmUp.id, warmUp.name, at (2026, 1, 3), 1260);
        journal.addPractice (JournalSession::Kind::song, blues.id, "Slow Blues in A", at (2026, 1, 4), 840);
        journal.addManual (JournalSession::Kind::other, {}, "Guitar lesson", at (2026, 1, 5, 17), 3600);

        // Declared before the timer because the timer's clock reads it by reference: it must
        // outlive the panel, and changing it moves time without waiting.
        double seconds = 0.0;
        JournalTimerPanel timer (journal);
        timer.library = &library;
        timer.timer.clock = [&seconds] { return seconds; };
        timer.now = [&] { return now; };
        PracticeJournalComponent page (journal);
        page.now = [&] { return now; };
        page.setLibrary (&library);
        page.setTimerPanel (&timer);
        // Opens the earlier year's group so that its three sessions are drawn.
        page.openLogGroups.add ("2025");
        page.setSize (1040, 580);
        timer.openRoutines.add (warmUp.id);
        // The routine starts while the clock reads 0. The jump to 200 then lies past the first
        // step's 180 seconds but within the routine's 600, and tick lets the panel take up the new
        // time before the page is drawn.
        timer.runRoutine (warmUp.id);
        seconds = 200.0;
        timer.tick();
        page.refresh();
        if (!ReviewSheet::write (page, folder.getChildFile ("journal-page.png")))
            result = 1;

        // Frees the panel from the page so it can be drawn alone and later sit in a window. It is
        // the same object, so its routine is still the one started above.
        page.setTimerPanel (nullptr);
        page.removeChildComponent (&timer);
        timer.setSize (480, 560);
        if (!ReviewSheet::write (timer, folder.getChildFile ("journal-timer.png")))
            result = 1;

        // The dialogs need a window on the screen to be associated with.
        juce::DocumentWindow window ("Journal", CorvaleLookAndFeel::panel, 0);
        // Non-owned, because the timer lives on the stack and the window must not delete it; true
        // sizes the window to the panel.
        window.setContentNonOwned (&timer, true);
        window.setVisible (true);
        std::vector<juce::Image> dialogs;
        // Each prompt is followed by its own takeDialog, so no two dialogs are open together.
        // Steps 1 and 0 of the warm-up are the one tied to a song and the one with a metronome.
        timer.promptRoutine ({});
        dialogs.push_back (takeDialog());
        timer.promptStep (warmUp.id, 1);
        dialogs.push_back (takeDialog());
        timer.promptStep (warmUp.id, 0);
        dialogs.push_back (takeDialog());
        page.promptGoal (JournalGoal::Kind::song, riff.id, {}, {});
        dialogs.push_back (takeDialog());
        page.promptManual (-1);
        dialogs.push_back (takeDialog());
        window.setVisible (false);
        // Detaches the panel while both it and the window still exist.
        window.clearContentComponent();

        // Starts with the left margin and adds a 12 px gap after each picture: widths of 300 and
        // 400 give 12 + 312 + 412 = 736.
        int width = 12, height = 0;
        for (const auto& image : dialogs)
        {
            if (!image.isValid())
            {
                std::cerr << "A dialog did not open\n";
                result = 1;
                // A missing dialog fails the run, but the others are still drawn. The drawing loop
                // has to skip the same images for the measured width to fit.
                continue;
            }
            width += image.getWidth() + 12;
            height = juce::jmax (height, image.getHeight());
        }
        juce::Image sheet (juce::Image::ARGB, juce::jmax (width, 1), height + 24, true);
        {
            // The inner scope ends the Graphics before the sheet is written, so the drawing is
            // finished by then.
            juce::Graphics g (sheet);
            g.fillAll (CorvaleLookAndFeel::background);
            int x = 12;
            for (const auto& image : dialogs)
                if (image.isValid())
                {
                    g.drawImageAt (image, x, 12);
                    x += image.getWidth() + 12;
                }
        }
        if (!ReviewSheet::writePng (sheet, folder.getChildFile ("journal-dialogs.png")))
            result = 1;

        // The same journal and songs in the profile, opened by the Practice window's JOURNAL button.
        const auto profile = UserProfileManager::currentDirectory();
        // The Practice window below is handed only a player, so the songs and journal reach it
        // through these profile files, which must be saved before it is created.
        PracticeLibrary profileLibrary (profile.getChildFile ("practice.xml"));
        profileLibrary.songs = library.songs;
        PracticeJournal profileJournal (profile.getChildFile ("journal.xml"));
        profileJournal.routines = journal.routines;
        profileJournal.goals = journal.goals;
        profileJournal.log = journal.log;
        if (!profileLibrary.save() || !profileJournal.save())
            result = 1;
        PracticePlayer player;
        PracticeComponent practice (player);
        practice.setCompactMode (false);
        practice.initialise();
        practice.setSize (1040, 580);
        // Set before the journal is shown, so the page is dated from the same fixed day as the
        // other sheets.
        practice.journalPage.now = [&] { return now; };
        practice.showJournal (true);
        if (!ReviewSheet::write (practice, folder.getChildFile ("journal-in-window.png")))
            result = 1;
    }
    return result;
}
} // namespace

int main (int argc, char* argv[])
{
    return ReviewSheet::run (argc, argv, "JournalSheet", renderSheets);
}
