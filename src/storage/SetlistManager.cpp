/*
 * Holds the setlists and the current selection in memory and mirrors them to setlists.xml in the
 * active profile folder. Loading checks size, version and counts before it replaces anything; a
 * refused file turns saving off, so it is not overwritten. Each edit changes memory first and then
 * rewrites the whole file, and listeners are told once the write has succeeded. A song may stand
 * in several setlists as separate copies with one id, so edits to a song go to every copy with
 * that id. The selection is a pair of indexes, which edits that move songs or setlists must
 * adjust.
 */
#include "storage/SetlistManager.h"

#include "core/AtomicFile.h"
#include "core/FileAside.h"
#include "core/XmlFile.h"
#include "storage/UserProfileManager.h"

#include <unordered_map>

namespace
{
constexpr juce::int64 maxFileBytes = 16 * 1024 * 1024;
constexpr int maxSetlists = 1024;
constexpr int maxSongs = 20000;
// Must stay below the version that loadFromDisk refuses, which is 3 and above, or the program
// could not read its own file.
constexpr int writtenVersion = 2;

const juce::String backupName = "setlists.before-shared-lists.xml";

// Songs are counted over all setlists together, not per setlist. Exactly 1024 setlists or 20000
// songs still pass.
bool withinLimits (const juce::XmlElement& root)
{
    int numSetlists = 0;
    int numSongs = 0;
    for (auto* setlist : root.getChildWithTagNameIterator ("SETLIST"))
    {
        if (++numSetlists > maxSetlists)
            return false;
        for (auto* song : setlist->getChildWithTagNameIterator ("SONG"))
        {
            juce::ignoreUnused (song);
            if (++numSongs > maxSongs)
                return false;
        }
    }
    return true;
}

bool sameExceptId (const SetlistManager::Song& a, const SetlistManager::Song& b)
{
    return a.name == b.name && a.band == b.band && a.preset == b.preset && a.tuning == b.tuning &&
           a.catalogId == b.catalogId;
}

// Name, band and preset, each after its length, so that no two different songs make one key.
juce::String sharingKey (const SetlistManager::Song& song)
{
    juce::String key;
    // Name "Run", band "AC" and no preset give "3:Run2:AC0:". Without the lengths, "ab" with "c"
    // and "a" with "bc" would both read "abc".
    for (const auto* field : {&song.name, &song.band, &song.preset})
        key << field->length() << ':' << *field;
    return key;
}
} // namespace

SetlistManager::SetlistManager()
{
    loadFromDisk();
}

juce::File SetlistManager::getSetlistFile()
{
    return UserProfileManager::currentDirectory().getChildFile ("setlists.xml");
}

juce::String SetlistManager::getSetlistName (int index) const
{
    return isValidIndex (index) ? setlists.getReference (index).name : juce::String();
}

// The pointer goes into the array, so it holds only until setlists are added, removed or reloaded.
const SetlistManager::Setlist* SetlistManager::getSetlist (int index) const
{
    return isValidIndex (index) ? &setlists.getReference (index) : nullptr;
}

// The match is exact, including case. Names are trimmed on load, add and rename, so callers with
// raw text should trim it first.
int SetlistManager::findSetlistIndex (const juce::String& name) const
{
    for (int i = 0; i < setlists.size(); ++i)
        if (setlists.getReference (i).name == name)
            return i;
    return -1;
}

juce::StringArray SetlistManager::memberships (const juce::String& songId) const
{
    juce::StringArray names;
    for (const auto& setlist : setlists)
        for (const auto& song : setlist.songs)
            if (song.id == songId)
            {
                // A loaded file may hold two setlists of the same name, which are then listed
                // once.
                names.addIfNotAlreadyThere (setlist.name);
                break;
            }
    return names;
}

juce::String SetlistManager::formatSongTitle (const Song& song)
{
    if (song.band.isEmpty())
        return song.name;
    if (song.name.isEmpty())
        return song.band;
    return song.name + " - " + song.band;
}

// Gives the position of the two spaces before the arrow, or -1. For "Run  →  Lead" that is 3, and
// loadFromDisk keeps "Run" as the song name.
int SetlistManager::findLegacyPresetArrow (const juce::String& text)
{
    const juce::String arrow =
        juce::String ("  ") + juce::String::charToString ((juce::juce_wchar)0x2192) + "  ";
    const auto index = text.indexOf (arrow);
    if (index >= 0)
        return index;

    // The arrow's UTF-8 bytes once read back as single characters.
    juce::String mangled ("  ");
    mangled << juce::String::charToString ((juce::juce_wchar)0xe2)
            << juce::String::charToString ((juce::juce_wchar)0x86)
            << juce::String::charToString ((juce::juce_wchar)0x92) << "  ";
    return text.indexOf (mangled);
}

// All checks come before the first change, so a refused file leaves the lists in memory as they
// were and only clears writable. A missing file is no error: it gives empty lists that can be
// saved.
void SetlistManager::loadFromDisk()
{
    const auto file = getSetlistFile();
    if (file.getSize() > maxFileBytes)
    {
        writable = false;
        return;
    }

    std::unique_ptr<juce::XmlElement> root;
    if (file.exists())
    {
        // A missing version counts as 1, so both version 1 and version 2 files are read.
        if (XmlFile::read (file, maxFileBytes, root) != XmlFile::ReadResult::ok ||
            !root->hasTagName ("SETLISTS") || root->getIntAttribute ("version", 1) >= 3 ||
            !withinLimits (*root))
        {
            writable = false;
            return;
        }
    }
    writable = true;

    setlists.clear();
    selectedSetlist = -1;
    selectedSong = -1;
    if (root == nullptr)
        return;

    selectedSetlist = root->getIntAttribute ("selectedSetlist", -1);
    selectedSong = root->getIntAttribute ("selectedSong", -1);

    // Songs written before ids existed share one id across setlists by their fields: the id of
    // the last matching song of an earlier setlist, looked up by its fields.
    std::unordered_map<juce::String, juce::String> idsOfEarlierSongs;

    for (auto* setlistXml : root->getChildWithTagNameIterator ("SETLIST"))
    {
        Setlist setlist;
        setlist.name = setlistXml->getStringAttribute ("name").trim();
        if (setlist.name.isEmpty())
            continue;

        for (auto* songXml : setlistXml->getChildWithTagNameIterator ("SONG"))
        {
            Song song;
            song.band = songXml->getStringAttribute ("band").trim();
            song.name = songXml->getStringAttribute ("name").trim();
            song.preset = songXml->getStringAttribute ("preset").trim();
            song.id = songXml->getStringAttribute ("id");
            song.tuning = songXml->getStringAttribute ("tuning");
            song.catalogId = songXml->getStringAttribute ("catalogId");

            const auto arrow = findLegacyPresetArrow (song.name);
            if (arrow >= 0)
                song.name = song.name.substring (0, arrow).trim();

            // An id from the file is kept as it is. A song without one takes the id of an equal
            // song in an earlier setlist, or else a new one; songs without a name are not matched,
            // since too little would tell them apart. New ids reach the file with the next save.
            if (song.id.isEmpty())
            {
                if (song.name.isNotEmpty())
                    if (const auto earlier = idsOfEarlierSongs.find (sharingKey (song));
                        earlier != idsOfEarlierSongs.end())
                        song.id = earlier->second;
                if (song.id.isEmpty())
                    song.id = juce::Uuid().toString();
            }
            setlist.songs.add (song);
        }
        // Songs of the same setlist never share with each other, so they join after it.
        for (const auto& song : setlist.songs)
            if (song.name.isNotEmpty())
                idsOfEarlierSongs[sharingKey (song)] = song.id;
        setlists.add (setlist);
    }

    // A saved selection may point past the end. A bad song index clears just the song, a bad
    // setlist index clears both.
    if (isValidIndex (selectedSetlist))
    {
        if (!juce::isPositiveAndBelow (selectedSong, setlists.getReference (selectedSetlist).songs.size()))
            selectedSong = -1;
    }
    else
    {
        selectedSetlist = -1;
        selectedSong = -1;
    }
}

// A failed write is logged and not returned, so the edit stays in memory and goes out with the
// next save that succeeds.
void SetlistManager::saveToDisk() const
{
    if (!writable)
    {
        juce::Logger::writeToLog (
            "Setlists were not saved because the existing file is unreadable or from a future version.");
        return;
    }

    juce::XmlElement root ("SETLISTS");
    root.setAttribute ("version", writtenVersion);
    root.setAttribute ("selectedSetlist", selectedSetlist);
    root.setAttribute ("selectedSong", selectedSong);
    for (const auto& setlist : setlists)
    {
        auto* setlistXml = root.createNewChildElement ("SETLIST");
        setlistXml->setAttribute ("name", setlist.name);
        for (const auto& song : setlist.songs)
        {
            auto* songXml = setlistXml->createNewChildElement ("SONG");
            songXml->setAttribute ("band", song.band);
            songXml->setAttribute ("name", song.name);
            songXml->setAttribute ("preset", song.preset);
            songXml->setAttribute ("id", song.id);
            songXml->setAttribute ("tuning", song.tuning);
            songXml->setAttribute ("catalogId", song.catalogId);
        }
    }

    const auto file = getSetlistFile();
    if (!file.getParentDirectory().createDirectory())
        return;

    // The cast is needed because this method is const while sending the message is not. Listeners
    // are told only after the file has been replaced, so one that rereads it finds the new
    // content.
    if (AtomicFile::replaceWithText (file, root.toString()))
        const_cast<SetlistManager*> (this)->sendChangeMessage();
    else
        juce::Logger::writeToLog ("Could not save setlists: " + file.getFullPathName());
}

int SetlistManager::addSetlist (const juce::String& name)
{
    const auto trimmed = name.trim();
    if (trimmed.isEmpty() || findSetlistIndex (trimmed) >= 0)
        return -1;
    setlists.add ({trimmed, {}});
    saveToDisk();
    return setlists.size() - 1;
}

int SetlistManager::renameSetlist (int index, const juce::String& name)
{
    const auto trimmed = name.trim();
    if (!isValidIndex (index) || trimmed.isEmpty())
        return -1;
    const auto holder = findSetlistIndex (trimmed);
    // A setlist may keep its own name, for instance when only spaces around it were typed; a name
    // held by another is refused.
    if (holder >= 0 && holder != index)
        return -1;
    setlists.getReference (index).name = trimmed;
    saveToDisk();
    return index;
}

bool SetlistManager::deleteSetlist (int index)
{
    if (!isValidIndex (index))
        return false;
    setlists.remove (index);
    // Deleting the selected setlist selects none. Deleting one before it shifts the rest down:
    // with 3 selected, deleting 1 makes the selection 2.
    if (index == selectedSetlist)
    {
        selectedSetlist = -1;
        selectedSong = -1;
    }
    else if (index < selectedSetlist)
    {
        --selectedSetlist;
    }
    saveToDisk();
    return true;
}

// Replaces one setlist's songs and also carries their fields to the copies in other setlists, so
// that songs with one id stay alike everywhere.
void SetlistManager::setSongs (int index, juce::Array<Song> songs)
{
    if (!isValidIndex (index))
        return;

    for (const auto& newSong : songs)
        for (auto& setlist : setlists)
            for (auto& song : setlist.songs)
                if (song.id == newSong.id)
                    song = newSong;

    auto& target = setlists.getReference (index);
    if (index == selectedSetlist && juce::isPositiveAndBelow (selectedSong, target.songs.size()))
    {
        // The selection follows the song by id, read before the old list is replaced. With songs
        // A, B, C and B selected at 1, the new order C, A, B moves it to 2; if B is gone, no song
        // is selected.
        const auto selectedId = target.songs.getReference (selectedSong).id;
        selectedSong = -1;
        for (int i = 0; i < songs.size(); ++i)
            if (songs.getReference (i).id == selectedId)
            {
                selectedSong = i;
                break;
            }
    }

    target.songs = std::move (songs);
    saveToDisk();
}

void SetlistManager::updateSong (const Song& changed)
{
    bool anyChanged = false;
    for (auto& setlist : setlists)
        for (auto& song : setlist.songs)
            if (song.id == changed.id && !sameExceptId (song, changed))
            {
                song = changed;
                anyChanged = true;
            }
    if (anyChanged)
        saveToDisk();
}

void SetlistManager::addSongToSetlist (int index, const Song& song)
{
    if (!isValidIndex (index))
        return;
    auto& songs = setlists.getReference (index).songs;
    // A setlist takes a song id once; adding it again changes nothing and saves nothing.
    for (const auto& existing : songs)
        if (existing.id == song.id)
            return;
    songs.add (song);
    saveToDisk();
}

void SetlistManager::removeSongFromSetlist (int index, const juce::String& songId)
{
    if (!isValidIndex (index))
        return;
    auto& songs = setlists.getReference (index).songs;
    // The selection follows its song; removing that song selects none.
    const bool follow = index == selectedSetlist && juce::isPositiveAndBelow (selectedSong, songs.size());
    // Copied before the removal, after which the old index may point at another song or past the
    // end.
    const auto selectedId = follow ? songs.getReference (selectedSong).id : juce::String();
    songs.removeIf ([&songId] (const Song& song) { return song.id == songId; });
    if (follow)
    {
        selectedSong = -1;
        for (int i = 0; i < songs.size() && selectedSong < 0; ++i)
            if (songs.getReference (i).id == selectedId)
                selectedSong = i;
    }
    saveToDisk();
}

bool SetlistManager::moveSongToSetlist (int fromIndex, int songIndex, int toIndex)
{
    if (!isValidIndex (fromIndex) || !isValidIndex (toIndex) || fromIndex == toIndex)
        return false;
    auto& from = setlists.getReference (fromIndex).songs;
    if (!juce::isPositiveAndBelow (songIndex, from.size()))
        return false;

    // A copy, not a reference, because the next line removes the element it came from.
    const auto song = from.getReference (songIndex);
    from.remove (songIndex);

    auto& to = setlists.getReference (toIndex).songs;
    bool alreadyThere = false;
    for (const auto& existing : to)
        alreadyThere = alreadyThere || existing.id == song.id;
    // If the target already holds this id, the move only takes the song out of the source, so the
    // target gets no second copy.
    if (!alreadyThere)
        to.add (song);

    // The selection stays with the source setlist and does not follow the song. With song 3
    // selected, moving song 1 away makes it 2, and moving song 3 itself selects none.
    if (fromIndex == selectedSetlist)
    {
        if (songIndex == selectedSong)
            selectedSong = -1;
        else if (songIndex < selectedSong)
            --selectedSong;
    }
    saveToDisk();
    return true;
}

// The indexes are kept as given, with -1 for none; loadFromDisk resets those that fit no setlist
// or song.
void SetlistManager::setSelection (int setlistIndex, int songIndex)
{
    selectedSetlist = setlistIndex;
    selectedSong = songIndex;
    saveToDisk();
}

// Songs refer to presets by name, so a renamed preset needs this call to keep its songs linked.
// Both names are trimmed because loaded links are, and the match is exact. An empty name on either
// side does nothing, so songs without a preset are not given one.
void SetlistManager::rewritePresetLinks (const juce::String& oldName, const juce::String& newName)
{
    const auto from = oldName.trim();
    const auto to = newName.trim();
    if (from.isEmpty() || to.isEmpty() || from == to)
        return;

    bool anyChanged = false;
    for (auto& setlist : setlists)
        for (auto& song : setlist.songs)
            if (song.preset == from)
            {
                song.preset = to;
                anyChanged = true;
            }
    if (anyChanged)
        saveToDisk();
}

// Puts a copy of the setlist file beside it and leaves the file and the lists in memory untouched.
// With no file there is nothing to keep, which counts as success; a file that cannot be read as
// setlists gives false.
bool SetlistManager::prepareSharedLists() const
{
    const auto file = getSetlistFile();
    if (!file.exists())
        return true;

    std::unique_ptr<juce::XmlElement> root;
    if (XmlFile::read (file, maxFileBytes, root) != XmlFile::ReadResult::ok || !root->hasTagName ("SETLISTS"))
        return false;

    const auto kept = FileAside::keep (file, file.getSiblingFile (backupName), maxFileBytes,
                                       FileAside::Earlier::keep, FileAside::OverLimit::leave);
    // A copy kept from an earlier call is as good as a new one, so repeated calls succeed.
    return kept == FileAside::Result::copied || kept == FileAside::Result::earlierKept;
}
