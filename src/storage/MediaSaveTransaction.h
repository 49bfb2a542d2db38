#pragma once

#include <juce_core/juce_core.h>

#include <functional>
#include <memory>
#include <vector>

// Replaces or removes several files of one folder as a unit (a jam's A.wav and B.wav). A journal written
// before any target changes lets the next load finish or undo a save that a crash interrupted,
// depending on whether the caller had recorded the save's generation.
class MediaSaveTransaction
{
public:
    struct Entry
    {
        juce::File target;
        // None for a target that the save takes away.
        std::unique_ptr<juce::TemporaryFile> temporary;
        // The file it replaces was not the looper's (found at the part's place, not claimed by the
        // jam): it goes to the Trash like a removed file instead of being dropped.
        bool keepReplaced = false;
        bool hadPrevious = false;
        bool previousMoved = false;
        bool installed = false;
    };

    explicit MediaSaveTransaction (const juce::File& folder);
    ~MediaSaveTransaction();

    MediaSaveTransaction (const MediaSaveTransaction&) = delete;
    MediaSaveTransaction& operator= (const MediaSaveTransaction&) = delete;

    juce::String getGeneration() const { return generation; }

    // A new temporary file beside the target; the caller writes the new content into it.
    // keepReplaced: the file it replaces is kept (Trash) like a removed one.
    juce::File stageFileFor (const juce::File& target, bool keepReplaced = false);
    // The target goes with the save: moved aside at the commit like a replaced file, moved to the
    // Trash by finish (kept aside in the folder where no trash takes it), put back by rollback or by
    // the recovery of an unrecorded save.
    void stageRemovalOf (const juce::File& target);

    // Journals and installs every staged file; true when all are in place.
    bool commitFiles();
    // After the caller recorded the generation: drops the journal and the backups.
    void finish();
    // The files finish kept aside in the folder because no trash took them.
    const juce::Array<juce::File>& getKeptAside() const { return keptAside; }
    // After a commit that the caller could not record: puts the old files back.
    void rollback();

    static juce::File backupFor (const juce::File& target);
    static void restore (const juce::File& target, bool hadPrevious);
    // Finishes (generation matches the journal) or undoes an interrupted save in the folder.
    static void recover (const juce::File& folder, const juce::String& recordedGeneration);

    // Deletes part files staged by a save that never reached its commit (the app died first).
    static void removeStaleStaging (const juce::File& folder);

    // Called at each step of a commit and a finish; tests stop a save there to kill it.
    static std::function<void (const juce::String& step)> stepHook;

    static constexpr const char* journalName = ".tonvik-save-pending.xml";

private:
    juce::File folder;
    juce::String generation;
    std::vector<Entry> entries;
    juce::Array<juce::File> keptAside;
    bool committed = false;
    bool finished = false;
};
