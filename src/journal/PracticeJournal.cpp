/*
 * Keeps a practice journal of routines, goals, a session log and a few settings in memory and
 * stores it as one XML file that several writers may share. Loading turns the XML into a Contents
 * value, which becomes both the live state and the base remembered in synced, next to the raw
 * bytes in syncedBytes. Saving takes a lock, reads the file again and, if its bytes differ from
 * syncedBytes, merges the other writer's changes against that base before replacing the file. A
 * failed load sets loadError, and saving is refused until a later reload succeeds. Practice time
 * flows into the newest log line, and lines under a minute stay out of totals and out of the file.
 */
#include "journal/PracticeJournal.h"

#include "core/AtomicFile.h"
#include "core/BoundedFileRead.h"
#include "core/FileAside.h"
#include "core/XmlFile.h"

#include <algorithm>
#include <cmath>
#include <map>

#include <cerrno>
#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

const char* const PracticeJournal::tooLargeText =
    "The practice journal is too large to read. Your saved file has been preserved.";
const char* const PracticeJournal::unreadableText =
    "The practice journal could not be read. Your saved file has been preserved.";

// The result of one reading of the file, apart from the live members. It serves as a carrier into
// takeContents and, held in synced, as the common ancestor for the merge in save.
struct PracticeJournal::Contents
{
    std::vector<JournalRoutine> routines;
    std::vector<JournalGoal> goals;
    std::vector<JournalSession> log;
    bool tracking = true;
    int timerSeconds = 180;
    bool timerMetronome = false;
    bool newerVersion = false;
    std::vector<std::unique_ptr<juce::XmlElement>> extras;
};

namespace
{
constexpr int writtenVersion = 2;
constexpr double countingSeconds = 60.0;
constexpr double maxLineSeconds = 86400.0;

// A missing attribute gives the fallback, but one that is present and blank gives false. Only the
// first character after leading spaces decides, so "true", "Yes" and "1" are all true.
bool readBool (const juce::XmlElement& e, const char* name, bool fallback)
{
    if (!e.hasAttribute (name))
        return fallback;
    const auto text = e.getStringAttribute (name).trimStart();
    return text.isNotEmpty() && juce::String ("1tTyY").containsChar (text[0]);
}

int readInt (const juce::XmlElement& e, const char* name, int fallback, int low, int high)
{
    if (!e.hasAttribute (name))
        return fallback;
    // Text that is not a number reads as 0 and is then clamped, so a step with seconds="abc" gets
    // the lower limit of 10 and not the fallback of 180.
    return juce::jlimit (low, high, e.getStringAttribute (name).getIntValue());
}

double readDouble (const juce::XmlElement& e, const char* name, double fallback, double low, double high)
{
    if (!e.hasAttribute (name))
        return fallback;
    auto value = e.getStringAttribute (name).getDoubleValue();
    // NaN has no order, so clamping could not bring it into range. It becomes 0 first and then the
    // nearest limit, which for a speed is 0.5.
    if (!std::isfinite (value))
        value = 0.0;
    return juce::jlimit (low, high, value);
}

// The made-up id is random, so reading the same element twice gives two different ids. Code that
// needs ids to agree has to work from a single reading.
juce::String idOrFresh (const juce::XmlElement& e)
{
    const auto id = e.getStringAttribute ("id");
    return id.isNotEmpty() ? id : PracticeJournal::newId();
}

// The one-minute rule shared by loading, saving and the totals. A shorter line can exist in the
// live log while it is still growing, but it is left out everywhere else.
bool counts (const JournalSession& line)
{
    return line.seconds >= countingSeconds;
}

JournalRoutine::Step readStep (const juce::XmlElement& e)
{
    JournalRoutine::Step step;
    step.name = e.getStringAttribute ("name").trim();
    step.seconds = readInt (e, "seconds", 180, 10, 21600);
    step.notes = e.getStringAttribute ("notes");
    step.metronome = readBool (e, "metronome", false);
    step.bpm = readInt (e, "bpm", 100, 40, 300);
    if (e.hasAttribute ("meter"))
    {
        const auto meter = e.getStringAttribute ("meter");
        // Without a slash the whole text is the numerator and the denominator falls back to 4, so
        // "3" reads as 3/4. "6/8" reads as 6/8, while "7/16" becomes 7/4 because only 8 is kept as
        // another denominator.
        step.meterNumerator =
            juce::jlimit (1, 12, meter.upToFirstOccurrenceOf ("/", false, false).getIntValue());
        step.meterDenominator = meter.fromFirstOccurrenceOf ("/", false, false).getIntValue() == 8 ? 8 : 4;
    }
    step.songId = e.getStringAttribute ("song");
    step.part = e.getStringAttribute ("part");
    step.from = readDouble (e, "from", 0.0, 0.0, 1.0e9);
    step.to = readDouble (e, "to", 0.0, 0.0, 1.0e9);
    step.speed = readDouble (e, "speed", 1.0, 0.5, 1.5);
    return step;
}

// Steps without a name are skipped and do not use up the limit. The tag is a parameter because the
// older Exercises list holds the same attributes under another element name.
void readSteps (const juce::XmlElement& parent, const char* tag, JournalRoutine& routine)
{
    for (auto* e : parent.getChildWithTagNameIterator (tag))
    {
        if ((int)routine.steps.size() >= PracticeJournal::maxSteps)
            break;
        auto step = readStep (*e);
        if (step.name.isNotEmpty())
            routine.steps.push_back (std::move (step));
    }
}

JournalGoal readGoal (const juce::XmlElement& e)
{
    JournalGoal goal;
    goal.id = idOrFresh (e);
    goal.title = e.getStringAttribute ("title").trim();
    const auto kind = e.getStringAttribute ("kind");
    // An unknown or missing kind becomes a text goal, the kind that needs no song or setlist to
    // refer to.
    goal.kind = kind == "song"      ? JournalGoal::Kind::song
                : kind == "setlist" ? JournalGoal::Kind::setlist
                                    : JournalGoal::Kind::text;
    goal.songId = e.getStringAttribute ("songId");
    goal.setlist = e.getStringAttribute ("setlist");
    goal.notes = e.getStringAttribute ("notes");
    goal.stars = readInt (e, "stars", 5, 1, 5);
    goal.created = PracticeJournal::parseTime (e.getStringAttribute ("created"));
    // A missing or malformed time comes back as time zero, which stands for "not set"; writeGoal
    // then leaves the attribute out again.
    goal.completed = PracticeJournal::parseTime (e.getStringAttribute ("completed"));
    return goal;
}

JournalSession readSession (const juce::XmlElement& e)
{
    JournalSession line;
    const auto kind = e.getStringAttribute ("kind");
    line.kind = kind == "routine" ? JournalSession::Kind::routine
                : kind == "other" ? JournalSession::Kind::other
                                  : JournalSession::Kind::song;
    line.manual = readBool (e, "manual", false);
    line.id = e.getStringAttribute ("id");
    line.label = e.getStringAttribute ("label");
    line.start = PracticeJournal::parseTime (e.getStringAttribute ("start"));
    line.end = PracticeJournal::parseTime (e.getStringAttribute ("end"));
    // Without a usable end the line would seem to end in 1970, and secondsSince and clearLog,
    // which both go by the end, would treat it as ancient.
    if (line.end.toMilliseconds() == 0)
        line.end = line.start;
    line.seconds = readDouble (e, "seconds", 0.0, 0.0, maxLineSeconds);
    return line;
}

// A line must say what was practised, when it started and last at least a minute. Only the kind
// other may be identified by its label alone, because addManual stores such lines without an id.
bool keepSession (const JournalSession& line)
{
    const bool named =
        line.id.isNotEmpty() || (line.kind == JournalSession::Kind::other && line.label.isNotEmpty());
    return named && line.start.toMilliseconds() != 0 && counts (line);
}

const char* kindName (JournalSession::Kind kind)
{
    switch (kind)
    {
    case JournalSession::Kind::routine:
        return "routine";
    case JournalSession::Kind::other:
        return "other";
    case JournalSession::Kind::song:
        break;
    }
    return "song";
}

const char* kindName (JournalGoal::Kind kind)
{
    switch (kind)
    {
    case JournalGoal::Kind::song:
        return "song";
    case JournalGoal::Kind::setlist:
        return "setlist";
    case JournalGoal::Kind::text:
        break;
    }
    return "text";
}

// Zeros are trimmed before the point, and the order matters: "100.000000" becomes "100." and then
// "100", whereas trimming zeros again after the point would leave "1". 1.25 is written as "1.25".
juce::String decimal (double value)
{
    return juce::String (value, 6).trimCharactersAtEnd ("0").trimCharactersAtEnd (".");
}

// Attributes are written only where they have meaning. With the metronome off, tempo and meter are
// left out, so the tempo reads back as the default of 100.
std::unique_ptr<juce::XmlElement> writeStep (const JournalRoutine::Step& step, const char* tag = "Step")
{
    auto e = std::make_unique<juce::XmlElement> (tag);
    e->setAttribute ("name", step.name);
    e->setAttribute ("seconds", step.seconds);
    if (step.notes.isNotEmpty())
        e->setAttribute ("notes", step.notes);
    if (step.metronome)
    {
        e->setAttribute ("metronome", "1");
        e->setAttribute ("bpm", step.bpm);
        e->setAttribute ("meter",
                         juce::String (step.meterNumerator) + "/" + juce::String (step.meterDenominator));
    }
    // The part, range and speed describe a passage of a song, so they are stored only with a song
    // id. A zero bound is omitted because the reader supplies 0 for it anyway.
    if (step.songId.isNotEmpty())
    {
        e->setAttribute ("song", step.songId);
        if (step.part.isNotEmpty())
            e->setAttribute ("part", step.part);
        if (step.from > 0.0)
            e->setAttribute ("from", decimal (step.from));
        if (step.to > 0.0)
            e->setAttribute ("to", decimal (step.to));
        e->setAttribute ("speed", decimal (step.speed));
    }
    return e;
}

std::unique_ptr<juce::XmlElement> writeRoutine (const JournalRoutine& routine)
{
    auto e = std::make_unique<juce::XmlElement> ("Routine");
    e->setAttribute ("id", routine.id);
    e->setAttribute ("name", routine.name);
    for (const auto& step : routine.steps)
        e->addChildElement (writeStep (step).release());
    return e;
}

std::unique_ptr<juce::XmlElement> writeGoal (const JournalGoal& goal)
{
    auto e = std::make_unique<juce::XmlElement> ("Goal");
    e->setAttribute ("id", goal.id);
    e->setAttribute ("title", goal.title);
    e->setAttribute ("kind", kindName (goal.kind));
    if (goal.songId.isNotEmpty())
        e->setAttribute ("songId", goal.songId);
    if (goal.setlist.isNotEmpty())
        e->setAttribute ("setlist", goal.setlist);
    if (goal.notes.isNotEmpty())
        e->setAttribute ("notes", goal.notes);
    // Text goals carry no star target in the file; when read back they get the reader's default of
    // 5.
    if (goal.kind != JournalGoal::Kind::text)
        e->setAttribute ("stars", goal.stars);
    if (goal.created.toMilliseconds() != 0)
        e->setAttribute ("created", PracticeJournal::timeText (goal.created));
    if (goal.completed.toMilliseconds() != 0)
        e->setAttribute ("completed", PracticeJournal::timeText (goal.completed));
    return e;
}

std::unique_ptr<juce::XmlElement> writeSession (const JournalSession& line)
{
    auto e = std::make_unique<juce::XmlElement> ("Session");
    e->setAttribute ("kind", kindName (line.kind));
    if (line.manual)
        e->setAttribute ("manual", "1");
    e->setAttribute ("id", line.id);
    e->setAttribute ("label", line.label);
    e->setAttribute ("start", PracticeJournal::timeText (line.start));
    e->setAttribute ("end", PracticeJournal::timeText (line.end));
    // Rounding to whole seconds cannot push a counted line below the limit: the shortest one,
    // 60.0, stays 60, so keepSession accepts on loading what save wrote.
    e->setAttribute ("seconds", (int)std::nearbyint (line.seconds));
    return e;
}

// The merge compares items by their saved form. A difference that the file cannot hold therefore
// does not count as a change, such as a session of 90.2 seconds against one of 90.
juce::String textOf (const JournalRoutine& routine)
{
    return writeRoutine (routine)->toString (juce::XmlElement::TextFormat().singleLine().withoutHeader());
}

juce::String textOf (const JournalGoal& goal)
{
    return writeGoal (goal)->toString (juce::XmlElement::TextFormat().singleLine().withoutHeader());
}

juce::String textOf (const JournalSession& line)
{
    return writeSession (line)->toString (juce::XmlElement::TextFormat().singleLine().withoutHeader());
}

juce::String keyOf (const JournalRoutine& routine)
{
    return routine.id;
}

juce::String keyOf (const JournalGoal& goal)
{
    return goal.id;
}

// A line keeps its kind, id, start and origin for life; its length and end grow.
juce::String keyOf (const JournalSession& line)
{
    // The label joins the key only when there is no id, because addPractice may refresh the label
    // of a line that has one. For lines without an id it tells apart two entries that start in the
    // same second.
    return juce::String ((int)line.kind) + "|" + line.id + "|" + PracticeJournal::timeText (line.start) +
           "|" + (line.manual ? "m" : "a") + (line.id.isEmpty() ? line.label : juce::String());
}

// The elements are compared as one text in file order, so the same elements in another order count
// as a change.
juce::String extrasText (const std::vector<std::unique_ptr<juce::XmlElement>>& extras)
{
    juce::String text;
    for (const auto& e : extras)
        text << e->toString (juce::XmlElement::TextFormat().singleLine().withoutHeader());
    return text;
}

juce::String extrasText (const juce::OwnedArray<juce::XmlElement>& extras)
{
    juce::String text;
    for (const auto* e : extras)
        text << e->toString (juce::XmlElement::TextFormat().singleLine().withoutHeader());
    return text;
}

// Three-way merge of one list: what the other writer changed since base (disk against base) is
// taken into ours unless ours changed the same item too, in which case ours wins. Items the other
// writer added are passed to place.
template <typename T, typename Place>
void mergeList (std::vector<T>& ours, const std::vector<T>& base, const std::vector<T>& disk, Place place)
{
    // The maps point into base and disk, so neither list may change during the merge. If a key
    // occurs twice in a list, emplace keeps the first.
    std::map<juce::String, const T*> baseItems, diskItems;
    for (const auto& item : base)
        baseItems.emplace (keyOf (item), &item);
    for (const auto& item : disk)
        diskItems.emplace (keyOf (item), &item);

    std::vector<T> merged;
    std::map<juce::String, bool> ourKeys;
    for (auto& item : ours)
    {
        const auto key = keyOf (item);
        ourKeys[key] = true;
        const auto b = baseItems.find (key);
        // Not in the base, so it was added here since the last sync. It stays as it is, even if
        // the other writer added an item with the same key.
        if (b == baseItems.end())
        {
            merged.push_back (std::move (item));
            continue;
        }
        // This has to be worked out before the item is moved from, since its text would be lost
        // afterwards.
        const bool oursUnchanged = textOf (item) == textOf (*b->second);
        const auto d = diskItems.find (key);
        // The other writer deleted the item. The deletion holds if we left the item alone, but an
        // item we edited survives it.
        if (d == diskItems.end())
        {
            if (!oursUnchanged)
                merged.push_back (std::move (item));
        }
        else
            merged.push_back (oursUnchanged ? *d->second : std::move (item));
    }
    // A key in the base but not in ours was deleted here and stays deleted, even if the other
    // writer edited it. With base A, B, ours A, C and disk A (edited), B, D, the result is the
    // edited A, C and D.
    for (const auto& item : disk)
    {
        const auto key = keyOf (item);
        if (baseItems.count (key) == 0 && ourKeys.count (key) == 0)
            place (merged, item);
    }
    ours = std::move (merged);
}

template <typename T> void appendItem (std::vector<T>& list, const T& item)
{
    list.push_back (item);
}

void insertByStart (std::vector<JournalSession>& log, const JournalSession& line)
{
    // The binary search needs the log in order of start. A line with the same start as others goes
    // after them.
    const auto at = std::upper_bound (log.begin(), log.end(), line.start,
                                      [] (juce::Time t, const JournalSession& l) { return t < l.start; });
    log.insert (at, line);
}

// Builds a Contents from the XML without touching any journal, so save can use it for another
// writer's file too. Items that lack a needed name or title, or that fail keepSession, are
// dropped, and each limit counts only the items kept.
std::unique_ptr<PracticeJournal::Contents> readContents (const juce::XmlElement& root)
{
    auto c = std::make_unique<PracticeJournal::Contents>();
    // A file without a version counts as version 1. With writtenVersion at 2, a version of 3 or
    // more marks the file as newer.
    c->newerVersion = root.getIntAttribute ("version", 1) > writtenVersion;

    if (auto* timer = root.getChildByName ("Timer"))
    {
        c->timerSeconds = readInt (*timer, "seconds", 180, 10, 21600);
        c->timerMetronome = readBool (*timer, "metronome", false);
    }
    if (auto* list = root.getChildByName ("Routines"))
        for (auto* e : list->getChildWithTagNameIterator ("Routine"))
        {
            if ((int)c->routines.size() >= PracticeJournal::maxRoutines)
                break;
            JournalRoutine routine;
            routine.id = idOrFresh (*e);
            routine.name = e->getStringAttribute ("name").trim();
            readSteps (*e, "Step", routine);
            if (routine.name.isNotEmpty())
                c->routines.push_back (std::move (routine));
        }
    // The older flat list of exercises becomes one routine after the others. It is left out of the
    // extras below, so the next save writes it as an ordinary routine and it is not taken in a
    // second time.
    if (auto* legacy = root.getChildByName ("Exercises");
        legacy != nullptr && (int)c->routines.size() < PracticeJournal::maxRoutines)
    {
        JournalRoutine routine;
        routine.name = "My exercises";
        readSteps (*legacy, "Exercise", routine);
        if (!routine.steps.empty())
            c->routines.push_back (std::move (routine));
    }
    if (auto* list = root.getChildByName ("Goals"))
        for (auto* e : list->getChildWithTagNameIterator ("Goal"))
        {
            if ((int)c->goals.size() >= PracticeJournal::maxGoals)
                break;
            auto goal = readGoal (*e);
            if (goal.title.isNotEmpty())
                c->goals.push_back (std::move (goal));
        }
    if (auto* list = root.getChildByName ("Log"))
    {
        c->tracking = readBool (*list, "tracking", true);
        for (auto* e : list->getChildWithTagNameIterator ("Session"))
        {
            auto line = readSession (*e);
            if (keepSession (line))
                c->log.push_back (std::move (line));
        }
    }
    // Lines at the front are dropped, which are the oldest in a log kept in order of start.
    if ((int)c->log.size() > PracticeJournal::maxLogLines)
        c->log.erase (c->log.begin(), c->log.end() - PracticeJournal::maxLogLines);

    // Elements this code does not know are copied whole and written back by save, so data from
    // another version survives a round trip.
    for (auto* e : root.getChildIterator())
        if (!e->hasTagName ("Timer") && !e->hasTagName ("Routines") && !e->hasTagName ("Exercises") &&
            !e->hasTagName ("Goals") && !e->hasTagName ("Log"))
            c->extras.push_back (std::make_unique<juce::XmlElement> (*e));
    return c;
}

// Parses bytes read from the journal file; null when they are not a journal.
std::unique_ptr<juce::XmlElement> parseJournal (const juce::MemoryBlock& bytes)
{
    auto root = XmlFile::parse (bytes);
    if (root == nullptr || !root->hasTagName ("TonvikJournal"))
        return nullptr;
    return root;
}

// An exclusive lock on a sibling file, held while a save reads, merges and replaces the journal.
class JournalFileLock
{
public:
    // The lock sits on a file of its own, such as ".journal.xml.lock" for "journal.xml". A lock
    // belongs to the opened file and not to its name, so one on the journal would not carry over
    // to a new file put in its place.
    explicit JournalFileLock (const juce::File& journal)
    {
        const auto path = journal.getSiblingFile ("." + journal.getFileName() + ".lock").getFullPathName();
        descriptor = ::open (path.toRawUTF8(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
        if (descriptor < 0)
            return;
        // The other writer holds it only for one read and write; give up after two seconds
        // rather than freeze the window.
        for (int attempt = 0; attempt < 400; ++attempt)
        {
            if (::flock (descriptor, LOCK_EX | LOCK_NB) == 0)
            {
                locked = true;
                return;
            }
            // Only a lock held elsewhere or an interrupting signal is worth another try; other
            // errors would not go away by waiting.
            if (errno != EWOULDBLOCK && errno != EINTR)
                return;
            juce::Thread::sleep (5);
        }
    }

    ~JournalFileLock()
    {
        // Closing the descriptor also releases the lock. The lock file itself stays on disk for
        // the next save.
        if (descriptor >= 0)
            ::close (descriptor);
    }

    // The constructor reports failure only through this flag, so it must be checked before the
    // journal is touched.
    bool locked = false;

private:
    int descriptor = -1;
};
} // namespace

JournalRoutine::JournalRoutine() : id (PracticeJournal::newId()) {}

int JournalRoutine::totalSeconds() const
{
    int total = 0;
    for (const auto& step : steps)
        total += step.seconds;
    return total;
}

PracticeJournal::PracticeJournal (const juce::File& journalFile) : file (journalFile)
{
    reload();
}

// Defined here because destroying synced needs the full Contents type, which is known only in this
// file.
PracticeJournal::~PracticeJournal() = default;

// Resets the live state and clears loadError, which allows saving again. The record of the last
// sync, synced and syncedBytes, is left for reload to set.
void PracticeJournal::resetToDefaults()
{
    routines.clear();
    goals.clear();
    log.clear();
    extraElements.clear();
    loadError = {};
    timerSeconds = 180;
    timerMetronome = false;
    tracking = true;
    dirty = timeDirty = false;
    newerVersion = false;
}

void PracticeJournal::takeContents (Contents&& c)
{
    routines = std::move (c.routines);
    goals = std::move (c.goals);
    log = std::move (c.log);
    tracking = c.tracking;
    timerSeconds = c.timerSeconds;
    timerMetronome = c.timerMetronome;
    newerVersion = c.newerVersion;
    extraElements.clear();
    // Ownership passes from the unique_ptr to the OwnedArray, which deletes the elements from then
    // on.
    for (auto& e : c.extras)
        extraElements.add (e.release());
    c.extras.clear();
}

// On success this replaces the live state, including unsaved changes. On failure the state in
// memory stays as it was and only loadError is set.
void PracticeJournal::reload()
{
    juce::MemoryBlock bytes;
    const auto result = BoundedFileRead::read (file, maxFileBytes, bytes);
    // A missing file is an empty journal and no error. The empty base means that if another writer
    // creates the file before our first save, its items all count as added and are merged in.
    if (result == BoundedFileRead::Result::missing)
    {
        resetToDefaults();
        synced = std::make_unique<Contents>();
        syncedBytes.reset();
        return;
    }
    if (result == BoundedFileRead::Result::tooLarge)
    {
        loadError = tooLargeText;
        return;
    }
    auto root = result == BoundedFileRead::Result::ok ? parseJournal (bytes) : nullptr;
    if (root == nullptr)
    {
        loadError = unreadableText;
        return;
    }
    resetToDefaults();
    // One reading for both, so ids made up for elements without one agree.
    synced = readContents (*root);
    // Copied member by member because the extras are held by unique_ptr, so a Contents cannot be
    // copied as a whole. The base in synced must stay untouched while the live lists are edited.
    Contents copy;
    copy.routines = synced->routines;
    copy.goals = synced->goals;
    copy.log = synced->log;
    copy.tracking = synced->tracking;
    copy.timerSeconds = synced->timerSeconds;
    copy.timerMetronome = synced->timerMetronome;
    copy.newerVersion = synced->newerVersion;
    for (const auto& e : synced->extras)
        copy.extras.push_back (std::make_unique<juce::XmlElement> (*e));
    takeContents (std::move (copy));
    syncedBytes = bytes;
}

// Returns true only once the file has been replaced. If the write fails after a merge, the dirty
// flags and the old base remain, so the next save merges again and matches the items already taken
// in by their keys.
bool PracticeJournal::save()
{
    // After a failed load the memory does not reflect the file, and writing it would destroy what
    // the user has saved.
    if (loadError.isNotEmpty())
        return false;

    // The lock file lives in the same directory, so the directory must exist before the lock is
    // taken.
    if (!file.getParentDirectory().createDirectory())
        return false;
    JournalFileLock lock (file);
    if (!lock.locked)
        return false;

    // Read only once the lock is held, so another writer that uses the lock cannot change the file
    // between this read and the replacement.
    juce::MemoryBlock onDisk;
    const auto result = BoundedFileRead::read (file, maxFileBytes, onDisk);
    if (result != BoundedFileRead::Result::missing && result != BoundedFileRead::Result::ok)
        return false;
    if (newerVersion && !newerVersionCopied)
    {
        // Kept once, before this version's form replaces it. A file that another copy of the app
        // has written since was kept by that copy, and must not replace what it kept.
        if (result == BoundedFileRead::Result::ok && onDisk == syncedBytes)
        {
            const auto kept = FileAside::keep (file, file.getSiblingFile (newerVersionFileName), maxFileBytes,
                                               FileAside::Earlier::replace, FileAside::OverLimit::leave);
            // Without a copy the newer file must not be overwritten, so the save stops here. A
            // missing file is accepted because there is nothing left to keep.
            if (kept != FileAside::Result::copied && kept != FileAside::Result::missing)
                return false;
        }
        newerVersionCopied = true;
    }
    if (result == BoundedFileRead::Result::ok)
    {
        if (onDisk != syncedBytes)
        {
            // Another writer replaced the file since this journal last read or wrote it.
            auto root = parseJournal (onDisk);
            if (root == nullptr)
                return false;
            auto disk = readContents (*root);
            // Writing would turn a newer form back into this one, so the save is refused and the
            // other writer's file is left in place.
            if (disk->newerVersion)
                return false;
            jassert (synced != nullptr);
            const auto& base = *synced;
            mergeList (routines, base.routines, disk->routines, appendItem<JournalRoutine>);
            mergeList (goals, base.goals, disk->goals, appendItem<JournalGoal>);
            mergeList (log, base.log, disk->log, insertByStart);
            // Both sides may have added items, so the merged lists can exceed the limits. Routines
            // are cut from the end, where the other writer's additions were placed, and the log
            // loses its front lines.
            if ((int)routines.size() > maxRoutines)
                routines.resize (maxRoutines);
            if ((int)log.size() > maxLogLines)
                log.erase (log.begin(), log.end() - maxLogLines);
            // A setting still equal to the base was not changed here, so the value on disk is
            // taken. If both sides changed it, ours stays.
            if (tracking == base.tracking)
                tracking = disk->tracking;
            if (timerSeconds == base.timerSeconds)
                timerSeconds = disk->timerSeconds;
            if (timerMetronome == base.timerMetronome)
                timerMetronome = disk->timerMetronome;
            // The unknown elements have no keys to match by, so they are taken from disk as a
            // whole or not at all.
            if (extrasText (extraElements) == extrasText (base.extras))
            {
                extraElements.clear();
                for (auto& e : disk->extras)
                    extraElements.add (e.release());
            }
        }
    }

    juce::XmlElement root ("TonvikJournal");
    root.setAttribute ("version", writtenVersion);
    auto* timer = root.createNewChildElement ("Timer");
    timer->setAttribute ("seconds", timerSeconds);
    timer->setAttribute ("metronome", timerMetronome ? "1" : "0");
    auto* routineList = root.createNewChildElement ("Routines");
    for (const auto& routine : routines)
        routineList->addChildElement (writeRoutine (routine).release());
    auto* goalList = root.createNewChildElement ("Goals");
    for (const auto& goal : goals)
        goalList->addChildElement (writeGoal (goal).release());
    auto* logList = root.createNewChildElement ("Log");
    // Written only when off, because a missing attribute reads as on.
    if (!tracking)
        logList->setAttribute ("tracking", "0");
    for (const auto& line : log)
        if (counts (line))
            logList->addChildElement (writeSession (line).release());
    // The root deletes its children, so it gets copies and the journal keeps its own elements.
    for (const auto* e : extraElements)
        root.addChildElement (new juce::XmlElement (*e));

    const auto text = root.toString();
    if (!AtomicFile::replaceWithText (file, text))
        return false;
    // The next save takes any difference from these bytes as another writer's work, so they have
    // to be what the file now holds.
    syncedBytes = juce::MemoryBlock (text.toRawUTF8(), text.getNumBytesAsUTF8());
    // The base is read back from the written XML and not copied from the live lists, so it holds
    // the same rounding and omissions as the file.
    synced = readContents (root);
    dirty = timeDirty = false;
    return true;
}

// The pointer leads into the vector, so adding or removing routines, a reload or a merging save
// can make it invalid. Keep the id and look it up again.
JournalRoutine* PracticeJournal::findRoutine (const juce::String& id)
{
    for (auto& routine : routines)
        if (routine.id == id)
            return &routine;
    return nullptr;
}

JournalGoal* PracticeJournal::findGoal (const juce::String& id)
{
    for (auto& goal : goals)
        if (goal.id == id)
            return &goal;
    return nullptr;
}

// Adds a stretch of practice that ends at now. It extends the newest line if that is automatic,
// has the same kind and id, and ended recently enough; otherwise it starts a new one. It marks
// timeDirty, while edits such as addManual mark dirty.
void PracticeJournal::addPractice (JournalSession::Kind kind, const juce::String& id,
                                   const juce::String& label, juce::Time now, double seconds)
{
    // The negated comparison also turns away NaN, which would otherwise spoil the running total.
    if (!tracking || !(seconds > 0.0) || id.isEmpty())
        return;
    if (!log.empty())
    {
        auto& newest = log.back();
        if (!newest.manual && newest.kind == kind && newest.id == id &&
            (double)(now - newest.end).inSeconds() <= mergeGapSeconds)
        {
            // Only practised time is added, while the end moves to now. If 40 seconds are followed
            // 50 seconds later by a call with 30, and that gap is allowed, the line has 70 seconds
            // but spans 90.
            newest.seconds = juce::jmin (maxLineSeconds, newest.seconds + seconds);
            newest.end = now;
            if (label.isNotEmpty())
                newest.label = label;
            timeDirty = true;
            return;
        }
        // Only the newest line can grow, so an automatic one still under a minute would never
        // reach it once another line follows. It is dropped; manual lines are left alone.
        if (!newest.manual && !counts (newest))
            log.pop_back();
    }
    JournalSession line;
    line.kind = kind;
    line.id = id;
    line.label = label;
    line.start = now - juce::RelativeTime::seconds (seconds);
    line.end = now;
    line.seconds = juce::jmin (maxLineSeconds, seconds);
    log.push_back (std::move (line));
    if ((int)log.size() > maxLogLines)
        log.erase (log.begin());
    timeDirty = true;
}

// Inserts a line entered by hand at its place by start and returns its index, or -1 if the input
// is refused. Lengths from 60 to 86400 seconds are accepted, and every kind but other needs an id.
int PracticeJournal::addManual (JournalSession::Kind kind, const juce::String& id, const juce::String& label,
                                juce::Time start, double seconds)
{
    const auto text = label.trim().substring (0, 200);
    if (!(seconds >= countingSeconds && seconds <= maxLineSeconds) || text.isEmpty() ||
        start.toMilliseconds() == 0 || (kind != JournalSession::Kind::other && id.isEmpty()))
        return -1;
    JournalSession line;
    line.kind = kind;
    line.id = kind == JournalSession::Kind::other ? juce::String() : id;
    line.label = text;
    line.start = start;
    line.end = start + juce::RelativeTime::seconds (seconds);
    line.seconds = seconds;
    line.manual = true;
    const auto at = std::upper_bound (log.begin(), log.end(), start,
                                      [] (juce::Time t, const JournalSession& l) { return t < l.start; });
    // The position is turned into an index before the insertion, which may invalidate the
    // iterator.
    auto index = (int)(at - log.begin());
    log.insert (at, std::move (line));
    // Dropping the front line shifts the new one down by one. If the new line was itself at the
    // front, it is the one dropped and the result is -1.
    if ((int)log.size() > maxLogLines)
    {
        log.erase (log.begin());
        --index;
    }
    dirty = true;
    return index;
}

double PracticeJournal::practisedSeconds (JournalSession::Kind kind, const juce::String& id) const
{
    double total = 0.0;
    for (const auto& line : log)
        if (counts (line) && line.kind == kind && line.id == id)
            total += line.seconds;
    return total;
}

// Searches from the back, so it finds the line that started last in an ordered log. Time zero
// means there is none.
juce::Time PracticeJournal::lastPractised (JournalSession::Kind kind, const juce::String& id) const
{
    for (auto it = log.rbegin(); it != log.rend(); ++it)
        if (counts (*it) && it->kind == kind && it->id == id)
            return it->end;
    return {};
}

// A line that ends after t counts in full, even if it began earlier: one with 20 minutes practised
// from 23:50 to 00:10 adds all 20 to a total since midnight.
double PracticeJournal::secondsSince (juce::Time t) const
{
    double total = 0.0;
    for (const auto& line : log)
        if (counts (line) && line.end > t)
            total += line.seconds;
    return total;
}

// Time zero clears the whole log along with the Day elements kept among the extras; any other time
// removes only lines that ended before it. The result counts log lines, so it can be 0 although
// Day elements were removed and dirty was set.
int PracticeJournal::clearLog (juce::Time t)
{
    const auto before = log.size();
    if (t.toMilliseconds() == 0)
    {
        log.clear();
        bool removedDays = false;
        // Runs backwards so that a removal does not shift the elements still to be checked.
        for (int i = extraElements.size(); --i >= 0;)
            if (extraElements[i]->hasTagName ("Day"))
            {
                extraElements.remove (i);
                removedDays = true;
            }
        if (before > 0 || removedDays)
            dirty = true;
        return (int)before;
    }
    log.erase (std::remove_if (log.begin(), log.end(), [t] (const JournalSession& l) { return l.end < t; }),
               log.end());
    const auto removed = (int)(before - log.size());
    if (removed > 0)
        dirty = true;
    return removed;
}

juce::String PracticeJournal::durationText (double seconds)
{
    // Rounding comes before the split into hours, so 3599 seconds gives "1 h" and not "60 min".
    // 5400 seconds gives "1 h 30 min", and anything that rounds to zero shows as "1 min".
    auto minutes = (juce::int64)std::nearbyint (seconds / 60.0);
    if (minutes < 1)
        minutes = 1;
    if (minutes < 60)
        return juce::String (minutes) + " min";
    juce::String text = juce::String (minutes / 60) + " h";
    if (minutes % 60 != 0)
        text << " " << juce::String (minutes % 60) << " min";
    return text;
}

juce::String PracticeJournal::newId()
{
    return juce::Uuid().toString();
}

// Local time without a zone, cut to whole seconds. parseTime reads it as local time too, and keyOf
// relies on the cut so that a line has the same key before and after it is saved.
juce::String PracticeJournal::timeText (juce::Time t)
{
    return t.formatted ("%Y-%m-%dT%H:%M:%S");
}

// Returns time zero for text that does not fit, which callers take as "not set". Only the
// separators checked here matter, and anything after the 19th character is ignored, including a
// zone suffix.
juce::Time PracticeJournal::parseTime (const juce::String& text)
{
    if (text.length() < 19 || text[4] != '-' || text[7] != '-' || text[13] != ':' || text[16] != ':')
        return {};
    const auto field = [&text] (int from, int to) { return text.substring (from, to).getIntValue(); };
    const int year = field (0, 4), month = field (5, 7), day = field (8, 10), hour = field (11, 13),
              minute = field (14, 16), second = field (17, 19);
    if (year < 1970 || year > 9999 || month < 1 || month > 12 || day < 1 || day > 31 || hour < 0 ||
        hour > 23 || minute < 0 || minute > 59 || second < 0 || second > 60)
        return {};
    // juce::Time counts months from 0, so the 05 in "2024-05-01T18:30:00" is passed as 4.
    return juce::Time (year, month - 1, day, hour, minute, second, 0, true);
}
