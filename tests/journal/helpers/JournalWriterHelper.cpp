// A second writer of one journal file, as a second copy of the app on the same profile would be:
// it loads the journal once, then adds a line and a goal and saves, again and again.
//   tonvik_journal_writer_helper <journal.xml> <tag> <count>
#include "journal/PracticeJournal.h"

#include <iostream>

int main (int argc, char** argv)
{
    if (argc < 4)
        return 2;
    PracticeJournal journal (juce::File (juce::String::fromUTF8 (argv[1])));
    const juce::String tag = juce::String::fromUTF8 (argv[2]);
    const int count = juce::String (argv[3]).getIntValue();
    const auto base = juce::Time (2026, 0, 10, 8, 0, 0, 0, true);
    for (int i = 0; i < count; ++i)
    {
        journal.addManual (JournalSession::Kind::other, {}, tag + " " + juce::String (i),
                           base + juce::RelativeTime::minutes (i * 7 + 1), 120.0);
        JournalGoal goal;
        goal.id = PracticeJournal::newId();
        goal.title = tag + " goal " + juce::String (i);
        journal.goals.push_back (goal);
        int attempts = 0;
        while (!journal.save())
            if (++attempts > 50)
            {
                std::cout << "save failed" << std::endl;
                return 1;
            }
    }
    return 0;
}
