/*
 * Edits the routines stored in the journal, runs them step by step through the timer, and supplies
 * the list, menus and dialogs for doing so. A click enters at RoutineList::mouseUp and either
 * calls a panel operation directly or opens a menu or dialog whose callback calls one later.
 * Operations therefore take ids and indices instead of pointers and look the routine up afresh.
 * After an edit they refresh the view and then call changed(). applyStep is the shared way to put
 * a step into the timer; its callers log the old step's time before it and decide whether the
 * clock starts after it.
 */
#include "journal_window/JournalTimerPanel.h"

#include "journal_window/JournalTimerParts.h"
#include "journal_window/NotesAlertWindow.h"
#include "look/ControlIcons.h"
#include "look/CorvaleLookAndFeel.h"
#include "look/PopupClick.h"

#include <cmath>

namespace
{
// Also the input limit of the name fields in both dialogs, so typed names are not cut further on
// saving.
constexpr int maxNameLength = 120;
constexpr int maxNotesLength = 2000;

// Trims before cutting, so leading spaces do not use up the allowed length. A blank name comes out
// empty, which addRoutine relies on to refuse it.
juce::String cutName (const juce::String& name)
{
    return name.trim().substring (0, maxNameLength);
}

// Indexed with juce::Time::getMonth(), which counts from 0 for January.
const char* const monthNames[] = {"Jan", "Feb", "Mar", "Apr", "May", "Jun",
                                  "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};
} // namespace

// ---------------------------------------------------------------------------------------------
// Routine operations

void JournalTimerPanel::routinesChanged()
{
    // The rows come first: totalHeight() sums them, so a size taken before the rebuild would
    // belong to the old list.
    routineList->rebuild();
    sizeRoutineList();
}

// Refuses a blank name or a full journal by returning an empty id. Two routines may share a name,
// since the id is what tells them apart.
juce::String JournalTimerPanel::addRoutine (const juce::String& name)
{
    const auto trimmed = cutName (name);
    if (trimmed.isEmpty() || (int)journal.routines.size() >= PracticeJournal::maxRoutines)
        return {};
    JournalRoutine routine;
    routine.name = trimmed;
    // Copied before the move below, after which routine.id can no longer be relied on.
    const auto id = routine.id;
    journal.routines.push_back (std::move (routine));
    // The new routine starts unfolded, so its row for adding exercises is visible at once.
    openRoutines.addIfNotAlreadyThere (id);
    routinesChanged();
    changed();
    return id;
}

// A blank name leaves the old one in place. The id stays the same, so the open, loaded and running
// state still refers to this routine.
void JournalTimerPanel::renameRoutine (const juce::String& id, const juce::String& name)
{
    auto* routine = journal.findRoutine (id);
    if (routine == nullptr || name.trim().isEmpty())
        return;
    routine->name = cutName (name);
    routinesChanged();
    changed();
}

void JournalTimerPanel::removeRoutine (const juce::String& id)
{
    // The run is ended while the routine still exists in the journal, before the erase below takes
    // its steps away.
    if (id == runningRoutineId)
        reset();
    const auto before = journal.routines.size();
    journal.routines.erase (std::remove_if (journal.routines.begin(), journal.routines.end(),
                                            [&id] (const JournalRoutine& r) { return r.id == id; }),
                            journal.routines.end());
    // An unchanged size means that no routine had this id, so nothing is reported as changed.
    if (journal.routines.size() == before)
        return;
    openRoutines.removeString (id);
    syncButtons();
    changed();
}

// Appends a step, or does nothing when the routine is unknown, the name is blank or the routine is
// full. promptStep detects such a refusal by comparing the step count before and after.
void JournalTimerPanel::addStep (const juce::String& id, const juce::String& name, int seconds,
                                 const juce::String& notes)
{
    auto* routine = journal.findRoutine (id);
    if (routine == nullptr || name.trim().isEmpty() ||
        (int)routine->steps.size() >= PracticeJournal::maxSteps)
        return;
    JournalRoutine::Step step;
    step.name = cutName (name);
    // From ten seconds to six hours: a request for 5 seconds is stored as 10.
    step.seconds = juce::jlimit (10, 21600, seconds);
    step.notes = notes.trim().substring (0, maxNotesLength);
    // May move the whole vector to new memory, so pointers and references to this routine's steps
    // are invalid afterwards.
    routine->steps.push_back (step);
    routinesChanged();
    changed();
}

void JournalTimerPanel::updateStep (const juce::String& id, int index, const juce::String& name, int seconds,
                                    const juce::String& notes)
{
    auto* routine = journal.findRoutine (id);
    if (routine == nullptr || !juce::isPositiveAndBelow (index, (int)routine->steps.size()))
        return;
    auto& step = routine->steps[(size_t)index];
    // Unlike addStep, a blank name is no refusal here: the old name stays, and the time and notes
    // are still stored.
    if (name.trim().isNotEmpty())
        step.name = cutName (name);
    step.seconds = juce::jlimit (10, 21600, seconds);
    step.notes = notes.trim().substring (0, maxNotesLength);
    syncButtons();
    changed();
}

void JournalTimerPanel::removeStep (const juce::String& id, int index)
{
    auto* routine = journal.findRoutine (id);
    if (routine == nullptr || !juce::isPositiveAndBelow (index, (int)routine->steps.size()))
        return;
    // Applies to the whole running routine, not just to its current step, because the erase shifts
    // the steps behind the removed one.
    if (id == runningRoutineId)
        reset();
    // The loaded position is dropped even when another step of this routine is removed, since
    // loadedStep could otherwise point at a neighbour. With step 1 loaded, removing step 0 would
    // leave index 1 on what used to be step 2.
    if (id == loadedRoutineId)
    {
        loadedRoutineId = {};
        loadedStep = -1;
    }
    // Looked up again because reset() may have run since the first lookup.
    routine = journal.findRoutine (id);
    routine->steps.erase (routine->steps.begin() + index);
    syncButtons();
    changed();
}

// Exchanges two steps, so it acts as a move for the delta of -1 or 1 that the menu passes. A
// larger delta would swap two distant steps and leave those between them in place. A target
// outside the routine changes nothing.
void JournalTimerPanel::moveStep (const juce::String& id, int index, int delta)
{
    auto* routine = journal.findRoutine (id);
    const int target = index + delta;
    if (routine == nullptr || !juce::isPositiveAndBelow (index, (int)routine->steps.size()) ||
        !juce::isPositiveAndBelow (target, (int)routine->steps.size()))
        return;
    std::swap (routine->steps[(size_t)index], routine->steps[(size_t)target]);
    // Keeps a stored position on the same exercise across the swap. With index 2 and target 1, a
    // position of 2 becomes 1, 1 becomes 2, and 0 stays.
    const auto follow = [index, target] (int& position)
    {
        if (position == index)
            position = target;
        else if (position == target)
            position = index;
    };
    // Both positions are checked, as the running and the loaded routine are tracked separately and
    // either may be this one.
    if (id == runningRoutineId)
        follow (runningStep);
    if (id == loadedRoutineId)
        follow (loadedStep);
    routinesChanged();
    changed();
}

// Stores the click settings with the step and, if that step is being timed right now, applies them
// to the sounding metronome too.
void JournalTimerPanel::setStepMetronome (const juce::String& id, int index, bool on, int bpm,
                                          int beatsPerBar, int denominator)
{
    auto* routine = journal.findRoutine (id);
    if (routine == nullptr || !juce::isPositiveAndBelow (index, (int)routine->steps.size()))
        return;
    auto& step = routine->steps[(size_t)index];
    step.metronome = on;
    // Out-of-range values are pulled in, not refused: 30 bpm becomes 40 and 16 beats become 12.
    step.bpm = juce::jlimit (40, 300, bpm);
    step.meterNumerator = juce::jlimit (1, 12, beatsPerBar);
    // Any denominator other than 8 is stored as 4.
    step.meterDenominator = denominator == 8 ? 8 : 4;
    if (id == loadedRoutineId && index == loadedStep && timer.running)
    {
        // metronomeWanted() decides here, not the on argument alone. Calling startMetronome()
        // during a run passes on a new tempo or meter as well.
        if (metronomeWanted())
            startMetronome();
        else
            stopMetronome();
    }
    syncButtons();
    changed();
}

// Takes the song, part, range and speed from source and ignores its other fields, so the name,
// time, notes and metronome of the step stay as they are.
void JournalTimerPanel::setStepSong (const juce::String& id, int index, const JournalRoutine::Step& source)
{
    auto* routine = journal.findRoutine (id);
    if (routine == nullptr || !juce::isPositiveAndBelow (index, (int)routine->steps.size()))
        return;
    // Begins as a default step, so a source without a song clears the part and range and puts the
    // speed back to its default.
    JournalRoutine::Step next;
    if (source.songId.isNotEmpty())
    {
        next.songId = source.songId;
        next.part = source.part;
        // Negative positions become 0; the speed below is held between 50% and 150%.
        next.from = juce::jmax (source.from, 0.0);
        next.to = juce::jmax (source.to, 0.0);
        next.speed = juce::jlimit (0.5, 1.5, source.speed);
    }
    auto& step = routine->steps[(size_t)index];
    // Nothing differs, so stop here. Otherwise saving the dialog for a new name or note would load
    // the song again in the middle of practice.
    if (step.songId == next.songId && step.part == next.part && step.from == next.from &&
        step.to == next.to && step.speed == next.speed)
        return;
    step.songId = next.songId;
    step.part = next.part;
    step.from = next.from;
    step.to = next.to;
    step.speed = next.speed;
    // The change concerns the step in the timer, so the song is opened now. followStepSong() also
    // runs when the song was removed, in which case onLoadStep is skipped.
    if (id == loadedRoutineId && index == loadedStep)
    {
        if (step.songId.isNotEmpty() && onLoadStep)
            onLoadStep (step);
        followStepSong();
    }
    syncButtons();
    changed();
}

// Builds a step without touching the journal. The song's id and speed are taken over; part, range
// and metronome keep the defaults of a new step.
JournalRoutine::Step JournalTimerPanel::stepFromSong (const PracticeSong& song)
{
    JournalRoutine::Step step;
    const auto title = song.title.trim();
    step.name = (title.isEmpty() ? juce::String ("Song") : title).substring (0, maxNameLength);
    // Five minutes as the starting length.
    step.seconds = 300;
    step.songId = song.id;
    step.speed = juce::jlimit (0.5, 1.5, song.speed);
    return step;
}

// Unlike addStep it unfolds the routine, so the added song can be seen in the list. The timer is
// left alone.
bool JournalTimerPanel::addSongStep (const juce::String& routineId, const PracticeSong& song)
{
    auto* routine = journal.findRoutine (routineId);
    if (routine == nullptr || (int)routine->steps.size() >= PracticeJournal::maxSteps)
        return false;
    routine->steps.push_back (stepFromSong (song));
    openRoutines.addIfNotAlreadyThere (routineId);
    routinesChanged();
    changed();
    return true;
}

// Puts a step into the timer, stopped and at zero. It writes no log, and it clears the elapsed and
// logged time, so a caller that wants the previous step's time kept must call logStepTime() first.
// The index is expected to be checked already.
void JournalTimerPanel::applyStep (const juce::String& id, int index)
{
    // Both fields are set before currentStep() is asked, because it answers for the loaded
    // position.
    loadedRoutineId = id;
    loadedStep = index;
    if (const auto* step = currentStep())
    {
        // Limited again here, which covers a stored step whose length did not pass through addStep
        // or updateStep.
        timer.lengthSeconds = juce::jlimit (10, 21600, step->seconds);
        timer.running = false;
        timer.elapsedSeconds = 0.0;
        loggedSeconds = 0.0;
        if (step->songId.isNotEmpty() && onLoadStep)
            onLoadStep (*step);
    }
}

// Loads a step for single use, without starting it and without making its routine the running one.
void JournalTimerPanel::loadStep (const juce::String& id, int index)
{
    const auto* routine = journal.findRoutine (id);
    if (routine == nullptr || !juce::isPositiveAndBelow (index, (int)routine->steps.size()))
        return;
    // Ends whatever was in progress before applyStep overwrites the timer's values.
    reset();
    applyStep (id, index);
    // The length is also kept in the journal. applyStep leaves that value alone, so advancing
    // through a routine does not rewrite it; the comparison avoids reporting a change when the
    // length is the same.
    if (timer.lengthSeconds != journal.timerSeconds)
    {
        journal.timerSeconds = timer.lengthSeconds;
        changed();
    }
    syncButtons();
}

// Jumps within the running routine, keeping it running or paused as it was. For a step of another
// routine it falls back to loadStep, which ends the current run.
void JournalTimerPanel::switchToStep (const juce::String& id, int index)
{
    const auto* routine = journal.findRoutine (id);
    if (routine == nullptr || !juce::isPositiveAndBelow (index, (int)routine->steps.size()))
        return;
    if (id != runningRoutineId)
    {
        loadStep (id, index);
        return;
    }
    // Remembered now because running is cleared below.
    const bool wasRunning = timer.running;
    // Must come before the elapsed time is zeroed and the position moves, while both still
    // describe the step being left.
    logStepTime();
    timer.running = false;
    timer.elapsedSeconds = 0.0;
    loggedSeconds = 0.0;
    // Ends a flash that is still showing, so it does not carry over to the new step.
    flashUntil = 0;
    runningStep = index;
    applyStep (id, index);
    if (wasRunning)
        startCountdownNow();
    syncButtons();
}

// Starts a routine from its first step, also when it is already running. An empty routine is
// refused, since there would be no step 0 to load.
void JournalTimerPanel::runRoutine (const juce::String& id)
{
    const auto* routine = journal.findRoutine (id);
    if (routine == nullptr || routine->steps.empty())
        return;
    // Ends the previous run before the new id is stored, so the old routine is closed under its
    // own id.
    reset();
    runningRoutineId = id;
    runningStep = 0;
    applyStep (id, 0);
    // Called last, when the timer holds the first step and applyStep has left it stopped.
    startPause();
}

// Leaves the current step early but logs the time spent on it. A paused routine moves on and stays
// paused.
void JournalTimerPanel::skipStep()
{
    if (runningRoutineId.isEmpty())
        return;
    const bool wasRunning = timer.running;
    logStepTime();
    timer.running = false;
    timer.elapsedSeconds = 0.0;
    loggedSeconds = 0.0;
    // Skipping the last step ends the routine instead of going back to the first.
    if (!advanceRoutine())
        reset();
    else if (wasRunning)
        startCountdownNow();
    syncButtons();
}

// Moves the running position on by one and loads that step, leaving the clock stopped.
bool JournalTimerPanel::advanceRoutine()
{
    if (runningRoutineId.isEmpty())
        return false;
    const auto* routine = journal.findRoutine (runningRoutineId);
    // With three steps, runningStep 1 may move to 2; at 2 the sum is 3, which is not below the
    // size, so the routine is over. A routine missing from the journal ends the same way.
    if (routine == nullptr || runningStep + 1 >= (int)routine->steps.size())
        return false;
    runningStep += 1;
    applyStep (runningRoutineId, runningStep);
    return true;
}

// Unfolding is a matter of display, so changed() is not called.
void JournalTimerPanel::toggleRoutine (const juce::String& id)
{
    if (openRoutines.contains (id))
        openRoutines.removeString (id);
    else
        openRoutines.add (id);
    routinesChanged();
}

// The song line of a step: its title, followed by the speed if that is not normal. Empty for a
// step without a song.
juce::String JournalTimerPanel::songText (const JournalRoutine::Step& step) const
{
    if (step.songId.isEmpty())
        return {};
    // Stays in place both when there is no library and when no song in it has this id.
    juce::String text = "Song not in the library";
    if (library != nullptr)
        for (const auto& song : library->songs)
            if (song.id == step.songId)
            {
                text = song.title.trim().isEmpty() ? juce::String ("Untitled song") : song.title.trim();
                break;
            }
    // A small tolerance keeps rounding noise from showing as a speed. 0.85 adds a middle dot and
    // 85%, while 1.0 adds nothing.
    if (std::abs (step.speed - 1.0) > 1.0e-6)
        text << " " << juce::String::fromUTF8 ("\xc2\xb7") << " " << juce::roundToInt (step.speed * 100.0)
             << "%";
    return text;
}

juce::String JournalTimerPanel::meterText (const JournalRoutine::Step& step)
{
    return juce::String (step.meterNumerator) + "/" + juce::String (step.meterDenominator);
}

// ---------------------------------------------------------------------------------------------
// Menus

void JournalTimerPanel::showRoutineMenu (const juce::String& id)
{
    const auto* routine = journal.findRoutine (id);
    if (routine == nullptr)
        return;
    // Taken when the menu opens and captured by the callback, so item 1 does what its text said
    // even if the routine ends in the meantime.
    const bool running = id == runningRoutineId;
    juce::PopupMenu menu;
    // Stopping is possible at any time, but running needs at least one exercise.
    menu.addItem (1, running ? "Stop routine" : "Run routine", running || !routine->steps.empty());
    if (running)
        menu.addItem (2, "Skip to next exercise");
    menu.addSeparator();
    menu.addItem (3, "Add exercise...", (int)routine->steps.size() < PracticeJournal::maxSteps);
    menu.addItem (4, "Rename...");
    menu.addItem (5, "Delete routine");
    // The menu answers later, when the panel may already be deleted; the safe pointer is then
    // null.
    juce::Component::SafePointer<JournalTimerPanel> safe (this);
    menu.showMenuAsync (juce::PopupMenu::Options().withMousePosition(),
                        [safe, id, running] (int result)
                        {
                            auto* panel = safe.getComponent();
                            if (panel == nullptr)
                                return;
                            if (result == 1 && running)
                                panel->restart();
                            else if (result == 1)
                                panel->runRoutine (id);
                            else if (result == 2)
                                panel->skipStep();
                            else if (result == 3)
                                panel->promptStep (id, -1);
                            else if (result == 4)
                                panel->promptRoutine (id);
                            else if (result == 5)
                                panel->removeRoutine (id);
                        });
}

void JournalTimerPanel::showStepMenu (const juce::String& id, int index)
{
    const auto* routine = journal.findRoutine (id);
    if (routine == nullptr)
        return;
    juce::PopupMenu menu;
    menu.addItem (1, "Load into the timer");
    menu.addItem (2, "Edit exercise (time, song or metronome, notes)...");
    // The first step cannot go up and the last cannot go down; moveStep would ignore both anyway.
    menu.addItem (3, "Move up", index > 0);
    menu.addItem (4, "Move down", index + 1 < (int)routine->steps.size());
    menu.addSeparator();
    menu.addItem (5, "Remove exercise");
    juce::Component::SafePointer<JournalTimerPanel> safe (this);
    // The id and index are captured by value, since the caller's arguments are gone when the
    // answer comes. loadStep, moveStep and removeStep check the index again, in case the routine
    // became shorter.
    menu.showMenuAsync (juce::PopupMenu::Options().withMousePosition(),
                        [safe, id, index] (int result)
                        {
                            auto* panel = safe.getComponent();
                            if (panel == nullptr)
                                return;
                            if (result == 1)
                                panel->loadStep (id, index);
                            else if (result == 2)
                                panel->promptStep (id, index);
                            else if (result == 3)
                                panel->moveStep (id, index, -1);
                            else if (result == 4)
                                panel->moveStep (id, index, 1);
                            else if (result == 5)
                                panel->removeStep (id, index);
                        });
}

// ---------------------------------------------------------------------------------------------
// Dialogs

void JournalTimerPanel::promptRoutine (const juce::String& id)
{
    // An empty or unknown id turns the dialog into one for a new routine.
    const auto* routine = id.isEmpty() ? nullptr : journal.findRoutine (id);
    const bool renaming = routine != nullptr;
    auto* window = new juce::AlertWindow (
        renaming ? "Rename routine" : "New routine",
        renaming ? juce::String() : "Name the routine, then add its exercises: a name and a time each.",
        juce::MessageBoxIconType::NoIcon, this);
    window->addTextEditor ("name", renaming ? routine->name : juce::String(), "Routine");
    window->getTextEditor ("name")->setInputRestrictions (maxNameLength);
    window->addButton (renaming ? "Save" : "Add", 1, juce::KeyPress (juce::KeyPress::returnKey));
    window->addButton ("Cancel", 0, juce::KeyPress (juce::KeyPress::escapeKey));
    focusFieldsFirst (*window);
    juce::Component::SafePointer<JournalTimerPanel> safe (this);
    // Empty unless renaming, so the callback's choice matches the title the window was given.
    const auto routineId = renaming ? id : juce::String();
    // The last argument, true, makes JUCE delete the window once it is dismissed. The callback
    // runs before that, so its raw window pointer is still valid there.
    window->enterModalState (true,
                             juce::ModalCallbackFunction::create (
                                 [safe, window, routineId] (int result)
                                 {
                                     auto* panel = safe.getComponent();
                                     // Button 1 is Save or Add; any other result, such as 0 from
                                     // Cancel, leaves the journal as it is.
                                     if (result != 1 || panel == nullptr)
                                         return;
                                     const auto name = window->getTextEditorContents ("name");
                                     if (routineId.isNotEmpty())
                                         panel->renameRoutine (routineId, name);
                                     else
                                         panel->addRoutine (name);
                                 }),
                             true);
}

// One dialog for adding and editing: an index outside the routine, -1 by convention, means a new
// step at the end.
void JournalTimerPanel::promptStep (const juce::String& id, int index)
{
    const auto* routine = journal.findRoutine (id);
    if (routine == nullptr)
        return;
    const bool editing = juce::isPositiveAndBelow (index, (int)routine->steps.size());
    // A copy, so the dialog does not depend on a place in the vector that may move while it is
    // open.
    const auto step = editing ? routine->steps[(size_t)index] : JournalRoutine::Step();
    auto* window =
        new NotesAlertWindow (editing ? "Edit exercise" : "Add exercise to " + routine->name, {}, this);
    window->addTextEditor ("name", editing ? step.name : juce::String(), "Exercise");
    window->getTextEditor ("name")->setInputRestrictions (maxNameLength);
    // A new exercise is offered the timer's current length.
    const double minutes = (editing ? step.seconds : timer.lengthSeconds) / 60.0;
    // Whole minutes are shown without a decimal: 180 seconds read as 3, 90 seconds as 1.5.
    const bool whole = std::abs (minutes - std::round (minutes)) < 1.0e-9;
    window->addTextEditor ("minutes", juce::String (minutes, whole ? 0 : 1), "Minutes");
    window->getTextEditor ("minutes")->setInputRestrictions (5, "0123456789.");
    // The window takes over the fields; the reference is kept for reading them when it closes.
    auto& fields = window->addExtra (std::make_unique<StepSongFields> (step, library));
    window->addNotes (step.notes, maxNotesLength);
    window->addButton (editing ? "Save" : "Add", 1, juce::KeyPress (juce::KeyPress::returnKey));
    window->addButton ("Cancel", 0, juce::KeyPress (juce::KeyPress::escapeKey));

    focusFieldsFirst (*window);
    juce::Component::SafePointer<JournalTimerPanel> safe (this);
    auto* fieldsPointer = &fields;
    window->enterModalState (
        true,
        juce::ModalCallbackFunction::create (
            [safe, window, fieldsPointer, id, index, editing] (int result)
            {
                auto* panel = safe.getComponent();
                if (result != 1 || panel == nullptr)
                    return;
                auto name = window->getTextEditorContents ("name");
                // Without a typed name the chosen song supplies one. If no song is chosen either,
                // the name stays blank: adding is then refused, while editing keeps the old name.
                if (name.trim().isEmpty())
                    name = fieldsPointer->chosenTitle();
                // Minutes to the nearest second, so 1.5 becomes 90. Text without a number reads as
                // 0.
                const int seconds =
                    (int)std::nearbyint (window->getTextEditorContents ("minutes").getDoubleValue() * 60.0);
                // Without a positive time the whole dialog is dropped, including the name, notes
                // and song.
                if (seconds <= 0)
                    return;
                const auto notes = window->notes.getText();
                // The index the two calls at the end write to; for a new step it is replaced by
                // the place that step will get.
                int at = index;
                if (editing)
                    panel->updateStep (id, index, name, seconds, notes);
                else
                {
                    const auto* before = panel->journal.findRoutine (id);
                    if (before == nullptr)
                        return;
                    // The size before adding equals the index of the step about to be appended.
                    at = (int)before->steps.size();
                    panel->addStep (id, name, seconds, notes);
                    const auto* after = panel->journal.findRoutine (id);
                    // An unchanged size means addStep refused. Going on would write the metronome
                    // and song to a step that does not exist.
                    if (after == nullptr || (int)after->steps.size() == at)
                        return;
                }
                // The click belongs to exercises without a song. Choosing a song, or keeping one
                // that has left the library, stores the metronome as off.
                const bool click = !fieldsPointer->librarySongChosen() &&
                                   !fieldsPointer->missingSongChosen() &&
                                   fieldsPointer->clickFields.metronomeButton.getToggleState();
                // The id packs both numbers as beats times 100 plus denominator: 608 gives 6 and
                // 8, 304 gives 3 and 4. The lower limit of 1 covers an id of 0, which a combo box
                // returns with nothing selected.
                const int meter = fieldsPointer->clickFields.meterId();
                panel->setStepMetronome (id, at, click, fieldsPointer->clickFields.getBpm(),
                                         juce::jmax (meter / 100, 1), meter % 100 == 8 ? 8 : 4);
                panel->setStepSong (id, at, fieldsPointer->result());
            }),
        true);
}

// ---------------------------------------------------------------------------------------------
// The exercise dialog's fields

StepClickFields::StepClickFields (const JournalRoutine::Step& step)
{
    metronomeButton.setTooltip ("Click while this exercise runs, at this tempo. Off: just the timer.");
    metronomeButton.setToggleState (step.metronome, juce::dontSendNotification);
    bpmEditor.setInputRestrictions (3, "0123456789");
    bpmEditor.setText (juce::String (step.bpm), false);
    bpmEditor.setJustification (juce::Justification::centred);
    bpmEditor.setTitle ("BPM");
    bpmLabel.setText ("BPM", juce::dontSendNotification);
    bpmLabel.setColour (juce::Label::textColourId, CorvaleLookAndFeel::textDim);
    meterBox.setTitle ("Time signature");
    // Ids run from 104 to 1204 and are taken apart again in promptStep, so a new meter must follow
    // the same pattern.
    for (int n = 1; n <= 12; ++n)
        meterBox.addItem (juce::String (n) + "/4", n * 100 + 4);
    meterBox.addItem ("6/8", 608);
    // The limit keeps the id among those added above: a stored numerator of 15 selects 1204.
    meterBox.setSelectedId (step.meterNumerator == 6 && step.meterDenominator == 8
                                ? 608
                                : juce::jlimit (1, 12, step.meterNumerator) * 100 + 4,
                            juce::dontSendNotification);
    for (auto* c :
         std::initializer_list<juce::Component*>{&metronomeButton, &bpmEditor, &bpmLabel, &meterBox})
        addAndMakeVisible (c);
    // The tempo and meter fields appear only while the metronome is on. It is used once below for
    // the first state and copied into onClick, as this local is gone by the time of a click.
    const auto show = [this]
    {
        const bool on = metronomeButton.getToggleState();
        bpmEditor.setVisible (on);
        bpmLabel.setVisible (on);
        meterBox.setVisible (on);
    };
    metronomeButton.onClick = [this, show]
    {
        show();
        // Focus is taken only when the fields are on screen, so the tempo can be typed right after
        // switching the click on.
        if (metronomeButton.getToggleState() && isShowing())
            bpmEditor.grabKeyboardFocus();
    };
    show();
    // The height equals what StepSongFields::resized() gives this component.
    setSize (380, 30);
}

StepClickFields::~StepClickFields() = default;

// Lays the row out from left to right, limiting each width to what is left, so in a narrow dialog
// the rightmost controls shrink first.
void StepClickFields::resized()
{
    auto area = getLocalBounds().reduced (0, 2);
    metronomeButton.setBounds (area.removeFromLeft (juce::jmin (110, area.getWidth())));
    bpmEditor.setBounds (area.removeFromLeft (juce::jmin (54, area.getWidth())));
    area.removeFromLeft (4);
    bpmLabel.setBounds (area.removeFromLeft (juce::jmin (40, area.getWidth())));
    area.removeFromLeft (8);
    meterBox.setBounds (area.removeFromLeft (juce::jmin (80, area.getWidth())));
}

// The field can be empty while typing, so no number or 0 gives 100. Other values are limited: 20
// becomes 40 and 999 becomes 300.
int StepClickFields::getBpm() const
{
    const int value = bpmEditor.getText().getIntValue();
    return value > 0 ? juce::jlimit (40, 300, value) : 100;
}

StepSongFields::StepSongFields (const JournalRoutine::Step& stepToEdit, const PracticeLibrary* library)
    : step (stepToEdit), clickFields (stepToEdit)
{
    // A copy, so sorting leaves the library's own order alone and the indices behind the box ids
    // stay fixed while the dialog is open.
    if (library != nullptr)
        songs = library->songs;
    // Ignores case and compares digits as numbers, so Song 2 comes before Song 10. It has to
    // happen before the box is filled, since the ids are built from the positions.
    std::sort (songs.begin(), songs.end(),
               [] (const PracticeSong& a, const PracticeSong& b)
               { return a.title.compareNatural (b.title, false) < 0; });
    // Id 1 stands for no song and the song at index i gets i + 2, because a combo box reserves id
    // 0 for no selection.
    songBox.addItem ("No song", 1);
    int selected = 1;
    for (size_t i = 0; i < songs.size(); ++i)
    {
        songBox.addItem (titleOf (songs[i]), (int)i + 2);
        if (step.songId.isNotEmpty() && songs[i].id == step.songId)
            selected = (int)i + 2;
    }
    // The step names a song that the loop did not find. It gets an entry of its own, so saving the
    // dialog does not silently drop the reference.
    if (step.songId.isNotEmpty() && selected == 1)
    {
        songBox.addItem ("(this song is no longer in the library)", missingSongItem);
        selected = missingSongItem;
    }
    // Set without notification, so the speed shown at first is the step's own and not the song's.
    songBox.setSelectedId (selected, juce::dontSendNotification);
    songBox.setTitle ("Song");
    songBox.setTooltip ("A Practice song this exercise opens, with its preset");
    songBox.getProperties().set ("nameDropdown", true);
    speedEditor.setInputRestrictions (3, "0123456789");
    speedEditor.setText (juce::String (juce::roundToInt (step.speed * 100.0)), false);
    speedEditor.setTitle ("Speed percent");
    speedEditor.setTooltip ("The song's speed for this exercise, 50 to 150%");
    speedLabel.setText ("% of the song's normal speed", juce::dontSendNotification);
    speedLabel.setColour (juce::Label::textColourId, CorvaleLookAndFeel::textDim);
    // Picking a song offers that song's stored speed, and picking none goes back to 100. The entry
    // for a missing song leaves the text alone.
    songBox.onChange = [this]
    {
        if (librarySongChosen())
            speedEditor.setText (
                juce::String (juce::roundToInt (songs[(size_t)(songBox.getSelectedId() - 2)].speed * 100.0)),
                false);
        else if (songBox.getSelectedId() == 1)
            speedEditor.setText ("100", false);
        showFields();
    };
    for (auto* c : std::initializer_list<juce::Component*>{&songBox, &clickFields, &speedEditor, &speedLabel})
        addAndMakeVisible (c);
    showFields();
    setSize (380, 90);
}

StepSongFields::~StepSongFields() = default;

// Title and artist with a middle dot between them, or just the title when the artist is blank.
juce::String StepSongFields::titleOf (const PracticeSong& song)
{
    auto text = song.title.trim().isEmpty() ? juce::String ("Untitled song") : song.title.trim();
    if (song.artist.trim().isNotEmpty())
        text << " " << juce::String::fromUTF8 ("\xc2\xb7") << " " << song.artist.trim();
    return text;
}

// Guards the index arithmetic in the methods below: with three songs, ids 2, 3 and 4 pass, while 0
// for no selection and 1 for no song do not.
bool StepSongFields::librarySongChosen() const
{
    const int id = songBox.getSelectedId();
    return id >= 2 && id - 2 < (int)songs.size();
}

// The speed and click fields share the same area, so at most one group is visible. For a missing
// song both are hidden, as neither can be edited.
void StepSongFields::showFields()
{
    const bool song = librarySongChosen();
    speedEditor.setVisible (song);
    speedLabel.setVisible (song);
    clickFields.setVisible (!song && !missingSongChosen());
    // The word Speed is drawn by paint() and not by a child component, so it needs a repaint to
    // appear or go.
    repaint();
}

// Used as the exercise name when none was typed. An untitled song gives the same fallback as
// stepFromSong, so the name is not blank.
juce::String StepSongFields::chosenTitle() const
{
    if (!librarySongChosen())
        return {};
    const auto title = songs[(size_t)(songBox.getSelectedId() - 2)].title.trim();
    return title.isEmpty() ? juce::String ("Song") : title;
}

// Starts from the step the dialog was opened with, so what the fields do not show, such as part
// and range, survives. The name, time and click in the returned step may be out of date;
// setStepSong does not read them.
JournalRoutine::Step StepSongFields::result() const
{
    auto out = step;
    // The song cannot be looked up, so its id, part, range and speed are returned unchanged.
    if (missingSongChosen())
        return out;
    if (librarySongChosen())
    {
        const auto& song = songs[(size_t)(songBox.getSelectedId() - 2)];
        // Part and range describe places in the old song and would be meaningless in another one.
        // Choosing the same song keeps them.
        if (song.id != out.songId)
        {
            out.part = {};
            out.from = out.to = 0.0;
        }
        out.songId = song.id;
        // An empty field or 0 falls back to the song's own speed. Otherwise 85 gives 0.85, and 30
        // is raised to 0.5.
        const int percent = speedEditor.getText().getIntValue();
        out.speed =
            percent < 1 ? juce::jlimit (0.5, 1.5, song.speed) : juce::jlimit (0.5, 1.5, percent / 100.0);
        return out;
    }
    out.songId = {};
    out.part = {};
    out.from = out.to = 0.0;
    out.speed = 1.0;
    return out;
}

// Draws the two captions directly above their fields: Song ends at y 18 and Speed at y 68, where
// resized() places the box and the editor.
void StepSongFields::paint (juce::Graphics& g)
{
    g.setColour (findColour (juce::AlertWindow::textColourId));
    g.setFont (getLookAndFeel().getAlertWindowFont());
    g.drawText ("Song", 0, 4, getWidth(), 14, juce::Justification::centredLeft);
    if (speedEditor.isVisible())
        g.drawText ("Speed", 0, 54, getWidth(), 14, juce::Justification::centredLeft);
}

// The click row spans y 52 to 82 and the speed row 68 to 90; they overlap on purpose, since
// showFields() does not show both. The lowest edge is the height of 90 set in the constructor.
void StepSongFields::resized()
{
    songBox.setBounds (0, 18, getWidth(), 22);
    clickFields.setBounds (0, 52, getWidth(), 30);
    speedEditor.setBounds (0, 68, 64, 22);
    speedLabel.setBounds (70, 68, getWidth() - 70, 22);
}

// ---------------------------------------------------------------------------------------------
// The routine list

JournalTimerPanel::RoutineList::RoutineList (JournalTimerPanel& owner) : panel (owner)
{
    setTooltip (
        "Click a routine to open it, play to run it. Click an exercise to switch to it. Right-click to "
        "edit (an exercise's song, metronome and tempo are in Edit exercise).");
}

JournalTimerPanel::RoutineList::~RoutineList() = default;

// Flattens the journal into rows. Kind 0 is a routine, 1 one of its steps, 2 the line for adding
// an exercise and 3 the hint for an empty journal. Rows hold ids and indices, not pointers, so one
// that has become outdated can be detected when it is drawn.
void JournalTimerPanel::RoutineList::rebuild()
{
    rows.clear();
    for (const auto& routine : panel.journal.routines)
    {
        rows.push_back ({0, routine.id, -1});
        if (panel.openRoutines.contains (routine.id))
        {
            for (int i = 0; i < (int)routine.steps.size(); ++i)
                rows.push_back ({1, routine.id, i});
            // A full routine gets no such line, matching the limit in addStep.
            if ((int)routine.steps.size() < PracticeJournal::maxSteps)
                rows.push_back ({2, routine.id, -1});
        }
    }
    if (rows.empty())
        rows.push_back ({3, {}, -1});
    repaint();
}

// Drawing, hit testing and the total height all rely on these numbers, so they must change
// together with paintRoutine and paintStep.
int JournalTimerPanel::RoutineList::rowHeight (const Row& row) const
{
    switch (row.kind)
    {
    case 0:
        // The extra 12 pixels make room for the line with the practised time.
        return panel.journal.practisedSeconds (JournalSession::Kind::routine, row.routineId) > 0.0 ? 50 : 38;
    case 1:
    {
        const auto* routine = panel.journal.findRoutine (row.routineId);
        // The row may be older than the journal; it then counts as a plain step until the next
        // rebuild.
        if (routine == nullptr || !juce::isPositiveAndBelow (row.step, (int)routine->steps.size()))
            return 34;
        const auto& step = routine->steps[(size_t)row.step];
        // 34 for the main line, 20 for the song and 18 for the notes: 72 with both, 54 with a song
        // alone, 52 with notes alone and 34 with neither.
        return 72 - (step.notes.isEmpty() ? 18 : 0) - (step.songId.isEmpty() ? 20 : 0);
    }
    case 2:
        return 34;
    default:
        return 52;
    }
}

int JournalTimerPanel::RoutineList::totalHeight() const
{
    int total = 0;
    for (const auto& row : rows)
        total += rowHeight (row);
    return total;
}

// The first row whose bottom lies below y. With heights 38 and 34, y 37 gives row 0, y 38 gives
// row 1 and y 72 gives -1.
int JournalTimerPanel::RoutineList::rowAt (int y) const
{
    int total = 0;
    for (size_t i = 0; i < rows.size(); ++i)
    {
        total += rowHeight (rows[i]);
        if (total > y)
            return (int)i;
    }
    return -1;
}

// An index past the end gives an empty rectangle at the bottom of the list.
juce::Rectangle<int> JournalTimerPanel::RoutineList::rowBounds (int index) const
{
    int top = 0;
    for (int i = 0; i < index && i < (int)rows.size(); ++i)
        top += rowHeight (rows[(size_t)i]);
    return {0, top, getWidth(),
            juce::isPositiveAndBelow (index, (int)rows.size()) ? rowHeight (rows[(size_t)index]) : 0};
}

void JournalTimerPanel::RoutineList::mouseUp (const juce::MouseEvent& e)
{
    // Releasing the mouse after a drag is not a click and must not start or switch anything.
    if (e.mouseWasDraggedSinceMouseDown())
        return;
    const int index = rowAt (e.y);
    if (index < 0)
        return;
    // A copy, not a reference: toggleRoutine, for one, rebuilds the list and clears rows while its
    // argument is still in use.
    const auto row = rows[(size_t)index];
    const bool menu = PopupClick::is (e.mods);
    if (row.kind == 0)
    {
        // Without the menu, the last 40 pixels belong to the round trip of play and stop, where a
        // running routine gets restart() and another one runRoutine(). The rest of the row folds
        // and unfolds.
        if (menu)
            panel.showRoutineMenu (row.routineId);
        else if (e.x < getWidth() - 40)
            panel.toggleRoutine (row.routineId);
        else if (row.routineId == panel.runningRoutineId)
            panel.restart();
        else
            panel.runRoutine (row.routineId);
    }
    else if (row.kind == 1)
    {
        // A plain click on a step continues the run at that step if its routine is running;
        // otherwise it just loads the step.
        if (menu)
            panel.showStepMenu (row.routineId, row.step);
        else
            panel.switchToStep (row.routineId, row.step);
    }
    else if (row.kind == 2)
        panel.promptStep (row.routineId, -1);
}

void JournalTimerPanel::RoutineList::paint (juce::Graphics& g)
{
    const auto clip = g.getClipBounds();
    int top = 0;
    for (size_t i = 0; i < rows.size(); ++i)
    {
        const auto& row = rows[i];
        const int h = rowHeight (row);
        const juce::Rectangle<int> area (0, top, getWidth(), h);
        // Advanced before the clip test, so that skipped rows still push the later ones down.
        top += h;
        if (!area.intersects (clip))
            continue;
        // Null for the hint row, whose id is empty, and for a routine deleted since the rebuild;
        // the branches below test for it.
        const auto* routine = panel.journal.findRoutine (row.routineId);
        if (row.kind == 3)
        {
            g.setColour (CorvaleLookAndFeel::textDim);
            g.setFont (CorvaleLookAndFeel::uiFont (13.0f));
            g.drawFittedText (
                "A routine is a list of timed exercises the timer runs in order. Press + NEW ROUTINE.", 12,
                area.getY() + 4, getWidth() - 24, 44, juce::Justification::centredLeft, 3);
            continue;
        }
        if (row.kind == 2)
        {
            g.setColour (CorvaleLookAndFeel::textDim);
            g.setFont (CorvaleLookAndFeel::uiFont (13.5f));
            g.drawText ("+ Add exercise", area.withTrimmedLeft (40), juce::Justification::centredLeft);
        }
        else if (row.kind == 0 && routine != nullptr)
            paintRoutine (g, *routine, area, row.routineId == panel.runningRoutineId);
        else if (row.kind == 1 && routine != nullptr)
            paintStep (g, *routine, row.step, area);
        // The rule is drawn under routines and the add line, not between the steps of one routine.
        if (row.kind == 0 || row.kind == 2)
        {
            g.setColour (CorvaleLookAndFeel::panelOutline.withAlpha (0.6f));
            g.fillRect (8, area.getBottom() - 1, getWidth() - 16, 1);
        }
    }
}

void JournalTimerPanel::RoutineList::paintRoutine (juce::Graphics& g, const JournalRoutine& routine,
                                                   juce::Rectangle<int> area, bool running) const
{
    const auto practised = panel.journal.practisedSeconds (JournalSession::Kind::routine, routine.id);
    // With practised time the row is 50 high: 32 for the title part and 18 for the line beneath.
    // Without it the title part fills the row.
    auto topPart = area.withHeight (practised > 0.0 ? 32 : area.getHeight());
    if (practised > 0.0)
    {
        const auto last = panel.journal.lastPractised (JournalSession::Kind::routine, routine.id);
        g.setColour (CorvaleLookAndFeel::textDim);
        g.setFont (CorvaleLookAndFeel::uiFont (12.5f));
        g.drawText (PracticeJournal::durationText (practised) + " practised  " +
                        juce::String::fromUTF8 ("\xc2\xb7") + "  last " +
                        juce::String (last.getDayOfMonth()) + " " + monthNames[last.getMonth()],
                    34, area.getBottom() - 18, area.getWidth() - 46, 14, juce::Justification::centredLeft);
    }
    g.setColour (CorvaleLookAndFeel::textDim);
    const bool open = panel.openRoutines.contains (routine.id);
    // The icon is picked by its number in ControlIcons::Kind, so reordering that enum would change
    // the picture here.
    ControlIcons::draw (g, (ControlIcons::Kind) (open ? 12 : 11),
                        juce::Rectangle<float> (12.0f, (float)topPart.getCentreY() - 5.0f, 14.0f, 10.0f)
                            .withSizeKeepingCentre (10.0f, 10.0f));
    // The 12 pixel margin and the 26 pixel slot take up 38 pixels, which lie inside the 40 that
    // mouseUp treats as the button.
    const auto slot =
        juce::Rectangle<int> (area.getRight() - 12 - 26, topPart.getY(), 26, topPart.getHeight());
    const auto button = slot.toFloat().withSizeKeepingCentre (24.0f, 24.0f);
    g.setColour (running ? CorvaleLookAndFeel::accent.withAlpha (0.2f)
                         : CorvaleLookAndFeel::panel.brighter (0.06f));
    g.fillRoundedRectangle (button, 5.0f);
    if (running)
    {
        g.setColour (CorvaleLookAndFeel::accent);
        g.fillRoundedRectangle (button.withSizeKeepingCentre (8.0f, 8.0f), 1.5f);
    }
    else
    {
        // Faded for a routine without steps, which runRoutine refuses to start.
        g.setColour (CorvaleLookAndFeel::textPrimary.withAlpha (routine.steps.empty() ? 0.3f : 0.85f));
        ControlIcons::draw (g, (ControlIcons::Kind)15, button.withSizeKeepingCentre (12.0f, 12.0f));
    }
    const auto count = (int)routine.steps.size();
    const auto info = juce::Rectangle<int> (slot.getX() - 8 - 150, topPart.getY(), 150, topPart.getHeight());
    g.setFont (CorvaleLookAndFeel::uiFont (13.0f));
    if (running)
    {
        g.setColour (CorvaleLookAndFeel::accent);
        // runningStep counts from 0, so index 1 of five steps reads as Exercise 2 of 5.
        g.drawText ("Exercise " + juce::String (panel.runningStep + 1) + " of " + juce::String (count), info,
                    juce::Justification::centredRight);
    }
    else
    {
        g.setColour (CorvaleLookAndFeel::textDim);
        g.drawText (juce::String (count) + (count == 1 ? " exercise " : " exercises ") +
                        juce::String::fromUTF8 ("\xc2\xb7") + " " + lengthText (routine.totalSeconds()),
                    info, juce::Justification::centredRight);
    }
    g.setColour (running ? CorvaleLookAndFeel::accent.brighter (0.3f) : CorvaleLookAndFeel::textPrimary);
    g.setFont (CorvaleLookAndFeel::displayFont (13.0f, juce::Font::bold));
    // Starting at 34 with this width, the name ends 6 pixels before the info text; longer names
    // are shortened with an ellipsis.
    g.drawText (routine.name.toUpperCase(),
                juce::Rectangle<int> (34, topPart.getY(), info.getX() - 40, topPart.getHeight()),
                juce::Justification::centredLeft, true);
}

void JournalTimerPanel::RoutineList::paintStep (juce::Graphics& g, const JournalRoutine& routine, int index,
                                                juce::Rectangle<int> area) const
{
    // An outdated row may point past the end of the routine; nothing is drawn for it.
    if (!juce::isPositiveAndBelow (index, (int)routine.steps.size()))
        return;
    const auto& step = routine.steps[(size_t)index];
    // Marks the position of the running routine. A step that was merely loaded into the timer is
    // not highlighted.
    const bool current = routine.id == panel.runningRoutineId && index == panel.runningStep;
    auto content = area.withTrimmedLeft (34).withTrimmedRight (12);
    const bool more = step.notes.isNotEmpty() || step.songId.isNotEmpty();
    // The main line keeps its 34 pixels when a song or notes follow. What remains in content is
    // the area for them.
    auto line = content.removeFromTop (more ? 34 : content.getHeight());
    g.setFont (CorvaleLookAndFeel::uiFont (13.0f));
    g.setColour (current ? CorvaleLookAndFeel::accent : CorvaleLookAndFeel::textDim);
    g.drawText (juce::String (index + 1), line.removeFromLeft (18), juce::Justification::centredLeft);
    // The pieces are cut from the line in turn: number on the left, time and then metronome on the
    // right. The name gets what is left, so it is wider on steps without a click.
    g.drawText (lengthText (step.seconds), line.removeFromRight (74), juce::Justification::centredRight);
    // A step with a song shows no click, even if its metronome flag is set.
    if (step.metronome && step.songId.isEmpty())
    {
        auto box = line.removeFromRight (98);
        g.setColour (current ? CorvaleLookAndFeel::accent : CorvaleLookAndFeel::textDim.brighter (0.1f));
        ControlIcons::draw (g, (ControlIcons::Kind)2,
                            box.removeFromLeft (14).toFloat().withSizeKeepingCentre (11.0f, 11.0f));
        box.removeFromLeft (4);
        g.drawText (juce::String (step.bpm) + " " + juce::String::fromUTF8 ("\xc2\xb7") + " " +
                        meterText (step),
                    box, juce::Justification::centredLeft);
    }
    g.setColour (current ? CorvaleLookAndFeel::accent.brighter (0.3f) : CorvaleLookAndFeel::textPrimary);
    g.setFont (CorvaleLookAndFeel::uiFont (15.5f, current ? juce::Font::bold : 0));
    g.drawText (step.name, line, juce::Justification::centredLeft, true);

    // x 52 is the indent of 34 plus the 18 for the number, which puts the text right under the
    // name. The width terms add up to the row width minus 122, so in a row of 400 the text ends at
    // x 330.
    auto below = juce::Rectangle<int> (52, content.getY(), area.getWidth() - 34 - 12 - 92 + 34 - 52 + 34,
                                       content.getHeight());
    g.setFont (CorvaleLookAndFeel::uiFont (12.5f));
    if (step.songId.isNotEmpty())
    {
        g.setColour (CorvaleLookAndFeel::accent.withAlpha (0.9f));
        // The 20 pixels here and the 18 for the notes are the amounts rowHeight adds for them.
        g.drawText (panel.songText (step), below.removeFromTop (20), juce::Justification::centredLeft, true);
    }
    if (step.notes.isNotEmpty())
    {
        g.setColour (CorvaleLookAndFeel::textDim);
        // Notes may have several lines but get one here, so each line break character is drawn as
        // a space and the end is cut with an ellipsis.
        g.drawText (step.notes.replaceCharacters ("\r\n", "  "), below.removeFromTop (18),
                    juce::Justification::centredLeft, true);
    }
}
