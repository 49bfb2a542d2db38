#pragma once

#include <juce_core/juce_core.h>

#include <memory>
#include <vector>

// A named list of timed exercises.
struct JournalRoutine
{
    struct Step
    {
        juce::String name;
        int seconds = 180;
        juce::String notes;
        bool metronome = false;
        int bpm = 100;
        int meterNumerator = 4;
        int meterDenominator = 4;
        // The practice song the exercise opens; empty for a timer-only exercise.
        juce::String songId;
        // Kept for song exercises, with no behaviour of their own yet.
        juce::String part;
        double from = 0.0, to = 0.0;
        double speed = 1.0;
    };

    JournalRoutine();

    juce::String id;
    juce::String name;
    std::vector<Step> steps;

    int totalSeconds() const;
};

struct JournalGoal
{
    enum class Kind
    {
        text = 0,
        song = 1,
        setlist = 2
    };

    juce::String id;
    juce::String title;
    juce::String songId;
    juce::String setlist;
    juce::String notes;
    Kind kind = Kind::text;
    int stars = 5;
    juce::Time created;
    juce::Time completed;
};

// One line of the practice log.
struct JournalSession
{
    enum class Kind
    {
        routine = 0,
        song = 1,
        other = 2
    };

    Kind kind = Kind::song;
    juce::String id;
    juce::String label;
    juce::Time start, end;
    double seconds = 0.0;
    bool manual = false;
};

// The practice journal on journal.xml: routines, goals, the practice log and the timer settings.
// A plain model that its owner saves when one of the dirty flags is set. Message thread only.
//
// Another process may write the same file (a second copy of the app on the same profile): a save
// takes a lock beside the file, reads what is there now and merges in what the other writer
// added, changed or removed since this journal last read or wrote the file, so neither loses work.
class PracticeJournal
{
public:
    static constexpr int maxRoutines = 50;
    static constexpr int maxSteps = 50;
    static constexpr int maxGoals = 500;
    static constexpr int maxLogLines = 5000;
    static constexpr juce::int64 maxFileBytes = 33554432;
    static constexpr double mergeGapSeconds = 600.0;

    explicit PracticeJournal (const juce::File& journalFile);
    ~PracticeJournal();

    std::vector<JournalRoutine> routines;
    std::vector<JournalGoal> goals;
    std::vector<JournalSession> log;
    bool tracking = true;
    int timerSeconds = 180;
    bool timerMetronome = false;
    // Why the file was not read; while set, save writes nothing so the file on disk stays.
    juce::String loadError;
    bool dirty = false;
    bool timeDirty = false;
    juce::File file;
    // The file was written by a newer version: it is read, and the first save keeps the file as it
    // was in newerVersionFileName before writing this version's form.
    bool newerVersion = false;
    // That copy was made (or there was no file to copy) in this run.
    bool newerVersionCopied = false;
    // Top-level elements of other tags, written back after the log.
    juce::OwnedArray<juce::XmlElement> extraElements;

    void reload();
    bool save();

    JournalRoutine* findRoutine (const juce::String& id);
    JournalGoal* findGoal (const juce::String& id);

    // Automatic practice that ended at now; merged into the newest line when it continues it.
    void addPractice (JournalSession::Kind kind, const juce::String& id, const juce::String& label,
                      juce::Time now, double seconds);
    // A line by hand: its index in the log, or -1 when refused.
    int addManual (JournalSession::Kind kind, const juce::String& id, const juce::String& label,
                   juce::Time start, double seconds);

    double practisedSeconds (JournalSession::Kind kind, const juce::String& id) const;
    juce::Time lastPractised (JournalSession::Kind kind, const juce::String& id) const;
    double secondsSince (juce::Time t) const;
    // The null time clears everything; otherwise the lines that ended before t go.
    int clearLog (juce::Time t);

    static juce::String durationText (double seconds);
    static juce::String newId();

    // The file's time form, local wall-clock time without zone; the null time when it fails.
    static juce::String timeText (juce::Time t);
    static juce::Time parseTime (const juce::String& text);

    // The text messages of a refused file.
    static const char* const tooLargeText;
    static const char* const unreadableText;
    static constexpr const char* newerVersionFileName = "journal.newer-version.xml";

    struct Contents;

private:
    void resetToDefaults();
    void takeContents (Contents&&);

    // What this journal last read from or wrote to the file, the base of a merge.
    std::unique_ptr<Contents> synced;
    juce::MemoryBlock syncedBytes;

    JUCE_DECLARE_NON_COPYABLE (PracticeJournal)
};
