/*
 * Draws and answers the saved-jams list through rows, a vector that maps each list row to a
 * library jam index, or to -1 for the jam not saved yet. rebuildSidebarRows fills it from the
 * library, the group filter and the search text, and the list then needs updateContent before a
 * row is selected. Clicks and keys turn a row back into a jam index and leave through callbacks,
 * which are tested before use because they may be unset. The flags collapsed and loopsShown decide
 * which children are visible, and syncSidebar applies them. Since rows holds indices, a change in
 * the library calls for a rebuild.
 */
#include "jam_window/JamSessionsSidebar.h"

#include "jam/JamUiPreferences.h"
#include "look/BarlowFonts.h"
#include "look/ComponentIds.h"
#include "look/CorvaleLookAndFeel.h"
#include "look/PopupClick.h"

#include <sstream>

namespace
{
using LF = CorvaleLookAndFeel;
// The middle dot is built from its code point because a plain char literal given to juce::String
// has to be ASCII.
const juce::String dot = juce::String ("  ") + juce::String::charToString ((juce::juce_wchar)0x00b7) + "  ";
constexpr int collapsedWidth = 52;
constexpr int expandedWidth = 236; // a 224 px panel and its margin
// ComboBox keeps id 0 for "nothing selected", so the ids start at 1. Group i gets firstGroupId +
// i: groups[0] is id 3, groups[1] is id 4.
constexpr int allSessionsId = 1, ungroupedId = 2, firstGroupId = 3;

// Up to six significant digits without trailing zeros, so 120 reads "120".
juce::String tempoText (double bpm)
{
    // The stream's default format does the rounding: 92.5 gives "92.5" and 97.333333 gives
    // "97.3333".
    std::ostringstream out;
    out << bpm;
    return out.str();
}

bool textHasFocus()
{
    return dynamic_cast<juce::TextEditor*> (juce::Component::getCurrentlyFocusedComponent()) != nullptr;
}
} // namespace

//==============================================================================
class JamSessionsSidebar::JamRow : public juce::Component
{
public:
    // The gear is added hidden; update and the mouse handlers decide when it shows.
    explicit JamRow (JamSessionsSidebar& ownerSidebar) : owner (ownerSidebar)
    {
        setMouseCursor (juce::MouseCursor::PointingHandCursor);
        gear.setComponentID (ComponentIds::toolSettings);
        gear.onClick = [this] { gearClicked(); };
        addChildComponent (gear);
        // The row hears the gear's exit too: a pointer that leaves through the gear leaves the row.
        gear.addMouseListener (this, false);
    }

    // The list reuses one component for different rows, so whatever depends on the row or its
    // selection is set afresh here, the gear's tooltip and the cursor included.
    void update (int newRow, bool isSelected)
    {
        row = newRow;
        selected = isSelected;
        // A row shown for another jam, or one whose exit a menu or dialog took, is hovered only
        // where the pointer is.
        hovered = owner.isSavedJamRow (row) && isMouseOver (true);
        const bool showing = owner.isManagerShowing && owner.isManagerShowing();
        const juce::String tip = showing ? "Close Jam Manager" : "Edit this saved jam";
        gear.setTooltip (tip);
        gear.setTitle (tip);
        // Only the selected row's gear glows while the manager shows, though a hovered row has a
        // visible gear too.
        gear.getProperties().set (PropertyKeys::glow, showing && selected);
        gear.setVisible ((selected || hovered) && owner.isSavedJamRow (row));
        setMouseCursor (owner.isSavedJamRow (row) ? juce::MouseCursor::PointingHandCursor
                                                  : juce::MouseCursor::NormalCursor);
        repaint();
    }

    void mouseEnter (const juce::MouseEvent&) override
    {
        // The new-jam row does not count as hovered, so it gets neither a tint nor a gear: there
        // is no saved jam to edit.
        hovered = owner.isSavedJamRow (row);
        gear.setVisible (hovered);
        repaint();
    }

    void mouseExit (const juce::MouseEvent&) override
    {
        // Moving from the row onto its gear also sends an exit. The true counts children as part
        // of the row, so the gear does not vanish under the pointer.
        if (isMouseOver (true))
            return;
        hovered = false;
        gear.setVisible (selected && owner.isSavedJamRow (row));
        repaint();
    }

    void mouseUp (const juce::MouseEvent& e) override
    {
        // The gear's own click is its action.
        if (e.eventComponent != this || !owner.isSavedJamRow (row))
            return;
        // The row is selected before the callback runs, so the highlight already matches the jam
        // that is loaded or whose menu opens.
        owner.sessionList.selectRow (row, false, true);
        owner.rowClicked (row, e);
    }

    void paint (juce::Graphics& g) override
    {
        // paintListBoxItem has already drawn the background and text below this component; only
        // the hover tint is added. It is weaker on a selected row, which carries an accent fill
        // already.
        if (!hovered)
            return;
        g.setColour (LF::accent.withAlpha (selected ? 0.10f : 0.14f));
        g.fillRoundedRectangle (3.0f, 2.0f, (float)getWidth() - 6.0f, (float)getHeight() - 4.0f, 6.0f);
    }

    // The gear starts 34 px from the right edge, just where the text of paintListBoxItem ends. In
    // a 220 px row the text spans 12 to 186 and the gear 186 to 214; change both together.
    void resized() override { gear.setBounds (getWidth() - 34, (getHeight() - 28) / 2, 28, 28); }

    juce::TextButton gear;

private:
    void gearClicked()
    {
        if (!owner.isSavedJamRow (row) || !owner.onEditJam)
            return;
        owner.sessionList.selectRow (row, false, true);
        owner.onEditJam (owner.jamForRow (row));
    }

    JamSessionsSidebar& owner;
    // Until the first update the row is -1, which isSavedJamRow rejects, so clicks and hovering do
    // nothing.
    int row = -1;
    bool selected = false, hovered = false;
};

//==============================================================================
JamSessionsSidebar::JamSessionsSidebar (RiffManager& jamLibrary) : loops (jamLibrary), library (jamLibrary)
{
    // Both preferences are read first because the search field's wording and the closing refresh
    // and sync depend on them. The member loops is declared before library, so it is built from
    // the constructor's argument: the reference member is not bound yet at that point.
    collapsed = JamUiPreferences::loadSidebarCollapsed();
    loopsShown = JamUiPreferences::loadSidebarShowsLoops();

    collapseButton.setComponentID (ComponentIds::setlistExpand);
    collapseButton.getProperties().set (PropertyKeys::horizontalSidebar, true);
    collapseButton.onClick = [this] { setCollapsed (!collapsed); };
    addAndMakeVisible (collapseButton);

    titleLabel.setText ("JAM", juce::dontSendNotification);
    titleLabel.setFont (LF::displayFont (22.0f, juce::Font::bold));
    titleLabel.getProperties().set (PropertyKeys::modeIconHeight, 28.0);
    titleLabel.getProperties().set (PropertyKeys::modeIcon, "jam");
    titleLabel.setJustificationType (juce::Justification::centredLeft);
    titleLabel.setColour (juce::Label::textColourId, LF::textPrimary);
    addAndMakeVisible (titleLabel);

    addJamButton.setComponentID (ComponentIds::controlIncrease);
    addJamButton.setTooltip ("Add jam session");
    addJamButton.setTitle ("Add jam session");
    addJamButton.onClick = [this]
    {
        if (onAddJam)
            onAddJam();
    };
    addAndMakeVisible (addJamButton);

    for (auto* tab : {&sessionsTab, &loopsTab})
    {
        tab->setComponentID (ComponentIds::sidebarTab);
        tab->setRadioGroupId (19009);
        // A click does not flip a tab by itself. showSidebarTab changes loopsShown and syncSidebar
        // sets both toggle states from it, so the buttons cannot drift from the flag.
        tab->setClickingTogglesState (false);
        addAndMakeVisible (tab);
    }
    sessionsTab.setTooltip ("Saved jam sessions");
    loopsTab.setTooltip ("Loop WAVs from your loop folder; drag one onto A or B");
    sessionsTab.onClick = [this] { showSidebarTab (false); };
    loopsTab.onClick = [this] { showSidebarTab (true); };

    searchBox.setFont (BarlowFonts::font ("SemiBold", 18.515f));
    searchBox.getProperties().set (PropertyKeys::searchIcon, true);
    searchBox.setIndents (32, searchBox.getTopIndent());
    searchBox.setJustification (juce::Justification::centredLeft);
    searchBox.setTextToShowWhenEmpty (loopsShown ? "Search loops" : "Search jams", LF::textDim);
    searchBox.setTitle (loopsShown ? "Search loops" : "Search jams");
    searchBox.onTextChange = [this]
    {
        // On LOOPS the text filters the tree. On SESSIONS it filters the rows, and the library's
        // selected jam is selected again because its row number may have moved.
        if (loopsShown)
            refreshSidebar();
        else
            refreshSessionRows();
    };
    searchBox.onEscapeKey = [this]
    {
        // Passing true sends the text change, so onTextChange refills the list or tree without the
        // search.
        searchBox.setText ({}, true);
        juce::Component::unfocusAllComponents();
    };
    addAndMakeVisible (searchBox);

    groupFilter.getProperties().set (PropertyKeys::nameDropdown, true);
    groupFilter.setTitle ("Filter jam sessions by group");
    groupFilter.setTooltip ("Filter sessions by group. Right-click a jam to move it to a group.");
    groupFilter.onChange = [this] { refreshSessionRows(); };
    addAndMakeVisible (groupFilter);

    sessionList.setModel (this);
    sessionList.setRowHeight (44);
    sessionList.setColour (juce::ListBox::backgroundColourId, LF::field);
    addAndMakeVisible (sessionList);

    loops.tree.setColour (juce::TreeView::backgroundColourId, LF::field);
    addAndMakeVisible (loops);
    addAndMakeVisible (loops.folderButton); // the folder button sits beside the search field

    refreshSidebar();
    syncSidebar();
}

JamSessionsSidebar::~JamSessionsSidebar()
{
    // Members are destroyed in reverse order, so rows goes before sessionList. Detaching the model
    // first keeps the list from asking for rows that no longer exist.
    sessionList.setModel (nullptr);
}

int JamSessionsSidebar::getSidebarWidth() const
{
    return collapsed ? collapsedWidth : expandedWidth;
}

juce::String JamSessionsSidebar::filteredGroup() const
{
    // Both fixed entries and an empty selection give an empty string, so a caller that must tell
    // "Ungrouped" from "All sessions" has to look at the id as well.
    const auto id = groupFilter.getSelectedId();
    return id >= firstGroupId ? groups[id - firstGroupId] : juce::String();
}

//==============================================================================
void JamSessionsSidebar::setCollapsed (bool shouldCollapse)
{
    // The flag is set and the children are laid out before onLayoutChanged, so getSidebarWidth
    // already gives the new width when the window hears of it.
    collapsed = shouldCollapse;
    JamUiPreferences::saveSidebarCollapsed (collapsed);
    refreshSidebar();
    syncSidebar();
    if (onLayoutChanged)
        onLayoutChanged();
}

void JamSessionsSidebar::showSidebarTab (bool showLoops)
{
    // A click on the tab already shown leaves its search text in place and writes no preference.
    if (loopsShown == showLoops)
        return;
    loopsShown = showLoops;
    JamUiPreferences::saveSidebarShowsLoops (loopsShown);
    const juce::String empty = loopsShown ? "Search loops" : "Search jams";
    searchBox.setTextToShowWhenEmpty (empty, LF::textDim);
    searchBox.setTitle (empty);
    // A search never carries over from one tab to the other.
    if (searchBox.getText().isNotEmpty())
    {
        // The text is cleared without a notification, and one refresh follows with loopsShown
        // already switched. With an empty search the rows and tree do not depend on the tab, so no
        // refresh is needed.
        searchBox.setText ({}, false);
        refreshSidebar();
    }
    syncSidebar();
    if (onLayoutChanged)
        onLayoutChanged();
}

void JamSessionsSidebar::adoptManagerButton (juce::Button& button)
{
    // Only the pointer is kept, and adding a child does not take ownership: the button has to
    // outlive its use in syncSidebar and resized.
    managerButton = &button;
    addChildComponent (button);
    syncSidebar();
}

void JamSessionsSidebar::syncSidebar()
{
    // Visibility, toggle states and tooltips are all derived here from the flags and
    // isManagerShowing. Call it after any of them changes; it does not rebuild the rows.
    if (managerButton != nullptr)
    {
        const bool showing = isManagerShowing && isManagerShowing();
        managerButton->setVisible (collapsed);
        managerButton->setTooltip (showing ? "Close Jam Manager"
                                           : "Jam sessions: save, load, and organise jams");
        managerButton->getProperties().set (PropertyKeys::glow, showing);
        managerButton->repaint();
    }
    const bool expanded = !collapsed;
    // The collapsed strip offers the add button even when LOOPS is the remembered tab; the
    // expanded sidebar offers it on SESSIONS alone.
    addJamButton.setVisible (collapsed || !loopsShown);
    sessionsTab.setVisible (expanded);
    loopsTab.setVisible (expanded);
    titleLabel.setVisible (expanded);
    searchBox.setVisible (expanded);
    groupFilter.setVisible (expanded && !loopsShown);
    sessionList.setVisible (expanded && !loopsShown);
    loops.setVisible (expanded && loopsShown);
    // The folder button is a child of the sidebar, not of loops, so hiding loops would not hide
    // it.
    loops.folderButton.setVisible (expanded && loopsShown);
    collapseButton.setToggleState (expanded, juce::dontSendNotification);
    sessionsTab.setToggleState (!loopsShown, juce::dontSendNotification);
    loopsTab.setToggleState (loopsShown, juce::dontSendNotification);
    collapseButton.setTooltip (expanded ? "Hide Jam sessions" : "Show Jam sessions");
    collapseButton.setTitle (collapseButton.getTooltip());
    // The layout depends on the flags, and JUCE calls resized by itself only when the size
    // changes, which a tab switch need not cause.
    resized();
    repaint();
}

//==============================================================================
void JamSessionsSidebar::refreshSessionGroups()
{
    const auto now = library.getJamGroups();
    // The item count matters on the first call: with no groups in the library both lists are empty
    // and equal, yet the filter still needs its two fixed entries.
    if (now == groups && groupFilter.getNumItems() > 0)
        return;
    // The chosen group is looked up by name before groups is replaced, since ids follow positions.
    // With "Funk" chosen as id 4, a new group sorted ahead of it makes it id 5. Case is ignored,
    // and a group that is gone falls back to "All sessions".
    const auto id = groupFilter.getSelectedId();
    int found = -1;
    if (id >= firstGroupId)
    {
        const auto old = groups[id - firstGroupId];
        for (int i = 0; i < now.size() && found < 0; ++i)
            if (now[i].equalsIgnoreCase (old))
                found = i;
    }
    groups = now;
    // No notification is sent while the filter is refilled; its onChange would start
    // refreshSessionRows, which leads back here.
    groupFilter.clear (juce::dontSendNotification);
    groupFilter.addItem ("All sessions", allSessionsId);
    groupFilter.addItem ("Ungrouped", ungroupedId);
    if (!groups.isEmpty())
        groupFilter.addSeparator();
    for (int i = 0; i < groups.size(); ++i)
        groupFilter.addItem (groups[i], firstGroupId + i);
    groupFilter.setSelectedId (found >= 0          ? firstGroupId + found
                               : id == ungroupedId ? ungroupedId
                                                   : allSessionsId,
                               juce::dontSendNotification);
}

void JamSessionsSidebar::rebuildSidebarRows()
{
    rows.clear();
    // The groups come first because this call may change the selected id that is read below.
    refreshSessionGroups();
    // On LOOPS the search text belongs to the tree, so the session rows stay unfiltered by it.
    const auto search = loopsShown ? juce::String() : searchBox.getText().trim();
    const auto id = groupFilter.getSelectedId();
    const auto group = filteredGroup();
    const auto loaded = getLoadedJam ? getLoadedJam() : -1;
    // The new-jam row appears when no saved jam is loaded, under "All sessions" and "Ungrouped"
    // alike, as group is empty for both. A search has to match its title: "jam" keeps it, "blues"
    // drops it.
    if (group.isEmpty() && loaded < 0 &&
        (search.isEmpty() || juce::String ("New jam").containsIgnoreCase (search)))
        rows.push_back (-1);
    for (int i = 0; i < library.getNumJams(); ++i)
    {
        const auto* jam = library.getJam (i);
        if (jam == nullptr)
            continue;
        // Under "Ungrouped" group is empty, so only jams without a group pass. An id of 0, nothing
        // selected, filters nothing.
        if (id != allSessionsId && id > 0 && !jam->group.equalsIgnoreCase (group))
            continue;
        if (search.isNotEmpty() && !jam->name.containsIgnoreCase (search))
            continue;
        rows.push_back (i);
    }
}

void JamSessionsSidebar::refreshSessionRows()
{
    const juce::ScopedValueSetter<bool> busy (refreshing, true);
    rebuildSidebarRows();
    // The list has to learn the new row count before selectRow, which ignores rows beyond the
    // count it knows.
    sessionList.updateContent();
    // A selected jam that the filter or search hides has no row, and the list then shows no
    // selection.
    const auto row = rowForJam (library.getSelectedJamIndex());
    if (row >= 0)
        sessionList.selectRow (row, false, true);
    else
        sessionList.deselectAllRows();
    sessionList.repaint();
}

void JamSessionsSidebar::showNewJamRow()
{
    // A group filter would hide the new-jam row, which heads only the unfiltered lists.
    if (groupFilter.getSelectedId() >= firstGroupId)
        groupFilter.setSelectedId (allSessionsId, juce::dontSendNotification);
    // refreshSessionRows would select the library's selected jam again, so the plain refresh is
    // used and the row for -1 is picked by hand. A search that hides that row leaves nothing
    // selected.
    refreshSidebar();
    const juce::ScopedValueSetter<bool> busy (refreshing, true);
    const auto row = rowForJam (-1);
    if (row >= 0)
        sessionList.selectRow (row, false, true);
    else
        sessionList.deselectAllRows();
    sessionList.repaint();
}

void JamSessionsSidebar::refreshSidebar()
{
    const juce::ScopedValueSetter<bool> busy (refreshing, true);
    rebuildSidebarRows();
    // The list remembers row numbers, not jams. Where rows may have shifted, refreshSessionRows
    // puts the selection back on the right jam.
    sessionList.updateContent();
    loops.refresh (loopsShown ? searchBox.getText() : juce::String());
}

//==============================================================================
int JamSessionsSidebar::jamForRow (int row) const
{
    // Returns -1 for the new-jam row and for a row out of range alike; isNewJamRow tells them
    // apart.
    return row >= 0 && row < (int)rows.size() ? rows[(size_t)row] : -1;
}

int JamSessionsSidebar::rowForJam (int jam) const
{
    // With rows {-1, 0, 2}, jam 2 is at row 2, jam 1 gives -1 because it is filtered out, and jam
    // -1 finds the new-jam row at 0.
    for (size_t i = 0; i < rows.size(); ++i)
        if (rows[i] == jam)
            return (int)i;
    return -1;
}

bool JamSessionsSidebar::isNewJamRow (int row) const
{
    return row >= 0 && row < (int)rows.size() && rows[(size_t)row] < 0;
}

bool JamSessionsSidebar::isSavedJamRow (int row) const
{
    return row >= 0 && row < (int)rows.size() && rows[(size_t)row] >= 0;
}

juce::String JamSessionsSidebar::getNameForRow (int row)
{
    if (isNewJamRow (row))
        return "New jam, not saved yet";
    const auto* jam = isSavedJamRow (row) ? library.getJam (jamForRow (row)) : nullptr;
    if (jam == nullptr)
        return {};
    return jam->group.isNotEmpty() ? jam->name + ", group " + jam->group : jam->name;
}

void JamSessionsSidebar::paintListBoxItem (int row, juce::Graphics& g, int width, int height, bool selected)
{
    // The list may ask for a row past the end, and a jam index may no longer resolve in the
    // library; both cases draw nothing.
    if (row < 0 || row >= (int)rows.size())
        return;
    const auto* jam = isSavedJamRow (row) ? library.getJam (jamForRow (row)) : nullptr;
    if (!isNewJamRow (row) && jam == nullptr)
        return;
    g.setColour (selected ? LF::accent.withAlpha (0.18f) : LF::field);
    g.fillRoundedRectangle (3.0f, 2.0f, (float)width - 6.0f, (float)height - 4.0f, 6.0f);

    juce::String title = "New jam", subtitle = "Not saved yet";
    if (jam != nullptr)
    {
        title = jam->name;
        // A full setup reads like "120 BPM · 4/4 · A 8 · B 4 bars", any other jam "Saved session ·
        // A 8 · B 4 bars".
        subtitle = jam->fullSetup ? tempoText (jam->bpm) + " BPM" + dot + juce::String (jam->numerator) +
                                        "/" + juce::String (jam->denominator)
                                  : juce::String ("Saved session");
        subtitle << dot << "A " << jam->barsA << dot << "B " << jam->barsB << " bars";
        // The group is named only under "All sessions"; with one group chosen it would repeat on
        // every row.
        if (jam->group.isNotEmpty() && groupFilter.getSelectedId() == allSessionsId)
            subtitle = jam->group + dot + subtitle;
    }
    g.setColour (LF::textPrimary);
    g.setFont (BarlowFonts::font ("SemiBold", 18.515f));
    g.drawFittedText (title, 12, 4, width - 46, 20, juce::Justification::centredLeft, 1, 1.0f);
    g.setColour (LF::textDim);
    g.setFont (LF::uiFont (11.0f));
    g.drawFittedText (subtitle, 12, 24, width - 46, 14, juce::Justification::centredLeft, 1, 1.0f);
}

juce::Component* JamSessionsSidebar::refreshComponentForRow (int row, bool selected,
                                                             juce::Component* existing)
{
    // The list hands back the component it had for the row, or null, and owns what is returned.
    // One of another type has to be deleted here before it is replaced.
    auto* jamRow = dynamic_cast<JamRow*> (existing);
    if (jamRow == nullptr)
    {
        delete existing;
        jamRow = new JamRow (*this);
    }
    jamRow->update (row, selected);
    return jamRow;
}

void JamSessionsSidebar::rowClicked (int row, const juce::MouseEvent& e)
{
    // Clicks from JamRow and from the list itself both end here. The new-jam row gives -1 and does
    // nothing.
    const auto jam = jamForRow (row);
    if (jam < 0)
        return;
    if (PopupClick::is (e.mods))
    {
        if (onShowRowMenu)
            onShowRowMenu (jam);
    }
    else if (onLoadJam)
        onLoadJam (jam);
}

void JamSessionsSidebar::listBoxItemClicked (int row, const juce::MouseEvent& e)
{
    rowClicked (row, e);
}

void JamSessionsSidebar::returnKeyPressed (int row)
{
    const auto jam = jamForRow (row);
    if (jam >= 0 && onLoadJam)
        onLoadJam (jam);
}

void JamSessionsSidebar::deleteKeyPressed (int row)
{
    // Delete pressed while a text is being edited or a dialog is open must not reach a saved jam.
    if (textHasFocus() || juce::Component::getCurrentlyModalComponent() != nullptr)
        return;
    const auto jam = jamForRow (row);
    if (jam >= 0 && onDeleteJam)
        onDeleteJam (jam);
}

//==============================================================================
void JamSessionsSidebar::resized()
{
    // Rectangles are cut from r from the top down, so the order of the cuts is the order on
    // screen. Collapsed, 52 px less the margins leaves 36 for the buttons, and the hidden children
    // keep their old bounds.
    auto r = getLocalBounds().reduced (8, 6);
    if (collapsed)
    {
        collapseButton.setBounds (r.removeFromTop (36).withSizeKeepingCentre (32, 32));
        r.removeFromTop (6);
        addJamButton.setBounds (r.removeFromTop (32).withSizeKeepingCentre (28, 28));
        r.removeFromTop (6);
        if (managerButton != nullptr)
            managerButton->setBounds (r.removeFromTop (32).withSizeKeepingCentre (28, 28));
        return;
    }
    auto top = r.removeFromTop (36);
    collapseButton.setBounds (top.removeFromLeft (32).withSizeKeepingCentre (32, 32));
    addJamButton.setBounds (top.removeFromRight (32).withSizeKeepingCentre (28, 28));
    top.removeFromLeft (6);
    titleLabel.setBounds (top);
    r.removeFromTop (6);
    auto tabs = r.removeFromTop (30);
    // At the expanded 236 px, r is 220 wide: each tab gets 110, less 2 px on either side. The
    // second takes whatever the first left.
    sessionsTab.setBounds (tabs.removeFromLeft (tabs.getWidth() / 2).reduced (2, 0));
    loopsTab.setBounds (tabs.reduced (2, 0));
    r.removeFromTop (8);
    auto searchRow = r.removeFromTop (36);
    if (loopsShown)
    {
        loops.folderButton.setBounds (searchRow.removeFromRight (36).withSizeKeepingCentre (32, 32));
        searchRow.removeFromRight (4);
    }
    searchBox.setBounds (searchRow);
    r.removeFromTop (6);
    if (!loopsShown)
    {
        groupFilter.setBounds (r.removeFromTop (30));
        r.removeFromTop (6);
    }
    // List and tree share one area because syncSidebar shows only one of them. On LOOPS it is 36
    // px taller, as no group filter is cut off above.
    sessionList.setBounds (r);
    loops.setBounds (r);
}

void JamSessionsSidebar::paint (juce::Graphics& g)
{
    g.setColour (LF::panel);
    g.fillRect (getLocalBounds());
    g.setColour (LF::panelOutline);
    g.fillRect (getWidth() - 1, 0, 1, getHeight());
}
