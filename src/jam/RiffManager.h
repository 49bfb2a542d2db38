#pragma once

#include "jam/RiffRecorder.h"

#include <juce_core/juce_core.h>

#include <vector>

// The jam library: the user's saved jams in jams.xml and the older riffs in riffs.xml, each entry
// with one media folder holding A.wav and B.wav. A file it cannot use (unreadable, too large, of
// a newer version or failing validation) is neither loaded nor written until the next load, so
// it is never overwritten. Names are compared ignoring letter case everywhere, as the reader does.
// Message thread only.
class RiffManager
{
public:
    struct Jam
    {
        juce::String name, storageId, legacyFolder, group, beatA, beatB;
        bool fullSetup = false;
        juce::String preset;
        double bpm = 120.0;
        int numerator = 4;
        int denominator = 4;
        bool fills = true;
        int sceneA = -1, sceneB = -1;
        bool looperMode = false;
        bool recEndsInDub = false;
        juce::StringArray partNames{"Verse", "Chorus"};
        bool leadIn = true;
        int barsA = 4, barsB = 4;
        // The seconds each part keeps (its take, crop point or lengthened bars); 0: not stored.
        double keptA = 0.0, keptB = 0.0;
        int styleA = 0, styleB = 1;
        bool hasA = false, hasB = false;
        juce::String audioNameA, audioNameB, audioGeneration;
        int playMode = 0;
        bool drumsA = true;
        int drumKit = 1;
        bool drumsB = true;
        bool twoParts = true;
        bool looping = true;
        float loopDb = -8.0f, drumDb = -10.0f;
        bool armA = true, armB = false;
        int countIn = 1;
        int activePart = 0;
    };

    struct Riff
    {
        juce::String name, storageId, legacyFolder;
        int barsA = 4, barsB = 4;
        int styleA = 0, styleB = 1;
        bool hasA = false, hasB = false;
        juce::String audioNameA, audioNameB, audioGeneration;
    };

    static constexpr juce::int64 maxIndexBytes = 8 * 1024 * 1024;
    static constexpr int maxEntries = 10000;

    explicit RiffManager (const juce::File& baseFolder = {});

    void loadFromDisk();
    void loadRiffsFromDisk();
    void loadJamsFromDisk();
    juce::File getRiffIndexFile() const;
    juce::File getJamIndexFile() const;
    juce::File getRiffsRoot() const;
    juce::File getJamsRoot() const;
    bool saveRiffsToDisk();
    bool saveJamsToDisk();
    bool saveToDisk();

    int getNumJams() const { return (int)jams.size(); }
    int getNumRiffs() const { return (int)riffs.size(); }
    const Jam* getJam (int index) const;
    const Riff* getRiff (int index) const;
    juce::String getJamName (int index) const;
    juce::String getRiffName (int index) const;
    int findJamIndex (const juce::String& name) const;
    // The jam with this storage id; -1 for none or an empty id.
    int findJamByStorageId (const juce::String& storageId) const;
    int findRiffIndex (const juce::String& name) const;
    int getSelectedJamIndex() const { return selectedJam; }
    int getSelectedRiffIndex() const { return selectedRiff; }
    bool setSelectedJamIndex (int index);
    bool setSelectedRiffIndex (int index);
    bool setLastLoadedJamIndex (int index);
    int getLastLoadedJamIndex() const;
    juce::StringArray getUnreadableIndexFiles() const;

    // Media folders.
    juce::File getJamFolder (const juce::String& name) const;
    juce::File getRiffFolder (const juce::String& name) const;
    juce::File getJamSectionFile (const juce::String& name, RiffRecorder::Section section) const;
    juce::File getRiffSectionFile (const juce::String& name, RiffRecorder::Section section) const;
    juce::File getSectionFile (const juce::String& name, RiffRecorder::Section section) const
    {
        return getRiffSectionFile (name, section);
    }

    // Operations: an index or true on success, -1 or false on refusal (memory and disk unchanged).
    int addJam (const juce::String& name, const juce::String& group);
    int renameJam (int index, const juce::String& newName);
    int duplicateJam (int index);
    // The entry's folder goes to the Trash, or aside in the media folder where no trash takes it.
    bool deleteJam (int index);
    // Where the last deleteJam or deleteRiff put the entry's files: in a trash, aside beside the
    // other entries' folders, or none (no files, or they could not be moved).
    juce::File getDeletedMediaPlace() const { return deletedMediaPlace; }
    bool setJamGroup (int index, const juce::String& group);
    juce::StringArray getJamGroups() const;
    bool updateJam (int index, const Jam& jam);
    // Links to a renamed preset follow it (exact match on the trimmed old name), saved at once;
    // true when a link changed and was saved. A failed save leaves every entry as it was.
    bool rewritePresetLinks (const juce::String& oldName, const juce::String& newName);
    static Jam captureJamFromRecorder (const RiffRecorder& recorder);
    static void applyJamSettingsToRecorder (RiffRecorder& recorder, const Jam& jam);
    // An edit's bars for the parts with audio, by the rule every path shares (PartBars): a jam that
    // leaves LOOPER mode without a tempo of its own takes the tempo its loop A (else B) fits, as the
    // Jam window's switch gives it, and a jam in SONG mode whose tempo or meter changes gets the bars
    // its loops fill at the new ones. audioSeconds: a part's audio before the edit (its file, or the
    // loaded jam's take), negative when not known; such a part keeps its bars. True when the edit's
    // tempo or bars changed.
    static bool sizePartsForEdit (const Jam& before, Jam& after,
                                  const std::function<double (int section)>& audioSeconds);
    // The part's stored kept length still gives its stored bars at the jam's tempo and meter (an
    // edit of the bars alone, from an older version or by hand, leaves it behind).
    static bool keptAgrees (const Jam& jam, int section);

    int addRiff (const juce::String& name);
    int renameRiff (int index, const juce::String& newName);
    bool deleteRiff (int index);
    bool updateRiff (int index, const Riff& riff);

    // Disposes of an entry's folder moved aside by a delete: one holding any file goes to the Trash,
    // or stays aside where no trash takes it (a take is never deleted outright). The place it went,
    // or none when it was empty and is gone.
    static juce::File discardDeletedFolder (const juce::File& trash, const juce::File& originalPlace);

    // The safe folder name of a text, empty when refused.
    static juce::String safeFolderName (const juce::String& text);
    // Reads the full setup of one JAM element (also the autosave fingerprint's reader).
    static void readFullSetup (const juce::XmlElement& element, Jam& jam);
    static void writeFullSetup (juce::XmlElement& element, const Jam& jam);

private:
    struct EntryKey
    {
        juce::String name, storageId, legacyFolder;
    };
    juce::File folderFor (const juce::File& root, const EntryKey& key, const std::vector<EntryKey>& others,
                          bool jamList) const;
    std::vector<EntryKey> jamKeys() const;
    std::vector<EntryKey> riffKeys() const;
    // Making an entry's folder then would make the missing media folder again on the local disk,
    // where the media layout's migration later moves its content one level down.
    bool mediaFolderMissing() const;
    bool removeEntryFolder (const juce::File& root, const juce::File& folder, const juce::String& logWord,
                            const std::function<bool()>& removeAndSave, const std::function<void()>& undo);

    juce::File baseFolder;
    std::vector<Riff> riffs;
    std::vector<Jam> jams;
    int selectedRiff = -1;
    int selectedJam = -1;
    juce::String lastLoadedJamId, lastLoadedJamName;
    bool riffsWritable = true;
    bool jamsWritable = true;
    juce::File deletedMediaPlace;
};
