/*
 * Keeps the practice songs in memory and moves them to and from one XML file. reload() has
 * validate() check the parsed file before memory changes, then builds the songs; save() writes the
 * whole document anew. loadError links them: once set, save() and syncSetlists() do nothing until
 * a reload() clears it. syncSetlists() takes song texts and memberships from the setlist manager,
 * after a one-time migration that gives both sides the same song ids. The library's own changes
 * stay in memory until save().
 */
#include "practice/PracticeLibrary.h"

#include "core/AtomicFile.h"
#include "core/FileAside.h"
#include "core/ThreadContracts.h"
#include "core/XmlFile.h"
#include "storage/MediaFolderMover.h"
#include "storage/SetlistManager.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <set>

namespace
{
const juce::String tooLargeText{
    "The practice library is too large to read. Your saved file has been preserved."};
const juce::String unreadableText{
    "The practice library could not be read. Your saved file has been preserved."};
const juce::String invalidValuesText{
    "The practice library contains invalid values. Your saved file has been preserved."};
const juce::String tooManySongsText{"The practice library has too many songs."};
const juce::String invalidLoopsText{"Invalid saved web loops. Your library is preserved."};
const juce::String invalidSectionsText{
    "The practice library contains invalid sections. Your saved file has been preserved."};
const juce::String setlistBackupText{"Could not read or back up the existing setlists before migration."};
const juce::String libraryBackupText{"Could not back up the practice library before migration."};

// Far past any song; keeps positions finite when they are added to or multiplied.
constexpr double maxSeconds = 1.0e9;

// A missing attribute counts as 0.0 and passes; only a value that parses to infinity or NaN is
// rejected.
bool finiteAttribute (const juce::XmlElement& element, const char* name)
{
    return std::isfinite (element.getDoubleAttribute (name, 0.0));
}

// Shortest text that reads back to the same double.
juce::String decimal (double value)
{
    char text[64];
    // Seventeen significant digits bring a finite double back exactly: 0.1 becomes
    // 0.10000000000000001. The longest results, such as -1.7976931348623157e+308, have 24
    // characters and fit the buffer.
    std::snprintf (text, sizeof (text), "%.17g", value);
    return text;
}

juce::String flag (bool value)
{
    return value ? "1" : "0";
}

// The text attributes of a Song element, in the order they are written.
const std::pair<const char*, juce::String PracticeSong::*> textFields[] = {
    {"id", &PracticeSong::id},
    {"title", &PracticeSong::title},
    {"artist", &PracticeSong::artist},
    {"setlist", &PracticeSong::setlist},
    {"preset", &PracticeSong::preset},
    {"audio", &PracticeSong::audio},
    {"pdf", &PracticeSong::pdf},
    {"youtubeUrl", &PracticeSong::youtubeUrl},
    {"tabUrl", &PracticeSong::tabUrl},
    {"notes", &PracticeSong::notes},
    {"sourceEntry", &PracticeSong::sourceEntry},
    {"tuning", &PracticeSong::tuning},
    {"catalogId", &PracticeSong::catalogId}};

// Pulls out-of-range numbers into range instead of refusing them. webLoops stays empty here,
// because reload() moves in the loops that validate() has already parsed.
PracticeSong readSong (const juce::XmlElement& element)
{
    PracticeSong song;
    // The default is the Uuid the song was constructed with, so a song saved without an id still
    // gets one. The loop below skips id and title, since its empty default would wipe both
    // fallbacks.
    song.id = element.getStringAttribute ("id", song.id);
    song.title = element.getStringAttribute ("title", "Untitled song");
    for (const auto& [name, field] : textFields)
        if (field != &PracticeSong::id && field != &PracticeSong::title)
            song.*field = element.getStringAttribute (name);

    song.status = juce::jlimit (0, 2, element.getIntAttribute ("status", 0));
    // Without a stored rating the status decides: 2 gives 5, 1 gives 3 and 0 gives 0.
    const int defaultRating = song.status == 2 ? 5 : song.status == 1 ? 3 : 0;
    song.rating = juce::jlimit (0, 5, element.getIntAttribute ("rating", defaultRating));
    song.key = juce::jlimit (-12, 12, element.getIntAttribute ("key", 0));
    song.speed = XmlFile::clampedDouble (element, "speed", 1.0, 0.5, 1.5);
    song.position = XmlFile::clampedDouble (element, "position", 0.0, 0.0, maxSeconds);
    song.loopA = XmlFile::clampedDouble (element, "loopA", 0.0, 0.0, maxSeconds);
    // loopA is both the default and the lower bound, so the loop cannot end before it starts:
    // loopA 40 without a loopB gives loopB 40.
    song.loopB = XmlFile::clampedDouble (element, "loopB", song.loopA, song.loopA, maxSeconds);
    song.practicedSeconds = XmlFile::clampedDouble (element, "practicedSeconds", 0.0, 0.0, maxSeconds);
    song.viewZoom = XmlFile::clampedDouble (element, "viewZoom", 1.0, 1.0, 64.0);
    song.viewStart = XmlFile::clampedDouble (element, "viewStart", 0.0, 0.0, maxSeconds);
    song.looping = element.getBoolAttribute ("looping", false);
    song.favorite = element.getBoolAttribute ("favorite", false);

    std::set<juce::String> seenSetlists;
    for (auto* child : element.getChildWithTagNameIterator ("Setlist"))
        if (const auto name = child->getStringAttribute ("name"); seenSetlists.insert (name).second)
            song.setlists.add (name);
    for (auto* child : element.getChildWithTagNameIterator ("Section"))
        song.sections.push_back ({child->getStringAttribute ("name", "Section"),
                                  XmlFile::clampedDouble (*child, "start", 0.0, 0.0, maxSeconds),
                                  juce::jlimit (-1, 3, child->getIntAttribute ("scene", -1))});
    // Puts the sections in time order; the stable sort leaves markers with equal starts in file
    // order.
    std::stable_sort (song.sections.begin(), song.sections.end(),
                      [] (const auto& a, const auto& b) { return a.start < b.start; });
    return song;
}

// Counterpart of readSong(): a field left out of either one is lost, because save() rebuilds the
// file from memory alone.
void writeSong (const PracticeSong& song, juce::XmlElement& element)
{
    for (const auto& [name, field] : textFields)
        element.setAttribute (name, song.*field);
    element.setAttribute ("status", song.status);
    element.setAttribute ("key", song.key);
    element.setAttribute ("rating", song.rating);
    element.setAttribute ("favorite", flag (song.favorite));
    element.setAttribute ("speed", decimal (song.speed));
    element.setAttribute ("position", decimal (song.position));
    element.setAttribute ("loopA", decimal (song.loopA));
    element.setAttribute ("loopB", decimal (song.loopB));
    element.setAttribute ("looping", flag (song.looping));
    element.setAttribute ("practicedSeconds", decimal (song.practicedSeconds));
    element.setAttribute ("viewZoom", decimal (song.viewZoom));
    element.setAttribute ("viewStart", decimal (song.viewStart));

    for (const auto& name : song.setlists)
        element.createNewChildElement ("Setlist")->setAttribute ("name", name);
    for (const auto& loop : song.webLoops)
        element.createNewChildElement ("WebLoop")->addTextElement (loop.toJsonText (true));
    for (const auto& section : song.sections)
    {
        auto* child = element.createNewChildElement ("Section");
        child->setAttribute ("name", section.name);
        child->setAttribute ("start", decimal (section.start));
        child->setAttribute ("scene", section.scene);
    }
}

// validate() refuses the entire file over one bad loop, so save() uses this to avoid writing a
// loop that parseJson() would reject.
bool readsBack (const PracticeWebLoop& loop)
{
    PracticeWebLoop fresh;
    juce::String error;
    return PracticeWebImport::parseJson (loop.toJsonText (false), fresh, error);
}
} // namespace

PracticeLibrary::PracticeLibrary (const juce::File& libraryFile) : file (libraryFile)
{
    reload();
}

// Appends one list to webLoops for each Song, even one without loops, because reload() pairs lists
// with songs by position. When a problem is returned the lists are incomplete and must not be
// used.
juce::String PracticeLibrary::validate (const juce::XmlElement& root,
                                        std::vector<std::vector<PracticeWebLoop>>& webLoops) const
{
    if (!finiteAttribute (root, "sidebarScale"))
        return invalidValuesText;

    int songCount = 0, loopsAndSections = 0;
    for (auto* song : root.getChildWithTagNameIterator ("Song"))
    {
        if (songCount++ >= maximumSongs)
            return tooManySongsText;
        for (const char* name : {"speed", "position", "loopA", "loopB", "practicedSeconds"})
            if (!finiteAttribute (*song, name))
                return invalidValuesText;
        auto& loops = webLoops.emplace_back();
        for (auto* loop : song->getChildWithTagNameIterator ("WebLoop"))
        {
            juce::String error;
            // The count covers loops and sections of the whole library together, not per song. It
            // is raised before parsing, so the 200001st element is refused without being parsed.
            if (++loopsAndSections > maximumLoopsAndSections ||
                !PracticeWebImport::parseJson (loop->getAllSubText(), loops.emplace_back(), error))
                return invalidLoopsText;
        }
        for (auto* section : song->getChildWithTagNameIterator ("Section"))
            if (++loopsAndSections > maximumLoopsAndSections || !finiteAttribute (*section, "start"))
                return invalidSectionsText;
    }
    return {};
}

// A file that fails a check changes only loadError; songs and selection stay as they were. A
// missing file is no error: it gives an empty library that save() may write.
void PracticeLibrary::reload()
{
    TONVIK_ASSERT_MESSAGE_THREAD();
    std::unique_ptr<juce::XmlElement> root;
    const auto result = XmlFile::read (file, maximumFileBytes, root);
    if (result == XmlFile::ReadResult::missing)
    {
        songs.clear();
        recent.clear();
        loadError.clear();
        selected.clear();
        sidebarScale = 1.0;
        sharedListsMigrated = false;
        return;
    }
    if (result == XmlFile::ReadResult::tooLarge)
    {
        loadError = tooLargeText;
        return;
    }
    // A missing version counts as 1. Version 6 passes and 7 is refused, since save() would write
    // it back as 6 with only the fields known here.
    if (result != XmlFile::ReadResult::ok || !root->hasTagName ("PracticeLibrary") ||
        root->getIntAttribute ("version", 1) >= fileVersion + 1)
    {
        loadError = unreadableText;
        return;
    }
    std::vector<std::vector<PracticeWebLoop>> webLoops;
    if (const auto problem = validate (*root, webLoops); problem.isNotEmpty())
    {
        loadError = problem;
        return;
    }

    songs.clear();
    recent.clear();
    loadError.clear();
    selected = root->getStringAttribute ("selected");
    sharedListsMigrated = root->getBoolAttribute ("sharedListsMigrated", false);
    listCollapsed = root->getBoolAttribute ("listCollapsed", false);
    sidebarScale = XmlFile::clampedDouble (*root, "sidebarScale", 1.0, 0.85, 1.5);

    // Advances once per Song, in the document order in which validate() filled webLoops. Skipping
    // a Song without advancing would give later songs the wrong loops.
    auto songLoops = webLoops.begin();
    for (auto* child : root->getChildIterator())
    {
        if (child->hasTagName ("Recent"))
        {
            // Only the first three are kept: looking further would make a long list quadratic.
            const auto id = child->getStringAttribute ("id");
            if (id.isNotEmpty() && recent.size() < 3)
                recent.addIfNotAlreadyThere (id);
        }
        else if (child->hasTagName ("Song"))
        {
            auto song = readSong (*child);
            song.webLoops = std::move (*songLoops++);
            songs.push_back (std::move (song));
        }
    }
    while (recent.size() > 3)
        recent.remove (3);
}

bool PracticeLibrary::save()
{
    TONVIK_ASSERT_MESSAGE_THREAD();
    if (loadError.isNotEmpty())
        return false;
    // Runs before the document is built, so a loop that does not read back fails the save and
    // leaves the file on disk untouched.
    for (const auto& song : songs)
        for (const auto& loop : song.webLoops)
            if (!readsBack (loop))
                return false;

    juce::XmlElement root ("PracticeLibrary");
    root.setAttribute ("version", fileVersion);
    root.setAttribute ("sharedListsMigrated", flag (sharedListsMigrated));
    root.setAttribute ("selected", selected);
    root.setAttribute ("listCollapsed", flag (listCollapsed));
    root.setAttribute ("sidebarScale", decimal (juce::jlimit (0.85, 1.5, sidebarScale)));
    for (int i = 0; i < juce::jmin (3, recent.size()); ++i)
        root.createNewChildElement ("Recent")->setAttribute ("id", recent[i]);
    for (const auto& song : songs)
        writeSong (song, *root.createNewChildElement ("Song"));

    if (!file.getParentDirectory().createDirectory())
        return false;
    return AtomicFile::replaceWithText (file, root.toString());
}

// Returns the first match. The pointer goes into the songs vector, so adding or removing songs, or
// a reload(), can leave it dangling.
PracticeSong* PracticeLibrary::findSong (const juce::String& songId)
{
    for (auto& song : songs)
        if (song.id == songId)
            return &song;
    return nullptr;
}

void PracticeLibrary::touchRecent (const juce::String& songId)
{
    TONVIK_ASSERT_MESSAGE_THREAD();
    if (songId.isEmpty())
        return;
    // Removing first prevents a duplicate: [a, b, c] touched with c becomes [c, a, b], and touched
    // with d becomes [d, a, b].
    recent.removeString (songId);
    recent.insert (0, songId);
    while (recent.size() > 3)
        recent.remove (3);
}

bool PracticeLibrary::followMovedMedia (const juce::File& from, const juce::File& to)
{
    TONVIK_ASSERT_MESSAGE_THREAD();
    bool changed = false;
    for (auto& song : songs)
        for (auto* path : {&song.audio, &song.pdf})
        {
            const auto moved = MediaFolderMover::movedPath (*path, from, to);
            changed = changed || moved != *path;
            *path = moved;
        }
    return changed;
}

// Both sides are backed up before a song changes. A failed backup sets loadError, which stops the
// sync and later saves, and leaves sharedListsMigrated false so that a later attempt starts over.
void PracticeLibrary::migrateSetlists (SetlistManager& setlistManager)
{
    TONVIK_ASSERT_MESSAGE_THREAD();
    if (!setlistManager.prepareSharedLists())
    {
        loadError = setlistBackupText;
        return;
    }
    const auto backup = file.getSiblingFile (file.getFileNameWithoutExtension() + ".before-shared-lists.xml");
    const auto kept = FileAside::keep (file, backup, maximumFileBytes, FileAside::Earlier::keep,
                                       FileAside::OverLimit::leave);
    // A backup kept from an earlier attempt is accepted, and a missing library file has nothing to
    // back up. Other results stop the migration.
    if (kept != FileAside::Result::copied && kept != FileAside::Result::earlierKept &&
        kept != FileAside::Result::missing)
    {
        loadError = libraryBackupText;
        return;
    }

    for (auto& song : songs)
    {
        for (int s = 0; s < setlistManager.getNumSetlists(); ++s)
            for (const auto& entry : setlistManager.getSetlist (s)->songs)
            {
                // The ids of the two sides need not agree yet, so title, artist and preset must
                // all be equal for a match.
                if (entry.name != song.title || entry.band != song.artist || entry.preset != song.preset)
                    continue;
                // Two songs with the same texts match the same entry. Only one may take its id, or
                // findSong() could no longer reach the other.
                const bool idTaken = std::any_of (songs.begin(), songs.end(),
                                                  [&] (const PracticeSong& other)
                                                  { return &other != &song && other.id == entry.id; });
                if (idTaken)
                    continue;
                // The selection names its song by id, so it has to follow before the old id is
                // overwritten.
                if (selected == song.id)
                    selected = entry.id;
                song.id = entry.id;
            }

        // Here setlist is taken as the name of a single setlist. syncSetlists() later replaces it
        // with joined text such as "Monday, Gig", which must not be read as a name, so this runs
        // before that.
        if (song.setlist.isNotEmpty())
        {
            int index = setlistManager.findSetlistIndex (song.setlist);
            if (index < 0)
                index = setlistManager.addSetlist (song.setlist);
            setlistManager.addSongToSetlist (
                index, {song.artist, song.title, song.preset, song.id, song.tuning, song.catalogId});
        }
    }
    sharedListsMigrated = true;
    setlistManager.saveToDisk();
}

void PracticeLibrary::syncSetlists (SetlistManager& setlistManager)
{
    TONVIK_ASSERT_MESSAGE_THREAD();
    if (loadError.isNotEmpty())
        return;
    if (!sharedListsMigrated)
    {
        migrateSetlists (setlistManager);
        if (loadError.isNotEmpty())
            return;
    }

    // Setlist entries win over the practice song's own texts, and an unknown id becomes a new
    // song. An id found in several setlists ends up with the texts of the last entry visited.
    for (int s = 0; s < setlistManager.getNumSetlists(); ++s)
        for (const auto& entry : setlistManager.getSetlist (s)->songs)
        {
            auto found = std::find_if (songs.begin(), songs.end(),
                                       [&] (const PracticeSong& song) { return song.id == entry.id; });
            if (found == songs.end())
            {
                PracticeSong added;
                added.id = entry.id;
                songs.push_back (added);
                // push_back() may have moved the vector's storage, so the iterator has to be taken
                // again.
                found = songs.end() - 1;
            }
            found->title = entry.name;
            found->artist = entry.band;
            found->preset = entry.preset;
            found->tuning = entry.tuning;
            found->catalogId = entry.catalogId;
        }

    // Covers songs that no setlist entry matched too, so a song taken out of its last setlist
    // loses the old names but stays in the library.
    for (auto& song : songs)
    {
        song.setlists = setlistManager.memberships (song.id);
        song.setlist = song.setlists.joinIntoString (", ");
    }
}
