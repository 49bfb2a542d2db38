/*
 * Holds the rig presets with their groups, favorites and recents in memory and mirrors them in one
 * XML library file. Presets are keyed by name, while callers address them by index. A change to
 * the library copies the lists, edits them in memory and calls saveOrRestore, which puts the copy
 * back when the save fails. Under a lock, saveToDisk first merges what another program wrote since
 * the last known file stamp, using the content hashes in fileHashes as the common base, and then
 * writes the whole library. Recents also have a small file of their own, so using a preset does
 * not rewrite the library.
 */
#include "storage/PresetManager.h"

#include "core/AtomicFile.h"
#include "core/ThreadContracts.h"
#include "core/XmlFile.h"
#include "engine/rig/RigLibraryFile.h"
#include "storage/UserProfileManager.h"

#include <cstring>
#include <set>
#include <utility>
#include <vector>

namespace
{
// Empty element that writeLibrary puts where the presets belong, then cuts out of the finished
// document to insert the encoded preset texts there.
const juce::String placeholderTag{"TONVIK_PRESET_LIST"};
const juce::String presetSeparator{"\r\n  "};
// Given to XmlFile::read for the recents file. When that read does not succeed, loadFromDisk stays
// with the RECENTS list from the library.
constexpr juce::int64 maxRecentsFileBytes = 65536;
// Large enough that a library of a thousand presets goes to the file in a dozen writes, not one
// per preset text.
constexpr int librarySaveBufferBytes = 1 << 20;

// A null list, as for a library without that element, gives no names. Names are trimmed, and of
// duplicates the first keeps its place.
juce::StringArray readNames (const juce::XmlElement* list)
{
    juce::StringArray names;
    if (list != nullptr)
        for (auto* name : list->getChildWithTagNameIterator ("NAME"))
            names.addIfNotAlreadyThere (name->getAllSubText().trim());
    return names;
}

void addNames (juce::XmlElement& parent, const juce::String& tag, const juce::StringArray& names)
{
    auto* list = parent.createNewChildElement (tag);
    for (const auto& name : names)
        list->createNewChildElement ("NAME")->addTextElement (name);
}
} // namespace

PresetManager::PresetManager (const juce::File& folderToUse) : PresetManager (folderToUse, true) {}

// With loadNow false nothing is read here, and the lists stay empty until reloadFromDisk.
PresetManager::PresetManager (const juce::File& folderToUse, bool loadNow)
    : folder (folderToUse), textCache (std::make_shared<PresetTextCache>())
{
    if (loadNow)
        loadFromDisk();
}

PresetManager::~PresetManager() = default;

// An empty folder means the current profile's directory. It is asked for at each call, so the
// paths of such a store follow a change of profile.
juce::File PresetManager::folderForFiles() const
{
    return folder == juce::File() ? UserProfileManager::currentDirectory() : folder;
}

juce::File PresetManager::libraryFile() const
{
    return folderForFiles().getChildFile (RigLibraryFile::fileName);
}

// Goes by the current profile even when this store was given a folder of its own; libraryFile is
// the path that loading and saving use.
juce::File PresetManager::getPresetFile()
{
    return UserProfileManager::currentDirectory().getChildFile (RigLibraryFile::fileName);
}

juce::File PresetManager::recentsFile() const
{
    return libraryFile().getSiblingFile ("recent_presets.xml");
}

// Compares modification time and size with the stamp from rememberDiskStamp; a difference in
// either counts. A missing file has size -1, which keeps it apart from an existing file of 0
// bytes.
bool PresetManager::changedOnDisk() const
{
    const auto file = libraryFile();
    const auto size = file.existsAsFile() ? file.getSize() : (juce::int64)-1;
    return file.getLastModificationTime().toMilliseconds() != diskModified || size != diskSize;
}

// Must compute the size as changedOnDisk does, -1 for a missing file included, or an untouched
// file would look changed at each save.
void PresetManager::rememberDiskStamp()
{
    const auto file = libraryFile();
    diskModified = file.getLastModificationTime().toMilliseconds();
    diskSize = file.existsAsFile() ? file.getSize() : (juce::int64)-1;
}

void PresetManager::reloadFromDisk()
{
    TONVIK_ASSERT_MESSAGE_THREAD();
    loadFromDisk();
}

// Replaces the lists only after the whole file has been read. On a damaged file the lists stay as
// they were and writable turns false, so that saveToDisk refuses to overwrite what could not be
// read. A missing file is a valid empty library.
void PresetManager::loadFromDisk()
{
    TONVIK_ASSERT_MESSAGE_THREAD();
    // Stamped before the read: a write that lands in between leaves the stamp old, so the next
    // save sees a change and merges it.
    rememberDiskStamp();
    const auto file = libraryFile();

    std::unique_ptr<juce::XmlElement> root;
    const auto result = RigLibraryFile::read (file, root);
    if (result != RigLibraryFile::ReadResult::ok && result != RigLibraryFile::ReadResult::missing)
    {
        writable = false;
        return;
    }
    writable = true;

    // Collected apart from presets, because one unreadable entry or one too many ends the load,
    // and the lists must not be half replaced by then.
    juce::Array<RigPreset> read;
    if (root != nullptr)
    {
        for (auto* element : root->getChildWithTagNameIterator ("PRESET"))
        {
            RigPreset preset;
            if (read.size() >= maxPresets || !RigPreset::readXml (*element, preset))
            {
                writable = false;
                return;
            }
            read.add (std::move (preset));
        }
    }

    presets.clear();
    groups.clear();
    favorites.clear();
    recents.clear();
    removedNames.clear();
    fileHashes.clear();
    ungroupedLabel = "Ungrouped";
    if (root == nullptr)
        return;

    const auto label = root->getStringAttribute ("ungroupedLabel").trim();
    if (label.isNotEmpty())
        ungroupedLabel = label;
    // The GROUP elements come first to set the order of the groups. Groups that only a preset
    // names are appended after them in the loop below.
    for (auto* group : root->getChildWithTagNameIterator ("GROUP"))
        ensureGroupExists (group->getStringAttribute ("name"));
    for (auto& preset : read)
    {
        // The name is the key for hashes, favorites and merging, so a preset without one is not
        // taken.
        if (preset.name.isEmpty())
            continue;
        ensureGroupExists (preset.group);
        // Hashed before the move in the next line empties the preset. The hash is the base that a
        // later merge compares both sides with.
        fileHashes.emplace (preset.name, PresetTextCache::contentHashOf (preset));
        presets.add (std::move (preset));
    }

    favorites = readNames (root->getChildByName ("FAVORITES"));
    recents = readNames (root->getChildByName ("RECENTS"));

    // addRecent updates only this separate file, so when it is readable its list replaces the one
    // from the library.
    std::unique_ptr<juce::XmlElement> recentsXml;
    if (XmlFile::read (recentsFile(), maxRecentsFileBytes, recentsXml) == XmlFile::ReadResult::ok &&
        recentsXml->hasTagName ("RECENTS"))
        recents = readNames (recentsXml.get());

    // Needs the presets in place, since it drops each name that no preset has.
    pruneNameLists();
    // The stamps belong to the lists just replaced, so savePreset must not reuse them.
    writtenStamps.clear();
    textCache->prefill (presets);
}

// A three-way merge by content hash, run by saveToDisk while it holds the lock. Say the hash last
// known for a preset is 5. File 7 and here 5: the file's version is taken. File 5 and here 6: ours
// stays. File 7 and here 6: ours stays and the log says so. When the file is missing or cannot be
// read, nothing is merged and no preset counts as deleted.
void PresetManager::mergeExternalPresets()
{
    std::unique_ptr<juce::XmlElement> root;
    if (RigLibraryFile::read (libraryFile(), root) != RigLibraryFile::ReadResult::ok)
        return;

    const auto note = [] (const juce::String& text) { juce::Logger::writeToLog ("Preset library: " + text); };
    const auto quoted = [] (const juce::String& name) { return "\"" + name + "\""; };
    // A preset this store has as the file last had it: the user did not change it here since.
    const auto unchangedHere = [this] (int index, juce::uint64 known)
    {
        const auto& preset = presets.getReference (index);
        return preset.name != presetBeingSaved && PresetTextCache::contentHashOf (preset) == known;
    };

    // Every name the file holds counts, also of a preset that cannot be read: none is taken as
    // deleted for being damaged.
    std::set<juce::String> inFile;
    for (auto* element : root->getChildWithTagNameIterator ("PRESET"))
    {
        const auto name = element->getStringAttribute ("name").trim();
        if (!inFile.insert (name).second)
            continue; // as for the store, the first preset of a name is the one
        RigPreset preset;
        // Names in removedNames were deleted or renamed away here but are still in the file;
        // without this test they would come back as new presets.
        if (name.isEmpty() || !RigPreset::readXml (*element, preset) || preset.name.isEmpty() ||
            removedNames.contains (preset.name))
            continue;

        const auto index = indexOfName (preset.name);
        const auto fileHash = PresetTextCache::contentHashOf (preset);
        const auto known = fileHashes.find (preset.name);
        if (index < 0)
        {
            // New in the file: the other side saved it.
            if (presets.size() >= maxPresets)
                continue;
            ensureGroupExists (preset.group);
            // With the hash noted, a later merge can tell whether either side changed the preset
            // again.
            fileHashes[preset.name] = fileHash;
            // Copied before the move below. saveOrRestore needs the copy to put the preset back
            // into the list if the write fails.
            mergedBySave.add (preset);
            presets.add (std::move (preset));
            continue;
        }
        if (known != fileHashes.end() && known->second == fileHash)
            continue; // unchanged in the file
        // Changed in the file only, so the file's version replaces the one here.
        if (known != fileHashes.end() && unchangedHere (index, known->second))
        {
            ensureGroupExists (preset.group);
            fileHashes[preset.name] = fileHash;
            // The text written last for this preset is no longer its text.
            unchangedSinceWrite.erase (preset.name);
            mergedBySave.add (preset);
            presets.set (index, std::move (preset));
            continue;
        }
        // Both sides differ from the base, or both made a preset of this name and there is no
        // base. Ours stays in either case, and equal contents need no log line.
        if (PresetTextCache::contentHashOf (presets.getReference (index)) != fileHash)
            note ("the change to " + quoted (preset.name) +
                  " that another program saved in the file was not taken: it was also changed here, "
                  "and this copy is saved.");
    }

    // Names with a known hash that the file no longer holds were deleted there. The iterator
    // advances by hand because erase returns the next position.
    for (auto it = fileHashes.begin(); it != fileHashes.end();)
    {
        const auto name = it->first;
        if (inFile.count (name) != 0)
        {
            ++it;
            continue;
        }
        const auto index = indexOfName (name);
        if (index >= 0 && unchangedHere (index, it->second))
        {
            // Deleted in the file by the other side, unchanged here: it stays deleted.
            presets.remove (index);
            removeTrackedName (name);
            removedBySave.add (name);
        }
        else if (index >= 0)
        {
            note (quoted (name) + " was deleted from the file by another program but was changed here: "
                                  "this copy is saved.");
        }
        // The hash goes whether or not the preset stayed. A copy that is kept has no base in the
        // file any more and counts as made here.
        it = fileHashes.erase (it);
    }
}

// Merges and writes under one lock, then takes over the bookkeeping of the write. It does not undo
// anything on failure; saveOrRestore does that.
bool PresetManager::saveToDisk()
{
    mergedBySave.clear();
    removedBySave.clear();
    // Set first so that each early return reports a failure; only the end of a complete save
    // clears it.
    writeFailed = true;
    if (!writable)
        return false;

    // Moves revision past writtenRevision until the write succeeds. After a failed save the two
    // differ, and savePreset then reuses no stamps.
    ++revision;
    // Held until the return, so that the check, the merge, the write and the new stamp are one
    // step for other programs that take the same lock.
    const RigLibraryFile::ScopedLock lock;
    if (!lock.isLocked())
        return false;

    if (changedOnDisk())
        mergeExternalPresets();

    const bool written = writeLibrary();
    rememberDiskStamp();
    if (!written)
        return false;
    // writeLibrary fills these maps while it encodes. They describe the file only once the write
    // has succeeded, so they are taken over here and not earlier.
    writtenStamps = std::move (stampsBeingWritten);
    fileHashes = std::move (hashesBeingWritten);
    writtenRevision = revision;

    // Once no snapshot from before a removal can write any more, the file is the truth again.
    if (snapshotToken.use_count() == 1)
        removedNames.clear();
    // A failure here is only logged and does not fail the save, as the library just written holds
    // the recents too.
    saveRecents();
    writeFailed = false;
    return true;
}

// The caller takes the copy before its first change and makes the change before this call. A
// failed save goes back to that copy and then applies the merge again, since those changes came
// from the file and not from the user. Example: 3 presets, a fourth deleted here and a fifth
// merged from the file; after a failed write the list holds the 4 from before plus the merged one.
bool PresetManager::saveOrRestore (const Lists& before)
{
    if (saveToDisk())
        return true;
    const auto merged = std::move (mergedBySave);
    const auto removedFromFile = std::move (removedBySave);
    // A copy for one preset holds no full list: the old version goes back into its slot, or a
    // newly added preset is removed. It is found by name because the merge may have shifted the
    // indexes.
    if (!before.onePresetOnly)
        presets = before.presets;
    else if (const auto index = indexOfName (before.changedName); index < 0)
        jassertfalse; // the merge never takes nor removes the preset being saved
    else if (before.replaced.has_value())
        presets.set (index, *before.replaced);
    else
        presets.remove (index);
    groups = before.groups;
    favorites = before.favorites;
    recents = before.recents;
    removedNames = before.removedNames;
    // What the failed save took from the file is not on disk in the store's next write
    // otherwise: the stamp now says the file is known, so it would not be merged again.
    for (const auto& preset : merged)
    {
        // Putting back only the one changed preset leaves the merged ones in the list.
        const auto index = indexOfName (preset.name);
        if (index < 0 && presets.size() >= maxPresets)
            continue;
        ensureGroupExists (preset.group);
        if (index < 0)
            presets.add (preset);
        else
            presets.set (index, preset);
    }
    // The copy from before the save can still hold presets that the merge removed, so they are
    // taken out again, along with their favorite and recent entries.
    for (const auto& name : removedFromFile)
        if (const auto index = indexOfName (name); index >= 0)
        {
            presets.remove (index);
            removeTrackedName (name);
        }
    mergedBySave.clear();
    return false;
}

// Builds the document without presets, splits it at the placeholder and writes the encoded presets
// between the halves. All checks come before the file is touched, so a return from them leaves the
// old library as it was.
bool PresetManager::writeLibrary()
{
    juce::XmlElement root ("PRESETS");
    root.setAttribute ("version", 2);
    root.setAttribute ("ungroupedLabel", ungroupedLabel);
    for (const auto& group : groups)
        root.createNewChildElement ("GROUP")->setAttribute ("name", group);
    root.createNewChildElement (placeholderTag);
    addNames (root, "FAVORITES", favorites);
    addNames (root, "RECENTS", recents);

    if (presets.size() > maxPresets)
        return false;

    // Each text with its length in bytes: the strings hold UTF-8 without NULs, so strlen counts
    // them at memory speed where walking characters would take a third of a large save.
    struct Piece
    {
        juce::String text;
        size_t bytes;
    };
    auto pieceOf = [] (juce::String text) { return Piece{text, std::strlen (text.toRawUTF8())}; };
    std::vector<Piece> texts;
    juce::StringArray names;
    // From here on the old stamps are void. New ones collect in stampsBeingWritten until
    // saveToDisk accepts them.
    writtenStamps.clear();
    stampsBeingWritten.clear();
    hashesBeingWritten.clear();
    texts.reserve ((size_t)presets.size());
    for (const auto& preset : presets)
    {
        juce::String text;
        juce::uint64 stamp = 0;
        juce::uint64 hash = 0;
        // Filled only during savePreset, for presets untouched since the last write. Their cached
        // text and known hash are reused without encoding them again.
        const auto unchanged = unchangedSinceWrite.find (preset.name);
        if (unchanged != unchangedSinceWrite.end())
        {
            stamp = unchanged->second;
            text = textCache->textIfStamped (preset.name, stamp);
            jassert (text.isEmpty() || text == PresetTextCache::encode (preset));
            const auto known = fileHashes.find (preset.name);
            if (text.isNotEmpty())
                hash = known != fileHashes.end() ? known->second : PresetTextCache::contentHashOf (preset);
        }
        // Reached for changed presets, and for unchanged ones whose text the cache did not return
        // for that stamp.
        if (text.isEmpty())
            text = textCache->textFor (preset, stamp, &hash);
        // Going on without a text would drop the preset from the file, so the whole save fails
        // instead.
        if (text.isEmpty())
            return false;
        texts.push_back (pieceOf (std::move (text)));
        names.add (preset.name);
        stampsBeingWritten[preset.name] = stamp;
        hashesBeingWritten.emplace (preset.name, hash);
    }
    textCache->retainOnly (names);

    const auto document = root.toString();
    // Must match how JUCE prints an empty element. A group or preset name cannot be mistaken for
    // it, because the XML writer escapes the opening angle bracket.
    const auto marker = "<" + placeholderTag + "/>";
    const auto position = document.indexOf (marker);
    if (position < 0)
        return false;
    const auto before = pieceOf (document.substring (0, position));
    const auto after = pieceOf (document.substring (position + marker.length()));
    const auto separator = pieceOf (presetSeparator);

    // Counts one separator per preset although one fewer is written. With 3 presets the sum is 4
    // bytes above the real size, so the limit is checked on the strict side.
    auto total = (juce::int64) (before.bytes + after.bytes);
    for (const auto& text : texts)
        total += (juce::int64) (text.bytes + separator.bytes);
    if (total > maxFileBytes)
        return false;

    const auto file = libraryFile();
    file.getParentDirectory().createDirectory();
    return AtomicFile::replace (
        file,
        [&] (juce::OutputStream& out)
        {
            auto write = [&out] (const Piece& piece)
            { return out.write (piece.text.toRawUTF8(), piece.bytes); };
            bool ok = write (before);
            // The separator goes before each text but the first, and the loop stops at the first
            // failed write. The false result is passed on to AtomicFile::replace.
            for (size_t i = 0; i < texts.size() && ok; ++i)
                ok = (i == 0 || write (separator)) && write (texts[i]);
            return ok && write (after);
        },
        librarySaveBufferBytes);
}

void PresetManager::saveRecents()
{
    juce::XmlElement root ("RECENTS");
    for (const auto& name : recents)
        root.createNewChildElement ("NAME")->addTextElement (name);

    // A save leaves an unchanged file alone: its atomic rewrite syncs the file and its folder,
    // which costs more than the library's own save on a busy disk.
    const auto file = recentsFile();
    const auto text = root.toString();
    // The size is compared first, so the file is read only when the lengths agree.
    if (file.getSize() == (juce::int64)text.getNumBytesAsUTF8() && file.loadFileAsString() == text)
        return;
    file.getParentDirectory().createDirectory();
    if (!AtomicFile::replaceWithText (file, text))
        juce::Logger::writeToLog ("Could not save the recent presets: " + file.getFullPathName());
}

// Moves the preset to the front, dropping its older entry: A, B, C becomes C, A, B when C is used.
// Only the recents file is written.
void PresetManager::addRecent (int index)
{
    TONVIK_ASSERT_MESSAGE_THREAD();
    // Now differs from writtenRevision, so the next savePreset does not reuse the stamps of the
    // last write.
    ++revision;
    if (!juce::isPositiveAndBelow (index, presets.size()))
        return;

    const auto name = presets.getReference (index).name;
    recents.removeString (name);
    recents.insert (0, name);
    while (recents.size() > maxRecents)
        recents.remove (recents.size() - 1);
    saveRecents();
}

juce::Array<int> PresetManager::getRecentIndexes() const
{
    return indexesFromNames (recents);
}

// ---- queries

int PresetManager::indexOfName (const juce::String& name) const
{
    // Compares exactly, case included, and returns the first match, which is the preset that
    // counts when a name occurs twice.
    for (int i = 0; i < presets.size(); ++i)
        if (presets.getReference (i).name == name)
            return i;
    return -1;
}

juce::String PresetManager::getPresetName (int index) const
{
    return juce::isPositiveAndBelow (index, presets.size()) ? presets.getReference (index).name
                                                            : juce::String();
}

juce::String PresetManager::getPresetGroup (int index) const
{
    return juce::isPositiveAndBelow (index, presets.size()) ? presets.getReference (index).group
                                                            : juce::String();
}

// Points into the preset array. Any change to the list, including a merge during a save, can move
// or replace the preset, so the pointer must not be kept across one.
const RigPreset* PresetManager::getPreset (int index) const
{
    return juce::isPositiveAndBelow (index, presets.size()) ? &presets.getReference (index) : nullptr;
}

juce::String PresetManager::getGroupName (int index) const
{
    // An index out of range gives an empty string, as StringArray's operator does.
    return groups[index];
}

int PresetManager::findGroupIndex (const juce::String& name) const
{
    return groups.indexOf (name.trim());
}

// An empty group name finds the ungrouped presets, whose group field is empty.
juce::Array<int> PresetManager::getPresetIndexesInGroup (const juce::String& group) const
{
    const auto trimmed = group.trim();
    juce::Array<int> indexes;
    for (int i = 0; i < presets.size(); ++i)
        if (presets.getReference (i).group == trimmed)
            indexes.add (i);
    return indexes;
}

bool PresetManager::presetUsesScenes (int index) const
{
    const auto* preset = getPreset (index);
    return preset != nullptr && RigPreset::usesScenes (*preset);
}

juce::String PresetManager::getSceneName (int presetIndex, int scene) const
{
    const auto* preset = getPreset (presetIndex);
    if (preset == nullptr || !juce::isPositiveAndBelow (scene, 4))
        return {};
    // A copy, so that filling up the scene names for this query leaves the stored preset as it is.
    auto names = preset->sceneNames;
    RigPreset::ensureSceneNameList (names);
    return names[scene];
}

bool PresetManager::isFavorite (int index) const
{
    const auto name = getPresetName (index);
    return name.isNotEmpty() && favorites.contains (name);
}

juce::Array<int> PresetManager::getFavoriteIndexes() const
{
    return indexesFromNames (favorites);
}

// Keeps the order of the names, so recents come newest first. Names without a preset are skipped,
// and the result may be shorter than the list.
juce::Array<int> PresetManager::indexesFromNames (const juce::StringArray& names) const
{
    juce::Array<int> indexes;
    for (const auto& name : names)
        if (const auto index = name.isEmpty() ? -1 : indexOfName (name); index >= 0)
            indexes.add (index);
    return indexes;
}

// ---- changes

void PresetManager::ensureGroupExists (const juce::String& group)
{
    // An empty name stands for ungrouped and never becomes a group. The comparison is
    // case-sensitive.
    const auto trimmed = group.trim();
    if (trimmed.isNotEmpty() && !groups.contains (trimmed))
        groups.add (trimmed);
}

void PresetManager::removeTrackedName (const juce::String& name)
{
    favorites.removeString (name);
    recents.removeString (name);
}

void PresetManager::renameTrackedName (const juce::String& oldName, const juce::String& newName)
{
    if (oldName == newName)
        return;
    // Renamed in place, so the preset keeps its position among the favorites and recents.
    for (auto* list : {&favorites, &recents})
        for (auto& name : *list)
            if (name == oldName)
                name = newName;
}

void PresetManager::pruneNameLists()
{
    for (auto* list : {&favorites, &recents})
    {
        juce::StringArray kept;
        for (const auto& name : *list)
            if (name.isNotEmpty() && indexOfName (name) >= 0)
                kept.addIfNotAlreadyThere (name);
        *list = kept;
    }
    // Cut from the end, where the oldest entries are.
    while (recents.size() > maxRecents)
        recents.remove (recents.size() - 1);
}

void PresetManager::rememberRemovedName (const juce::String& name)
{
    // Also without a snapshot: the save that follows merges what another process added to the
    // file, which still holds this name until that save has written it out.
    if (indexOfName (name) < 0)
        removedNames.addIfNotAlreadyThere (name);
}

// The name is in use again, so a merge must look at the file's preset of that name instead of
// skipping it.
void PresetManager::forgetRemovedName (const juce::String& name)
{
    removedNames.removeString (name);
}

// Adds the preset or replaces the one of the same name. An empty name returns -1 with writeFailed
// false, while a failed save returns -1 with writeFailed true.
int PresetManager::savePreset (RigPreset preset)
{
    writeFailed = false;
    preset.name = preset.name.trim();
    preset.group = preset.group.trim();
    if (preset.name.isEmpty())
        return -1;

    // Taken before ensureGroupExists, so that a failed save also takes back a group created for
    // this preset.
    auto before = keepListsForOnePreset();
    before.changedName = preset.name;
    ensureGroupExists (preset.group);
    // Keeps the merge from replacing or removing this preset even if it equals the file's last
    // known version: the user asked for it to be saved.
    presetBeingSaved = preset.name;
    const juce::ScopeGuard forgetSaved{[this] { presetBeingSaved = {}; }};

    // Equal revisions mean nothing changed since the last successful write, so its stamps still
    // hold for every preset but the one being saved.
    if (writtenRevision == revision)
        unchangedSinceWrite = std::move (writtenStamps);
    unchangedSinceWrite.erase (preset.name);
    // The other edits must not find these stamps, as they change presets without erasing their
    // entries here.
    const juce::ScopeGuard forgetUnchanged{[this] { unchangedSinceWrite.clear(); }};

    auto index = indexOfName (preset.name);
    forgetRemovedName (preset.name);
    if (index >= 0)
    {
        // The old version is moved out for a possible restore, and its slot is filled at once by
        // the next line. If no preset had the name, replaced stays empty and a restore removes the
        // new one.
        before.replaced = std::move (presets.getReference (index));
        presets.set (index, preset);
    }
    else
    {
        index = presets.size();
        presets.add (preset);
    }
    return saveOrRestore (before) ? index : -1;
}

bool PresetManager::deletePreset (int index)
{
    TONVIK_ASSERT_MESSAGE_THREAD();
    writeFailed = false;
    if (!juce::isPositiveAndBelow (index, presets.size()))
        return false;
    const auto before = keepLists();
    const auto name = presets.getReference (index).name;
    removeTrackedName (name);
    presets.remove (index);
    // Must follow the removal, because rememberRemovedName ignores a name that a preset still has.
    rememberRemovedName (name);
    return saveOrRestore (before);
}

int PresetManager::renamePreset (int index, const juce::String& newName)
{
    TONVIK_ASSERT_MESSAGE_THREAD();
    writeFailed = false;
    const auto trimmed = newName.trim();
    if (!juce::isPositiveAndBelow (index, presets.size()) || trimmed.isEmpty())
        return -1;
    const auto existing = indexOfName (trimmed);
    // Finding the preset itself is allowed, so saving it under its present name is not refused.
    if (existing >= 0 && existing != index)
        return -1;

    const auto before = keepLists();
    const auto oldName = presets.getReference (index).name;
    presets.getReference (index).name = trimmed;
    renameTrackedName (oldName, trimmed);
    forgetRemovedName (trimmed);
    // Renaming Lead to Solo leaves Lead in the file until the write. If another program changed
    // the file, the merge would otherwise add Lead again as a new preset.
    if (oldName != trimmed)
        rememberRemovedName (oldName);
    return saveOrRestore (before) ? index : -1;
}

// An empty group makes the preset ungrouped, and an unknown one is created.
bool PresetManager::setPresetGroup (int index, const juce::String& group)
{
    TONVIK_ASSERT_MESSAGE_THREAD();
    if (!juce::isPositiveAndBelow (index, presets.size()))
        return false;
    writeFailed = false;
    const auto trimmed = group.trim();
    const auto before = keepLists();
    ensureGroupExists (trimmed);
    presets.getReference (index).group = trimmed;
    return saveOrRestore (before);
}

bool PresetManager::setSceneName (int presetIndex, int scene, const juce::String& name)
{
    TONVIK_ASSERT_MESSAGE_THREAD();
    writeFailed = false;
    if (!juce::isPositiveAndBelow (scene, 4) || !juce::isPositiveAndBelow (presetIndex, presets.size()))
        return false;

    auto& preset = presets.getReference (presetIndex);
    RigPreset::ensureSceneNames (preset);
    const auto sanitised = RigPreset::sanitiseSceneName (name);
    // An unchanged name counts as success without a write.
    if (sanitised == preset.sceneNames[scene])
        return true;
    // Scene names must differ within a preset, ignoring case: with Clean on one scene, clean is
    // refused on another. Empty names may repeat.
    if (sanitised.isNotEmpty())
        for (int other = 0; other < 4; ++other)
            if (other != scene &&
                RigPreset::sanitiseSceneName (preset.sceneNames[other]).equalsIgnoreCase (sanitised))
                return false;

    const auto before = keepLists();
    presets.getReference (presetIndex).sceneNames.set (scene, sanitised);
    return saveOrRestore (before);
}

int PresetManager::addGroup (const juce::String& name)
{
    TONVIK_ASSERT_MESSAGE_THREAD();
    const auto trimmed = name.trim();
    writeFailed = false;
    // The label for ungrouped presets is refused in any case, so that no real group can be
    // mistaken for it.
    if (trimmed.isEmpty() || groups.contains (trimmed) || trimmed.equalsIgnoreCase (ungroupedLabel))
        return -1;
    const auto before = keepLists();
    groups.add (trimmed);
    if (!saveOrRestore (before))
        return -1;
    return groups.indexOf (trimmed);
}

int PresetManager::renameGroup (int index, const juce::String& newName)
{
    TONVIK_ASSERT_MESSAGE_THREAD();
    writeFailed = false;
    if (!juce::isPositiveAndBelow (index, groups.size()))
        return -1;
    const auto trimmed = newName.trim();
    if (trimmed.isEmpty() || trimmed.equalsIgnoreCase (ungroupedLabel))
        return -1;
    const auto existing = groups.indexOf (trimmed);
    if (existing >= 0 && existing != index)
        return -1;

    const auto oldName = groups[index];
    const auto before = keepLists();
    groups.set (index, trimmed);
    // Presets refer to their group by name, so each one in the group has to be renamed along with
    // it.
    for (auto& preset : presets)
        if (preset.group == oldName)
            preset.group = trimmed;
    if (!saveOrRestore (before))
        return -1;
    return groups.indexOf (trimmed);
}

// The group's presets are kept and become ungrouped.
bool PresetManager::deleteGroup (int index)
{
    TONVIK_ASSERT_MESSAGE_THREAD();
    writeFailed = false;
    if (!juce::isPositiveAndBelow (index, groups.size()))
        return false;
    const auto name = groups[index];
    const auto before = keepLists();
    groups.remove (index);
    for (auto& preset : presets)
        if (preset.group == name)
            preset.group.clear();
    return saveOrRestore (before);
}

bool PresetManager::setUngroupedLabel (const juce::String& label)
{
    TONVIK_ASSERT_MESSAGE_THREAD();
    writeFailed = false;
    const auto trimmed = label.trim();
    if (trimmed.isEmpty() || groups.contains (trimmed))
        return false;
    const auto before = keepLists();
    const auto oldLabel = std::exchange (ungroupedLabel, trimmed);
    if (saveOrRestore (before))
        return true;
    // saveOrRestore puts back the lists but not the label, so a failed save has to be undone here.
    ungroupedLabel = oldLabel;
    return false;
}

// Returns whether the change was saved, not whether the preset is now a favorite.
bool PresetManager::toggleFavorite (int index)
{
    TONVIK_ASSERT_MESSAGE_THREAD();
    writeFailed = false;
    const auto name = getPresetName (index);
    if (name.isEmpty())
        return false;
    const auto before = keepLists();
    if (favorites.contains (name))
        favorites.removeString (name);
    else
        favorites.add (name);
    return saveOrRestore (before);
}
