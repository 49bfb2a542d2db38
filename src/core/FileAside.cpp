/*
 * Sets a file aside under another name, by copying it when it is within the size limit and by
 * renaming it when it is larger and the caller allows that. keep() checks the file first, then
 * looks for an earlier copy, and only then writes through AtomicFile. The outcome of
 * BoundedFileRead is translated by fromRead().
 */
#include "core/FileAside.h"

#include "core/AtomicFile.h"
#include "core/BoundedFileRead.h"

#include <sys/stat.h>

namespace
{
using FileAside::Result;

// Anything at the path counts, a dangling link included: an earlier copy is never replaced.
bool entryExists (const juce::File& file)
{
    // lstat does not follow links, which is how a dangling link is noticed.
    struct stat info
    {
    };
    return ::lstat (file.getFullPathName().toRawUTF8(), &info) == 0;
}

Result fromRead (BoundedFileRead::Result read)
{
    switch (read)
    {
    case BoundedFileRead::Result::ok:
        return Result::copied;
    case BoundedFileRead::Result::missing:
        return Result::missing;
    case BoundedFileRead::Result::tooLarge:
        return Result::tooLarge;
    case BoundedFileRead::Result::notRegular:
        return Result::notRegular;
    case BoundedFileRead::Result::unreadable:
        break;
    }
    return Result::failed;
}
} // namespace

namespace FileAside
{
Result keep (const juce::File& file, const juce::File& copy, juce::int64 maxBytes, Earlier earlier,
             OverLimit overLimit)
{
    // At this point copied only means that the file can be copied; nothing has been written yet.
    auto result = fromRead (BoundedFileRead::check (file, maxBytes));
    if (result != Result::copied && result != Result::tooLarge)
        return result;
    if (earlier == Earlier::keep && entryExists (copy))
        return Result::earlierKept;

    if (result == Result::copied)
    {
        // Starts as unreadable so that the result is failed when the temporary file cannot be
        // opened and the writer below never runs.
        auto read = BoundedFileRead::Result::unreadable;
        if (AtomicFile::replace (copy,
                                 [&] (juce::OutputStream& out)
                                 {
                                     read = BoundedFileRead::copyTo (file, maxBytes, out);
                                     return read == BoundedFileRead::Result::ok;
                                 }))
            return Result::copied;
        // A file that grew past the limit since the check is treated as one that was over it.
        result = read == BoundedFileRead::Result::ok ? Result::failed : fromRead (read);
        if (result != Result::tooLarge)
            return result;
    }

    if (overLimit == OverLimit::leave)
        return Result::tooLarge;
    // A rename needs no reading, so the size does not matter, but the file is then gone from its
    // old place.
    return AtomicFile::moveDurably (file, copy) ? Result::moved : Result::failed;
}

} // namespace FileAside
