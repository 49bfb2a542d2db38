/*
 * Reads a file in layers: readText() decodes what read() collected, read() gives copyTo() a memory
 * stream, and copyTo() does the system calls. The size limit is tested three times, on the path
 * before opening, on the open descriptor and on the running total, because the file can be swapped
 * or grow between these points.
 */
#include "core/BoundedFileRead.h"

#include "core/StrictUtf8.h"

#include <atomic>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace
{
using BoundedFileRead::Result;

Result classify (const struct stat& info, juce::int64 maxBytes)
{
    if (!S_ISREG (info.st_mode))
        return Result::notRegular;
    // A file of exactly maxBytes is accepted.
    if ((juce::int64)info.st_size > maxBytes)
        return Result::tooLarge;
    return Result::ok;
}

// Closes the descriptor on each return path of copyTo(). Copying is disabled because two owners
// would close the same number twice.
class Descriptor
{
public:
    explicit Descriptor (int fileDescriptor) : fd (fileDescriptor) {}
    ~Descriptor()
    {
        if (fd >= 0)
            ::close (fd);
    }
    Descriptor (const Descriptor&) = delete;
    Descriptor& operator= (const Descriptor&) = delete;

    const int fd;
};

// The atomic flag lets ordinary reads skip the lock; openFailure itself is touched only under
// openFailureLock.
std::atomic<bool> openFailureSet{false};
juce::CriticalSection openFailureLock;
juce::File openFailure;

bool openFailsForTesting (const juce::File& file)
{
    if (!openFailureSet.load())
        return false;
    const juce::ScopedLock lock (openFailureLock);
    return file == openFailure;
}
} // namespace

namespace BoundedFileRead
{
Result check (const juce::File& file, juce::int64 maxBytes)
{
    struct stat info
    {
    };
    // stat follows links, so a dangling link counts as missing. So does a path that runs through
    // something that is not a folder (ENOTDIR).
    if (::stat (file.getFullPathName().toRawUTF8(), &info) != 0)
        return errno == ENOENT || errno == ENOTDIR ? Result::missing : Result::unreadable;
    return classify (info, maxBytes);
}

Result copyTo (const juce::File& file, juce::int64 maxBytes, juce::OutputStream& out)
{
    if (maxBytes < 0)
        return Result::tooLarge;
    if (const auto before = check (file, maxBytes); before != Result::ok)
        return before;

    if (openFailsForTesting (file))
        return Result::unreadable;
    // Non-blocking, so that a FIFO put in the file's place after the check cannot block the open;
    // the descriptor is then checked again, since that is what is read.
    Descriptor handle (
        ::open (file.getFullPathName().toRawUTF8(), O_RDONLY | O_NONBLOCK | O_CLOEXEC | O_NOCTTY));
    // The file may have been removed since the check, which is still reported as missing.
    if (handle.fd < 0)
        return errno == ENOENT ? Result::missing : Result::unreadable;
    struct stat info
    {
    };
    if (::fstat (handle.fd, &info) != 0)
        return Result::unreadable;
    if (const auto opened = classify (info, maxBytes); opened != Result::ok)
        return opened;

    char buffer[16384];
    juce::int64 total = 0;
    for (;;)
    {
        const auto got = ::read (handle.fd, buffer, sizeof (buffer));
        if (got < 0)
        {
            // A signal interrupted the read before any data came; it is simply repeated.
            if (errno == EINTR)
                continue;
            return Result::unreadable;
        }
        if (got == 0)
            break;
        total += got;
        // Tested before the write, so the stream never gets more than maxBytes. With a limit of
        // 20000 and a file that has grown to 40000, the first 16384 bytes are written, the second
        // read can bring the total to 32768, and the result is tooLarge.
        if (total > maxBytes)
            return Result::tooLarge;
        if (!out.write (buffer, (size_t)got))
            return Result::unreadable;
    }
    out.flush();
    return Result::ok;
}

Result read (const juce::File& file, juce::int64 maxBytes, juce::MemoryBlock& out)
{
    out.reset();
    auto result = Result::unreadable;
    {
        // The stream sets the block's final size when it goes.
        juce::MemoryOutputStream data (out, false);
        result = copyTo (file, maxBytes, data);
    }
    // Drops the part that was read before a failure, so the caller gets the whole file or an empty
    // block.
    if (result != Result::ok)
        out.reset();
    return result;
}

Result readText (const juce::File& file, juce::int64 maxBytes, juce::String& out)
{
    out.clear();
    juce::MemoryBlock bytes;
    if (const auto result = read (file, maxBytes, bytes); result != Result::ok)
        return result;
    const auto* data = static_cast<const char*> (bytes.getData());
    // The size is tested first so that memcmp does not run past a shorter file. The mark's three
    // bytes still count towards maxBytes.
    const size_t start = bytes.getSize() >= 3 && std::memcmp (data, "\xef\xbb\xbf", 3) == 0 ? 3 : 0;
    return StrictUtf8::toString (data + start, bytes.getSize() - start, out) ? Result::ok
                                                                             : Result::unreadable;
}

void failOpeningForTesting (const juce::File& file)
{
    const juce::ScopedLock lock (openFailureLock);
    openFailure = file;
    // The flag is set after the file, still under the lock, so a reader that sees it finds the
    // matching file. An empty File clears it.
    openFailureSet.store (file != juce::File());
}
} // namespace BoundedFileRead
