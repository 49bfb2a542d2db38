/*
 * Replaces or removes a set of files in one folder so that they change together or go back
 * together. Files are staged first; commitFiles then writes a journal, moves each old file to a
 * backup name and installs the new ones, and finish clears the backups and the journal. Destroying
 * a committed transaction before finish rolls it back. After a crash, recover does the same work
 * from the journal alone, and the generation its caller recorded decides whether the save is
 * completed or undone.
 */
#include "storage/MediaSaveTransaction.h"

#include "core/AtomicFile.h"
#include "core/XmlFile.h"
#include "platform/Trash.h"

namespace
{
constexpr juce::int64 maxJournalBytes = 65536;

juce::File journalIn (const juce::File& folder)
{
    return folder.getChildFile (MediaSaveTransaction::journalName);
}

// Recovery only ever touches the two part files of a jam, whatever the journal names.
bool isRecoverableName (const juce::String& name)
{
    return name == "A.wav" || name == "B.wav";
}

// A file the save removes or replaces on the caller's word outlives the save (Trash or aside).
bool isKept (const MediaSaveTransaction::Entry& entry)
{
    return entry.temporary == nullptr || entry.keepReplaced;
}

// Without a backup the target is left alone: it may be the old file itself, never moved aside.
bool putBackupInPlace (const juce::File& target)
{
    const auto backup = MediaSaveTransaction::backupFor (target);
    if (!backup.existsAsFile())
        return false;
    return AtomicFile::moveDurably (backup, target);
}
} // namespace

std::function<void (const juce::String&)> MediaSaveTransaction::stepHook;

namespace
{
void reachedStep (const juce::String& step)
{
    if (MediaSaveTransaction::stepHook)
        MediaSaveTransaction::stepHook (step);
}
} // namespace

// The fresh generation goes into the journal, where recover compares it with the one its caller
// recorded.
MediaSaveTransaction::MediaSaveTransaction (const juce::File& folderToSave)
    : folder (folderToSave), generation (juce::Uuid().toDashedString())
{
}

// Before commitFiles there is nothing in the folder to undo but the stages, and each TemporaryFile
// deletes its own.
MediaSaveTransaction::~MediaSaveTransaction()
{
    if (committed && !finished)
        rollback();
}

// The caller writes the new content into the returned file before commitFiles. TemporaryFile
// places it beside the target, so installing it is a move within one folder.
juce::File MediaSaveTransaction::stageFileFor (const juce::File& target, bool keepReplaced)
{
    Entry entry;
    entry.target = target;
    entry.keepReplaced = keepReplaced;
    entry.temporary = std::make_unique<juce::TemporaryFile> (target);
    const auto file = entry.temporary->getFile();
    entries.push_back (std::move (entry));
    return file;
}

// With no temporary, commitFiles moves the target aside and puts nothing in its place.
void MediaSaveTransaction::stageRemovalOf (const juce::File& target)
{
    Entry entry;
    entry.target = target;
    entries.push_back (std::move (entry));
}

bool MediaSaveTransaction::commitFiles()
{
    if (committed || entries.empty())
        return false;

    // Checked before anything on disk changes: each stage must have been written, and a target
    // must be a plain file or absent, not a folder.
    for (const auto& entry : entries)
        if ((entry.temporary != nullptr && !entry.temporary->getFile().existsAsFile()) ||
            (entry.target.exists() && !entry.target.existsAsFile()))
            return false;

    const auto journal = journalIn (folder);
    if (journal.exists())
    {
        // An empty generation means undo. If the journal survives that, its backups are still
        // needed, and this save would delete them below, so it is refused.
        recover (folder, {});
        if (journal.exists())
            return false;
    }

    // A backup from an earlier save would be taken for this one's by an undo. deleteFile also
    // succeeds where there is no file.
    for (const auto& entry : entries)
        if (!backupFor (entry.target).deleteFile())
            return false;

    juce::XmlElement root ("TONVIK_SAVE");
    root.setAttribute ("generation", generation);
    for (auto& entry : entries)
    {
        entry.hadPrevious = entry.target.existsAsFile();
        auto* file = root.createNewChildElement ("FILE");
        file->setAttribute ("name", entry.target.getFileName());
        file->setAttribute ("hadPrevious", entry.hadPrevious ? "1" : "0");
        file->setAttribute ("keep", isKept (entry) ? "1" : "0");
    }
    // Must be on disk before the first move; otherwise a crash would leave files moved aside with
    // no record of them.
    if (!AtomicFile::replaceWithText (journal, root.toString()))
        return false;
    reachedStep ("journal written");

    // Set before the moves, because rollback does nothing unless it is set and has to undo a
    // commit that stops halfway.
    committed = true;
    bool complete = true;
    // For an existing A.wav, the old file becomes A.wav.tonvik-previous and then the stage becomes
    // A.wav. The flags are set after each move succeeds, so if B.wav fails next, rollback knows
    // A.wav has to be reversed.
    for (auto& entry : entries)
    {
        if (entry.hadPrevious)
        {
            if (!AtomicFile::moveDurably (entry.target, backupFor (entry.target)))
            {
                complete = false;
                break;
            }
            entry.previousMoved = true;
            reachedStep ("moved aside " + entry.target.getFileName());
        }
        if (entry.temporary == nullptr)
            continue;
        if (!AtomicFile::moveDurably (entry.temporary->getFile(), entry.target))
        {
            complete = false;
            break;
        }
        entry.installed = true;
        reachedStep ("installed " + entry.target.getFileName());
    }

    if (complete)
        return true;
    rollback();
    return false;
}

void MediaSaveTransaction::finish()
{
    if (!committed || finished)
        return;
    // Set before the clean-up, so neither rollback nor the destructor can undo a finished save.
    finished = true;
    // Backups go before the journal: a crash between them still finds the journal to finish. A file
    // the save took away, or one it replaced that was not the looper's, goes to the Trash under its
    // own name (or aside in the folder), so a take the user emptied by mistake can still be found.
    for (const auto& entry : entries)
    {
        if (!entry.previousMoved)
            continue;
        if (isKept (entry))
        {
            const auto place = Trash::moveToTrashOrKeepAside (backupFor (entry.target), entry.target);
            // Only a file that ended up in the save's own folder is listed; one in the Trash is
            // not.
            if (place.getParentDirectory() == folder)
                keptAside.add (place);
        }
        else
            backupFor (entry.target).deleteFile();
    }
    reachedStep ("backups removed");
    journalIn (folder).deleteFile();
}

void MediaSaveTransaction::removeStaleStaging (const juce::File& folder)
{
    if (folder == juce::File() || !folder.isDirectory())
        return;
    // juce::TemporaryFile names a stage of A.wav "A_temp" + hex digits + ".wav".
    for (const auto& file :
         folder.findChildFiles (juce::File::findFiles, false, "*_temp*.wav", juce::File::FollowSymlinks::no))
    {
        const auto name = file.getFileNameWithoutExtension();
        const auto stem = name.upToFirstOccurrenceOf ("_temp", false, false);
        const auto digits = name.fromFirstOccurrenceOf ("_temp", false, false);
        // A_temp3f.wav is deleted, while A_template.wav, A_temp.wav and Song_temp3f.wav stay.
        // Stages of a save in progress match as well, so this must not run while one is open in
        // the folder.
        if ((stem == "A" || stem == "B") && digits.isNotEmpty() &&
            digits.containsOnly ("0123456789abcdefABCDEF-"))
            file.deleteFile();
    }
}

void MediaSaveTransaction::rollback()
{
    if (!committed || finished)
        return;
    finished = true;

    bool backupLeft = false;
    for (const auto& entry : entries)
    {
        // An entry the commit never reached still has its old file in place, which must not be
        // touched.
        if (!entry.installed && !entry.previousMoved)
            continue;
        if (entry.hadPrevious)
        {
            if (entry.previousMoved)
                putBackupInPlace (entry.target);
        }
        else
        {
            entry.target.deleteFile();
        }
        if (entry.previousMoved && backupFor (entry.target).exists())
            backupLeft = true;
    }

    // A backup that could not go back keeps the journal, so the next load retries the undo.
    if (!backupLeft)
        journalIn (folder).deleteFile();
}

// The name follows from the target alone, so recover can find the backup after a restart without
// the journal naming it.
juce::File MediaSaveTransaction::backupFor (const juce::File& target)
{
    return target.getSiblingFile (target.getFileName() + ".tonvik-previous");
}

void MediaSaveTransaction::restore (const juce::File& target, bool hadPrevious)
{
    if (!hadPrevious)
    {
        target.deleteFile();
        return;
    }
    putBackupInPlace (target);
}

void MediaSaveTransaction::recover (const juce::File& folder, const juce::String& recordedGeneration)
{
    if (folder == juce::File() || !folder.isDirectory())
        return;

    const auto journal = journalIn (folder);
    std::unique_ptr<juce::XmlElement> root;
    if (XmlFile::read (journal, maxJournalBytes, root) != XmlFile::ReadResult::ok ||
        !root->hasTagName ("TONVIK_SAVE"))
        return;

    // A match means the caller's record already belongs to this save, so only the clean-up is
    // left. No recorded generation, or a different one, undoes the save.
    const bool rollForward =
        recordedGeneration.isNotEmpty() && recordedGeneration == root->getStringAttribute ("generation");

    if (root->getChildByName ("FILE") == nullptr)
    {
        // With no entries there is nothing to undo, and a journal left here would stand in the way
        // of the next commitFiles.
        journal.deleteFile();
        return;
    }

    bool pending = false;
    for (auto* file : root->getChildWithTagNameIterator ("FILE"))
    {
        const auto name = file->getStringAttribute ("name");
        if (!isRecoverableName (name))
            continue;

        const auto target = folder.getChildFile (name);
        const auto backup = backupFor (target);
        if (rollForward)
        {
            if (file->getIntAttribute ("keep", 0) != 0)
            {
                if (backup.existsAsFile())
                    Trash::moveToTrashOrKeepAside (backup, target);
            }
            else
            {
                backup.deleteFile();
            }
            continue;
        }

        if (file->getIntAttribute ("hadPrevious", 0) != 0)
        {
            // No backup means that the old file was never moved aside or is already back, so a
            // repeated recovery changes nothing.
            if (backup.existsAsFile())
                putBackupInPlace (target);
            pending = pending || backup.exists();
        }
        else
        {
            // There was no file before the save, so whatever stands here was installed by it.
            target.deleteFile();
            pending = pending || target.exists();
        }
    }

    // An undo that could not be completed keeps the journal, so a later call can try again.
    if (rollForward || !pending)
        journal.deleteFile();
}
