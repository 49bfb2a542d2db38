/*
 * Holds a list of jams and a list of riffs, each with a selection and an XML index on disk, and
 * works out which folder holds an entry's A.wav and B.wav. A load checks the whole index first,
 * then settles interrupted deletes and recovers audio, and only then looks for the part files. An
 * index that exists but is refused leaves its list in memory as it was and blocks saving that
 * list, so the file is not overwritten. Folder lookups end in folderFor, which answers with an
 * empty File when an entry may not have a folder.
 */
#include "jam/RiffManager.h"

#include "core/AtomicFile.h"
#include "core/Log.h"
#include "core/ThreadContracts.h"
#include "core/XmlFile.h"
#include "jam/JamLibraryFile.h"
#include "storage/MediaSaveTransaction.h"
#include "storage/UserMediaPaths.h"
#include "storage/UserProfileManager.h"

#include <set>

namespace
{
// A missing attribute gives the fallback. Text that is not a number reads as 0 and is then
// clamped, so barsA="x" gives 1 and barsA="20" gives 12.
int clampedInt (const juce::XmlElement& e, const char* name, int fallback, int low, int high)
{
    return juce::jlimit (low, high, e.getIntAttribute (name, fallback));
}

bool flag (const juce::XmlElement& e, const char* name, bool fallback)
{
    return e.getIntAttribute (name, fallback ? 1 : 0) != 0;
}

// The storage id wins over the legacy folder, and that over the name. An entry with an id
// therefore keeps its folder whatever its name is, while one with neither is tied to its name.
juce::String folderComponentOf (const juce::String& name, const juce::String& storageId,
                                const juce::String& legacy)
{
    if (storageId.isNotEmpty())
        return storageId;
    if (legacy.isNotEmpty())
        return legacy;
    return RiffManager::safeFolderName (name);
}

// A delete moves the entry's folder to ".deleted-" + its name, saves the index, then removes it.
// After a crash in between, a folder that the index still names comes back; any other goes.
void finishInterruptedDeletes (const juce::File& root, const std::set<juce::String>& namedFolders)
{
    // A linked root is left alone, because moving or deleting below it would act on a folder
    // somewhere else.
    if (!root.isDirectory() || root.isSymbolicLink())
        return;
    for (const auto& trash : root.findChildFiles (juce::File::findDirectories, false, ".deleted-*",
                                                  juce::File::FollowSymlinks::no))
    {
        if (trash.isSymbolicLink())
            continue;
        // ".deleted-Blues" stands for "Blues" in the same root.
        const auto original =
            root.getChildFile (trash.getFileName().fromFirstOccurrenceOf (".deleted-", false, false));
        // The folder is moved back only if its old place is free. If something stands there
        // already, it takes the discard branch even though the index names it.
        if (namedFolders.count (original.getFileName()) > 0 && !original.exists())
            trash.moveFileTo (original);
        else
            RiffManager::discardDeletedFolder (trash, original);
    }
}

// Checks every entry of one index file; the reader refuses the whole file when one fails.
bool validateEntries (const juce::XmlElement& root, const juce::String& tag)
{
    // Lower case makes "Solo" and "solo" collide, as they would on a file system that ignores
    // case. Names and folder components are tracked apart, because two different names can still
    // lead to one folder.
    std::set<juce::String> names, components; // lower case
    int named = 0;
    for (auto* child : root.getChildWithTagNameIterator (tag))
    {
        // An empty beat is allowed. This test comes before the name test, so a damaged beat
        // refuses the file even when its entry has no name.
        for (const char* beatKey : {"beatA", "beatB"})
        {
            const auto beat = child->getStringAttribute (beatKey);
            BeatProject parsed;
            if (beat.isNotEmpty() && BeatProject::parse (beat, parsed).failed())
                return false;
        }
        const auto name = child->getStringAttribute ("name").trim();
        // Nameless entries do not count towards the limit. The loaders skip them too, so the next
        // save drops them from the index.
        if (name.isEmpty())
            continue;
        const auto storageId = child->getStringAttribute ("storageId");
        const auto legacy = child->getStringAttribute ("legacyFolder");
        // An id must have the proper form and excludes a legacy folder, so an entry never carries
        // two competing folder names.
        if (storageId.isNotEmpty() && (!JamLibraryFile::isStorageId (storageId) || legacy.isNotEmpty()))
            return false;
        // A legacy folder must come through safeFolderName unchanged; a value the cleaning would
        // alter, such as "a/b", is refused instead of being repaired.
        if (storageId.isEmpty() && legacy.isNotEmpty() && legacy != RiffManager::safeFolderName (legacy))
            return false;
        const auto component = folderComponentOf (name, storageId, legacy);
        if (component.isEmpty())
            return false;
        if (++named > RiffManager::maxEntries)
            return false;
        if (!names.insert (name.toLowerCase()).second || !components.insert (component.toLowerCase()).second)
            return false;
    }
    return true;
}

// The older place of an index file moves once to the current one.
void moveOlderIndex (const juce::File& older, const juce::File& current)
{
    // The older file is deleted only after the copy succeeded, and an index already at the current
    // place is not replaced. With an explicit base folder both paths are the same, so nothing
    // happens.
    if (older.existsAsFile() && older != current && !current.exists())
        if (current.getParentDirectory().createDirectory() && older.copyFileTo (current))
            older.deleteFile();
}

bool writeIndex (const juce::File& file, const juce::XmlElement& root, juce::int64 maxBytes,
                 const juce::String& what)
{
    // The limit counts UTF-8 bytes, not characters: a name with accented letters takes more bytes
    // than it has letters.
    const auto text = root.toString();
    if ((juce::int64)text.getNumBytesAsUTF8() > maxBytes)
    {
        // The reader refuses a larger file, so it is never written.
        CrashReporter::note (what + " not saved: it would exceed the 8 MiB its reader accepts.");
        return false;
    }
    if (!file.getParentDirectory().createDirectory())
        return false;
    return AtomicFile::replaceWithText (file, text);
}

bool isSymlink (const juce::File& f)
{
    return f.isSymbolicLink();
}
} // namespace

juce::String RiffManager::safeFolderName (const juce::String& text)
{
    // createLegalFileName drops characters such as slashes and colons, so the result can differ
    // from the text. Callers that need the name to be legal as it stands compare the two.
    const auto legal = juce::File::createLegalFileName (text.trim());
    // A control character from a damaged jams.xml never becomes part of a path.
    for (auto c : legal)
        if (c < 0x20 || c == 0x7f)
            return {};
    // Windows drops trailing dots and spaces, which would let two names meet in one folder. The
    // ".deleted-" prefix belongs to folders being deleted, and finishInterruptedDeletes would
    // sweep up an entry named that way.
    if (legal.isEmpty() || legal == "." || legal == ".." || legal.endsWithChar ('.') ||
        legal.endsWithChar (' ') || legal.startsWithIgnoreCase (".deleted-"))
        return {};
    // Windows reserves device names whatever the extension, so only the part before the first dot
    // is compared: "con.txt" is refused like "CON".
    const auto stem = legal.upToFirstOccurrenceOf (".", false, false).toUpperCase();
    if (stem == "CON" || stem == "PRN" || stem == "AUX" || stem == "NUL")
        return {};
    // Covers COM1 to COM9 and LPT1 to LPT9; "COM0" and "COM10" pass.
    if (stem.length() == 4 && (stem.startsWith ("COM") || stem.startsWith ("LPT")) && stem[3] >= '1' &&
        stem[3] <= '9')
        return {};
    return legal;
}

RiffManager::RiffManager (const juce::File& base) : baseFolder (base)
{
    // Calls the two loaders directly, so construction does not go through the message thread
    // assertion in loadFromDisk.
    loadRiffsFromDisk();
    loadJamsFromDisk();
}

void RiffManager::loadFromDisk()
{
    TONVIK_ASSERT_MESSAGE_THREAD();
    loadRiffsFromDisk();
    loadJamsFromDisk();
}

juce::File RiffManager::getRiffIndexFile() const
{
    // An empty base folder means the user's own library: the index lies in the profile folder and
    // the audio under the media paths. With a base folder, index and audio share its "Riffs" or
    // "Jams" folder.
    if (baseFolder == juce::File())
        return UserProfileManager::currentDirectory().getChildFile ("riffs.xml");
    return baseFolder.getChildFile ("Riffs").getChildFile ("riffs.xml");
}

juce::File RiffManager::getJamIndexFile() const
{
    if (baseFolder == juce::File())
        return UserProfileManager::currentDirectory().getChildFile (JamLibraryFile::fileName());
    return baseFolder.getChildFile ("Jams").getChildFile (JamLibraryFile::fileName());
}

juce::File RiffManager::getRiffsRoot() const
{
    return baseFolder == juce::File() ? UserMediaPaths::riffs() : baseFolder.getChildFile ("Riffs");
}

juce::File RiffManager::getJamsRoot() const
{
    return baseFolder == juce::File() ? UserMediaPaths::jamSubfolder (false)
                                      : baseFolder.getChildFile ("Jams");
}

bool RiffManager::mediaFolderMissing() const
{
    // Only the user's library has a chosen root that can be missing; with an explicit base folder
    // the answer is false.
    return baseFolder == juce::File() && UserMediaPaths::chosenRootMissing();
}

//==============================================================================
void RiffManager::readFullSetup (const juce::XmlElement& e, Jam& jam)
{
    jam.beatA = e.getStringAttribute ("beatA");
    jam.beatB = e.getStringAttribute ("beatB");
    // Read before the scenes because it picks their default: 0 for a full setup, -1 for an entry
    // without one.
    jam.fullSetup = e.getIntAttribute ("setupVersion", 0) > 0;
    jam.bpm = XmlFile::clampedDouble (e, "bpm", 120.0, 40.0, 300.0);
    jam.numerator = clampedInt (e, "numerator", 4, 1, 12);
    jam.denominator = e.getIntAttribute ("denominator", 4) == 8 ? 8 : 4;
    jam.fills = e.getBoolAttribute ("fills", true);
    const auto sceneDefault = jam.fullSetup ? 0 : -1;
    jam.sceneA = clampedInt (e, "sceneA", sceneDefault, -1, 3);
    jam.sceneB = clampedInt (e, "sceneB", sceneDefault, -1, 3);
    jam.looperMode = e.getStringAttribute ("loopMode") == "free";
    jam.recEndsInDub = e.getStringAttribute ("recEnds") == "dub";
    // The defaults go in first so that there are two names whatever the attribute holds, since
    // writeFullSetup reads both by index. "Intro" alone gives "Intro" and "Chorus", and a third
    // name is ignored.
    jam.partNames = {"Verse", "Chorus"};
    auto pieces = juce::StringArray::fromTokens (e.getStringAttribute ("partNames"), ";", "");
    pieces.removeEmptyStrings (false);
    for (int i = 0; i < juce::jmin (2, pieces.size()); ++i)
        jam.partNames.set (i, pieces[i]);
    jam.leadIn = flag (e, "leadIn", true);
}

void RiffManager::writeFullSetup (juce::XmlElement& e, const Jam& jam)
{
    if (jam.beatA.isNotEmpty())
        e.setAttribute ("beatA", jam.beatA);
    if (jam.beatB.isNotEmpty())
        e.setAttribute ("beatB", jam.beatB);
    // Without a full setup only the beats are written. Leaving out setupVersion makes the jam load
    // again as one without a full setup, with scenes at -1.
    if (!jam.fullSetup)
        return;
    e.setAttribute ("setupVersion", 1);
    e.setAttribute ("bpm", jam.bpm);
    e.setAttribute ("numerator", jam.numerator);
    e.setAttribute ("denominator", jam.denominator);
    e.setAttribute ("fills", jam.fills ? 1 : 0);
    e.setAttribute ("sceneA", jam.sceneA);
    e.setAttribute ("sceneB", jam.sceneB);
    // The reader tests only for "free" and "dub"; any other word, or none, reads as the opposite
    // setting.
    e.setAttribute ("loopMode", jam.looperMode ? "free" : "sync");
    e.setAttribute ("recEnds", jam.recEndsInDub ? "dub" : "play");
    e.setAttribute ("partNames", jam.partNames[0] + ";" + jam.partNames[1]);
    e.setAttribute ("leadIn", jam.leadIn ? 1 : 0);
}

void RiffManager::loadJamsFromDisk()
{
    const auto file = getJamIndexFile();
    moveOlderIndex (getJamsRoot().getChildFile (JamLibraryFile::fileName()), file);

    std::unique_ptr<juce::XmlElement> root;
    const auto read = XmlFile::read (file, maxIndexBytes, root);
    if (read == XmlFile::ReadResult::missing)
    {
        // A missing index is the normal first start, not an error: the list is emptied and saving
        // stays allowed, so that the first save can create the file.
        jamsWritable = true;
        jams.clear();
        selectedJam = -1;
        lastLoadedJamId.clear();
        lastLoadedJamName.clear();
        return;
    }
    // A file without a version counts as version 1, which is what saveJamsToDisk relies on, as it
    // writes none. A higher version is refused, since rewriting it here could lose fields this
    // code does not know.
    if (read != XmlFile::ReadResult::ok || root == nullptr || !root->hasTagName (JamLibraryFile::rootTag()) ||
        root->getIntAttribute ("version", 1) > 1 || !validateEntries (*root, JamLibraryFile::jamTag()))
    {
        // Returns before the list, the selection or the last loaded jam is touched. With the flag
        // down, saveJamsToDisk refuses until a later load succeeds.
        jamsWritable = false;
        return;
    }
    jamsWritable = true;
    jams.clear();
    selectedJam = root->getIntAttribute ("selected", -1);
    lastLoadedJamId = root->getStringAttribute ("lastLoadedId");
    lastLoadedJamName = root->getStringAttribute ("lastLoadedName");

    const auto jamsRoot = getJamsRoot();
    {
        // Collects every folder the index still names before any delete is finished. A folder left
        // out of this set would count as deleted for good and be discarded instead of brought
        // back.
        std::set<juce::String> named;
        for (auto* e : root->getChildWithTagNameIterator (JamLibraryFile::jamTag()))
            named.insert (
                folderFor (jamsRoot,
                           {e->getStringAttribute ("name").trim(), e->getStringAttribute ("storageId"),
                            e->getStringAttribute ("legacyFolder")},
                           {}, true)
                    .getFileName());
        // Must run before the entries are read, so that a folder brought back here is in place
        // when A.wav and B.wav are looked for.
        finishInterruptedDeletes (jamsRoot, named);
    }
    // Validation already made names and folder components unique, so each entry resolves alone.
    for (auto* e : root->getChildWithTagNameIterator (JamLibraryFile::jamTag()))
    {
        Jam jam;
        readFullSetup (*e, jam);
        jam.name = e->getStringAttribute ("name").trim();
        jam.storageId = e->getStringAttribute ("storageId");
        jam.legacyFolder = e->getStringAttribute ("legacyFolder");
        jam.group = e->getStringAttribute ("group").trim();
        if (jam.name.isEmpty())
            continue;
        jam.barsA = clampedInt (*e, "barsA", 4, 1, 12);
        jam.barsB = clampedInt (*e, "barsB", 4, 1, 12);
        jam.keptA = XmlFile::clampedDouble (*e, "keptA", 0.0, 0.0, 600.0);
        jam.keptB = XmlFile::clampedDouble (*e, "keptB", 0.0, 0.0, 600.0);
        jam.styleA = clampedInt (*e, "styleA", 0, 0, 180);
        jam.styleB = clampedInt (*e, "styleB", 1, 0, 180);
        jam.audioGeneration = e->getStringAttribute ("audioGeneration");
        jam.audioNameA = e->getStringAttribute ("audioNameA");
        jam.audioNameB = e->getStringAttribute ("audioNameB");
        jam.preset = e->getStringAttribute ("preset");
        jam.playMode = clampedInt (*e, "playMode", 0, 0, 2);
        jam.drumsA = flag (*e, "drums", true);
        // An index without drumKit has only the sampledKit switch, which gives kit 1 or 0. The
        // save writes both attributes, with sampledKit set for any kit above 0.
        if (e->hasAttribute ("drumKit"))
        {
            const auto kit = e->getIntAttribute ("drumKit");
            // A stored 4 loads as 5 and is saved as 5 from then on; other values are held within 0
            // to 6, so 9 gives 6.
            jam.drumKit = kit == 4 ? 5 : juce::jlimit (0, 6, kit);
        }
        else
        {
            jam.drumKit = flag (*e, "sampledKit", false) ? 1 : 0;
        }
        // Falls back to the value just read for part A, so this line has to stay after drumsA.
        jam.drumsB = flag (*e, "drumsB", jam.drumsA);
        jam.twoParts = flag (*e, "sectionB", true);
        jam.looping = flag (*e, "looping", true);
        jam.armA = flag (*e, "armA", true);
        jam.armB = flag (*e, "armB", false);
        jam.loopDb = (float)XmlFile::clampedDouble (*e, "loopDb", -8.0, -40.0, 6.0);
        jam.drumDb = (float)XmlFile::clampedDouble (*e, "drumDb", -10.0, -40.0, 6.0);
        jam.countIn = clampedInt (*e, "countIn", 0, 0, 2);
        jam.activePart = e->getIntAttribute ("active", 0) > 0 ? 1 : 0;

        const auto folder = folderFor (jamsRoot, {jam.name, jam.storageId, jam.legacyFolder}, {}, true);
        if (folder != juce::File())
        {
            // Runs before the file checks below, so that they see the folder as recovery leaves
            // it.
            MediaSaveTransaction::recover (folder, jam.audioGeneration);
            MediaSaveTransaction::removeStaleStaging (folder);
        }
        // The index flag or the file on disk is enough by itself. A set flag therefore does not
        // prove that the file exists, and a file the index did not mention is still picked up.
        jam.hasA = flag (*e, "hasA", false) ||
                   (folder != juce::File() && folder.getChildFile ("A.wav").existsAsFile());
        jam.hasB = flag (*e, "hasB", false) ||
                   (folder != juce::File() && folder.getChildFile ("B.wav").existsAsFile());
        jams.push_back (jam);
    }
    // Can be judged only now, when the number of loaded jams is known.
    if (selectedJam < 0 || selectedJam >= (int)jams.size())
        selectedJam = -1;
    // Tests for the attribute, not for its text. The save always writes lastLoadedId, even when it
    // is empty, so a jam that was deliberately cleared does not come back as the selected one;
    // only an index without the attribute falls back to the selection.
    if (!root->hasAttribute ("lastLoadedId") && selectedJam >= 0)
    {
        lastLoadedJamId = jams[(size_t)selectedJam].storageId;
        lastLoadedJamName = jams[(size_t)selectedJam].name;
    }
}

// Follows the same three outcomes as loadJamsFromDisk: missing, refused or accepted. The riffs
// have their own writable flag, so a refused riff index does not stop jams from being saved, nor
// the other way round.
void RiffManager::loadRiffsFromDisk()
{
    const auto file = getRiffIndexFile();
    moveOlderIndex (getRiffsRoot().getChildFile ("riffs.xml"), file);

    std::unique_ptr<juce::XmlElement> root;
    const auto read = XmlFile::read (file, maxIndexBytes, root);
    if (read == XmlFile::ReadResult::missing)
    {
        riffsWritable = true;
        riffs.clear();
        selectedRiff = -1;
        return;
    }
    if (read != XmlFile::ReadResult::ok || root == nullptr || !root->hasTagName ("RIFFS") ||
        root->getIntAttribute ("version", 1) > 1 || !validateEntries (*root, "RIFF"))
    {
        riffsWritable = false;
        return;
    }
    riffsWritable = true;
    riffs.clear();
    selectedRiff = root->getIntAttribute ("selected", -1);
    const auto riffsRoot = getRiffsRoot();
    {
        std::set<juce::String> named;
        for (auto* e : root->getChildWithTagNameIterator ("RIFF"))
            named.insert (
                folderFor (riffsRoot,
                           {e->getStringAttribute ("name").trim(), e->getStringAttribute ("storageId"),
                            e->getStringAttribute ("legacyFolder")},
                           {}, false)
                    .getFileName());
        finishInterruptedDeletes (riffsRoot, named);
    }
    for (auto* e : root->getChildWithTagNameIterator ("RIFF"))
    {
        Riff riff;
        riff.name = e->getStringAttribute ("name").trim();
        riff.storageId = e->getStringAttribute ("storageId");
        riff.legacyFolder = e->getStringAttribute ("legacyFolder");
        if (riff.name.isEmpty())
            continue;
        riff.barsA = clampedInt (*e, "barsA", 4, 1, 12);
        riff.barsB = clampedInt (*e, "barsB", 4, 1, 12);
        riff.styleA = clampedInt (*e, "styleA", 0, 0, 180);
        riff.styleB = clampedInt (*e, "styleB", 1, 0, 180);
        riff.audioGeneration = e->getStringAttribute ("audioGeneration");
        riff.audioNameA = e->getStringAttribute ("audioNameA");
        riff.audioNameB = e->getStringAttribute ("audioNameB");
        const auto folder = folderFor (riffsRoot, {riff.name, riff.storageId, riff.legacyFolder}, {}, false);
        // As with jams, recovery comes before the checks for A.wav and B.wav.
        if (folder != juce::File())
            MediaSaveTransaction::recover (folder, riff.audioGeneration);
        riff.hasA = flag (*e, "hasA", false) ||
                    (folder != juce::File() && folder.getChildFile ("A.wav").existsAsFile());
        riff.hasB = flag (*e, "hasB", false) ||
                    (folder != juce::File() && folder.getChildFile ("B.wav").existsAsFile());
        riffs.push_back (riff);
    }
    if (selectedRiff < 0 || selectedRiff >= (int)riffs.size())
        selectedRiff = -1;
}

bool RiffManager::saveJamsToDisk()
{
    TONVIK_ASSERT_MESSAGE_THREAD();
    // The last load refused the index, so the list in memory does not reflect the file; writing it
    // out would destroy what the file holds.
    if (!jamsWritable)
        return false;
    juce::XmlElement root (JamLibraryFile::rootTag());
    root.setAttribute ("selected", selectedJam);
    root.setAttribute ("lastLoadedId", lastLoadedJamId);
    root.setAttribute ("lastLoadedName", lastLoadedJamName);
    // The whole index is rebuilt from memory on each save, so an attribute that the loader does
    // not read is gone after the next one.
    for (const auto& jam : jams)
    {
        auto* e = root.createNewChildElement (JamLibraryFile::jamTag());
        e->setAttribute ("name", jam.name);
        if (jam.storageId.isNotEmpty())
            e->setAttribute ("storageId", jam.storageId);
        if (jam.legacyFolder.isNotEmpty())
            e->setAttribute ("legacyFolder", jam.legacyFolder);
        if (jam.group.isNotEmpty())
            e->setAttribute ("group", jam.group);
        e->setAttribute ("preset", jam.preset);
        e->setAttribute ("barsA", jam.barsA);
        e->setAttribute ("barsB", jam.barsB);
        // Zero is left out and loads as 0.0 again. Six decimals keep the length to a microsecond.
        if (jam.keptA > 0.0)
            e->setAttribute ("keptA", juce::String (jam.keptA, 6));
        if (jam.keptB > 0.0)
            e->setAttribute ("keptB", juce::String (jam.keptB, 6));
        e->setAttribute ("styleA", jam.styleA);
        e->setAttribute ("styleB", jam.styleB);
        e->setAttribute ("hasA", jam.hasA ? 1 : 0);
        e->setAttribute ("hasB", jam.hasB ? 1 : 0);
        e->setAttribute ("audioNameA", jam.audioNameA);
        e->setAttribute ("audioNameB", jam.audioNameB);
        if (jam.audioGeneration.isNotEmpty())
            e->setAttribute ("audioGeneration", jam.audioGeneration);
        e->setAttribute ("playMode", jam.playMode);
        e->setAttribute ("drums", jam.drumsA ? 1 : 0);
        e->setAttribute ("sampledKit", jam.drumKit > 0 ? 1 : 0);
        e->setAttribute ("drumKit", jam.drumKit);
        e->setAttribute ("drumsB", jam.drumsB ? 1 : 0);
        e->setAttribute ("sectionB", jam.twoParts ? 1 : 0);
        e->setAttribute ("looping", jam.looping ? 1 : 0);
        e->setAttribute ("loopDb", (double)jam.loopDb);
        e->setAttribute ("drumDb", (double)jam.drumDb);
        e->setAttribute ("armA", jam.armA ? 1 : 0);
        e->setAttribute ("armB", jam.armB ? 1 : 0);
        e->setAttribute ("countIn", jam.countIn);
        e->setAttribute ("active", jam.activePart);
        writeFullSetup (*e, jam);
    }
    return writeIndex (getJamIndexFile(), root, maxIndexBytes, JamLibraryFile::fileName());
}

bool RiffManager::saveRiffsToDisk()
{
    TONVIK_ASSERT_MESSAGE_THREAD();
    if (!riffsWritable)
        return false;
    juce::XmlElement root ("RIFFS");
    root.setAttribute ("selected", selectedRiff);
    for (const auto& riff : riffs)
    {
        auto* e = root.createNewChildElement ("RIFF");
        e->setAttribute ("name", riff.name);
        if (riff.storageId.isNotEmpty())
            e->setAttribute ("storageId", riff.storageId);
        if (riff.legacyFolder.isNotEmpty())
            e->setAttribute ("legacyFolder", riff.legacyFolder);
        e->setAttribute ("barsA", riff.barsA);
        e->setAttribute ("barsB", riff.barsB);
        e->setAttribute ("styleA", riff.styleA);
        e->setAttribute ("styleB", riff.styleB);
        e->setAttribute ("hasA", riff.hasA ? 1 : 0);
        e->setAttribute ("hasB", riff.hasB ? 1 : 0);
        e->setAttribute ("audioNameA", riff.audioNameA);
        e->setAttribute ("audioNameB", riff.audioNameB);
        if (riff.audioGeneration.isNotEmpty())
            e->setAttribute ("audioGeneration", riff.audioGeneration);
    }
    return writeIndex (getRiffIndexFile(), root, maxIndexBytes, "riffs.xml");
}

bool RiffManager::saveToDisk()
{
    TONVIK_ASSERT_MESSAGE_THREAD();
    saveRiffsToDisk();
    return saveJamsToDisk();
}

//==============================================================================
const RiffManager::Jam* RiffManager::getJam (int index) const
{
    // The cast turns a negative index into a huge one, so a single comparison covers both ends: -1
    // becomes 4294967295. The pointer leads into the vector and must not be kept across a reload,
    // which refills it.
    return (unsigned)index < jams.size() ? &jams[(size_t)index] : nullptr;
}

const RiffManager::Riff* RiffManager::getRiff (int index) const
{
    return (unsigned)index < riffs.size() ? &riffs[(size_t)index] : nullptr;
}

juce::String RiffManager::getJamName (int index) const
{
    const auto* jam = getJam (index);
    return jam != nullptr ? jam->name : juce::String();
}

juce::String RiffManager::getRiffName (int index) const
{
    const auto* riff = getRiff (index);
    return riff != nullptr ? riff->name : juce::String();
}

int RiffManager::findJamIndex (const juce::String& name) const
{
    // Ignores case, in line with validateEntries, which refuses an index where two names differ
    // only in case.
    for (size_t i = 0; i < jams.size(); ++i)
        if (jams[i].name.equalsIgnoreCase (name))
            return (int)i;
    return -1;
}

int RiffManager::findJamByStorageId (const juce::String& storageId) const
{
    // The test for an empty id sits in the loop condition: without it, an empty id would match the
    // first jam that has none.
    for (size_t i = 0; storageId.isNotEmpty() && i < jams.size(); ++i)
        if (jams[i].storageId == storageId)
            return (int)i;
    return -1;
}

int RiffManager::findRiffIndex (const juce::String& name) const
{
    for (size_t i = 0; i < riffs.size(); ++i)
        if (riffs[i].name.equalsIgnoreCase (name))
            return (int)i;
    return -1;
}

bool RiffManager::setSelectedJamIndex (int index)
{
    TONVIK_ASSERT_MESSAGE_THREAD();
    // An index out of range clears the selection. The value in memory changes even when the save
    // then fails, so false means "not stored", not "not selected".
    selectedJam = (unsigned)index < jams.size() ? index : -1;
    return saveJamsToDisk();
}

bool RiffManager::setSelectedRiffIndex (int index)
{
    TONVIK_ASSERT_MESSAGE_THREAD();
    selectedRiff = (unsigned)index < riffs.size() ? index : -1;
    return saveRiffsToDisk();
}

bool RiffManager::setLastLoadedJamIndex (int index)
{
    TONVIK_ASSERT_MESSAGE_THREAD();
    if (const auto* jam = getJam (index))
    {
        // Keeps the id and the name instead of the position, so the jam is still found after the
        // list changes order.
        lastLoadedJamId = jam->storageId;
        lastLoadedJamName = jam->name;
    }
    else
    {
        lastLoadedJamId.clear();
        lastLoadedJamName.clear();
    }
    return saveJamsToDisk();
}

int RiffManager::getLastLoadedJamIndex() const
{
    // A stored id decides alone. If its jam is gone the answer is -1, even if another jam now has
    // the same name.
    if (lastLoadedJamId.isNotEmpty())
        return findJamByStorageId (lastLoadedJamId);
    // Reached only for a jam without an id. The name was copied from the entry, so it is compared
    // exactly, case included.
    if (lastLoadedJamName.isNotEmpty())
        for (size_t i = 0; i < jams.size(); ++i)
            if (jams[i].name == lastLoadedJamName)
                return (int)i;
    return -1;
}

juce::StringArray RiffManager::getUnreadableIndexFiles() const
{
    juce::StringArray files;
    // The writable flags double as the record of which index the last load refused.
    if (!riffsWritable)
        files.add (getRiffIndexFile().getFullPathName());
    if (!jamsWritable)
        files.add (getJamIndexFile().getFullPathName());
    return files;
}

//==============================================================================
std::vector<RiffManager::EntryKey> RiffManager::jamKeys() const
{
    // The keys are copies for the collision check in folderFor. They include the entry being
    // looked up, which folderFor skips by its name.
    std::vector<EntryKey> keys;
    for (const auto& jam : jams)
        keys.push_back ({jam.name, jam.storageId, jam.legacyFolder});
    return keys;
}

std::vector<RiffManager::EntryKey> RiffManager::riffKeys() const
{
    std::vector<EntryKey> keys;
    for (const auto& riff : riffs)
        keys.push_back ({riff.name, riff.storageId, riff.legacyFolder});
    return keys;
}

juce::File RiffManager::folderFor (const juce::File& root, const EntryKey& key,
                                   const std::vector<EntryKey>& others, bool jamList) const
{
    const auto component = folderComponentOf (key.name, key.storageId, key.legacyFolder);
    // Checked again here, not only in validateEntries, because a key does not have to come from a
    // loaded index.
    if (key.storageId.isNotEmpty() && !JamLibraryFile::isStorageId (key.storageId))
        return {};
    if (key.legacyFolder.isNotEmpty() && key.legacyFolder != safeFolderName (key.legacyFolder))
        return {};
    // The component must be one plain step below the root; "..", a separator or a drive colon
    // could lead elsewhere.
    if (component.isEmpty() || component == "." || component == ".." || component.containsAnyOf ("/\\:"))
        return {};
    // No two entries may share a folder, or saving one would overwrite the other's audio. If jam
    // "Solo" has the legacy folder "Blues", a new name "Blues" without an id leads to the same
    // component and is refused.
    for (const auto& other : others)
        if (!other.name.equalsIgnoreCase (key.name) &&
            folderComponentOf (other.name, other.storageId, other.legacyFolder).equalsIgnoreCase (component))
            return {};

    // Jam folders of the library come only from the media paths' own check of the name.
    const auto folder = (jamList && baseFolder == juce::File()) ? UserMediaPaths::jamFolder (component)
                                                                : root.getChildFile (component);
    // The last check looks at the finished path: it must lie strictly below the root, and neither
    // the root nor the folder may be a link. Callers must test for the empty File before they use
    // the result.
    if (folder == juce::File() || folder == root || !folder.isAChildOf (root) || isSymlink (root) ||
        isSymlink (folder))
        return {};
    return folder;
}

juce::File RiffManager::getJamFolder (const juce::String& name) const
{
    const auto index = findJamIndex (name);
    // A name not in the list still gets the folder it would use, built from the trimmed name
    // alone. For a known jam the stored key replaces this one, so that its id or legacy folder
    // counts.
    EntryKey key{name.trim(), {}, {}};
    if (const auto* jam = getJam (index))
        key = {jam->name, jam->storageId, jam->legacyFolder};
    return folderFor (getJamsRoot(), key, jamKeys(), true);
}

juce::File RiffManager::getRiffFolder (const juce::String& name) const
{
    const auto index = findRiffIndex (name);
    EntryKey key{name.trim(), {}, {}};
    if (const auto* riff = getRiff (index))
        key = {riff->name, riff->storageId, riff->legacyFolder};
    return folderFor (getRiffsRoot(), key, riffKeys(), false);
}

juce::File RiffManager::getJamSectionFile (const juce::String& name, RiffRecorder::Section section) const
{
    const auto folder = getJamFolder (name);
    // A refused folder is passed on as an empty File, since adding a file name to it would hide
    // the refusal. The file returned otherwise need not exist yet.
    return folder == juce::File()
               ? juce::File()
               : folder.getChildFile (section == RiffRecorder::sectionB ? "B.wav" : "A.wav");
}

juce::File RiffManager::getRiffSectionFile (const juce::String& name, RiffRecorder::Section section) const
{
    const auto folder = getRiffFolder (name);
    // Follows getJamSectionFile: an empty File means that the riff may not have a folder, not that
    // its audio is missing.
    return folder == juce::File()
               ? juce::File()
               : folder.getChildFile (section == RiffRecorder::sectionB ? "B.wav" : "A.wav");
}
