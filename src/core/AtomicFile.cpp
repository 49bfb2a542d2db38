/*
 * Writes new content to a temporary sibling, syncs it and renames it over the target. replace()
 * hands the writer a stream and replaceLargeFile() a path, but both finish with syncPath() and
 * then renameAndSyncFolder(), and delete the temporary on failure. moveDurably() takes the same
 * last two steps with a file that already exists.
 */
#include "core/AtomicFile.h"

#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <unistd.h>

namespace
{
constexpr const char* temporaryMark = ".tmp-";

bool syncPath (const juce::File& file)
{
    // Non-blocking: a FIFO found at the path fails the fsync instead of waiting for a writer.
    const int fd = ::open (file.getFullPathName().toRawUTF8(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0)
        return false;
    // fsync works on the file, not on this descriptor's own writes, so a read-only open is enough
    // for data written through a stream that is already closed. It works for folders too.
    const bool synced = ::fsync (fd) == 0;
    ::close (fd);
    return synced;
}

// The rename itself, then the folder's entry made durable; a folder that cannot be fsynced (some
// network file systems) still has the new file in place, so only the rename decides.
bool renameAndSyncFolder (const juce::File& source, const juce::File& target)
{
    if (std::rename (source.getFullPathName().toRawUTF8(), target.getFullPathName().toRawUTF8()) != 0)
        return false;
    syncPath (target.getParentDirectory());
    return true;
}
} // namespace

namespace AtomicFile
{
juce::File temporarySiblingFor (const juce::File& target)
{
    // Staying in the target's folder matters because rename() cannot cross file systems.
    return target.getSiblingFile ("." + target.getFileName() + temporaryMark +
                                  juce::String::toHexString (juce::Random::getSystemRandom().nextInt64()));
}

bool isTemporarySibling (const juce::File& file)
{
    const auto name = file.getFileName();
    // The last mark is used, as the target's own name may contain one. An index of at least 2
    // leaves room for the dot and one character of the name: ".a.tmp-1f" passes with 2, ".tmp-1f"
    // fails with 0.
    const auto mark = name.lastIndexOf (temporaryMark);
    if (!name.startsWithChar ('.') || mark < 2)
        return false;
    const auto digits = name.substring (mark + (int)std::strlen (temporaryMark));
    // A 64-bit number has at most 16 hexadecimal digits, and toHexString() writes them in lower
    // case.
    return digits.isNotEmpty() && digits.length() <= 16 && digits.containsOnly ("0123456789abcdef");
}

bool replace (const juce::File& target, const std::function<bool (juce::OutputStream&)>& write,
              int bufferSize)
{
    const auto temporary = temporarySiblingFor (target);
    bool written = false;
    {
        juce::FileOutputStream stream (temporary, (size_t)juce::jmax (1, bufferSize));
        if (stream.openedOk())
        {
            written = write (stream);
            // Buffered bytes may reach the disk only here, so the status is read after the flush;
            // a full disk can show up this late. The block then closes the stream before the sync
            // and the rename.
            stream.flush();
            written = written && stream.getStatus().wasOk();
        }
    }
    if (written && syncPath (temporary) && renameAndSyncFolder (temporary, target))
        return true;

    temporary.deleteFile();
    return false;
}

bool replaceWithText (const juce::File& target, const juce::String& text)
{
    return replace (target, [&text] (juce::OutputStream& out)
                    { return out.write (text.toRawUTF8(), text.getNumBytesAsUTF8()); });
}

bool replaceLargeFile (const juce::File& target, const std::function<bool (const juce::File&)>& write)
{
    const auto temporary = temporarySiblingFor (target);
    // The existence test catches a writer that reports success without having created the file.
    if (write (temporary) && temporary.existsAsFile() && syncPath (temporary) &&
        renameAndSyncFolder (temporary, target))
        return true;

    temporary.deleteFile();
    return false;
}

// Unlike the replace functions it deletes nothing on failure, since the source is the caller's own
// file.
bool moveDurably (const juce::File& source, const juce::File& target)
{
    return (source.existsAsFile() || source.isDirectory()) && syncPath (source) &&
           renameAndSyncFolder (source, target);
}
} // namespace AtomicFile
