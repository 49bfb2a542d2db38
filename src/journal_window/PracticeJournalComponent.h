/*
 * Declares a page that edits a practice journal, and its two child lists, one for goals and one
 * for logged practice. Each list keeps a reference to the page and reads the journal through it,
 * while the page owns both lists. The log list works from a flat set of rows that refer to log
 * entries by index, so a change to the log or to the open groups has to be followed by a rebuild.
 */
#pragma once

#include "journal/PracticeJournal.h"
#include "practice/PracticeLibrary.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>

// The JOURNAL page of the Practice window: goals with their progress, the practice log grouped by
// month and year, and the timer and routines panel the window hands in. It changes the journal in
// place and sets its dirty flag; the owner saves.
class PracticeJournalComponent : public juce::Component
{
public:
    class GoalList;
    class LogList;

    struct GoalItem
    {
        int rowKind = 0; // 0 open goal, 1 COMPLETED header, 2 completed goal, 3 placeholder
        juce::String goalId;
    };

    struct GoalProgress
    {
        int done = 0, total = 0;
        juce::String text;
    };

    explicit PracticeJournalComponent (PracticeJournal& journal);
    ~PracticeJournalComponent() override;

    std::function<void()> onChanged;
    std::function<void()> onLogChanged;
    // The log code reads the current time through this, so replacing it moves "today", the default
    // open month and the age cut-offs together.
    std::function<juce::Time()> now = [] { return juce::Time::getCurrentTime(); };
    // Held by reference, so the journal must outlive the page.
    PracticeJournal& journal;
    // May be null; the log code then offers no songs and shows no song totals.
    const PracticeLibrary* library = nullptr;
    bool completedOpen = false;

    void setTimerPanel (juce::Component* panel);
    void setLibrary (const PracticeLibrary* libraryToUse);
    void refresh();

    // Goals.
    GoalProgress progressOf (const JournalGoal& goal) const;
    juce::String addGoal (JournalGoal::Kind kind, const juce::String& title, int stars,
                          const juce::String& songId, const juce::String& setlist, const juce::String& notes);
    void editGoal (const juce::String& id, const juce::String& title, int stars, const juce::String& notes);
    void setGoalDone (const juce::String& id, bool done);
    void removeGoal (const juce::String& id);
    void showAddGoalMenu();
    void promptGoal (JournalGoal::Kind kind, const juce::String& songId, const juce::String& setlist,
                     const juce::String& goalId);
    void showGoalMenu (const juce::String& goalId);

    // The practice log.
    static juce::String monthKey (int year, int month);
    bool isLogGroupOpen (const juce::String& key) const;
    void toggleLogGroup (const juce::String& key);
    static juce::String logGroupName (const juce::String& key);
    juce::String weekTotalText() const;
    // An index outside the log means that no line was clicked, and an empty key that no group was.
    void showLogMenu (int index, const juce::String& key);
    void confirmClearLog (bool olderOnly);
    void clearLogGroup (const juce::String& key);
    void removeSession (int index);
    void promptManual (int index);
    // A day at zero milliseconds means practice that ends now. Returns the new line's index, or a
    // negative number if the journal refused it.
    int addManualEntry (JournalSession::Kind kind, const juce::String& id, const juce::String& label,
                        juce::Time day, int minutes);
    bool editManualEntry (int index, JournalSession::Kind kind, const juce::String& id,
                          const juce::String& label, juce::Time day, int minutes);

    void visibilityChanged() override;
    void paint (juce::Graphics&) override;
    void resized() override;

    juce::Label titleLabel;
    juce::TextButton addGoalButton{"+ ADD GOAL"};
    std::unique_ptr<GoalList> goalList;
    std::vector<GoalItem> goalItems;
    juce::Viewport goalsViewport;
    juce::Component* timerPanel = nullptr;
    juce::Rectangle<int> goalsBox, goalsHeader;
    std::unique_ptr<LogList> logList;
    juce::Viewport logViewport;
    juce::Rectangle<int> logBox, logHeader;
    // Holds the groups whose state differs from the default, not simply the open ones: the current
    // month starts open, so its key here means closed.
    juce::StringArray openLogGroups;
    juce::TextButton addPracticeButton{"+ ADD"};

private:
    void changedAndRefresh();
    void sizeLists();

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (PracticeJournalComponent)
};

class PracticeJournalComponent::GoalList : public juce::Component, public juce::SettableTooltipClient
{
public:
    explicit GoalList (PracticeJournalComponent& owner);
    void rebuild();
    int rowHeight (const GoalItem& item) const;
    int totalHeight() const;
    void mouseUp (const juce::MouseEvent&) override;
    void paint (juce::Graphics&) override;

private:
    PracticeJournalComponent& page;
};

class PracticeJournalComponent::LogList : public juce::Component, public juce::TooltipClient
{
public:
    // The rebuild fills this by position, so the order of the fields matters.
    struct Row
    {
        int rowKind = 2; // 0 year group, 1 month group, 2 log line
        juce::String key;
        // Position in the journal's log for a log line, -1 for a group.
        int index = -1;
        double seconds = 0.0;
        int year = 0, month = 0;
        // Set on months and lines that sit under a year heading, which paint indents; the year row
        // itself leaves it false.
        bool pastYear = false;
    };

    // Painting, clicks and tooltips all turn positions into rows with this one height.
    static constexpr int rowHeight = 30;

    explicit LogList (PracticeJournalComponent& owner);
    void rebuild();
    void mouseUp (const juce::MouseEvent&) override;
    void paint (juce::Graphics&) override;
    juce::String getTooltip() override;

    std::vector<Row> rows;

private:
    PracticeJournalComponent& page;
};
