#pragma once

#include "jam/RiffManager.h"
#include "jam_window/JamLoopsTree.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>
#include <vector>

// The left edge of the Jam window: SESSIONS lists the saved jams with a search field and a group
// filter, LOOPS shows the loop tree. It only shows and picks; the window acts on what the user
// picked through the callbacks below, always by jam index into the library. Message thread only.
class JamSessionsSidebar : public juce::Component, public juce::ListBoxModel
{
public:
    class JamRow;

    explicit JamSessionsSidebar (RiffManager& library);
    ~JamSessionsSidebar() override;

    // Set once by the window.
    std::function<void (int jam)> onLoadJam;     // a click or Return on a saved jam
    std::function<void (int jam)> onEditJam;     // the gear on a saved jam's row
    std::function<void (int jam)> onShowRowMenu; // a popup click on a saved jam
    std::function<void (int jam)> onDeleteJam;   // Delete or Backspace on a saved jam
    std::function<void()> onAddJam;
    std::function<void()> onLayoutChanged; // collapsed, expanded or another tab
    std::function<bool()> isManagerShowing;
    std::function<int()> getLoadedJam;

    // Rebuilds the rows and the loop tree (the selection is left alone).
    void refreshSidebar();
    // Rebuilds the rows and selects the library's selected jam.
    void refreshSessionRows();
    // After a new jam was started: "All sessions" in place of a group, and the new-jam row selected.
    void showNewJamRow();
    void syncSidebar();
    void showSidebarTab (bool loops);
    void setCollapsed (bool collapsed);
    // The window's Jam Manager button moves into the collapsed strip.
    void adoptManagerButton (juce::Button& button);

    bool isCollapsed() const { return collapsed; }
    bool showsLoops() const { return loopsShown; }
    // The width in the sidebar's own units; the window scales the whole sidebar when expanded.
    int getSidebarWidth() const;
    // The group the filter shows, empty for "All sessions" and "Ungrouped".
    juce::String filteredGroup() const;

    int jamForRow (int row) const;
    int rowForJam (int jam) const;
    bool isNewJamRow (int row) const;
    const std::vector<int>& getRows() const { return rows; }

    // ListBoxModel
    int getNumRows() override { return (int)rows.size(); }
    juce::String getNameForRow (int row) override;
    void paintListBoxItem (int row, juce::Graphics&, int width, int height, bool selected) override;
    juce::Component* refreshComponentForRow (int row, bool selected, juce::Component* existing) override;
    void listBoxItemClicked (int row, const juce::MouseEvent&) override;
    void deleteKeyPressed (int lastRowSelected) override;
    void returnKeyPressed (int lastRowSelected) override;

    void resized() override;
    void paint (juce::Graphics&) override;

    // Children, reachable by tests and the screenshot sheet.
    juce::TextButton collapseButton, addJamButton, sessionsTab{"SESSIONS"}, loopsTab{"LOOPS"};
    juce::Label titleLabel;
    juce::TextEditor searchBox;
    juce::ComboBox groupFilter;
    juce::ListBox sessionList{"Saved Jams"};
    JamLoopsTree loops;

private:
    void rebuildSidebarRows();
    void refreshSessionGroups();
    void rowClicked (int row, const juce::MouseEvent&);
    bool isSavedJamRow (int row) const;

    RiffManager& library;
    std::vector<int> rows;
    juce::StringArray groups;
    juce::Button* managerButton = nullptr;
    bool collapsed = false, loopsShown = false, refreshing = false;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (JamSessionsSidebar)
};
