/*
 * Shows the practice goals and the recent practice beside an optional timer panel, and lets the
 * user add, edit, complete and delete goals. Menus lead to promptGoal(), whose dialog ends in
 * addGoal() or editGoal(); these, like setGoalDone() and removeGoal(), write to the journal and
 * finish in changedAndRefresh(). The goal list works on rows that hold goal ids, rebuilt by
 * refresh(), and finds the goal again for each paint or click. Progress is not stored: it is
 * worked out from the practice library when a row is painted.
 */
#include "journal_window/PracticeJournalComponent.h"

#include "journal_window/NotesAlertWindow.h"
#include "look/BarlowFonts.h"
#include "look/ControlIcons.h"
#include "look/CorvaleLookAndFeel.h"
#include "look/PopupClick.h"

#include <algorithm>

namespace
{
// fromUTF8 is needed because the plain char pointer constructor of juce::String expects ASCII.
const juce::String dot = juce::String::fromUTF8 ("\xc2\xb7");

juce::String starsText (int stars)
{
    return juce::String (stars) + (stars == 1 ? " star" : " stars");
}
} // namespace

PracticeJournalComponent::PracticeJournalComponent (PracticeJournal& journalToUse) : journal (journalToUse)
{
    // Both lists must exist before the viewports take them and before refresh() at the end, which
    // dereferences them.
    goalList = std::make_unique<GoalList> (*this);
    logList = std::make_unique<LogList> (*this);
    titleLabel.setText ("Journal", juce::dontSendNotification);
    titleLabel.setFont (BarlowFonts::font ("SemiBold", 29.095f));
    titleLabel.setColour (juce::Label::textColourId, CorvaleLookAndFeel::textPrimary);
    addGoalButton.setTooltip ("Add a goal: a song's progress, a whole setlist, or anything else");
    addGoalButton.onClick = [this] { showAddGoalMenu(); };
    addPracticeButton.setTooltip ("Add practice by hand: time away from Tonvik, or anything the log missed");
    addPracticeButton.onClick = [this] { promptManual (-1); };
    // The false means that the viewport does not delete the list: the page keeps the ownership.
    // The same holds for the log below.
    goalsViewport.setViewedComponent (goalList.get(), false);
    goalsViewport.setScrollBarsShown (true, false);
    logViewport.setViewedComponent (logList.get(), false);
    logViewport.setScrollBarsShown (true, false);
    for (auto* c : std::initializer_list<juce::Component*>{&titleLabel, &addGoalButton, &goalsViewport,
                                                           &logViewport, &addPracticeButton})
        addAndMakeVisible (c);
    refresh();
}

PracticeJournalComponent::~PracticeJournalComponent()
{
    // Detaches the lists while they are still alive, so the order in which the lists and the
    // viewports are destroyed afterwards does not matter.
    goalsViewport.setViewedComponent (nullptr, false);
    logViewport.setViewedComponent (nullptr, false);
}

void PracticeJournalComponent::setTimerPanel (juce::Component* panel)
{
    timerPanel = panel;
    if (panel != nullptr)
        addAndMakeVisible (panel);
    // Needed for a null panel too, since the presence of a panel decides how wide the goals and
    // the log are.
    resized();
}

void PracticeJournalComponent::setLibrary (const PracticeLibrary* libraryToUse)
{
    // The pointer is kept and read later by painting, menus and dialogs, so the library must
    // outlive its use here or be replaced first. Null is allowed: the code that uses it checks for
    // it.
    library = libraryToUse;
    refresh();
}

// The list takes the viewport's width, less the scroll bar that its height will show.
static void sizeInViewport (juce::Component& list, juce::Viewport& viewport, int height)
{
    // For example, with a viewport 300 wide and a bar of 8, a list taller than the viewport
    // becomes 292 wide and one that just fits stays at 300. Without this the right end of the rows
    // would lie under the bar.
    const int bar = height > viewport.getHeight() ? viewport.getScrollBarThickness() : 0;
    list.setSize (juce::jmax (viewport.getWidth() - bar, 1), juce::jmax (height, 1));
}

void PracticeJournalComponent::sizeLists()
{
    // The heights come from the rows, so the rows must be rebuilt before this runs, and the widths
    // come from the viewports, so those must have their bounds.
    sizeInViewport (*goalList, goalsViewport, goalList->totalHeight());
    sizeInViewport (*logList, logViewport,
                    logList->rows.empty() ? 52 : LogList::rowHeight * (int)logList->rows.size());
}

void PracticeJournalComponent::refresh()
{
    // The order matters: new rows first, then the sizes that depend on them, then the repaint.
    goalList->rebuild();
    logList->rebuild();
    sizeLists();
    goalList->repaint();
    logList->repaint();
    // The weekly total stands in the header, which the page paints itself, so repainting the log
    // list would leave an old total there.
    repaint (logHeader);
}

void PracticeJournalComponent::changedAndRefresh()
{
    // Set before the callback, so that a listener that looks at the flag already finds it set. The
    // refresh comes last and therefore also shows whatever the listener changed.
    journal.dirty = true;
    if (onChanged)
        onChanged();
    refresh();
}

void PracticeJournalComponent::visibilityChanged()
{
    // Rows are built ahead of painting, so changes made to the journal while the page was hidden
    // would not appear without this. isShowing() is also false while a parent is hidden, which
    // saves a useless rebuild.
    if (isShowing())
        refresh();
}

void PracticeJournalComponent::resized()
{
    // An example with a page of 832 x 632: the inner area is 800 x 600, the content starts at y 58
    // and is 558 high. With a timer panel the left column is 360 wide, the log 223 high from y
    // 393, the goals box 323 high, and the panel starts at x 388 with a width of 428. The jmin and
    // jmax calls keep sizes from going negative in a tiny window.
    const int innerW = juce::jmax (0, getWidth() - 32), innerH = juce::jmax (0, getHeight() - 32);
    const int titleH = juce::jmin (innerH, 32);
    titleLabel.setBounds (16, 16, juce::jmin (innerW, 200), titleH);
    const int gap = juce::jmin (innerH - titleH, 10);
    const int contentTop = 16 + titleH + gap, contentH = juce::jmax (0, innerH - titleH - gap);
    const int leftW = timerPanel != nullptr ? juce::jmin (innerW * 9 / 20, 360) : innerW;
    // The log takes two fifths of the height but at least 140, and never more than there is. At a
    // content height of 200 it gets 140 and leaves 60 for the goals, 12 of them as the gap.
    const int logH = juce::jmin (contentH, juce::jmax (contentH * 2 / 5, 140));
    const int goalsSpace = contentH - logH;
    logBox = {16, contentTop + goalsSpace, leftW, logH};
    goalsBox = {16, contentTop, leftW, juce::jmax (0, goalsSpace - juce::jmin (goalsSpace, 12))};

    // Lays out the inside of one box: 12 pixels of padding at the sides, 10 above and below, a
    // header line with the button at its right, then the list. A box 223 high gets a header of 22,
    // a gap of 6 and a list of 175.
    const auto layoutBox = [leftW] (juce::Rectangle<int> box, juce::Component& button, int buttonW,
                                    juce::Rectangle<int>& header, juce::Viewport& viewport, int headerTrim)
    {
        const int iw = juce::jmax (0, leftW - 24);
        const int headerH = juce::jmax (0, juce::jmin (box.getHeight() - 20, 22));
        juce::Rectangle<int> row (28, box.getY() + 10, iw, headerH);
        button.setBounds (row.removeFromRight (juce::jmin (iw, buttonW)));
        // Must follow removeFromRight(), which cuts the button's part off the row: the header is
        // what remains. The trim keeps the weekly total, drawn at the header's right end, 10
        // pixels away from the log's button.
        header = row.withTrimmedRight (juce::jmin (row.getWidth(), headerTrim));
        const int rest = juce::jmax (0, box.getHeight() - 20 - headerH);
        const int listGap = juce::jmin (rest, 6);
        viewport.setBounds (28, row.getBottom() + listGap, iw, juce::jmax (0, rest - listGap));
    };
    layoutBox (goalsBox, addGoalButton, 100, goalsHeader, goalsViewport, 0);
    layoutBox (logBox, addPracticeButton, 70, logHeader, logViewport, 10);
    if (timerPanel != nullptr)
    {
        const int t = juce::jmin (innerW - leftW, 12);
        timerPanel->setBounds (16 + leftW + t, contentTop, juce::jmax (0, innerW - leftW - t), contentH);
    }
    // The lists take their widths from the viewports, whose bounds have only now been set.
    sizeLists();
}

void PracticeJournalComponent::paint (juce::Graphics& g)
{
    const auto bounds = getLocalBounds().toFloat();
    g.setColour (CorvaleLookAndFeel::panel);
    g.fillRoundedRectangle (bounds, 10.0f);
    g.setColour (CorvaleLookAndFeel::panelOutline);
    g.drawRoundedRectangle (bounds.reduced (0.5f), 10.0f, 1.0f);
    g.setColour (CorvaleLookAndFeel::field);
    for (const auto& box : {goalsBox, logBox})
        if (box.getWidth() > 0 && box.getHeight() > 0)
            g.fillRoundedRectangle (box.toFloat(), 8.0f);
    const auto headingFont = CorvaleLookAndFeel::displayFont (10.5f, juce::Font::bold);
    g.setColour (CorvaleLookAndFeel::textDim);
    g.setFont (headingFont);
    g.drawText ("GOALS", goalsHeader, juce::Justification::centredLeft, true);
    g.drawText ("RECENT PRACTICE", logHeader, juce::Justification::centredLeft, true);

    auto text = weekTotalText();
    if (text.isNotEmpty())
    {
        const auto font = CorvaleLookAndFeel::uiFont (12.5f);
        // The space left beside the heading, with at least 12 pixels between the two. The
        // heading's width is rounded up so that the texts cannot touch.
        const float room = (float)logHeader.getWidth() -
                           std::ceil (headingFont.getStringWidthFloat ("RECENT PRACTICE")) - 12.0f;
        const juce::String ending = " in the last 7 days";
        // A total that is too wide is shortened first, from "... in the last 7 days" to "..." with
        // a dot and "7 days". If that is still too wide, nothing is drawn rather than a cut-off
        // number.
        if (font.getStringWidthFloat (text) > room && text.endsWith (ending))
            text = text.dropLastCharacters (ending.length()) + " " + dot + " 7 days";
        if (font.getStringWidthFloat (text) <= room)
        {
            g.setFont (font);
            g.drawText (text, logHeader, juce::Justification::centredRight, false);
        }
    }
}

// ---------------------------------------------------------------------------------------------
// Goals

PracticeJournalComponent::GoalProgress PracticeJournalComponent::progressOf (const JournalGoal& goal) const
{
    // For a song goal, done and total are the song's stars and the wanted stars; for a setlist
    // goal they count songs. A text goal matches neither branch and keeps the starting values,
    // since there is nothing to measure.
    GoalProgress progress;
    if (goal.kind == JournalGoal::Kind::song)
    {
        progress.total = goal.stars;
        const PracticeSong* song = nullptr;
        if (library != nullptr && goal.songId.isNotEmpty())
            for (const auto& s : library->songs)
                if (s.id == goal.songId)
                {
                    song = &s;
                    break;
                }
        // Also reached when no library is set or the goal has no song id. The total is already
        // filled in but done is not, so the goal does not count as reached.
        if (song == nullptr)
        {
            progress.text = "This song is no longer in the practice library";
            return progress;
        }
        progress.done = song->rating;
        progress.text =
            song->title + "  " + dot + "  " + juce::String (progress.done) + " of " + starsText (goal.stars);
    }
    else if (goal.kind == JournalGoal::Kind::setlist)
    {
        // A song above the wanted rating counts as well. With 12 songs in the setlist and 7 of
        // them at 4 stars or more, a goal of 4 stars gives "7 of 12 songs at 4 stars".
        if (library != nullptr)
            for (const auto& s : library->songs)
                if (s.setlists.contains (goal.setlist))
                {
                    ++progress.total;
                    if (s.rating >= goal.stars)
                        ++progress.done;
                }
        progress.text = progress.total == 0
                            ? "No songs in " + goal.setlist
                            : juce::String (progress.done) + " of " + juce::String (progress.total) +
                                  " songs at " + starsText (goal.stars);
    }
    return progress;
}

juce::String PracticeJournalComponent::addGoal (JournalGoal::Kind kind, const juce::String& title, int stars,
                                                const juce::String& songId, const juce::String& setlist,
                                                const juce::String& notes)
{
    // Refuses a goal when the journal is full, or when a song or setlist goal does not say which
    // one it means. The caller recognises a refusal by the empty id; the journal is then neither
    // changed nor marked.
    if ((int)journal.goals.size() >= PracticeJournal::maxGoals ||
        (kind == JournalGoal::Kind::song && songId.isEmpty()) ||
        (kind == JournalGoal::Kind::setlist && setlist.trim().isEmpty()))
        return {};
    JournalGoal goal;
    goal.id = PracticeJournal::newId();
    goal.kind = kind;
    goal.songId = songId;
    goal.setlist = setlist.trim();
    goal.stars = juce::jlimit (1, 5, stars);
    auto text = title.trim();
    // A blank title is filled in for song and setlist goals, for example "Learn " with the song's
    // title, or the setlist's name with " at 4 stars". A text goal has nothing to build a title
    // from and is refused.
    if (text.isEmpty())
    {
        if (kind == JournalGoal::Kind::text)
            return {};
        if (kind == JournalGoal::Kind::song)
        {
            // Stays as the name when the library is missing or does not hold the song, which gives
            // "Learn song".
            juce::String name = "song";
            if (library != nullptr)
                for (const auto& s : library->songs)
                    if (s.id == songId)
                        name = s.title;
            text = "Learn " + name;
        }
        else
            text = goal.setlist + " at " + juce::String (goal.stars) + " stars";
    }
    // The same limits as the dialog's input fields, applied here as well because a caller may pass
    // text that never went through the dialog.
    goal.title = text.substring (0, 200);
    goal.notes = notes.trim().substring (0, 2000);
    goal.created = now();
    journal.goals.push_back (goal);
    changedAndRefresh();
    return goal.id;
}

void PracticeJournalComponent::editGoal (const juce::String& id, const juce::String& title, int stars,
                                         const juce::String& notes)
{
    auto* goal = journal.findGoal (id);
    if (goal == nullptr)
        return;
    // A blank title keeps the old one, while blank notes do clear the old notes. The kind, the
    // song and the setlist of a goal cannot be changed here.
    if (title.trim().isNotEmpty())
        goal->title = title.trim().substring (0, 200);
    goal->notes = notes.trim().substring (0, 2000);
    // A text goal has no rating to reach, and its dialog sends a filler value, so that value is
    // dropped.
    if (goal->kind != JournalGoal::Kind::text)
        goal->stars = juce::jlimit (1, 5, stars);
    changedAndRefresh();
}

void PracticeJournalComponent::setGoalDone (const juce::String& id, bool done)
{
    auto* goal = journal.findGoal (id);
    // A completion time of 0 ms means that the goal is open. Returning when the state already
    // matches keeps the first completion time if a goal is marked as done twice.
    if (goal == nullptr || (goal->completed.toMilliseconds() != 0) == done)
        return;
    // A default juce::Time is 0 ms, which makes the goal open again.
    goal->completed = done ? now() : juce::Time();
    changedAndRefresh();
}

void PracticeJournalComponent::removeGoal (const juce::String& id)
{
    const auto before = journal.goals.size();
    journal.goals.erase (std::remove_if (journal.goals.begin(), journal.goals.end(),
                                         [&id] (const JournalGoal& g) { return g.id == id; }),
                         journal.goals.end());
    // An unknown id removes nothing, so the journal is not marked as changed for it.
    if (journal.goals.size() != before)
        changedAndRefresh();
}

void PracticeJournalComponent::showAddGoalMenu()
{
    // songIds and songLabels run parallel to library->songs, so one index serves all three. Menu
    // results are 1 for a free text goal, 100 plus the index for a setlist and 1000 plus the index
    // for a song: 102 is the third setlist, 1003 the fourth song.
    juce::StringArray setlists;
    juce::StringArray songIds, songLabels;
    if (library != nullptr)
    {
        for (const auto& s : library->songs)
        {
            for (const auto& name : s.setlists)
                setlists.addIfNotAlreadyThere (name);
            songIds.add (s.id);
            songLabels.add (s.artist.isNotEmpty() ? s.title + " - " + s.artist : s.title);
        }
        setlists.sortNatural();
    }
    // Builds a submenu of the songs in one setlist, or of all songs for a null pointer, with at
    // most 400 items. A song in several submenus has the same item id in each. Without a library
    // songIds is empty, so the loop never touches the null pointer.
    const auto songMenu = [&] (const juce::String* setlist)
    {
        juce::PopupMenu sub;
        int items = 0;
        for (int i = 0; i < songIds.size() && items < 400; ++i)
            if (setlist == nullptr || library->songs[(size_t)i].setlists.contains (*setlist))
            {
                sub.addItem (1000 + i, songLabels[i]);
                ++items;
            }
        return sub;
    };
    juce::PopupMenu songs;
    for (const auto& name : setlists)
        songs.addSubMenu (name, songMenu (&name));
    if (!songIds.isEmpty())
    {
        if (!setlists.isEmpty())
            songs.addSeparator();
        songs.addSubMenu ("All songs", songMenu (nullptr));
    }
    juce::PopupMenu whole;
    for (int i = 0; i < setlists.size(); ++i)
        whole.addItem (100 + i, setlists[i]);

    juce::PopupMenu menu;
    menu.addSectionHeader ("ADD A GOAL");
    // The last argument enables the entry, so it is greyed out when there is nothing to choose
    // from.
    menu.addSubMenu ("Song progress (stars)", songs, !songIds.isEmpty());
    menu.addSubMenu ("Whole setlist", whole, !setlists.isEmpty());
    menu.addItem (1, "Something else...");
    // The menu answers later, when the page may already be gone; the safe pointer is then null.
    // The id lists are captured by value, so a result still means the item the user saw even if
    // the library has changed meanwhile.
    juce::Component::SafePointer<PracticeJournalComponent> safe (this);
    menu.showMenuAsync (juce::PopupMenu::Options().withTargetComponent (&addGoalButton),
                        [safe, songIds, setlists] (int result)
                        {
                            auto* page = safe.getComponent();
                            // A result of 0 means that the menu was closed without a choice.
                            if (page == nullptr || result == 0)
                                return;
                            if (result == 1)
                                page->promptGoal (JournalGoal::Kind::text, {}, {}, {});
                            else if (result >= 1000 && result - 1000 < songIds.size())
                                page->promptGoal (JournalGoal::Kind::song, songIds[result - 1000], {}, {});
                            else if (result >= 100 && result - 100 < setlists.size())
                                page->promptGoal (JournalGoal::Kind::setlist, {}, setlists[result - 100], {});
                        });
}

void PracticeJournalComponent::promptGoal (JournalGoal::Kind kind, const juce::String& songId,
                                           const juce::String& setlist, const juce::String& goalId)
{
    // One dialog serves adding and editing. When goalId finds a goal, that goal supplies the kind,
    // the song and the setlist, and the arguments for them have no effect.
    const auto* goal = goalId.isEmpty() ? nullptr : journal.findGoal (goalId);
    const bool editing = goal != nullptr;
    if (editing)
        kind = goal->kind;
    const auto goalSetlist = editing ? goal->setlist : setlist;
    // A new setlist goal suggests 4 stars and a new song goal 5; the user can change either in the
    // dialog.
    int stars = editing ? goal->stars : (kind == JournalGoal::Kind::setlist ? 4 : 5);
    juce::String title = editing ? goal->title : juce::String();
    const PracticeSong* song = nullptr;
    if (library != nullptr)
        for (const auto& s : library->songs)
            if (s.id == (editing ? goal->songId : songId))
                song = &s;
    if (!editing && kind == JournalGoal::Kind::song && song != nullptr)
        title = "Learn " + song->title;
    if (!editing && kind == JournalGoal::Kind::setlist)
        title = "Play " + setlist;

    juce::String message;
    if (kind == JournalGoal::Kind::text)
        message = "Check it off when it is done.";
    else if (kind == JournalGoal::Kind::setlist)
        message = "Counts the songs in " + goalSetlist + " that have reached the rating.";
    else
    {
        message = "Progress comes from the song's PROGRESS stars";
        if (song != nullptr)
            message << " (" << song->title << ", now " << song->rating << ")";
        message << ".";
    }
    auto* window = new NotesAlertWindow (editing ? "Edit goal" : "Add goal", message, this);
    window->addTextEditor ("title", title, "Goal");
    window->getTextEditor ("title")->setInputRestrictions (200);
    if (kind != JournalGoal::Kind::text)
    {
        window->addComboBox ("stars", {"1 star", "2 stars", "3 stars", "4 stars", "5 stars"},
                             "Rating to reach");
        // The list index starts at 0, so 4 stars is index 3. The callback below adds the 1 back.
        window->getComboBoxComponent ("stars")->setSelectedItemIndex (stars - 1, juce::dontSendNotification);
    }
    window->addNotes (editing ? goal->notes : juce::String(), 2000);
    window->addButton (editing ? "Save" : "Add", 1, juce::KeyPress (juce::KeyPress::returnKey));
    window->addButton ("Cancel", 0, juce::KeyPress (juce::KeyPress::escapeKey));
    // Has to come after the fields are added, because it only reaches those that are already in
    // the window.
    focusFieldsFirst (*window);
    juce::Component::SafePointer<PracticeJournalComponent> safe (this);
    // The callback gets the id and not the goal pointer, which could dangle once goals are added
    // or removed while the dialog is open. An empty id tells it to add a new goal.
    const auto id = editing ? goalId : juce::String();
    // The final true hands the window over to JUCE, which deletes it after the callback has run.
    // That is why it is created with a plain new, and why the callback may still read its fields.
    window->enterModalState (true,
                             juce::ModalCallbackFunction::create (
                                 [safe, window, kind, songId, setlist, id] (int result)
                                 {
                                     auto* page = safe.getComponent();
                                     if (result != 1 || page == nullptr)
                                         return;
                                     const auto text = window->getTextEditorContents ("title");
                                     const auto notes = window->notes.getText();
                                     auto* box = window->getComboBoxComponent ("stars");
                                     // A text goal has no rating box, so 5 is passed as a filler:
                                     // editGoal() ignores it for such a goal and addGoal() just
                                     // stores it.
                                     const int chosen = box != nullptr ? box->getSelectedItemIndex() + 1 : 5;
                                     if (id.isNotEmpty())
                                         page->editGoal (id, text, chosen, notes);
                                     else
                                         page->addGoal (kind, text, chosen, songId, setlist, notes);
                                 }),
                             true);
}

void PracticeJournalComponent::showGoalMenu (const juce::String& goalId)
{
    const auto* goal = journal.findGoal (goalId);
    if (goal == nullptr)
        return;
    // Kept for the callback, so that the choice does what the menu's wording said when it was
    // opened.
    const bool completed = goal->completed.toMilliseconds() != 0;
    juce::PopupMenu menu;
    menu.addItem (1, completed ? "Mark as not done" : "Mark as done");
    menu.addItem (2, "Edit goal and notes...");
    menu.addSeparator();
    menu.addItem (3, "Delete goal");
    juce::Component::SafePointer<PracticeJournalComponent> safe (this);
    menu.showMenuAsync (juce::PopupMenu::Options().withMousePosition(),
                        [safe, goalId, completed] (int result)
                        {
                            auto* page = safe.getComponent();
                            if (page == nullptr)
                                return;
                            if (result == 3)
                                page->removeGoal (goalId);
                            else if (result == 2)
                                page->promptGoal (JournalGoal::Kind::text, {}, {}, goalId);
                            else if (result == 1)
                                page->setGoalDone (goalId, !completed);
                        });
}

PracticeJournalComponent::GoalList::GoalList (PracticeJournalComponent& owner) : page (owner)
{
    setTooltip ("Click the circle when a goal is done. Right-click to edit or delete it.");
}

void PracticeJournalComponent::GoalList::rebuild()
{
    auto& items = page.goalItems;
    items.clear();
    // Row kinds are 0 for an open goal, 1 for the "COMPLETED" header, 2 for a completed goal and 3
    // for the hint. Two open and three completed goals give 0, 0, 1 while the section is closed
    // and 0, 0, 1, 2, 2, 2 when it is open. With only completed goals the hint still comes first.
    // These pointers are used only inside this method, while the goals stay put.
    std::vector<const JournalGoal*> done;
    for (const auto& goal : page.journal.goals)
    {
        if (goal.completed.toMilliseconds() != 0)
            done.push_back (&goal);
        else
            items.push_back ({0, goal.id});
    }
    if (items.empty())
        items.push_back ({3, {}});
    if (!done.empty())
    {
        items.push_back ({1, {}});
        if (page.completedOpen)
        {
            // The latest completion comes first; the stable sort keeps the journal's order for
            // equal times.
            std::stable_sort (done.begin(), done.end(),
                              [] (const JournalGoal* a, const JournalGoal* b)
                              { return a->completed > b->completed; });
            for (const auto* goal : done)
                items.push_back ({2, goal->id});
        }
    }
    repaint();
}

int PracticeJournalComponent::GoalList::rowHeight (const GoalItem& item) const
{
    // Painting, clicks and the total height all use these numbers, which keeps a click on the row
    // that is drawn there.
    switch (item.rowKind)
    {
    case 0:
    {
        const auto* goal = page.journal.findGoal (item.goalId);
        if (goal == nullptr)
            return 40;
        // A text goal needs 40 and a song or setlist goal 64 for its bar and progress line; notes
        // add 20. That gives 40, 60, 64 or 84.
        return (goal->kind == JournalGoal::Kind::text ? 40 : 64) + (goal->notes.isNotEmpty() ? 20 : 0);
    }
    case 1:
        return 32;
    case 2:
        return 30;
    default:
        return 60;
    }
}

int PracticeJournalComponent::GoalList::totalHeight() const
{
    int total = 0;
    for (const auto& item : page.goalItems)
        total += rowHeight (item);
    return total;
}

void PracticeJournalComponent::GoalList::mouseUp (const juce::MouseEvent& e)
{
    // Ignores the release after a drag.
    if (!e.mouseWasClicked())
        return;
    // Walks down the rows, adding up their heights, until one contains the click. A click below
    // the last row does nothing.
    int top = 0;
    for (const auto& item : page.goalItems)
    {
        const int h = rowHeight (item);
        if (e.y >= top && e.y < top + h)
        {
            if (item.rowKind == 1)
            {
                page.completedOpen = !page.completedOpen;
                // Rebuilds goalItems, the very list this loop runs over, so the loop must not go
                // on afterwards: the return below ends it.
                page.refresh();
            }
            else if (item.rowKind == 0 || item.rowKind == 2)
            {
                // A copy, because changing the goal rebuilds goalItems and would destroy the
                // string inside the row while it is still in use.
                const auto id = item.goalId;
                if (PopupClick::is (e.mods))
                    page.showGoalMenu (id);
                else if (e.x <= 27)
                    page.setGoalDone (id, item.rowKind == 0);
            }
            return;
        }
        top += h;
    }
}

void PracticeJournalComponent::GoalList::paint (juce::Graphics& g)
{
    const auto clip = g.getClipBounds();
    int y = 0;
    const int w = getWidth();
    for (const auto& item : page.goalItems)
    {
        const int h = rowHeight (item);
        const juce::Rectangle<int> row (0, y, w, h);
        // Moves on before the clip test, so that skipped rows still push the later ones down.
        y += h;
        if (!row.intersects (clip))
            continue;
        const int x = row.getX(), top = row.getY();
        // Columns of a row: the marker, a gap, and what is left for the text. A list 300 wide
        // gives 296 usable pixels, 18 for the marker, 8 for the gap and 270 for the text, which
        // starts at x 28. The jmin calls shrink the columns in a very narrow list.
        const int iw = w - 4, c = juce::jmin (iw, 18), m = juce::jmin (iw - c, 8), o = iw - c - m;
        const int textX = x + 2 + c + m, lineY = top + 10, lineH = juce::jmin (h - 10, 20);
        if (item.rowKind == 3)
        {
            g.setColour (CorvaleLookAndFeel::textDim);
            g.setFont (CorvaleLookAndFeel::uiFont (13.5f));
            // A journal that failed to load shows its error here instead of the hint that invites
            // a first goal.
            g.drawFittedText (
                page.journal.loadError.isNotEmpty()
                    ? page.journal.loadError
                    : "No open goals. Add one: a song's progress, a whole setlist, or anything else.",
                x + 2, top + 4, iw, h - 8, juce::Justification::centredLeft, 3, 1.0f);
            continue;
        }
        if (item.rowKind == 1)
        {
            // Counted from the journal and not from the rows, because a closed section has no rows
            // for its goals.
            int count = 0;
            for (const auto& goal : page.journal.goals)
                if (goal.completed.toMilliseconds() != 0)
                    ++count;
            g.setColour (CorvaleLookAndFeel::panelOutline.withAlpha (0.6f));
            g.fillRect (x + 2, top + 4, iw, 1);
            g.setColour (CorvaleLookAndFeel::textDim);
            ControlIcons::draw (g, (ControlIcons::Kind) (page.completedOpen ? 12 : 11),
                                juce::Rectangle<float> ((float)(x + 2 + (c - 10) / 2),
                                                        (float)(top + (h - 10) / 2), 10.0f, 10.0f));
            g.setFont (CorvaleLookAndFeel::displayFont (10.5f, juce::Font::bold));
            g.drawText ("COMPLETED " + dot + " " + juce::String (count),
                        juce::Rectangle<int> (x + 2 + c + m, top, juce::jmax (0, w - 2 - (x + 2 + c + m)), h),
                        juce::Justification::centredLeft);
            continue;
        }
        const auto* goal = page.journal.findGoal (item.goalId);
        // A row can be older than the journal if a goal was removed without a refresh; its space
        // then stays empty.
        if (goal == nullptr)
            continue;
        if (item.rowKind == 2)
        {
            // Centres the tick's 13 pixel box in the marker column; the points below are offsets
            // within that box.
            const float cx = (float)(x + 2) + (float)(c - 13) / 2.0f,
                        cy = (float)top + (float)(h - 13) / 2.0f;
            juce::Path tick;
            tick.startNewSubPath (cx + 2.86f, cy + 6.5f);
            tick.lineTo (cx + 5.59f, cy + 9.36f);
            tick.lineTo (cx + 10.4f, cy + 3.9f);
            g.setColour (CorvaleLookAndFeel::statusOk.withAlpha (0.8f));
            g.strokePath (tick, juce::PathStrokeType (1.8f, juce::PathStrokeType::curved,
                                                      juce::PathStrokeType::rounded));
            const int dw = juce::jmin (o, 60);
            g.setColour (CorvaleLookAndFeel::textDim);
            g.setFont (CorvaleLookAndFeel::uiFont (12.5f));
            // "%e" pads a day of one digit with a space, which trim() removes. The date has up to
            // 60 pixels at the right, and the title gets the rest.
            g.drawText (goal->completed.formatted ("%e %b").trim(), x + 2 + iw - dw, top, dw, h,
                        juce::Justification::centredRight);
            g.setFont (CorvaleLookAndFeel::uiFont (13.5f));
            g.drawText (goal->title, textX, top, o - dw, h, juce::Justification::centredLeft, true);
            continue;
        }
        const auto progress = page.progressOf (*goal);
        // The test for a total above 0 keeps an empty setlist, 0 of 0, from counting as reached.
        // Reaching a goal only changes colours and text: it stays open until the user marks it as
        // done.
        const bool reached = progress.total > 0 && progress.done >= progress.total;
        g.setColour (reached ? CorvaleLookAndFeel::statusOk : CorvaleLookAndFeel::textDim);
        // The 0.75 inset keeps the 1.4 wide line inside a 15 pixel box, level with the title.
        g.drawEllipse ((float)(x + 2) + (float)(c - 15) / 2.0f + 0.75f,
                       (float)lineY + (float)(lineH - 15) / 2.0f + 0.75f, 13.5f, 13.5f, 1.4f);
        // The width left for the title, reduced below when stars or a count stand at the right.
        int r = o;
        if (goal->kind == JournalGoal::Kind::song)
        {
            const int starsW = juce::jmin (o, 62);
            for (int i = 1; i <= 5; ++i)
            {
                juce::Path star;
                // Centres each star in its fifth of the area: at 62 pixels a fifth is 12.4, so the
                // third star sits 31 pixels in.
                const float sx = (float)(x + 2 + iw - starsW) + (float)starsW / 5.0f * ((float)i - 0.5f);
                star.addStar ({sx, (float)lineY + (float)lineH / 2.0f}, 5, 2.25f, 5.0f);
                if (progress.done >= i)
                {
                    g.setColour (CorvaleLookAndFeel::accent);
                    g.fillPath (star);
                }
                else
                {
                    // Outlines up to the wanted rating are stronger than those beyond it. With a
                    // rating of 2 and a goal of 4, stars 1 and 2 are filled, 3 and 4 clearly
                    // outlined and 5 faint.
                    g.setColour (CorvaleLookAndFeel::textDim.withAlpha (i <= goal->stars ? 0.55f : 0.2f));
                    g.strokePath (star, juce::PathStrokeType (1.1f));
                }
            }
            // Takes off the stars and a gap of up to 6: 270 - 62 - 6 leaves 202 for the title.
            r = o - starsW - juce::jmin (o - starsW, 6);
        }
        else if (goal->kind == JournalGoal::Kind::setlist && progress.total > 0)
        {
            g.setColour (CorvaleLookAndFeel::textDim.brighter (0.2f));
            g.setFont (CorvaleLookAndFeel::uiFont (13.0f));
            const int fw = juce::jmin (o, 50);
            g.drawText (juce::String (progress.done) + "/" + juce::String (progress.total), x + 2 + iw - fw,
                        lineY, fw, lineH, juce::Justification::centredRight);
            r = o - fw;
        }
        g.setColour (CorvaleLookAndFeel::textPrimary);
        g.setFont (BarlowFonts::font ("SemiBold", 15.3525f));
        g.drawText (goal->title, textX, lineY, r, lineH, juce::Justification::centredLeft, true);
        if (goal->notes.isNotEmpty())
        {
            g.setColour (CorvaleLookAndFeel::textDim.brighter (0.15f));
            g.setFont (CorvaleLookAndFeel::uiFont (13.0f));
            // Line breaks become spaces because the notes have a single line here. Measuring from
            // the bottom of the row suits both layouts: y 36 in a text goal's row of 60, and y 60,
            // under the progress text, in a row of 84.
            g.drawText (goal->notes.replaceCharacters ("\r\n", "  "), textX, top + h - 24, o, 18,
                        juce::Justification::centredLeft, true);
        }
        if (goal->kind != JournalGoal::Kind::text)
        {
            const juce::Rectangle<float> track ((float)textX, (float)(top + 37), (float)o, 4.0f);
            g.setColour (CorvaleLookAndFeel::panelOutline.brighter (0.15f));
            g.fillRoundedRectangle (track, 2.0f);
            // Avoids a division by zero for an empty setlist, and leaves the track bare when
            // nothing is done yet.
            if (progress.total >= 1 && progress.done >= 1)
            {
                g.setColour (reached ? CorvaleLookAndFeel::statusOk : CorvaleLookAndFeel::accent);
                // Capped at the full width, since a song can be rated above its goal: 5 of 3 stars
                // fills the bar and no more. At 7 of 12 songs a track of 270 is filled to 157.5.
                g.fillRoundedRectangle (
                    track.withWidth (track.getWidth() *
                                     juce::jmin ((float)progress.done / (float)progress.total, 1.0f)),
                    2.0f);
            }
            g.setColour (CorvaleLookAndFeel::textDim);
            g.setFont (CorvaleLookAndFeel::uiFont (12.5f));
            g.drawText (progress.text + (reached ? "  " + dot + "  reached" : juce::String()), textX,
                        top + 43, o, 17, juce::Justification::centredLeft, true);
        }
    }
}
