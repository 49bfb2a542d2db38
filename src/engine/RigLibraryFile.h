#pragma once

#include "core/AtomicFile.h"
#include "core/XmlFile.h"

#include <juce_core/juce_core.h>

#include <functional>
#include <memory>

// Rules that every reader and writer of the shared preset library (and the small settings files
// beside it) follows, in the application and in the FX plug-in alike.
namespace RigLibraryFile
{
// The inter-process lock "TonvikPresetLibrary": a lock file in the settings root, held with
// flock so that it also excludes a second copy of this code in the same host process, plus one
// in-process mutex so that two threads of this copy exclude each other. Released on destruction.
class ScopedLock
{
public:
    // Waits at most timeoutMs for both; isLocked tells whether it got them.
    explicit ScopedLock (int timeoutMs);
    ~ScopedLock();
    ScopedLock (const ScopedLock&) = delete;
    ScopedLock& operator= (const ScopedLock&) = delete;

    bool isLocked() const { return fileDescriptor >= 0; }

private:
    int fileDescriptor = -1;
};

// The lock file of the library lock.
juce::File lockFile();

// The older names of the core's bounded XML read and atomic replace.
using ReadResult = XmlFile::ReadResult;
inline ReadResult readDocument (const juce::File& file, juce::int64 maxBytes,
                                std::unique_ptr<juce::XmlElement>& out)
{
    return XmlFile::read (file, maxBytes, out);
}
inline bool isPlainXmlText (const juce::String& text)
{
    return XmlFile::isSafeText (text);
}
inline bool replaceFile (const juce::File& target, const std::function<bool (juce::OutputStream&)>& write,
                         int bufferSize = 16384)
{
    return AtomicFile::replace (target, write, bufferSize);
}
inline bool replaceWithText (const juce::File& target, const juce::String& text)
{
    return AtomicFile::replaceWithText (target, text);
}
} // namespace RigLibraryFile
