/*
 * Changes the jam and riff lists in memory, writes the index file at once and takes the change
 * back in memory when that write fails. Adding makes the media folder before the index entry,
 * while deleting moves the folder aside, saves the index and only then disposes of the files.
 * Renaming leaves the folder where it is. Duplicating is built from adding, updating and deleting,
 * so it follows their rules. The last part carries settings between a jam and the recorder and
 * works out a part's bars when a jam's tempo, meter or mode is edited.
 */
#include "core/Log.h"
#include "core/ThreadContracts.h"
#include "jam/JamLibraryFile.h"
#include "jam/PartBars.h"
#include "jam/RiffManager.h"
#include "platform/Trash.h"

#include <sys/stat.h>

namespace
{
bool isRegularFile (const juce::File& file)
{
    // lstat describes a link itself rather than its target, so a symbolic link to a file does not
    // count as a regular file here.
    struct stat info;
    return lstat (file.getFullPathName().toRawUTF8(), &info) == 0 && S_ISREG (info.st_mode);
}

// Named after the folder, so that the next load can tell whether the delete reached jams.xml
// (the trash goes) or not (the folder comes back) when the app died in between.
juce::File trashPathIn (const juce::File& root, const juce::File& folder)
{
    // A folder "x" is set aside as ".deleted-x" under the same root, so the move is a rename
    // within one parent folder.
    return root.getChildFile (".deleted-" + folder.getFileName());
}
} // namespace

int RiffManager::addJam (const juce::String& givenName, const juce::String& group)
{
    TONVIK_ASSERT_MESSAGE_THREAD();
    const auto name = givenName.trim();
    // The name is trimmed before it is compared, so " Blues " and "blues" clash with an existing
    // "Blues".
    if (!jamsWritable || name.isEmpty() || findJamIndex (name) >= 0 || (int)jams.size() >= maxEntries)
        return -1;
    // Must come before createDirectory below, which also makes missing parent folders.
    if (mediaFolderMissing())
        return -1;
    Jam jam;
    jam.name = name;
    jam.group = group.trim();
    jam.storageId = JamLibraryFile::newStorageId();

    // The keys are collected before the new jam is pushed, so the list holds only the other
    // entries.
    const auto folder = folderFor (getJamsRoot(), {jam.name, jam.storageId, {}}, jamKeys(), true);
    // A folder that already exists is refused: its files would become part of the new jam, and the
    // rollback below may delete the folder only because this call made it.
    if (folder == juce::File() || folder.exists() || !folder.createDirectory())
        return -1;
    jams.push_back (jam);
    if (!saveJamsToDisk())
    {
        // Nothing but the empty folder and the last vector entry was added, so dropping both
        // restores the state before the call.
        jams.pop_back();
        folder.deleteRecursively();
        return -1;
    }
    return (int)jams.size() - 1;
}

int RiffManager::addRiff (const juce::String& givenName)
{
    TONVIK_ASSERT_MESSAGE_THREAD();
    const auto name = givenName.trim();
    if (!riffsWritable || name.isEmpty() || findRiffIndex (name) >= 0 || (int)riffs.size() >= maxEntries)
        return -1;
    if (mediaFolderMissing())
        return -1;
    Riff riff;
    riff.name = name;
    riff.storageId = JamLibraryFile::newStorageId();
    // The same order as in addJam: the keys of the others first, then the folder, then the entry
    // and the save.
    const auto folder = folderFor (getRiffsRoot(), {riff.name, riff.storageId, {}}, riffKeys(), false);
    if (folder == juce::File() || folder.exists() || !folder.createDirectory())
        return -1;
    riffs.push_back (riff);
    if (!saveRiffsToDisk())
    {
        riffs.pop_back();
        folder.deleteRecursively();
        return -1;
    }
    return (int)riffs.size() - 1;
}

int RiffManager::renameJam (int index, const juce::String& newName)
{
    TONVIK_ASSERT_MESSAGE_THREAD();
    const auto name = newName.trim();
    // The cast turns a negative index into a huge unsigned number, so -1 fails the same comparison
    // as an index past the end.
    if ((unsigned)index >= jams.size() || !jamsWritable || name.isEmpty())
        return -1;
    const auto existing = findJamIndex (name);
    // Finding the entry itself is no clash, which lets a rename change only the letter case, such
    // as "blues" to "Blues".
    if (existing >= 0 && existing != index)
        return -1;
    auto& jam = jams[(size_t)index];
    // An entry whose folder cannot be worked out is not renamed.
    if (getJamFolder (jam.name) == juce::File())
        return -1;
    const auto oldName = jam.name;
    const auto oldLegacy = jam.legacyFolder;
    // Without a storage id or a legacy folder, the name is all that leads to the media. The safe
    // form of the old name is therefore stored before the name changes, or the jam would lose its
    // files.
    if (jam.storageId.isEmpty() && jam.legacyFolder.isEmpty())
        jam.legacyFolder = safeFolderName (oldName);
    jam.name = name;
    if (!saveJamsToDisk())
    {
        // Both fields go back together, since a legacy folder left behind would differ from what
        // the index on disk says.
        jam.name = oldName;
        jam.legacyFolder = oldLegacy;
        return -1;
    }
    return index;
}

int RiffManager::renameRiff (int index, const juce::String& newName)
{
    TONVIK_ASSERT_MESSAGE_THREAD();
    const auto name = newName.trim();
    if ((unsigned)index >= riffs.size() || !riffsWritable || name.isEmpty())
        return -1;
    const auto existing = findRiffIndex (name);
    if (existing >= 0 && existing != index)
        return -1;
    auto& riff = riffs[(size_t)index];
    if (getRiffFolder (riff.name) == juce::File())
        return -1;
    const auto oldName = riff.name;
    const auto oldLegacy = riff.legacyFolder;
    // As in renameJam, the folder the old name led to is pinned before the name changes.
    if (riff.storageId.isEmpty() && riff.legacyFolder.isEmpty())
        riff.legacyFolder = safeFolderName (oldName);
    riff.name = name;
    if (!saveRiffsToDisk())
    {
        riff.name = oldName;
        riff.legacyFolder = oldLegacy;
        return -1;
    }
    return index;
}

int RiffManager::duplicateJam (int index)
{
    TONVIK_ASSERT_MESSAGE_THREAD();
    if (!jamsWritable || (unsigned)index >= jams.size())
        return -1;
    // A copy by value, because addJam below pushes to the vector and may move its elements, which
    // would leave a reference dangling.
    const auto copy = jams[(size_t)index];
    auto candidate = copy.name + " copy";
    // The first copy of "Blues" is "Blues copy", the next "Blues copy 2", then "Blues copy 3".
    for (int n = 2; findJamIndex (candidate) >= 0; ++n)
        candidate = copy.name + " copy " + juce::String (n);
    const auto source = getJamFolder (copy.name);

    const auto added = addJam (candidate, {});
    if (added < 0)
        return -1;
    // Set directly because updateJam keeps the group of the entry it changes; the save inside
    // updateJam then writes it too.
    jams[(size_t)added].group = copy.group;
    // The new entry keeps its own name and storage id and takes the remaining settings from the
    // source.
    if (!updateJam (added, copy))
    {
        deleteJam (added);
        return -1;
    }
    const auto destination = getJamFolder (candidate);
    // A source without a folder gives a duplicate with settings only, which still counts as
    // success.
    if (source.isDirectory() && destination.isDirectory())
    {
        for (const auto& file : source.findChildFiles (juce::File::findFiles, false, "*"))
        {
            // Only regular files are copied: a link would carry another folder's file along.
            if (!isRegularFile (file))
                continue;
            if (!file.copyFileTo (destination.getChildFile (file.getFileName())))
            {
                // A half-copied duplicate is removed as a whole, entry and folder, rather than
                // left without some of its audio.
                deleteJam (findJamIndex (candidate));
                return -1;
            }
        }
    }
    return findJamIndex (candidate);
}

juce::File RiffManager::discardDeletedFolder (const juce::File& trash, const juce::File& originalPlace)
{
    // The search goes into subfolders but not through linked ones. A tree holding only empty
    // folders counts as empty and is deleted outright; if that fails, the folder itself is
    // returned as the place where it remains.
    if (trash.findChildFiles (juce::File::findFiles, true, "*", juce::File::FollowSymlinks::no).isEmpty())
        return trash.deleteRecursively() ? juce::File() : trash;
    return Trash::moveToTrashOrKeepAside (trash, originalPlace);
}

bool RiffManager::removeEntryFolder (const juce::File& root, const juce::File& folder,
                                     const juce::String& logWord, const std::function<bool()>& removeAndSave,
                                     const std::function<void()>& undo)
{
    // The folder must lie strictly inside the root. Moving the root itself would take every
    // entry's media along, and a link could lead the move outside the library.
    if (folder == juce::File() || folder == root || !folder.isAChildOf (root) || root.isSymbolicLink() ||
        folder.isSymbolicLink())
        return false;
    const auto trash = trashPathIn (root, folder);
    // A folder still set aside under this name blocks the delete, so two sets of files are never
    // mixed.
    if (trash.exists())
        return false;
    // A missing folder does not stop the delete: the entry is then removed from the index and
    // nothing is moved.
    const bool moved = folder.isDirectory();
    // The move comes before the save, so a folder that cannot be moved leaves the index untouched.
    if (moved && !folder.moveFileTo (trash))
        return false;
    if (!removeAndSave())
    {
        // Memory is restored first, then the folder returns to its old name, where the restored
        // entry looks for it.
        undo();
        if (moved && trash.exists())
            trash.moveFileTo (folder);
        return false;
    }
    // Reached only once the index no longer lists the entry; until then the files must stay
    // recoverable under the set-aside name.
    deletedMediaPlace = moved ? discardDeletedFolder (trash, folder) : juce::File();
    // Leftover files are only noted in the log, because the entry is already gone from the saved
    // index and the delete has succeeded.
    if (trash.exists())
        CrashReporter::note (logWord + " media cleanup remains at: " + trash.getFullPathName());
    return true;
}

bool RiffManager::deleteJam (int index)
{
    TONVIK_ASSERT_MESSAGE_THREAD();
    if ((unsigned)index >= jams.size() || !jamsWritable)
        return false;
    // The whole list is kept, so that undo puts the jam back at its old position and no other
    // index shifts.
    const auto savedJams = jams;
    const auto savedSelection = selectedJam;
    deletedMediaPlace = juce::File();
    return removeEntryFolder (
        getJamsRoot(), getJamFolder (jams[(size_t)index].name), "Jam",
        [&]
        {
            jams.erase (jams.begin() + index);
            // The selection keeps pointing at the same jam: with 3 selected, deleting 1 makes it
            // 2, deleting 3 clears it to -1, and deleting 5 leaves it alone.
            if (selectedJam == index)
                selectedJam = -1;
            else if (index < selectedJam)
                --selectedJam;
            return saveJamsToDisk();
        },
        [&]
        {
            jams = savedJams;
            selectedJam = savedSelection;
        });
}

bool RiffManager::deleteRiff (int index)
{
    TONVIK_ASSERT_MESSAGE_THREAD();
    if ((unsigned)index >= riffs.size() || !riffsWritable)
        return false;
    // Kept for undo, as in deleteJam, with the selection that belongs to this list.
    const auto savedRiffs = riffs;
    const auto savedSelection = selectedRiff;
    deletedMediaPlace = juce::File();
    return removeEntryFolder (
        getRiffsRoot(), getRiffFolder (riffs[(size_t)index].name), "Riff",
        [&]
        {
            riffs.erase (riffs.begin() + index);
            // Indexes above the erased riff move down by one, so a selection there moves with
            // them.
            if (selectedRiff == index)
                selectedRiff = -1;
            else if (index < selectedRiff)
                --selectedRiff;
            return saveRiffsToDisk();
        },
        [&]
        {
            riffs = savedRiffs;
            selectedRiff = savedSelection;
        });
}

bool RiffManager::setJamGroup (int index, const juce::String& givenGroup)
{
    TONVIK_ASSERT_MESSAGE_THREAD();
    if (!jamsWritable || (unsigned)index >= jams.size())
        return false;
    auto group = givenGroup.trim();
    // These two names are refused in any letter case. An empty group is allowed and clears the
    // jam's group.
    if (group.equalsIgnoreCase ("All sessions") || group.equalsIgnoreCase ("Ungrouped"))
        return false;
    // Takes over the spelling already in use, so "blues" joins an existing "Blues" instead of
    // standing beside it.
    for (const auto& jam : jams)
        if (jam.group.equalsIgnoreCase (group))
        {
            group = jam.group;
            break;
        }
    auto& jam = jams[(size_t)index];
    // An unchanged group counts as success without writing the file.
    if (jam.group == group)
        return true;
    const auto old = jam.group;
    jam.group = group;
    if (!saveJamsToDisk())
    {
        jam.group = old;
        return false;
    }
    return true;
}

juce::StringArray RiffManager::getJamGroups() const
{
    juce::StringArray groups;
    // Groups that differ only in letter case appear once, in the spelling of the first jam that
    // has them.
    for (const auto& jam : jams)
        if (jam.group.isNotEmpty() && !groups.contains (jam.group, true))
            groups.add (jam.group);
    groups.sort (true);
    return groups;
}

bool RiffManager::updateJam (int index, const Jam& given)
{
    TONVIK_ASSERT_MESSAGE_THREAD();
    if ((unsigned)index >= jams.size())
        return false;
    // A beat the reader would refuse never reaches the file.
    for (const auto* beat : {&given.beatA, &given.beatB})
    {
        // An empty beat has nothing to parse and is accepted.
        BeatProject parsed;
        if (beat->isNotEmpty() && BeatProject::parse (*beat, parsed).failed())
            return false;
    }
    auto& jam = jams[(size_t)index];
    const auto stored = jam;
    // The whole record is replaced, then the identity is put back. The given jam may therefore be
    // a copy of another entry, as in duplicateJam, without taking over its name or folder.
    jam = given;
    jam.name = stored.name;
    jam.storageId = stored.storageId;
    jam.legacyFolder = stored.legacyFolder;
    jam.group = stored.group;
    // An empty generation means the caller has none to give, so the stored one is kept rather than
    // erased.
    if (given.audioGeneration.isEmpty())
        jam.audioGeneration = stored.audioGeneration;
    if (!saveJamsToDisk())
    {
        jam = stored;
        return false;
    }
    return true;
}

bool RiffManager::rewritePresetLinks (const juce::String& oldName, const juce::String& newName)
{
    TONVIK_ASSERT_MESSAGE_THREAD();
    const auto from = oldName.trim();
    const auto to = newName.trim();
    if (from.isEmpty() || to.isEmpty() || from == to || !jamsWritable)
        return false;
    std::vector<size_t> linked;
    // The indexes are remembered because a failed save must restore only these jams. Searching for
    // the new name afterwards would also hit jams that had that preset before.
    for (size_t i = 0; i < jams.size(); ++i)
        if (jams[i].preset == from)
            linked.push_back (i);
    if (linked.empty())
        return false;
    for (auto i : linked)
        jams[i].preset = to;
    if (saveJamsToDisk())
        return true;
    for (auto i : linked)
        jams[i].preset = from;
    return false;
}

bool RiffManager::updateRiff (int index, const Riff& given)
{
    TONVIK_ASSERT_MESSAGE_THREAD();
    if ((unsigned)index >= riffs.size())
        return false;
    auto& riff = riffs[(size_t)index];
    const auto stored = riff;
    // As in updateJam, everything is taken over except the name and the fields that lead to the
    // folder.
    riff = given;
    riff.name = stored.name;
    riff.storageId = stored.storageId;
    riff.legacyFolder = stored.legacyFolder;
    if (given.audioGeneration.isEmpty())
        riff.audioGeneration = stored.audioGeneration;
    if (!saveRiffsToDisk())
    {
        riff = stored;
        return false;
    }
    return true;
}

RiffManager::Jam RiffManager::captureJamFromRecorder (const RiffRecorder& recorder)
{
    using R = RiffRecorder;
    // Names, tempo, meter and fullSetup are not read from the recorder and keep the defaults of
    // the struct, such as 120 bpm in 4/4.
    Jam jam;
    jam.beatA = recorder.getCustomBeatJson (R::sectionA);
    jam.beatB = recorder.getCustomBeatJson (R::sectionB);
    jam.barsA = recorder.getBars (R::sectionA);
    jam.barsB = recorder.getBars (R::sectionB);
    jam.keptA = recorder.getKeptSeconds (R::sectionA);
    jam.keptB = recorder.getKeptSeconds (R::sectionB);
    jam.styleA = recorder.getStyle (R::sectionA);
    jam.styleB = recorder.getStyle (R::sectionB);
    jam.hasA = recorder.hasSection (R::sectionA);
    jam.hasB = recorder.hasSection (R::sectionB);
    jam.playMode = recorder.getPlayMode();
    jam.drumsA = recorder.isDrumsEnabled (R::sectionA);
    jam.drumsB = recorder.isDrumsEnabled (R::sectionB);
    jam.drumKit = recorder.getDrumKit();
    jam.twoParts = recorder.isSectionBEnabled();
    jam.looping = recorder.isLooping();
    jam.loopDb = recorder.getLoopLevelDb();
    jam.drumDb = recorder.getDrumLevelDb();
    jam.armA = recorder.isSectionArmed (R::sectionA);
    jam.armB = recorder.isSectionArmed (R::sectionB);
    jam.countIn = recorder.getCountInBars();
    jam.activePart = recorder.getActiveSection();
    return jam;
}

void RiffManager::applyJamSettingsToRecorder (RiffRecorder& recorder, const Jam& jam)
{
    using R = RiffRecorder;
    recorder.setStyle (R::sectionA, jam.styleA);
    recorder.setStyle (R::sectionB, jam.styleB);
    recorder.setCustomBeat (R::sectionA, jam.beatA);
    recorder.setCustomBeat (R::sectionB, jam.beatB);
    // Must come before the play mode and the active part, since both choices below ask whether
    // part B is enabled.
    recorder.setSectionBEnabled (jam.twoParts);
    // With one part the mode is onlyA whatever the jam says; otherwise a stored value outside 0 to
    // 2 is clamped.
    const auto playMode =
        recorder.isSectionBEnabled() ? (R::PlayMode)juce::jlimit (0, 2, jam.playMode) : R::onlyA;
    if (playMode != recorder.getPlayMode())
        recorder.setPlayMode (playMode);
    recorder.setDrumsEnabled (R::sectionA, jam.drumsA);
    recorder.setDrumKit (jam.drumKit);
    recorder.setDrumsEnabled (R::sectionB, jam.drumsB);
    recorder.setLooping (jam.looping);
    recorder.setLoopLevelDb (jam.loopDb);
    recorder.setDrumLevelDb (jam.drumDb);
    recorder.setSectionArmed (R::sectionA, jam.armA);
    recorder.setSectionArmed (R::sectionB, jam.armB);
    recorder.setCountInBars (jam.countIn);
    // Any positive value selects part B, but only while B is enabled.
    const auto active =
        recorder.isSectionBEnabled() ? (R::Section) (jam.activePart > 0 ? 1 : 0) : R::sectionA;
    if (active != recorder.getActiveSection())
        recorder.setActiveSection (active);
}

bool RiffManager::keptAgrees (const Jam& jam, int section)
{
    const auto kept = section == 1 ? jam.keptB : jam.keptA;
    const auto qn = PartBars::quarterNotesPerBar (jam.numerator, jam.denominator);
    // A kept length of 0 is not stored and never agrees. For example, 8 seconds at 120 bpm in 4/4
    // make four bars of 2 seconds, which agrees with a stored 4.
    return jam.fullSetup && kept > 0.0 &&
           PartBars::barsFor (kept, jam.bpm, qn) == (section == 1 ? jam.barsB : jam.barsA);
}

bool RiffManager::sizePartsForEdit (const Jam& before, Jam& after,
                                    const std::function<double (int section)>& audioSeconds)
{
    // Only a jam that ends up in SONG mode with a full setup is sized; leaving LOOPER mode passes
    // this test.
    if (!after.fullSetup || after.looperMode)
        return false;
    const auto qnBefore = PartBars::quarterNotesPerBar (before.numerator, before.denominator);
    const auto qnAfter = PartBars::quarterNotesPerBar (after.numerator, after.denominator);
    const auto leavesLooper = before.looperMode;
    // Meters are compared by their length in quarter notes, as that is what decides how long a bar
    // lasts.
    if (!leavesLooper && before.bpm == after.bpm && qnBefore == qnAfter)
        return false;
    double seconds[2] = {audioSeconds (0), audioSeconds (1)};
    // Taken from the edit as it was handed in, so the result tells whether this method changed it,
    // not whether the edit differs from the jam before.
    const auto changedFrom = std::make_pair (after.bpm, std::make_pair (after.barsA, after.barsB));
    // A tempo changed by the edit itself wins; only an untouched one is derived from the loop.
    if (leavesLooper && before.bpm == after.bpm)
    {
        const auto reference = seconds[0] > 0.0 ? 0 : 1;
        double bpm = 0.0;
        int bars = 0;
        // When no tempo can be found the old one stays. The bars found here are not used, since
        // the loop below counts them for both parts at the final tempo.
        if (seconds[reference] > 0.0 && PartBars::songTempoFromLoop (seconds[reference], qnAfter, bpm, bars))
            after.bpm = bpm;
    }
    for (int s = 0; s < 2; ++s)
    {
        // Written as a negation so that an unknown (negative) length, zero and NaN all leave the
        // part's bars alone.
        if (!(seconds[s] > 0.0))
            continue;
        // A loop in SONG mode plays its bars at most, a free loop all of its audio.
        auto kept = seconds[s];
        // Picks the seconds to fit. For example, 10 seconds of audio with 4 bars at 120 bpm in 4/4
        // and no agreeing kept length give 4 * 60 / 120 * 4 = 8 seconds; at 90 bpm those fill 3
        // bars. The lower limit of 1 bpm avoids a division by zero.
        if (!before.looperMode && keptAgrees (before, s))
            kept = s == 0 ? before.keptA : before.keptB;
        else if (!before.looperMode && before.fullSetup)
            kept = juce::jmin (kept, (s == 0 ? before.barsA : before.barsB) * 60.0 /
                                         juce::jmax (before.bpm, 1.0) * qnBefore);
        (s == 0 ? after.barsA : after.barsB) = PartBars::barsFor (kept, after.bpm, qnAfter);
    }
    return changedFrom != std::make_pair (after.bpm, std::make_pair (after.barsA, after.barsB));
}
