/*
 * Moves media files from one root folder to another, either in two phases or directly. For the
 * two-phase way, copyForMove fills a Result and completeMove reads it to decide which originals
 * may be deleted, so the same Result has to be handed on and the new root stored between the two
 * calls; discardCopy undoes the first phase. Before that, targetFor, problemWith, takesInPlace and
 * problemTakingInPlace settle where the media may go, and an empty string from the two problem
 * functions means yes. moveMediaInto uses the direct way and then edits the old paths in a
 * profile's XML files as text.
 */
#include "storage/MediaFolderMover.h"

#include "core/AtomicFile.h"
#include "core/BoundedFileRead.h"
#include "core/Log.h"
#include "core/XmlFile.h"
#include "engine/rig/RigLibraryFile.h"
#include "storage/MediaFolderChoice.h"
#include "storage/StorageFileOps.h"
#include "storage/UserMediaPaths.h"
#include "storage/UserProfileManager.h"

#include <filesystem>
#include <memory>

namespace
{
// Stands in the destination root from before the first copy until completeMove or discardCopy
// deletes it. While it is there, files already in that root count as the remains of a copy that
// was cut off, so problemWith and copyForMove accept them and takesInPlace refuses the folder.
const juce::String markerName = ".tonvik-move-incomplete";
const juce::String layoutJournalName = ".tonvik-layout-pending";

// A profile file above 256 MiB fails the bounded read and keeps its old paths. The preset library
// has a limit of its own.
constexpr juce::int64 maxProfileFileBytes = 256LL * 1024 * 1024;

// All four are made, also those that received no file: mediaFolderThere recognises an unmarked
// root by the complete set even before anything is saved in it.
void createMediaFolders (const juce::File& root)
{
    for (auto* name : UserMediaPaths::mediaFolderNames)
        root.getChildFile (name).createDirectory();
}

// Links are left alone: an empty folder behind one is not part of the media tree.
void removeEmptyFolders (const juce::File& folder)
{
    if (!folder.isDirectory() || folder.isSymbolicLink())
        return;
    // Children go first, so a folder that held only empty folders is empty itself when it is
    // tested: an empty Jams/x/y goes as y, then x, then Jams.
    for (const auto& child : folder.findChildFiles (juce::File::findDirectories, false, "*"))
        removeEmptyFolders (child);
    if (StorageFileOps::isEmptyFolder (folder))
        folder.deleteFile();
}

void removeEmptyMediaFolders (const juce::File& root)
{
    for (auto* name : UserMediaPaths::mediaFolderNames)
        removeEmptyFolders (root.getChildFile (name));
}

std::function<void()> beforeDeletingOriginals;

// A file's size and modification time in nanoseconds (-1 when it cannot be read): a rewrite in the
// same second, to the same length (a dub of a jam part), still changes the time.
std::pair<juce::int64, juce::int64> stampOf (const juce::File& file)
{
    // The overloads that take an error code report a failure through it instead of throwing, so a
    // file that vanishes meanwhile becomes a stamp of -1 and not an exception.
    std::error_code error;
    const std::filesystem::path path (file.getFullPathName().toStdString());
    const auto size = std::filesystem::file_size (path, error);
    if (error)
        return {-1, -1};
    const auto time = std::filesystem::last_write_time (path, error);
    if (error)
        return {-1, -1};
    return {
        (juce::int64)size,
        (juce::int64)std::chrono::duration_cast<std::chrono::nanoseconds> (time.time_since_epoch()).count()};
}

// Follows a link at the folder itself, so a link to the media folder is compared as the folder it
// points to. A path where nothing exists is compared as written.
juce::String resolved (const juce::File& file)
{
    return file.exists() ? file.getLinkedTarget().getFullPathName() : file.getFullPathName();
}

bool sameFolder (const juce::File& a, const juce::File& b)
{
    return a == b || resolved (a) == resolved (b);
}

// Tested in both directions, as written and with links followed, because a copy between nested
// roots would write into the tree it reads or clean up inside the new one. Equal folders are not
// nested, since isAChildOf is strict; callers ask sameFolder for that.
bool nested (const juce::File& a, const juce::File& b)
{
    return a.isAChildOf (b) || b.isAChildOf (a) ||
           juce::File (resolved (a)).isAChildOf (juce::File (resolved (b))) ||
           juce::File (resolved (b)).isAChildOf (juce::File (resolved (a)));
}

// The write check every new media folder passes: made where missing, and a file written in it.
juce::String writeProblem (const juce::File& folder)
{
    if (!folder.isDirectory() && !folder.createDirectory())
        return "Tonvik can't create " + folder.getFullPathName() + ".";

    // Only creating a file proves that the folder takes writes; one on a read-only drive exists
    // all the same. TemporaryFile merely picks an unused hidden name next to the given one, and
    // nothing is on disk until create().
    juce::TemporaryFile probe (folder.getChildFile ("tonvik-write-test.tmp"),
                               juce::TemporaryFile::useHiddenFile);
    if (!probe.getFile().create())
        return "Tonvik can't save to " + folder.getFullPathName() + ".";
    probe.getFile().deleteFile();
    return {};
}

// index counts from zero, so the third of four files (index 2) reports 0.75 and the last one 1.0.
// It is called from inside the loops over the files, so count is at least 1.
void report (const std::function<void (double)>& progress, int index, int count)
{
    if (progress)
        progress ((double)(index + 1) / (double)count);
}

// The forms in which a path can stand in a profile file: as written, and escaped as the
// framework writes it inside an attribute.
juce::StringArray pathForms (const juce::String& path)
{
    // The framework's own writer does the escaping, so the second form matches what it puts into a
    // file. A folder called "Rock & Roll" gives two forms; a path with nothing to escape gives
    // one, as addIfNotAlreadyThere drops the duplicate.
    juce::XmlElement element ("x");
    element.setAttribute ("v", path);
    const auto text = element.toString (juce::XmlElement::TextFormat().singleLine().withoutHeader());
    const auto escaped =
        text.fromFirstOccurrenceOf ("v=\"", false, false).upToLastOccurrenceOf ("\"", false, false);
    juce::StringArray forms{path};
    forms.addIfNotAlreadyThere (escaped);
    return forms;
}

// Works on plain text, one media folder at a time. A path elsewhere in the old root is not
// touched, because only the four media folders move.
juce::String rewriteMediaPaths (juce::String text, const juce::File& from, const juce::File& to)
{
    for (auto* name : UserMediaPaths::mediaFolderNames)
    {
        const auto oldForms = pathForms (from.getChildFile (name).getFullPathName());
        const auto newForms = pathForms (to.getChildFile (name).getFullPathName());
        for (int i = 0; i < oldForms.size(); ++i)
        {
            const auto& oldPath = oldForms[i];
            // When the old path has two forms and the new one a single form, index 1 is held at 0:
            // that one form is both the plain and the escaped path.
            const auto& newPath = newForms[juce::jmin (i, newForms.size() - 1)];
            const auto separator = juce::String (juce::File::getSeparatorString());
            // The path must be followed by a separator or, in the next line, by the closing quote.
            // Without that, a folder /old/Jams2 would be caught by the search for /old/Jams. The
            // last argument makes the match ignore case.
            text = text.replace (oldPath + separator, newPath + separator, true);
            text = text.replace (oldPath + "\"", newPath + "\"", true);
        }
    }
    return text;
}

// The parse serves only as a check and its tree is dropped; the change is made in the text. A file
// that names none of the old folders comes out equal and is not written at all.
void rewriteProfileFile (const juce::File& file, const juce::File& from, const juce::File& to)
{
    const bool isLibrary = file.getFileName() == RigLibraryFile::fileName;
    const auto maxBytes = isLibrary ? RigLibraryFile::maxFileBytes : maxProfileFileBytes;

    // The preset library is shared with the FX plug-in: read and replace it under its lock.
    std::unique_ptr<RigLibraryFile::ScopedLock> lock;
    if (isLibrary)
    {
        // Declared outside this block so that it is held until the function returns, over the read
        // and the replace alike. If the lock cannot be had, the library keeps its old paths.
        lock = std::make_unique<RigLibraryFile::ScopedLock>();
        if (!lock->isLocked())
            return;
    }

    juce::MemoryBlock bytes;
    if (BoundedFileRead::read (file, maxBytes, bytes) != BoundedFileRead::Result::ok)
        return;
    // Only a document the readers accept is rewritten; any other stays byte for byte.
    if (XmlFile::parse (bytes) == nullptr)
        return;
    const auto text = bytes.toString();

    const auto updated = rewriteMediaPaths (text, from, to);
    // A file that cannot be rewritten keeps its old paths; the media move itself stands.
    if (updated != text && !AtomicFile::replaceWithText (file, updated))
        CrashReporter::note ("Could not point " + file.getFileName() + " at the moved media folder");
}
} // namespace

namespace MediaFolderMover
{
juce::File targetFor (const juce::File& chosen)
{
    // Tonvik's own folder (the default one among them) holds its leftovers, not someone else's files.
    if (!chosen.exists() || UserMediaPaths::carriesMark (chosen) ||
        chosen == UserProfileManager::documentsRoot())
        return chosen;
    // Hidden files are ignored here, so a folder with nothing but a file manager's hidden
    // leftovers still counts as empty.
    if (chosen.isDirectory() &&
        chosen
            .findChildFiles (juce::File::findFilesAndDirectories | juce::File::ignoreHiddenFiles, false, "*")
            .isEmpty())
        return chosen;
    // One of the four names is enough to use the folder directly. A folder with other things in it
    // gets a subfolder instead: /home/me/Music full of albums leads to /home/me/Music/Tonvik.
    for (auto* name : UserMediaPaths::mediaFolderNames)
        if (chosen.getChildFile (name).isDirectory())
            return chosen;
    return chosen.getChildFile ("Tonvik");
}

// The limit of 1 ends the scan at the first file, however large the library is. Media folders
// without files do not count as content.
bool hasContent (const juce::File& root)
{
    return !UserMediaPaths::mediaFilesIn (root, 1).isEmpty();
}

bool takesInPlace (const juce::File& currentRoot, const juce::File& newRoot)
{
    if (sameFolder (currentRoot, newRoot))
        return UserMediaPaths::chosenRootMissing();
    // A root with the marker may hold half a copy, so it has to go through copyForMove, which
    // completes it.
    return !newRoot.getChildFile (markerName).existsAsFile() && hasContent (newRoot);
}

juce::String problemTakingInPlace (const juce::File& currentRoot, const juce::File& newRoot)
{
    if (sameFolder (currentRoot, newRoot) && !UserMediaPaths::chosenRootMissing())
        return "Your recordings and jams are already saved there.";
    if (!sameFolder (currentRoot, newRoot) && nested (currentRoot, newRoot))
        return "Choose a folder outside " + currentRoot.getFullPathName() + ".";
    if (UserMediaPaths::onDriveAway (newRoot))
        return "The drive of " + newRoot.getFullPathName() +
               " is not mounted. Connect it and choose it again.";
    return writeProblem (newRoot);
}

juce::String problemWith (const juce::File& currentRoot, const juce::File& newRoot)
{
    // A journal beside a finished layout is a leftover of an interrupted clean-up, not a
    // migration under way.
    if (currentRoot.getChildFile (layoutJournalName).existsAsFile() &&
        !currentRoot.getChildFile ("Jams").getChildFile (".sessions-and-exports").existsAsFile())
        return "Jam folders are still being reorganised. Reopen Tonvik to finish before changing the media "
               "folder.";

    if (sameFolder (currentRoot, newRoot))
        return "Your recordings and jams are already saved there.";

    if (nested (currentRoot, newRoot))
        return "Choose a folder outside " + currentRoot.getFullPathName() + ".";

    // Has to come before writeProblem, which would otherwise create the folder on the local disk
    // under the empty mount point.
    if (UserMediaPaths::onDriveAway (newRoot))
        return "The drive of " + newRoot.getFullPathName() +
               " is not mounted. Connect it and choose it again.";

    // Only subfolders of Jams and Riffs are refused here. Loose files are left to copyForMove,
    // which lists those with a clashing path. After a copy that was cut off, jam folders are
    // expected, so the marker lifts the check.
    if (!newRoot.getChildFile (markerName).existsAsFile())
        for (auto* name : {"Jams", "Riffs"})
            if (!newRoot.getChildFile (name)
                     .findChildFiles (juce::File::findDirectories, false, "*")
                     .isEmpty())
                return "That folder already has Tonvik jams in it. Choose an empty folder.";

    // Comes last because it creates the folder: a refusal further up leaves the disk as it was.
    return writeProblem (newRoot);
}

// Ends in one of three ways: conflicts filled and nothing written; failed filled and the copies
// removed again; or both empty, with the marker still in place for completeMove to delete.
Result copyForMove (const juce::File& from, const juce::File& to, std::function<void (double)> progress)
{
    Result result;
    const auto files = UserMediaPaths::mediaFilesIn (from);
    const auto marker = to.getChildFile (markerName);

    // Without the marker, a file already at a target path is someone's and must not be
    // overwritten. The clashes are all collected before returning, so the caller can show the
    // whole list.
    if (!files.isEmpty() && !marker.existsAsFile())
    {
        for (const auto& file : files)
        {
            const auto relative = file.getRelativePathFrom (from);
            if (to.getChildFile (relative).exists())
                result.conflicts.add (relative);
        }
        if (!result.conflicts.isEmpty())
            return result;
    }

    // Written before the first file, so an interruption at any later point leaves a folder that
    // the next attempt recognises.
    if (!to.createDirectory() || !AtomicFile::replaceWithText (marker, "Tonvik is copying media here."))
    {
        result.failed.add (to.getFullPathName());
    }
    else
    {
        for (int i = 0; i < files.size(); ++i)
        {
            const auto& file = files.getReference (i);
            const auto relative = file.getRelativePathFrom (from);
            const auto copy = to.getChildFile (relative);
            // Taken before the copy: a write during the copy shows as a change, too.
            const auto stamp = stampOf (file);
            if (stamp.first < 0 || !copy.getParentDirectory().createDirectory() ||
                !StorageFileOps::copyFileVerified (file, copy))
            {
                result.failed.add (file.getFullPathName());
                break;
            }
            // The three lists grow together, since completeMove looks up the stamp of a copy by
            // its index.
            result.copied.add (relative);
            result.copiedSizes.add (stamp.first);
            result.copiedTimes.add (stamp.second);
            report (progress, i, files.size());
        }
    }

    if (!result.failed.isEmpty())
    {
        // Must run before the lists are cleared: discardCopy deletes just the files named in
        // copied.
        discardCopy (to, result);
        result.copied.clear();
        result.copiedSizes.clear();
        result.copiedTimes.clear();
    }
    else
    {
        createMediaFolders (to);
    }
    return result;
}

void completeMove (const juce::File& from, const juce::File& to, Result& result)
{
    // The marker goes before any original does. An interruption during the deletions then leaves a
    // complete new root and some spare originals, not a root that looks half copied.
    to.getChildFile (markerName).deleteFile();
    if (beforeDeletingOriginals)
        beforeDeletingOriginals();
    for (int i = 0; i < result.copied.size(); ++i)
    {
        const auto& relative = result.copied[i];
        const auto original = from.getChildFile (relative);
        // An original written after its copy holds audio the copy lacks: it stays.
        const auto stamp = stampOf (original);
        // A copy without a recorded stamp is treated like a changed one, so its original is not
        // deleted.
        if (i >= result.copiedSizes.size() || i >= result.copiedTimes.size() ||
            stamp.first != result.copiedSizes[i] || stamp.second != result.copiedTimes[i])
        {
            // An original that is already gone reads as -1, differs from its stamp and ends up
            // here as well; it is not listed.
            if (original.exists())
                result.changed.add (relative);
            continue;
        }
        if (original.deleteFile())
            ++result.moved;
        else
            ++result.leftBehind;
    }
    removeEmptyMediaFolders (from);
}

void setBeforeDeletingOriginalsForTesting (std::function<void()> hook)
{
    beforeDeletingOriginals = std::move (hook);
}

void discardCopy (const juce::File& to, const Result& result)
{
    for (const auto& relative : result.copied)
        to.getChildFile (relative).deleteFile();
    removeEmptyMediaFolders (to);
    // Deleted last, so that a clean-up cut short still leaves the root recognisable as an
    // unfinished copy.
    to.getChildFile (markerName).deleteFile();
}

juce::String movedPath (const juce::String& path, const juce::File& from, const juce::File& to)
{
    // juce::File expects an absolute path, so a relative one is handed back before a File is made
    // from it.
    if (!juce::File::isAbsolutePath (path))
        return path;
    const juce::File file (path);
    // With the roots /old and /new, /old/Jams/x/A.wav becomes /new/Jams/x/A.wav, while
    // /old/notes.txt stays as given. The media folder's own path, /old/Jams, stays too, because a
    // folder is not its own child.
    for (auto* name : UserMediaPaths::mediaFolderNames)
        if (file.isAChildOf (from.getChildFile (name)))
            return to.getChildFile (file.getRelativePathFrom (from)).getFullPathName();
    return path;
}

// Has no marker and no undo: a file that fails is recorded and the loop goes on with the next.
// After an interruption the files are split over both roots, and another call takes up those still
// in the old one.
Result move (const juce::File& from, const juce::File& to, std::function<void (double)> progress)
{
    Result result;
    const auto files = UserMediaPaths::mediaFilesIn (from);
    for (int i = 0; i < files.size(); ++i)
    {
        const auto& file = files.getReference (i);
        const auto target = to.getChildFile (file.getRelativePathFrom (from));
        if (target.exists())
        {
            ++result.leftBehind;
        }
        else if (target.getParentDirectory().createDirectory() && StorageFileOps::moveFile (file, target))
        {
            ++result.moved;
        }
        else
        {
            result.failed.add (file.getFullPathName());
        }
        report (progress, i, files.size());
    }
    removeEmptyMediaFolders (from);
    createMediaFolders (to);
    return result;
}
} // namespace MediaFolderMover

namespace UserProfileManager
{
void moveMediaInto (const juce::File& from, const juce::File& to, const juce::File& profileFolder)
{
    if (from == to || !MediaFolderMover::hasContent (from))
        return;

    MediaFolderMover::move (from, to, {});

    juce::Array<juce::File> files;
    // The list is complete before the first rewrite, so files replaced in these folders cannot
    // disturb a running iteration.
    for (const auto& entry : juce::RangedDirectoryIterator (
             profileFolder, true, "*.xml", juce::File::findFiles, juce::File::FollowSymlinks::noCycles))
        files.add (entry.getFile());
    for (const auto& file : files)
        rewriteProfileFile (file, from, to);

    // A file that stayed behind keeps its folder, and with it the old root.
    if (StorageFileOps::isEmptyFolder (from))
        from.deleteFile();
}
} // namespace UserProfileManager
