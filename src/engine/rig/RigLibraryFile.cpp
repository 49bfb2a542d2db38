/*
 * Reads the preset library under one set of rules and guards changes to it with a lock. read turns
 * the general XML result into the library's own, then checks the root tag and version, and leaves
 * root set only for ok and newerVersion. ScopedLock takes the in-process mutex first and the lock
 * file second, and gives them back in reverse.
 */
#include "engine/rig/RigLibraryFile.h"

#include "core/SettingsRoot.h"
#include "core/XmlFile.h"

#include <cerrno>
#include <chrono>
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
} // namespace

namespace RigLibraryFile
{
int versionOf (const juce::XmlElement& root)
{
    return root.getIntAttribute ("version", 1);
}

bool isNewerVersion (const juce::XmlElement& root)
{
    return versionOf (root) > writtenVersion;
}

ReadResult read (const juce::File& file, std::unique_ptr<juce::XmlElement>& root)
{
    root.reset();
    switch (XmlFile::read (file, maxFileBytes, root))
    {
    case XmlFile::ReadResult::ok:
        break;
    case XmlFile::ReadResult::missing:
        return ReadResult::missing;
    case XmlFile::ReadResult::tooLarge:
        return ReadResult::tooLarge;
    default:
        root.reset();
        return ReadResult::unreadable;
    }
    if (root == nullptr || !root->hasTagName (rootTag))
    {
        root.reset();
        return ReadResult::unreadable;
    }
    return isNewerVersion (*root) ? ReadResult::newerVersion : ReadResult::ok;
}

juce::File lockFile()
{
    return SettingsRoot::folder().getChildFile (".TonvikPresetLibrary.lock");
}

// Both waits share one deadline, and a negative timeout counts as 0. The mutex is not recursive
// and belongs to its thread, so do not nest these locks, and destroy each on the thread that made
// it.
ScopedLock::ScopedLock (int timeoutMs)
{
    const auto deadline =
        std::chrono::steady_clock::now() + std::chrono::milliseconds (juce::jmax (0, timeoutMs));
    if (!inProcessMutex().try_lock_until (deadline))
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
                fileDescriptor = fd;
                return;
            }
            // The deadline is checked after an attempt, so even a zero timeout tries once. Errors
            // other than a held lock or an interrupted call end the wait at once.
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
    // A lock that was not obtained has already given the mutex back in the constructor.
    if (fileDescriptor < 0)
        return;
    ::flock (fileDescriptor, LOCK_UN);
    ::close (fileDescriptor);
    inProcessMutex().unlock();
}

} // namespace RigLibraryFile
