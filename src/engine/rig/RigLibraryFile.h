#pragma once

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

} // namespace RigLibraryFile
