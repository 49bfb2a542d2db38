/*
 * Gathers the regular files below a folder into a zip and saves that zip under a target name.
 * writeFolderBackup first checks the source folder and the target's drive, then has the walk fill
 * a builder. The zip is written inside the callback handed to AtomicFile::replace, which is why
 * the error texts tell a failed write from a failed replace. The walk carries one set of device
 * and inode pairs through its recursion, and that set is what ends link cycles.
 */
#include "storage/ZipWriter.h"

#include "core/AtomicFile.h"

#include "storage/UserMediaPaths.h"
#include "storage/UserProfileManager.h"

#include <climits>
#include <cstdio>
#include <cstdlib>
#include <set>
#include <sys/stat.h>
#include <utility>

namespace
{
using Identity = std::pair<dev_t, ino_t>;

// stat follows links, so a link and the folder it points to give the same device and inode; the
// result is false for a broken link.
bool identityOf (const juce::File& item, struct stat& info)
{
    return ::stat (item.getFullPathName().toRawUTF8(), &info) == 0;
}

// The path without any link in it, so the builder reads the content and never stores a link.
juce::File realPathOf (const juce::File& item)
{
    char resolved[PATH_MAX];
    if (::realpath (item.getFullPathName().toRawUTF8(), resolved) == nullptr)
        return {};
    return juce::File (juce::String::fromUTF8 (resolved));
}

// Depth first. The prefix is empty or ends in "/", so "b.txt" inside "a" is stored as "a/b.txt".
// The set holds folders but no files: a file reached through two links gets two entries.
void walk (const juce::File& folder, const juce::String& prefix, std::set<Identity>& visited,
           juce::Array<ZipWriter::Entry>& out)
{
    struct stat info
    {
    };
    // The folder is entered in the set before its children are read, so a link back to it from
    // deeper down returns here.
    if (!identityOf (folder, info) || !visited.insert ({info.st_dev, info.st_ino}).second)
        return;

    auto children = folder.findChildFiles (juce::File::findFilesAndDirectories, false);
    // Sorting makes the entry order independent of the order in which the file system lists names.
    children.sort();
    for (const auto& child : children)
    {
        struct stat childInfo
        {
        };
        if (!identityOf (child, childInfo))
            continue; // a broken link
        const auto name = prefix + child.getFileName();
        if (S_ISDIR (childInfo.st_mode))
        {
            walk (child, name + "/", visited, out);
        }
        else if (S_ISREG (childInfo.st_mode))
        {
            const auto real = realPathOf (child);
            if (real != juce::File())
                out.add ({real, name});
        }
    }
}
} // namespace

namespace ZipWriter
{
juce::Array<Entry> collectFiles (const juce::File& folder)
{
    juce::Array<Entry> entries;
    std::set<Identity> visited;
    if (folder.isDirectory())
        walk (folder, {}, visited, entries);
    return entries;
}

void addFolderToZip (juce::ZipFile::Builder& builder, const juce::File& folder)
{
    for (const auto& entry : collectFiles (folder))
        builder.addFile (entry.file, 9, entry.relativePath);
}
} // namespace ZipWriter

namespace UserProfileManager
{
bool writeFolderBackup (const juce::File& sourceFolder, const juce::File& zip, juce::String& error)
{
    error.clear();
    if (!sourceFolder.isDirectory())
    {
        error = "Profile folder is missing.";
        return false;
    }
    // Asked before any folder is made: one made on the local disk under a drive that is away would
    // hold a backup that vanishes from view once the drive mounts over it.
    if (const auto away = UserMediaPaths::driveAwayReason (zip.getParentDirectory()); away.isNotEmpty())
    {
        error = "The backup was not saved. " + away;
        juce::Logger::writeToLog ("Backup not written to " + zip.getFullPathName() + ": " + away);
        return false;
    }
    if (!zip.getParentDirectory().createDirectory().wasOk())
    {
        error = "Could not create the backup folder.";
        return false;
    }

    juce::ZipFile::Builder builder;
    ZipWriter::addFolderToZip (builder, sourceFolder);

    bool written = false;
    const bool replaced = AtomicFile::replace (
        zip,
        [&builder, &written] (juce::OutputStream& stream)
        { return written = builder.writeToStream (stream, nullptr); },
        32768);
    // This flag stays false when the stream could not be written and also when the callback did
    // not run, so it is tested before the result of the replace.
    if (!written)
    {
        error = "Could not write the backup zip.";
        return false;
    }
    if (!replaced)
    {
        error = "Could not save the backup file.";
        return false;
    }
    return true;
}
} // namespace UserProfileManager
