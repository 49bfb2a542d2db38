#pragma once

#include <juce_core/juce_core.h>

// The one way a store keeps a file it refused beside it before writing over it. Only a regular
// file (or a link to one) is copied, read without blocking and never past the store's own read
// limit: a FIFO, device or socket in the file's place is never opened, and a file over the limit is
// renamed to the copy's name when that is allowed, so a huge file never fills the disk twice.
namespace FileAside
{
enum class Result
{
    copied,      // the copy holds the file's bytes
    moved,       // the file was over the limit and now has the copy's name
    earlierKept, // a copy was there already and stays; nothing else was done
    missing,     // there is no file to keep
    notRegular,  // a folder, FIFO, device or socket: left alone, nothing kept
    tooLarge,    // over the limit and not to be moved: left alone, nothing kept
    failed       // reading or writing failed: the file is where it was, the copy's place unchanged
};

enum class Earlier
{
    keep,   // an existing copy is never overwritten
    replace // the copy is made again
};

enum class OverLimit
{
    moveAside, // the file itself goes to the copy's name (the store writes a new one anyway)
    leave      // the file must stay where it is: nothing is kept
};

Result keep (const juce::File& file, const juce::File& copy, juce::int64 maxBytes, Earlier earlier,
             OverLimit overLimit);
} // namespace FileAside
