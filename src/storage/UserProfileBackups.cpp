/*
 * Writes zip backups of the current profile, thins out old ones and restores a zip into the
 * Default profile. A restore checks the whole archive first, unpacks it into a staging folder and
 * looks for profile data there. Only then does it zip the present Default, move it aside and move
 * the staging folder into its place. The running Default is therefore untouched until the new
 * content is complete on disk. Errors come back as text in the caller's string beside a false
 * result.
 */
#include "storage/UserProfileBackups.h"

#include "core/StrictUtf8.h"
#include "storage/StorageFileOps.h"
#include "storage/UserMediaPaths.h"
#include "storage/UserProfileManager.h"

#include <algorithm>
#include <cstring>
#include <set>

namespace
{
// Limits for one archive. Four entries of the full 128 MiB reach the 512 MiB total exactly; one
// byte more is refused.
constexpr int maxEntries = 2048;
constexpr int maxPathLength = 512;
constexpr int maxPathComponents = 8;
constexpr juce::uint64 maxEntryBytes = 128ull * 1024 * 1024;
constexpr juce::uint64 maxTotalBytes = 512ull * 1024 * 1024;
constexpr int extractChunkBytes = 65536;
constexpr int extractBufferBytes = 32768;

// These count items, not days: days without a backup do not push older daily zips out.
constexpr int keptDailyZips = 14;
constexpr int keptSafetyZips = 10;
constexpr int keptPreviousFolders = 3;

const juce::String defaultProfile = "Default";

const char* const unsafePath = "That backup contains an unsafe file path.";

// Year first and padded with zeros, so sorting names as text sorts them by date; the thinning of
// daily zips relies on this.
juce::String today (juce::Time now)
{
    return now.formatted ("%Y-%m-%d");
}

bool isSafeEntryPath (const juce::String& path)
{
    // A colon would allow a drive letter such as "C:", and a leading slash an absolute path. A
    // path of 512 characters still passes.
    if (path.startsWithChar ('/') || path.containsChar (':') || path.contains ("//") ||
        path.length() > maxPathLength)
        return false;

    // A folder entry ends in a slash, which yields an empty last token. It is dropped, so "Media/"
    // counts as one component.
    const auto parts = juce::StringArray::fromTokens (path, "/", {});
    juce::StringArray nonEmpty;
    for (const auto& part : parts)
        if (part.isNotEmpty())
            nonEmpty.add (part);
    if (nonEmpty.isEmpty() || nonEmpty.size() > maxPathComponents)
        return false;
    for (const auto& part : nonEmpty)
        if (!UserProfileManager::safeWindowsComponent (part))
            return false;

    // Parent steps are also looked for in the path as a whole: "a/../b" fails on "/../" and "a/.."
    // on its ending.
    return path != "." && path != ".." && !path.startsWith ("./") && !path.startsWith ("../") &&
           !path.contains ("/../") && !path.endsWith ("/..");
}

// Expects a path already in lower case; validateEntries passes one, so "Setup.EXE" is caught as
// well.
bool isRefusedFileType (const juce::String& lowerCasePath)
{
    for (auto* extension : {".exe", ".dll", ".lnk", ".bat", ".cmd", ".ps1"})
        if (lowerCasePath.endsWith (extension))
            return true;
    return false;
}

// Entry names come from the archive as raw bytes. One that is not strict UTF-8 would send every
// text operation on it past its end, or (an overlong "/") change into a path with another folder
// after the path check, so it is checked before any of them.
bool hasUtf8Name (const juce::ZipFile::ZipEntry& entry)
{
    const auto* raw = entry.filename.toRawUTF8();
    return StrictUtf8::isValid (raw, std::strlen (raw));
}

// Judges the archive by its directory alone and writes nothing. The sizes here are only those the
// archive declares, so extractEntry counts the real bytes again.
bool validateEntries (juce::ZipFile& zip, juce::String& error)
{
    const auto numEntries = zip.getNumEntries();
    for (int i = 0; i < numEntries; ++i)
    {
        if (const auto* entry = zip.getEntry (i); entry != nullptr && !hasUtf8Name (*entry))
        {
            error = unsafePath;
            return false;
        }
    }

    if (numEntries < 1 || numEntries > maxEntries)
    {
        error = "That backup has an unsupported number of files.";
        return false;
    }

    // Holds lower-case paths, so "Presets.xml" and "presets.xml" count as duplicates; on a file
    // system that ignores case they would be one file.
    std::set<juce::String> seen;
    juce::uint64 total = 0;
    for (int i = 0; i < numEntries; ++i)
    {
        const auto* entry = zip.getEntry (i);
        if (entry == nullptr || entry->isSymbolicLink)
        {
            error = unsafePath;
            return false;
        }
        // Backslashes become slashes before the check, so "a\..\b" is judged as "a/../b".
        // extractEntry makes the same change, which keeps the checked path and the written path
        // equal.
        const auto path = entry->filename.replaceCharacter ('\\', '/');
        if (!isSafeEntryPath (path))
        {
            error = unsafePath;
            return false;
        }

        const auto lower = path.toLowerCase();
        if (seen.count (lower) > 0 || isRefusedFileType (lower))
        {
            error = "That backup contains a duplicate or unsupported file.";
            return false;
        }
        seen.insert (lower);

        // As an unsigned value, a negative size turns into a huge one and fails the limit. The
        // entry limit is tested first, so the sum cannot overflow.
        const auto declared = (juce::uint64)entry->uncompressedSize;
        if (declared > maxEntryBytes || total + declared > maxTotalBytes)
        {
            error = "That backup is too large to restore.";
            return false;
        }
        total += declared;
    }
    return true;
}

// Needs an index that validateEntries has passed, since the entry is used without a null check.
// totalBytes runs on across the entries of one archive.
bool extractEntry (juce::ZipFile& zip, int index, const juce::File& target, juce::uint64& totalBytes,
                   juce::String& error)
{
    const auto* entry = zip.getEntry (index);
    const auto path = entry->filename.replaceCharacter ('\\', '/');
    const auto destination = target.getChildFile (path);

    if (path.endsWithChar ('/'))
    {
        if (!destination.createDirectory())
        {
            error = "Could not create a restore folder.";
            return false;
        }
        return true;
    }

    // An archive may list a file without listing its folder, so the parent is created here when
    // needed.
    if (!destination.getParentDirectory().createDirectory())
    {
        error = "Could not create a restore folder.";
        return false;
    }

    std::unique_ptr<juce::InputStream> in (zip.createStreamForEntry (index));
    // The folder is new, so anything already at this path came from a clash inside the archive.
    if (in == nullptr || destination.exists())
    {
        error = "Could not extract a backup file.";
        return false;
    }
    juce::FileOutputStream out (destination, extractBufferBytes);
    if (out.failedToOpen())
    {
        error = "Could not extract a backup file.";
        return false;
    }

    juce::HeapBlock<char> chunk (extractChunkBytes);
    juce::uint64 entryBytes = 0;
    for (;;)
    {
        const auto got = in->read (chunk, extractChunkBytes);
        if (got < 0)
        {
            error = "Could not read a backup file.";
            return false;
        }
        if (got == 0)
            break;

        const auto count = (juce::uint64)got;
        // Tested before the write, so no byte beyond a limit reaches the disk. With full chunks,
        // 2048 of 65536 bytes make exactly 128 MiB and the next byte is refused.
        if (entryBytes + count > maxEntryBytes || totalBytes + count > maxTotalBytes ||
            !out.write (chunk, (size_t)got))
        {
            error = "That backup exceeds the restore limit.";
            return false;
        }
        entryBytes += count;
        totalBytes += count;
    }

    out.flush();
    // The bytes read must equal the declared size and the size on disk, so a stream that ends
    // early is an error, not a shorter file.
    if (out.getStatus().failed() || entryBytes != (juce::uint64)entry->uncompressedSize ||
        !destination.existsAsFile() || (juce::uint64)destination.getSize() != entryBytes)
    {
        error = "A backup file was incomplete.";
        return false;
    }
    return true;
}

} // namespace

namespace UserProfileManager
{
juce::File automaticBackupsRoot()
{
    const auto folder = backupsRoot().getChildFile ("Automatic");
    // While the drive is away the path is still returned but not created, as the folder would land
    // on the local disk instead.
    if (UserMediaPaths::driveAwayReason (folder).isEmpty())
        folder.createDirectory();
    return folder;
}

bool writeBackup (const juce::File& zip, juce::String& error)
{
    ensureInitialised();
    return writeFolderBackup (currentDirectory(), zip, error);
}

juce::File suggestedBackupFile()
{
    ensureInitialised();
    return backupsRoot().getChildFile ("Tonvik-" + getActiveName() + "-" +
                                       today (juce::Time::getCurrentTime()) + ".zip");
}

// Sorts by descending key, so the key must grow with age order: the newest item needs the greatest
// text. Items with equal keys keep the order they came in.
void keepNewest (juce::Array<juce::File> items, int keep,
                 const std::function<juce::String (const juce::File&)>& key)
{
    std::vector<std::pair<juce::String, juce::File>> keyed;
    for (const auto& item : items)
        keyed.emplace_back (key (item), item);
    std::stable_sort (keyed.begin(), keyed.end(),
                      [] (const auto& a, const auto& b) { return a.first > b.first; });

    // With 16 items and keep 14, the items at 14 and 15 go. A negative keep counts as 0 and
    // removes them all.
    for (size_t i = (size_t)juce::jmax (0, keep); i < keyed.size(); ++i)
    {
        const auto& item = keyed[i].second;
        // For a link to a folder only the link is deleted, not the content it points to.
        if (item.isDirectory() && !item.isSymbolicLink())
            item.deleteRecursively();
        else
            item.deleteFile();
    }
}

bool writeAutomaticBackupIfDue (juce::String& error, bool force)
{
    return writeAutomaticBackupIfDue (error, force, juce::Time::getCurrentTime());
}

bool writeAutomaticBackupIfDue (juce::String& error, bool force, juce::Time now)
{
    error.clear();
    ensureInitialised();
    // Only Default is backed up automatically; with another profile active the call fails and says
    // so in error.
    if (getActiveName() != defaultProfile)
    {
        error = "Default profile is not active.";
        return false;
    }

    // The date in the name allows one zip a day: a second call that day succeeds without writing,
    // while force writes the same file again.
    const auto zip = automaticBackupsRoot().getChildFile ("Tonvik-Default-" + today (now) + ".zip");
    if (!force && zip.existsAsFile())
        return true;
    if (!writeFolderBackup (currentDirectory(), zip, error))
        return false;

    // Thinning starts only after a backup has succeeded, so repeated failures cannot use up the
    // old ones. Daily zips share one prefix and sort by name; the others differ in the text before
    // their stamp, so the stamp itself is the key.
    const auto byName = [] (const juce::File& file) { return file.getFileName(); };
    const auto byStamp = [] (const juce::File& file) { return stampOf (file); };
    const auto backups = backupsRoot();
    keepNewest (automaticBackupsRoot().findChildFiles (juce::File::findFiles, false, "Tonvik-*.zip"),
                keptDailyZips, byName);
    keepNewest (backups.findChildFiles (juce::File::findFiles, false, "Tonvik-*-before-*.zip"),
                keptSafetyZips, byStamp);
    keepNewest (backups.findChildFiles (juce::File::findDirectories, false, "Previous-*"),
                keptPreviousFolders, byStamp);
    return true;
}

// One of these files directly in the folder is enough; subfolders are not searched.
bool hasProfileData (const juce::File& folder)
{
    for (auto* name : {"audio_settings.xml", "presets.xml", "last_session.xml", "last_scene.xml",
                       "ui_settings.xml", "practice.xml", "jams.xml"})
        if (folder.getChildFile (name).existsAsFile())
            return true;
    return false;
}

// The target is created only after the whole archive has passed. If extraction fails midway, the
// files already written stay, and the caller has to delete the folder.
bool extractValidatedBackup (juce::ZipFile& zip, const juce::File& target, juce::String& error)
{
    if (!validateEntries (zip, error))
        return false;

    if (!target.createDirectory())
    {
        error = "Could not prepare the restore folder.";
        return false;
    }

    juce::uint64 totalBytes = 0;
    for (int i = 0; i < zip.getNumEntries(); ++i)
        if (!extractEntry (zip, i, target, totalBytes, error))
            return false;
    return true;
}

bool restoreBackupToDefault (const juce::File& zipFile, juce::String& error)
{
    error.clear();
    ensureInitialised();
    if (!zipFile.existsAsFile())
    {
        error = "Backup file not found.";
        return false;
    }

    juce::ZipFile zip (zipFile);
    // Staged among the profiles, beside Default's usual place, so that the final move can normally
    // be a plain rename.
    const auto staging = profilesRoot().getChildFile (".Default-restore-" + juce::Uuid().toString());
    if (!extractValidatedBackup (zip, staging, error))
    {
        staging.deleteRecursively();
        return false;
    }

    // A zip made of the profile folder with its own folder name restores like one of its content.
    const auto inner = StorageFileOps::singleSubfolder (staging);
    // Lifted only when the outer folder has no profile data and the inner one has, so a zip whose
    // single folder is something else is not rearranged.
    if (inner != juce::File() && !hasProfileData (staging) && hasProfileData (inner))
        StorageFileOps::liftSubfolder (staging, inner);
    if (!hasProfileData (staging))
    {
        staging.deleteRecursively();
        error = "That zip does not contain Tonvik settings.";
        return false;
    }

    // One stamp names both the safety zip and the Previous folder, so the two can be matched
    // later.
    const auto stamp = archiveStamp();
    const auto defaultFolder = profileDir (defaultProfile);
    const auto backups = backupsRoot();
    // The safety zip comes before any move: if it cannot be written, the restore stops with
    // Default as it was.
    if (!writeFolderBackup (defaultFolder,
                            backups.getChildFile ("Tonvik-Default-before-restore-" + stamp + ".zip"), error))
    {
        staging.deleteRecursively();
        return false;
    }

    // Backups may sit on another disk than the settings: the move copies and verifies there.
    const auto previous = backups.getChildFile ("Previous-Default-restore-" + stamp);
    if (!StorageFileOps::moveFolder (defaultFolder, previous))
    {
        staging.deleteRecursively();
        error = "Could not archive the current Default profile.";
        return false;
    }

    // moveFolder refuses an existing target, which is why the old Default had to leave first. If
    // this move fails, the old folder is sent back from the backups.
    if (!StorageFileOps::moveFolder (staging, defaultFolder))
    {
        StorageFileOps::moveFolder (previous, defaultFolder);
        error = "Could not replace the Default profile.";
        return false;
    }

    // Comes last, so a restore that fails earlier does not switch the active profile.
    writeActiveName (defaultProfile);
    return true;
}
} // namespace UserProfileManager
