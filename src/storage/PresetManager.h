#pragma once

#include "engine/rig/RigLibraryFile.h"
#include "engine/rig/RigPreset.h"
#include "storage/PresetTextCache.h"

#include <juce_core/juce_core.h>

#include <map>
#include <memory>
#include <optional>

// The store of the active profile's preset library, presets.xml: presets in library order,
// groups, favourites, recents and the ungrouped label. The FX plug-in writes the same file from
// another process; both sides write only under the library lock, and before this store rewrites
// the file it takes in every preset the other side added, changed or deleted since this store
// last read or wrote it, unless this store changed that preset too. Used on the message thread;
// a save snapshot may save on the session writer thread.
class PresetManager
{
public:
    static constexpr int maxPresets = RigLibraryFile::maxPresets;
    static constexpr juce::int64 maxFileBytes = RigLibraryFile::maxFileBytes;
    static constexpr int maxRecents = 3;

    // An empty folder means the active profile folder, looked up anew at every use.
    explicit PresetManager (const juce::File& folder);
    PresetManager (const juce::File& folder, bool loadNow);
    ~PresetManager();

    juce::File libraryFile() const;
    static juce::File getPresetFile();

    // All or nothing: a refused file changes nothing in memory and makes the store not writable.
    void loadFromDisk();
    void reloadFromDisk();
    // Merges what the other side changed, then rewrites the file; false leaves it as it was.
    bool saveToDisk();
    bool changedOnDisk() const;
    void rememberDiskStamp();

    bool isWritable() const { return writable; }
    juce::int64 getRevision() const { return revision; }
    juce::String getUngroupedLabel() const { return ungroupedLabel; }

    int getNumPresets() const { return presets.size(); }
    int getNumGroups() const { return groups.size(); }
    juce::String getPresetName (int index) const;
    juce::String getPresetGroup (int index) const;
    const RigPreset* getPreset (int index) const;
    juce::String getGroupName (int index) const;
    int findGroupIndex (const juce::String& name) const;
    juce::Array<int> getPresetIndexesInGroup (const juce::String& group) const;
    bool presetUsesScenes (int index) const;
    juce::String getSceneName (int preset, int scene) const;
    bool isFavorite (int index) const;
    juce::Array<int> getFavoriteIndexes() const;
    // The first preset whose name equals this one exactly, or -1.
    int findPreset (const juce::String& name) const { return indexOfName (name); }
    // True when the last change could not be written (a refused library, a full disk): the
    // change was undone in memory, so nothing seems saved that would be gone at the next start.
    bool lastWriteFailed() const { return writeFailed; }

    // The index of the stored preset, or -1 (then presets and groups are as before). The one
    // edit that a save snapshot also makes, on the thread that saves it.
    int savePreset (RigPreset preset);
    // False, with nothing changed, for an invalid index or when the library could not be written.
    bool deletePreset (int index);
    // -1 for a refused name or when the library could not be written (lastWriteFailed tells).
    int renamePreset (int index, const juce::String& newName);
    bool setPresetGroup (int index, const juce::String& group);
    // False for a refused name or when the library could not be written (lastWriteFailed tells).
    bool setSceneName (int preset, int scene, const juce::String& name);
    int addGroup (const juce::String& name);
    int renameGroup (int index, const juce::String& newName);
    bool deleteGroup (int index);
    bool setUngroupedLabel (const juce::String& label);
    // False when the library could not be written; the mark is then as before.
    bool toggleFavorite (int index);

    juce::File recentsFile() const;
    void saveRecents();
    void addRecent (int index);
    juce::Array<int> getRecentIndexes() const;

    // The last session and the last scene, in the store's folder.
    juce::File sessionFile() const;
    static juce::File getLastSessionFile();
    // presetModified: the rig holds edits not saved to the selected preset.
    bool saveLastSession (const RigPreset& rig, bool outputMuted, const juce::String& selectedPreset,
                          bool presetModified = false);
    bool saveLastSceneSelection (int scene);
    bool loadLastSession (RigPreset& rig, bool& outputMuted, juce::String& selectedPreset,
                          bool* presetModified = nullptr);

    // A detached copy on the library file's folder that can save on another thread.
    std::unique_ptr<PresetManager> createSaveSnapshot();
    // Takes over the snapshot's library after its save; the revision and cache stay.
    void adoptSavedLibrary (PresetManager& snapshot);

private:
    juce::File folderForFiles() const;
    void ensureGroupExists (const juce::String& group);
    void removeTrackedName (const juce::String& name);
    void renameTrackedName (const juce::String& oldName, const juce::String& newName);
    void pruneNameLists();
    juce::Array<int> indexesFromNames (const juce::StringArray& names) const;
    int indexOfName (const juce::String& name) const;
    void mergeExternalPresets();
    bool writeLibrary();
    void forgetRemovedName (const juce::String& name);
    void rememberRemovedName (const juce::String& name);

    // What an edit may change, kept so that an edit whose write fails can be undone.
    struct Lists
    {
        juce::Array<RigPreset> presets;
        juce::StringArray groups, favorites, recents, removedNames;
        // A save of one preset keeps only what it replaces (a copy of every preset's state would
        // cost a large library more than its write): the preset of changedName as it was, or
        // none when the save added one there.
        bool onePresetOnly = false;
        juce::String changedName;
        std::optional<RigPreset> replaced;
    };
    Lists keepLists() const { return {presets, groups, favorites, recents, removedNames, false, {}, {}}; }
    Lists keepListsForOnePreset() const
    {
        return {{}, groups, favorites, recents, removedNames, true, {}, {}};
    }
    // Saves; on failure puts the lists back, keeping what the save took in from the file.
    bool saveOrRestore (const Lists& before);

    juce::File folder;
    juce::Array<RigPreset> presets;
    juce::StringArray groups;
    juce::StringArray favorites;
    juce::StringArray recents;
    juce::int64 revision = 0;
    std::shared_ptr<PresetTextCache> textCache;
    juce::String ungroupedLabel{"Ungrouped"};
    bool writable = true;
    bool writeFailed = false;
    juce::int64 diskModified = 0;
    juce::int64 diskSize = -1;

    // Presets taken from the file by the save in progress, and the names it removed because the
    // file no longer has them, so a failed save keeps what it took.
    juce::Array<RigPreset> mergedBySave;
    juce::StringArray removedBySave;
    // The preset savePreset is saving: the user's save of it wins over the file's copy.
    juce::String presetBeingSaved;
    // Each preset's content hash as the file held it when this store last read or wrote it: the
    // merge takes what the other side changed since only where this store's copy still has it.
    std::map<juce::String, juce::uint64> fileHashes;
    std::map<juce::String, juce::uint64> hashesBeingWritten;
    // Names deleted or renamed away while a save snapshot was alive: that snapshot may write
    // them back into the file, and the next merge must not take them in again.
    juce::StringArray removedNames;
    // Shared with every snapshot taken from this store; its use count tells whether one lives.
    std::shared_ptr<int> snapshotToken = std::make_shared<int> (0);

    // Which cache entry each preset's text in the file came from, as of the last write (at
    // writtenRevision: every other edit path saves and so moves the revision on). A save of one
    // preset hands the others' stamps to the write, which then skips rebuilding their skeletons.
    std::map<juce::String, juce::uint64> writtenStamps;
    juce::int64 writtenRevision = -1;
    std::map<juce::String, juce::uint64> unchangedSinceWrite;
    std::map<juce::String, juce::uint64> stampsBeingWritten;

    JUCE_DECLARE_NON_COPYABLE (PresetManager)
};
