/*
 * Reads and replaces library files so that a failed write leaves the old content in place, and
 * provides a lock that works between threads and between processes. Reading and replacing do not
 * take the lock themselves, so a caller that reads, changes and writes back must hold a ScopedLock
 * throughout.
 */
#include "engine/RigLibraryFile.h"

#include "engine/RigLibraryPaths.h"

#include <cerrno>
#include <chrono>
#include <cstdio>
#include <fcntl.h>
#include <mutex>
#include <sys/file.h>
#include <unistd.h>

namespace
{
std::timed_mutex& inProcessMutex()
{
    static std::timed_mutex mutex;
    return mutex;
}

juce::File temporarySibling (const juce::File& target)
{
    // In the target's own folder, so the later rename stays on one file system; the random suffix
    // keeps parallel writers apart.
    return target.getSiblingFile ("." + target.getFileName() + ".tmp-"
                                  + juce::String::toHexString (juce::Random::getSystemRandom().nextInt64()));
}

bool syncFile (const juce::File& file)
{
    const int fd = ::open (file.getFullPathName().toRawUTF8(), O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        return false;
    const bool synced = ::fsync (fd) == 0;
    ::close (fd);
    return synced;
}
} // namespace

namespace RigLibraryFile
{
juce::File lockFile()
{
    return RigLibraryPaths::settingsRoot().getChildFile (".TonvikPresetLibrary.lock");
}

ScopedLock::ScopedLock (int timeoutMs)
{
    // One deadline covers both locks. A negative time-out counts as 0, which still makes one
    // attempt at each.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds (juce::jmax (0, timeoutMs));
    // The mutex is not recursive: a thread holding a ScopedLock must not create a second one.
    if (! inProcessMutex().try_lock_until (deadline))
        return;

    const auto file = lockFile();
    file.getParentDirectory().createDirectory();
    const int fd = ::open (file.getFullPathName().toRawUTF8(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
    if (fd >= 0)
    {
        for (;;)
        {
            if (::flock (fd, LOCK_EX | LOCK_NB) == 0)
            {
                // Stored only when both locks are held; the destructor relies on this to know
                // whether to release anything.
                fileDescriptor = fd;
                return;
            }
            // Another holder or an interrupting signal is worth a retry; other errors end the
            // attempt at once.
            if ((errno != EWOULDBLOCK && errno != EINTR) || std::chrono::steady_clock::now() >= deadline)
                break;
            juce::Thread::sleep (5);
        }
        ::close (fd);
    }
    inProcessMutex().unlock();
}

ScopedLock::~ScopedLock()
{
    if (fileDescriptor < 0)
        return;
    ::flock (fileDescriptor, LOCK_UN);
    ::close (fileDescriptor);
    inProcessMutex().unlock();
}

bool isPlainXmlText (const juce::String& text)
{
    // Matches anywhere in the text, even inside an XML comment, so such a document is refused
    // before the parser sees it.
    return ! text.containsIgnoreCase ("<!DOCTYPE") && ! text.containsIgnoreCase ("<!ENTITY");
}

ReadResult readDocument (const juce::File& file, juce::int64 maxBytes, std::unique_ptr<juce::XmlElement>& out)
{
    out.reset();
    if (! file.existsAsFile())
        return ReadResult::missing;
    if (file.getSize() > maxBytes)
        return ReadResult::tooLarge;

    juce::FileInputStream stream (file);
    if (stream.failedToOpen())
        return ReadResult::unreadable;
    // The size can change between the test and the read: never take more than the limit.
    juce::MemoryBlock data;
    // The one byte beyond the limit tells a file of exactly maxBytes from a larger one: with a
    // limit of 1000, reading 1001 bytes means too large.
    if (stream.readIntoMemoryBlock (data, (ssize_t) juce::jmin (maxBytes + 1, stream.getTotalLength() + 1))
        > (size_t) maxBytes)
        return ReadResult::tooLarge;

    const auto text = juce::String::createStringFromData (data.getData(), (int) data.getSize());
    if (! isPlainXmlText (text))
        return ReadResult::unreadable;

    out = juce::parseXML (text);
    return out != nullptr ? ReadResult::ok : ReadResult::unreadable;
}

bool replaceFile (const juce::File& target, const std::function<bool (juce::OutputStream&)>& write, int bufferSize)
{
    const auto temporary = temporarySibling (target);
    bool written = false;
    {
        juce::FileOutputStream stream (temporary, (size_t) juce::jmax (1, bufferSize));
        if (stream.openedOk())
        {
            written = write (stream);
            stream.flush();
            // Checked after the flush, because buffered data may fail only when it reaches the
            // disk.
            written = written && stream.getStatus().wasOk();
        }
    }
    // The content must be on disk before the rename makes it visible under the target's name.
    written = written && syncFile (temporary);
    if (written
        && std::rename (temporary.getFullPathName().toRawUTF8(), target.getFullPathName().toRawUTF8()) == 0)
        return true;

    // The target has not been touched on this path.
    temporary.deleteFile();
    return false;
}

bool replaceWithText (const juce::File& target, const juce::String& text)
{
    return replaceFile (target, [&text] (juce::OutputStream& out)
                        { return out.write (text.toRawUTF8(), text.getNumBytesAsUTF8()); });
}
} // namespace RigLibraryFile
