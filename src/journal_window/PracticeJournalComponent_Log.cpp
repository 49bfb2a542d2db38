/*
 * Runs the practice log: it groups entries under months and past years, draws them, and adds,
 * edits, deletes and clears them. Clicks in the list go to the page, which folds a group or opens
 * a menu; the menu leads to dialogs, and their callbacks change the journal. Menus and dialogs
 * answer later, so the callbacks check that the page still exists, and those that act on one line
 * also check that it is still the same line. Group keys are strings, "2024" for a year and
 * "2024-03" for a month, and their length tells the two apart.
 */
#include "journal_window/PracticeJournalComponent.h"

#include "journal_window/NotesAlertWindow.h"
#include "look/ControlIcons.h"
#include "look/CorvaleLookAndFeel.h"
#include "look/PopupClick.h"
#include "look/ThemedDialogs.h"

#include <cmath>
#include <map>

namespace
{
constexpr int oldLineDays = 30;

juce::String shortDate (juce::Time t)
{
    // %e pads a one-digit day with a space, which trim removes: " 5 Mar" becomes "5 Mar".
    return t.formatted ("%e %b").trim();
}

// Lines under a minute stay in the journal but get no row and add nothing to the group totals in
// the list.
bool counts (const JournalSession& line)
{
    return line.seconds >= 60.0;
}

juce::String yearKey (int year)
{
    return juce::String (year);
}

// Local midnight at the start of that day, so that two times can be compared by date alone.
juce::Time midnightOf (juce::Time t)
{
    return juce::Time (t.getYear(), t.getMonth(), t.getDayOfMonth(), 0, 0, 0, 0, true);
}
} // namespace

juce::String PracticeJournalComponent::monthKey (int year, int month)
{
    // The zero padding keeps each month key of a four-digit year at seven characters, which
    // logGroupName and clearLogGroup rely on to recognise a month.
    return juce::String (year) + "-" + juce::String (month + 1).paddedLeft ('0', 2);
}

bool PracticeJournalComponent::isLogGroupOpen (const juce::String& key) const
{
    const auto today = now();
    // The list flips the default, which is open for the current month and closed for all else. In
    // March 2024, "2024-03" is open while absent from the list and "2024-02" is open only while
    // present. When April comes, an unlisted March closes by itself.
    return (key == monthKey (today.getYear(), today.getMonth())) != openLogGroups.contains (key);
}

void PracticeJournalComponent::toggleLogGroup (const juce::String& key)
{
    if (openLogGroups.contains (key))
        openLogGroups.removeString (key);
    else
        openLogGroups.add (key);
    // Keep this last: the list's click handler passes a key that lives inside its rows, and
    // rebuilding the rows would destroy that string.
    refresh();
}

juce::String PracticeJournalComponent::logGroupName (const juce::String& key)
{
    // A year key is its own display name.
    if (key.length() != 7)
        return key;
    // Builds the first day of the month so that formatted can name it. "2024-03" splits into 2024
    // and 3, and the month drops to 2 because juce::Time counts from 0, giving "March 2024".
    const juce::Time first (key.substring (0, 4).getIntValue(), key.substring (5, 7).getIntValue() - 1, 1, 0,
                            0, 0, 0, true);
    return first.formatted ("%B %Y");
}

juce::String PracticeJournalComponent::weekTotalText() const
{
    if (!journal.tracking)
        return "Tracking off";
    // A rolling span of seven times 24 hours back from now, not a calendar week. With no time in
    // it the text is empty.
    const auto seconds = journal.secondsSince (now() - juce::RelativeTime::days (7));
    return seconds > 0.0 ? PracticeJournal::durationText (seconds) + " in the last 7 days" : juce::String();
}

void PracticeJournalComponent::showLogMenu (int index, const juce::String& key)
{
    // Callers pass -1 for a group or empty space, which leaves out the items for a single line.
    const bool isLine = juce::isPositiveAndBelow (index, (int)journal.log.size());
    juce::String lineId;
    juce::Time lineStart;
    juce::PopupMenu menu;
    if (isLine)
    {
        const auto& line = journal.log[(size_t)index];
        // The menu answers later, when the index may point elsewhere, so the id and start are kept
        // to recognise the line again.
        lineId = line.id;
        lineStart = line.start;
        // Only lines added by hand can be edited; a tracked line can just be deleted.
        if (line.manual)
            menu.addItem (1, "Edit...");
        menu.addItem (2, "Delete this line");
        menu.addSeparator();
    }
    menu.addItem (3, "Add practice...");
    menu.addSeparator();
    if (key.isNotEmpty())
    {
        menu.addItem (4, "Clear " + logGroupName (key) + "...");
        menu.addSeparator();
    }
    const auto cutoff = now() - juce::RelativeTime::days (oldLineDays);
    bool anyOld = false;
    // Looks only at lines long enough to be listed, so the item stays disabled when the old lines
    // are all ones the user can't see.
    for (const auto& line : journal.log)
        anyOld = anyOld || (counts (line) && line.end < cutoff);
    menu.addItem (5, "Clear lines older than " + juce::String (oldLineDays) + " days...", anyOld);
    menu.addItem (6, "Clear the whole log...", !journal.log.empty());
    menu.addSeparator();
    menu.addItem (7, "Track practice time", true, journal.tracking);

    juce::Component::SafePointer<PracticeJournalComponent> safe (this);
    // The item numbers above come back as the result, and 0 means the menu was dismissed. The key
    // is captured by copy, since the caller's string may be gone by then.
    menu.showMenuAsync (
        juce::PopupMenu::Options().withMousePosition(),
        [safe, index, key, lineId, lineStart] (int result)
        {
            auto* page = safe.getComponent();
            if (page == nullptr || result == 0)
                return;
            // The id alone is not enough, because practice under a free name has an empty id; the
            // start time tells such lines apart. If the check fails, edit and delete do nothing.
            const auto sameLine = [&]
            {
                return juce::isPositiveAndBelow (index, (int)page->journal.log.size()) &&
                       page->journal.log[(size_t)index].id == lineId &&
                       page->journal.log[(size_t)index].start == lineStart;
            };
            if (result == 1 && sameLine())
                page->promptManual (index);
            else if (result == 2 && sameLine())
                page->removeSession (index);
            else if (result == 3)
                page->promptManual (-1);
            else if (result == 4)
            {
                const auto name = logGroupName (key);
                ThemedDialogs::showConfirm (
                    juce::MessageBoxIconType::NoIcon, "Clear " + name,
                    "Delete the practice log's lines for " + name +
                        "? Routine totals count only the lines that are left. This can't be undone.",
                    page,
                    juce::ModalCallbackFunction::create (
                        [safe, key] (int r)
                        {
                            if (r == 1 && safe != nullptr)
                                safe->clearLogGroup (key);
                        }));
            }
            else if (result == 5 || result == 6)
                page->confirmClearLog (result == 5);
            else if (result == 7)
            {
                // Switching tracking leaves the lines already in the log alone.
                page->journal.tracking = !page->journal.tracking;
                page->changedAndRefresh();
            }
        });
}

// Serves both the age-limited clearing and the full one; the flag picks the wording and the
// cut-off handed to the journal.
void PracticeJournalComponent::confirmClearLog (bool olderOnly)
{
    const auto title = olderOnly ? juce::String ("Clear Old Lines") : juce::String ("Clear Log");
    const auto message =
        olderOnly
            ? "Delete the practice log's lines older than " + juce::String (oldLineDays) +
                  " days? Routine totals count only the lines that are left. Goals and routines are kept. "
                  "This can't be undone."
            : juce::String (
                  "Delete every line of the practice log? Routine totals start again from zero. Goals "
                  "and routines are kept. This can't be undone.");
    juce::Component::SafePointer<PracticeJournalComponent> safe (this);
    ThemedDialogs::showConfirm (juce::MessageBoxIconType::NoIcon, title, message, this,
                                juce::ModalCallbackFunction::create (
                                    [safe, olderOnly] (int result)
                                    {
                                        auto* page = safe.getComponent();
                                        if (result != 1 || page == nullptr)
                                            return;
                                        // The cut-off is worked out when the user confirms, not
                                        // when the dialog opens. A default juce::Time stands for
                                        // clearing the whole log.
                                        page->journal.clearLog (
                                            olderOnly ? page->now() - juce::RelativeTime::days (oldLineDays)
                                                      : juce::Time());
                                        page->changedAndRefresh();
                                        if (page->onLogChanged)
                                            page->onLogChanged();
                                    }));
}

// Groups lines by their start, as the list does, so practice that runs past midnight at a month's
// end belongs to the month it began in. Lines under a minute are deleted too, although the list
// doesn't show them.
void PracticeJournalComponent::clearLogGroup (const juce::String& key)
{
    const bool month = key.length() == 7;
    const auto before = journal.log.size();
    journal.log.erase (std::remove_if (journal.log.begin(), journal.log.end(),
                                       [&] (const JournalSession& line)
                                       {
                                           return month ? monthKey (line.start.getYear(),
                                                                    line.start.getMonth()) == key
                                                        : yearKey (line.start.getYear()) == key;
                                       }),
                       journal.log.end());
    // If nothing matched, the journal is not marked as changed and no listener is told.
    if (journal.log.size() == before)
        return;
    changedAndRefresh();
    if (onLogChanged)
        onLogChanged();
}

void PracticeJournalComponent::removeSession (int index)
{
    // An index outside the log is ignored, so a stale one can't erase past the end.
    if (!juce::isPositiveAndBelow (index, (int)journal.log.size()))
        return;
    journal.log.erase (journal.log.begin() + index);
    changedAndRefresh();
}

int PracticeJournalComponent::addManualEntry (JournalSession::Kind kind, const juce::String& id,
                                              const juce::String& label, juce::Time day, int minutes)
{
    // Limits the length to one day: 45 minutes become 2700 seconds, 2000 minutes become 86400, and
    // a negative number becomes 0.
    const double seconds = juce::jlimit (0, 1440, minutes) * 60.0;
    // With no day given the practice is taken to have just ended: 45 minutes added at 15:00 start
    // at 14:15. Otherwise the given time is used as the start.
    const auto start = day.toMilliseconds() == 0 ? now() - juce::RelativeTime::seconds (seconds) : day;
    // The journal decides where the line goes and may refuse it with a negative index, in which
    // case no group is opened and nobody is notified.
    const int index = journal.addManual (kind, id, label, start, seconds);
    if (index < 0)
        return index;
    // Opens the month if it is closed, so that the new line can be seen.
    if (!isLogGroupOpen (monthKey (start.getYear(), start.getMonth())))
        toggleLogGroup (monthKey (start.getYear(), start.getMonth()));
    // Only years other than the current one have a heading of their own, and a closed one would
    // hide the month just opened.
    if (start.getYear() != now().getYear() && !isLogGroupOpen (yearKey (start.getYear())))
        toggleLogGroup (yearKey (start.getYear()));
    changedAndRefresh();
    if (onLogChanged)
        onLogChanged();
    return index;
}

// Replaces the line by erasing it and adding a new one, so its index may change. The id and label
// must not refer to strings inside the log, because the erase moves or destroys them before they
// are used.
bool PracticeJournalComponent::editManualEntry (int index, JournalSession::Kind kind, const juce::String& id,
                                                const juce::String& label, juce::Time day, int minutes)
{
    if (!juce::isPositiveAndBelow (index, (int)journal.log.size()) || !journal.log[(size_t)index].manual)
        return false;
    // A copy, not a reference, since the erase below ends the original.
    const auto copy = journal.log[(size_t)index];
    journal.log.erase (journal.log.begin() + index);
    if (addManualEntry (kind, id, label, day, minutes) >= 0)
        return true;
    // The new entry was refused, so the old line goes back to the position it came from.
    journal.log.insert (journal.log.begin() + index, copy);
    return false;
}

// One dialog for adding and editing. An index that is not a hand-added line, such as -1, opens it
// for adding.
void PracticeJournalComponent::promptManual (int index)
{
    const bool editing =
        juce::isPositiveAndBelow (index, (int)journal.log.size()) && journal.log[(size_t)index].manual;
    const auto line = editing ? journal.log[(size_t)index] : JournalSession();

    struct Choice
    {
        JournalSession::Kind kind;
        juce::String id, label;
    };
    // Runs in step with whatItems: the selected position in the combo box is the index here, so
    // both must grow together.
    std::vector<Choice> choices{{JournalSession::Kind::other, {}, {}}};
    juce::StringArray whatItems{"Something else (name it below)"};
    for (const auto& routine : journal.routines)
    {
        choices.push_back ({JournalSession::Kind::routine, routine.id, routine.name});
        whatItems.add ("Routine: " + routine.name);
    }
    if (library != nullptr)
        for (const auto& song : library->songs)
        {
            const auto label = song.artist.isNotEmpty() ? song.title + " - " + song.artist : song.title;
            choices.push_back ({JournalSession::Kind::song, song.id, label});
            whatItems.add ("Song: " + label);
        }
    // Stays on the first choice, the free name, when the edited line's routine or song is no
    // longer in the lists.
    int what = 0;
    if (editing && line.kind != JournalSession::Kind::other)
        for (size_t i = 0; i < choices.size(); ++i)
            if (choices[i].kind == line.kind && choices[i].id == line.id)
                what = (int)i;

    const auto today = midnightOf (now());
    // Runs in step with dayItems. The first entry, "Today", is a default time, which
    // addManualEntry reads as practice ending now.
    std::vector<juce::Time> days{juce::Time()};
    juce::StringArray dayItems{"Today", "Yesterday"};
    // Past days are set to noon because a day is subtracted as 24 hours. Where a clock change
    // makes a day 23 or 25 hours long, the result moves to 11:00 or 13:00 but keeps the right
    // date.
    days.push_back (today - juce::RelativeTime::days (1) + juce::RelativeTime::hours (12));
    for (int i = 2; i <= 30; ++i)
    {
        const auto day = today - juce::RelativeTime::days (i) + juce::RelativeTime::hours (12);
        days.push_back (day);
        dayItems.add (day.formatted ("%a ") + shortDate (day));
    }
    int dayIndex = 0;
    if (editing)
    {
        // Rounds because midnights across a clock change are not whole days apart: 23 hours is
        // 0.96 of a day and must still count as 1.
        const auto d = (int)std::lround ((today - midnightOf (line.start)).inDays());
        if (d >= 0 && d <= 30)
        {
            // Puts the line's own start in that day's slot, so saving without choosing another day
            // keeps the time of day. For a line from today it also replaces the "ending now"
            // entry.
            days[(size_t)d] = line.start;
            dayIndex = d;
        }
        else
        {
            // A date outside the last 30 days, or in the future, gets an extra item at the end.
            // The list holds 31 days before this, so the item takes index 31.
            days.push_back (line.start);
            dayItems.add (shortDate (line.start) + " " + juce::String (line.start.getYear()));
            dayIndex = (int)days.size() - 1;
        }
    }

    auto* window = new NotesAlertWindow (editing ? "Edit practice" : "Add practice",
                                         "Practice away from Tonvik, or anything the log missed.", this);
    window->addComboBox ("what", whatItems, "What");
    window->getComboBoxComponent ("what")->setSelectedItemIndex (what, juce::dontSendNotification);
    window->addTextEditor ("name",
                           editing && line.kind == JournalSession::Kind::other ? line.label : juce::String(),
                           "Name (for something else)");
    window->getTextEditor ("name")->setInputRestrictions (200);
    window->addComboBox ("day", dayItems, "Day");
    window->getComboBoxComponent ("day")->setSelectedItemIndex (dayIndex, juce::dontSendNotification);
    // Shown in whole minutes, so a line of 2700 seconds reads 45; a new entry suggests 30.
    window->addTextEditor ("minutes",
                           editing ? juce::String (std::lround (line.seconds / 60.0)) : juce::String ("30"),
                           "Minutes");
    // Four digits still allow up to 9999, so the upper limit is checked when the dialog closes.
    window->getTextEditor ("minutes")->setInputRestrictions (4, "0123456789");
    window->addButton (editing ? "Save" : "Add", 1, juce::KeyPress (juce::KeyPress::returnKey));
    window->addButton ("Cancel", 0, juce::KeyPress (juce::KeyPress::escapeKey));
    focusFieldsFirst (*window);

    juce::Component::SafePointer<PracticeJournalComponent> safe (this);
    // The dialog deletes itself once dismissed, but only after this callback has run, so its
    // fields can still be read here. The lists and the line are captured by copy because
    // promptManual has long returned.
    window->enterModalState (
        true,
        juce::ModalCallbackFunction::create (
            [safe, window, choices, days, editing, index, line] (int result)
            {
                auto* page = safe.getComponent();
                if (result != 1 || page == nullptr)
                    return;
                // A combo box with nothing selected reports -1, which the limit turns into the
                // first item.
                const auto& choice = choices[(size_t)juce::jlimit (
                    0, (int)choices.size() - 1,
                    window->getComboBoxComponent ("what")->getSelectedItemIndex())];
                const auto label = choice.kind == JournalSession::Kind::other
                                       ? window->getTextEditorContents ("name").trim()
                                       : choice.label;
                const auto day = days[(size_t)juce::jlimit (
                    0, (int)days.size() - 1, window->getComboBoxComponent ("day")->getSelectedItemIndex())];
                const int minutes = window->getTextEditorContents ("minutes").getIntValue();
                // An empty minutes field reads as 0 and is turned down here with the other values
                // out of range.
                if (label.isEmpty() || minutes < 1 || minutes > 1440)
                {
                    ThemedDialogs::showMessage (juce::MessageBoxIconType::NoIcon, "Add practice",
                                                label.isEmpty()
                                                    ? "Name what you practised, or choose a routine or song."
                                                    : "Enter the minutes you practised (1 to 1440).",
                                                page, nullptr);
                    return;
                }
                // The log may have changed while the dialog was open; if the index no longer holds
                // the same line, the edit is dropped rather than applied to another one.
                if (editing && juce::isPositiveAndBelow (index, (int)page->journal.log.size()) &&
                    page->journal.log[(size_t)index].id == line.id &&
                    page->journal.log[(size_t)index].start == line.start)
                    page->editManualEntry (index, choice.kind, choice.id, label, day, minutes);
                else if (!editing)
                    page->addManualEntry (choice.kind, choice.id, label, day, minutes);
            }),
        true);
}

// ---------------------------------------------------------------------------------------------
// The log list

PracticeJournalComponent::LogList::LogList (PracticeJournalComponent& owner) : page (owner) {}

// Turns the log into rows in two passes: the first adds up the totals, so that a heading can show
// its sum before its lines are visited, and the second lays out headings and the lines of open
// groups.
void PracticeJournalComponent::LogList::rebuild()
{
    rows.clear();
    const int currentYear = page.now().getYear();
    std::map<juce::String, double> totals;
    const auto& log = page.journal.log;
    for (const auto& line : log)
        if (counts (line))
        {
            // Each line counts towards both its year and its month; the keys differ in length, so
            // one map can hold both.
            totals[yearKey (line.start.getYear())] += line.seconds;
            totals[monthKey (line.start.getYear(), line.start.getMonth())] += line.seconds;
        }
    juce::String lastYear, lastMonth;
    // Walks from the end of the log, so the last entry is listed first. A heading is added
    // whenever the key changes, so the lines of a month must be adjacent in the log to share one
    // heading.
    for (int i = (int)log.size(); --i >= 0;)
    {
        const auto& line = log[(size_t)i];
        if (!counts (line))
            continue;
        const int y = line.start.getYear(), m = line.start.getMonth();
        const auto yk = yearKey (y), mk = monthKey (y, m);
        const bool pastYear = y != currentYear;
        // The current year has no heading; its months stand at the top level.
        if (!pastYear)
            lastYear = yk;
        else
        {
            if (yk != lastYear)
                rows.push_back ({0, yk, -1, totals[yk], y, 0, false});
            lastYear = yk;
            // A closed year keeps its heading but hides its months and lines.
            if (!page.isLogGroupOpen (yk))
                continue;
        }
        if (mk != lastMonth)
        {
            rows.push_back ({1, mk, -1, totals[mk], y, m, pastYear});
            lastMonth = mk;
        }
        // The row stores the position in the log, not a copy of the line, so it holds good only
        // until the log changes.
        if (page.isLogGroupOpen (mk))
            rows.push_back ({2, {}, i, line.seconds, y, m, pastYear});
    }
    repaint();
}

void PracticeJournalComponent::LogList::mouseUp (const juce::MouseEvent& e)
{
    // A drag that ends over the list is not a click.
    if (!e.mouseWasClicked())
        return;
    // A height of 65 falls in row 2. Negative positions are caught first, because integer division
    // would turn -5 / 30 into row 0.
    const int index = e.y >= 0 ? e.y / rowHeight : -1;
    const bool onRow = juce::isPositiveAndBelow (index, (int)rows.size());
    if (PopupClick::is (e.mods))
    {
        // A group hands its key to the menu and a line its log index; empty space hands over
        // neither, but still gives access to the general items.
        if (onRow && rows[(size_t)index].rowKind != 2)
            page.showLogMenu (-1, rows[(size_t)index].key);
        else if (onRow)
            page.showLogMenu (rows[(size_t)index].index, {});
        else
            page.showLogMenu (-1, {});
        return;
    }
    if (onRow && rows[(size_t)index].rowKind != 2)
        page.toggleLogGroup (rows[(size_t)index].key);
}

// Works out the row under the mouse in the same way as a click does, and returns no text below the
// last row.
juce::String PracticeJournalComponent::LogList::getTooltip()
{
    const auto mouse = getMouseXYRelative();
    const int index = mouse.y >= 0 ? mouse.y / rowHeight : -1;
    if (!juce::isPositiveAndBelow (index, (int)rows.size()))
        return {};
    const auto& row = rows[(size_t)index];
    if (row.rowKind != 2)
        return PracticeJournal::durationText (row.seconds) + " practised in " + logGroupName (row.key) +
               ".\nClick to open or close it. Right-click to clear it.";
    // The row may be older than the log it points into, so the index is checked before use.
    if (!juce::isPositiveAndBelow (row.index, (int)page.journal.log.size()))
        return {};
    const auto& line = page.journal.log[(size_t)row.index];
    juce::String text = line.label;
    if (line.kind == JournalSession::Kind::routine)
        text << " (routine)";
    else if (line.kind == JournalSession::Kind::song)
        text << " (song)";
    text << "\n";
    if (line.manual)
        text << PracticeJournal::durationText (line.seconds) << ", added by hand";
    else
        text << line.start.formatted ("%H:%M") << " to " << line.end.formatted ("%H:%M") << ", "
             << PracticeJournal::durationText (line.seconds) << " practised";
    // A routine's total is summed from the journal's log, while a song's comes from the library
    // and is left out below one minute.
    if (line.kind == JournalSession::Kind::routine)
        text << "\n"
             << PracticeJournal::durationText (
                    page.journal.practisedSeconds (JournalSession::Kind::routine, line.id))
             << " on this routine in all";
    else if (page.library != nullptr && line.id.isNotEmpty())
        for (const auto& song : page.library->songs)
            if (song.id == line.id && song.practicedSeconds >= 60.0)
            {
                text << "\n"
                     << PracticeJournal::durationText (song.practicedSeconds) << " on this song in all";
                break;
            }
    text << (line.manual ? "\nRight-click to edit or delete it."
                         : "\nRight-click to delete this line or clear old ones.");
    return text;
}

void PracticeJournalComponent::LogList::paint (juce::Graphics& g)
{
    // Empty also when the log holds only lines under a minute, hence the wording of the hint.
    if (rows.empty())
    {
        g.setColour (CorvaleLookAndFeel::textDim);
        g.setFont (CorvaleLookAndFeel::uiFont (13.5f));
        g.drawFittedText (page.journal.tracking
                              ? "Time on routines and songs shows up here: a line for each one you "
                                "practise for a minute or more."
                              : "Practice tracking is off. Right-click here to turn it on.",
                          getLocalBounds().reduced (2, 4), juce::Justification::centredLeft, 3, 1.0f);
        return;
    }
    const auto clip = g.getClipBounds();
    for (size_t i = 0; i < rows.size(); ++i)
    {
        const int y = (int)i * rowHeight;
        // Skips rows outside the area being redrawn, so a long log costs little to scroll.
        if (y > clip.getBottom() || y + rowHeight < clip.getY())
            continue;
        const auto& row = rows[i];
        const int indent = row.pastYear ? 16 : 0;
        // Widths are kept from going below zero here, and each column below takes at most what is
        // left, so a narrow list squeezes columns instead of drawing with negative sizes.
        const int x0 = 2 + indent, rw = juce::jmax (0, getWidth() - 4 - indent);
        if (i > 0)
        {
            g.setColour (CorvaleLookAndFeel::panelOutline.withAlpha (row.rowKind == 2 ? 0.35f : 0.7f));
            g.fillRect (x0, y, rw, 1);
        }
        if (row.rowKind != 2)
        {
            const int iconW = juce::jmin (rw, 14);
            g.setColour (CorvaleLookAndFeel::textDim);
            // Icons are picked by number, so this depends on the order of ControlIcons::Kind: 12
            // is drawn for an open group, 11 for a closed one.
            ControlIcons::draw (
                g, (ControlIcons::Kind) (page.isLogGroupOpen (row.key) ? 12 : 11),
                juce::Rectangle<float> ((float)(x0 + (iconW - 10) / 2), (float)(y + 10), 10.0f, 10.0f));
            // At a row width of 296 the icon takes 14 and the gap 8, leaving 274: 80 for the total
            // on the right and 194 for the name.
            const int gap = juce::jmin (rw - iconW, 8), room = rw - iconW - gap;
            const int dw = juce::jmin (room, 80);
            g.setFont (CorvaleLookAndFeel::uiFont (12.5f));
            g.drawText (PracticeJournal::durationText (row.seconds), x0 + rw - dw, y, dw, rowHeight,
                        juce::Justification::centredRight);
            g.setColour (CorvaleLookAndFeel::textPrimary.withAlpha (0.85f));
            g.setFont (CorvaleLookAndFeel::displayFont (11.5f, juce::Font::bold));
            g.drawText (logGroupName (row.key).toUpperCase(), x0 + iconW + gap, y, room - dw, rowHeight,
                        juce::Justification::centredLeft, true);
            continue;
        }
        if (!juce::isPositiveAndBelow (row.index, (int)page.journal.log.size()))
            continue;
        const auto& line = page.journal.log[(size_t)row.index];
        // Columns are served in order: indent, date, duration, and the rest for icon and label. A
        // width of 296 gives 22, 74, 70 and 130; a width of 100 gives 22, 74, 4 and 0.
        const int a = juce::jmin (rw, 22);
        const int dw = juce::jmin (rw - a, 74);
        const int uw = juce::jmin (rw - a - dw, 70);
        int c = rw - a - dw - uw;
        g.setColour (CorvaleLookAndFeel::textDim);
        g.setFont (CorvaleLookAndFeel::uiFont (12.5f));
        g.drawText (line.start.formatted ("%a ") + shortDate (line.start), x0 + a, y, dw, rowHeight,
                    juce::Justification::centredLeft);
        g.drawText (PracticeJournal::durationText (line.seconds), x0 + rw - uw, y, uw, rowHeight,
                    juce::Justification::centredRight);
        if (line.manual)
        {
            // Hand-added lines get a pen mark at the right end of the label column. It takes up to
            // 16 pixels, so 130 shrinks to 114 and the label can't run under it.
            const int mw = juce::jmin (c, 16);
            const float e = (float)(x0 + a + dw + c - mw) + (float)(mw - 10) / 2.0f, f = (float)(y + 10);
            juce::Path pen;
            pen.startNewSubPath (e + 1.5f, f + 8.5f);
            pen.lineTo (e + 8.5f, f + 1.5f);
            g.strokePath (pen, juce::PathStrokeType (2.0f, juce::PathStrokeType::mitered,
                                                     juce::PathStrokeType::rounded));
            g.fillEllipse (e, f + 7.0f, 3.0f, 3.0f);
            c -= mw;
        }
        const int kind = line.kind == JournalSession::Kind::routine ? 5
                         : line.kind == JournalSession::Kind::song  ? 22
                                                                    : 21;
        const int iconW = juce::jmin (c, 14);
        ControlIcons::draw (
            g, (ControlIcons::Kind)kind,
            juce::Rectangle<float> ((float)(x0 + a + dw + (iconW - 12) / 2), (float)(y + 9), 12.0f, 12.0f));
        // Of those 114 pixels the icon takes 14 and the gap 6, which leaves 94 for the label.
        const int gap = juce::jmin (c - iconW, 6);
        g.setColour (CorvaleLookAndFeel::textPrimary);
        g.setFont (CorvaleLookAndFeel::uiFont (13.5f));
        g.drawText (line.label, x0 + a + dw + iconW + gap, y, juce::jmax (0, c - iconW - gap), rowHeight,
                    juce::Justification::centredLeft, true);
    }
}
