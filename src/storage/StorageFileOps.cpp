/*
 * Copies and moves files and folders so that a moved source is deleted only once its data stands
 * at the target. A move first tries a plain rename; only when that fails because the paths lie on
 * different file systems does it copy, check and then delete. Folder copies recurse through
 * copyTree, which hands each file to copyFileVerified, so one failed file fails the whole tree. No
 * state is kept between calls, and failure shows only as false or an empty File.
 */
#include "storage/StorageFileOps.h"

#include <cerrno>
#include <cstdio>

namespace StorageFileOps
{
namespace
{
constexpr int copyChunk = 65536;

bool renameInPlace (const juce::File& source, const juce::File& target, bool& crossDevice)
{
    crossDevice = false;
    if (std::rename (source.getFullPathName().toRawUTF8(), target.getFullPathName().toRawUTF8()) == 0)
        return true;
    // errno is read straight after the failed rename, before another call can change it. EXDEV is
    // the one failure that a copy can get round.
    crossDevice = (errno == EXDEV);
    return false;
}

// Links are followed, so a link loop is cut off by depth.
constexpr int maxFolderDepth = 64;

// The top folder has depth 0, so 65 levels (0 to 64) are copied and a deeper one fails the whole
// copy. A failure leaves the part already copied; moveFolder deletes it with its staging folder.
bool copyTree (const juce::File& source, const juce::File& target, int depth)
{
    if (depth > maxFolderDepth || !source.isDirectory() || !target.createDirectory())
        return false;

    for (const auto& entry :
         juce::RangedDirectoryIterator (source, false, "*", juce::File::findFilesAndDirectories))
    {
        const auto& item = entry.getFile();
        const auto destination = target.getChildFile (item.getFileName());
        if (item.isDirectory())
        {
            if (!copyTree (item, destination, depth + 1))
                return false;
        }
        else if (!copyFileVerified (item, destination))
        {
            return false;
        }
    }
    return true;
}
} // namespace

bool copyFileVerified (const juce::File& source, const juce::File& target)
{
    // Deleting the target first must never delete the source itself.
    if (source == target || source.getLinkedTarget() == target.getLinkedTarget())
        return source.existsAsFile();

    const auto expected = source.getSize();
    bool ok = false;
    {
        juce::FileInputStream in (source);
        if (in.failedToOpen())
            return false;
        // The source is already open here, so an unreadable source leaves an existing target
        // untouched.
        if (!target.deleteFile())
            return false;

        juce::FileOutputStream out (target, copyChunk);
        if (out.failedToOpen())
            return false;

        juce::HeapBlock<char> buffer (copyChunk);
        ok = true;
        for (;;)
        {
            // A file of 100000 bytes arrives as 65536, then 34464, then 0, which ends the loop.
            const auto got = in.read (buffer, copyChunk);
            if (got < 0)
            {
                ok = false;
                break;
            }
            if (got == 0)
                break;
            if (!out.write (buffer, (size_t)got))
            {
                ok = false;
                break;
            }
        }
        if (ok)
        {
            // flush() reaches the disk, so a full disk shows here and not after we delete the source.
            out.flush();
            ok = out.getStatus().wasOk();
        }
    }
    // The streams are closed by now. Measuring the source again catches a file that grew or shrank
    // during the copy.
    ok = ok && target.existsAsFile() && target.getSize() == expected && source.getSize() == expected;
    if (!ok)
        target.deleteFile();
    return ok;
}

bool moveFile (const juce::File& source, const juce::File& target)
{
    if (!source.existsAsFile())
        return false;
    bool crossDevice = false;
    if (renameInPlace (source, target, crossDevice))
        return true;
    if (!crossDevice)
        return false;

    if (!copyFileVerified (source, target))
        return false;
    if (source.deleteFile())
        return true;
    // The source could not be deleted, so the copy goes and the failed move does not leave two
    // files.
    target.deleteFile();
    return false;
}

bool copyFolderVerified (const juce::File& source, const juce::File& target)
{
    return copyTree (source, target, 0);
}

bool moveFolder (const juce::File& source, const juce::File& target)
{
    // A rename can silently replace an empty folder, so an existing target is refused beforehand.
    if (!source.isDirectory() || target.exists())
        return false;
    bool crossDevice = false;
    if (renameInPlace (source, target, crossDevice))
        return true;
    if (!crossDevice)
        return false;

    // As a sibling of the target, the staging folder can be renamed into place in one step, so a
    // half-copied tree does not appear under the target's name.
    const auto staging = target.getSiblingFile ("." + target.getFileName() + "-copying-" +
                                                juce::Uuid().toString().substring (0, 8));
    if (!copyFolderVerified (source, staging) || !renameInPlace (staging, target, crossDevice))
    {
        staging.deleteRecursively();
        return false;
    }
    // The copy is complete in its new place; a source that resists deletion only leaves
    // a duplicate behind, never a loss.
    source.deleteRecursively();
    return true;
}

juce::File singleSubfolder (const juce::File& folder)
{
    const auto items = folder.findChildFiles (juce::File::findFilesAndDirectories, false, "*");
    // Hidden items count too: one stray dot file beside the folder makes two items and gives an
    // empty File.
    if (items.size() != 1 || !items.getFirst().isDirectory() || items.getFirst().isSymbolicLink())
        return {};
    return items.getFirst();
}

bool liftSubfolder (const juce::File& folder, const juce::File& subfolder)
{
    const auto wrapper = folder.getChildFile (".lifting-" + juce::Uuid().toString());
    bool crossDevice = false;
    if (!renameInPlace (subfolder, wrapper, crossDevice))
        return false;

    bool lifted = true;
    for (const auto& item : wrapper.findChildFiles (juce::File::findFilesAndDirectories, false, "*"))
        lifted = renameInPlace (item, folder.getChildFile (item.getFileName()), crossDevice) && lifted;
    // Only an emptied wrapper goes: an item that did not move must not be lost with it.
    return lifted && wrapper.deleteFile();
}

bool isEmptyFolder (const juce::File& folder)
{
    if (!folder.isDirectory())
        return false;
    for (const auto& entry :
         juce::RangedDirectoryIterator (folder, false, "*", juce::File::findFilesAndDirectories))
    {
        juce::ignoreUnused (entry);
        return false;
    }
    return true;
}

bool isSafeComponent (const juce::String& name)
{
    if (name.isEmpty() || name == "." || name == ".." || name.containsAnyOf ("/\\"))
        return false;
    for (auto c : name)
        if (c < 32 || c == 127)
            return false;
    // The limit counts bytes, not characters: 127 two-byte letters (254 bytes) pass, 128 (256
    // bytes) do not.
    return name.getNumBytesAsUTF8() <= 255;
}
} // namespace StorageFileOps
