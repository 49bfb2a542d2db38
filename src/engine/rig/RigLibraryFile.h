#pragma once

#include <juce_core/juce_core.h>

#include <functional>
#include <memory>

// Rules that every reader and writer of the shared preset library (and the small settings files
// beside it) follows, in the application and in the FX plug-in alike.
namespace RigLibraryFile
{
// presets.xml: root PRESETS, written as version 2; a missing version reads as 1, and a file of
// version 3 or more was written by a newer Tonvik, which no writer here may replace.
constexpr const char* fileName = "presets.xml";
constexpr const char* rootTag = "PRESETS";
constexpr int writtenVersion = 2;
constexpr int maxPresets = 1024;
constexpr juce::int64 maxFileBytes = 1073741824;
// How long a reader or writer of the library waits for the other side's lock.
constexpr int lockTimeoutMs = 5000;

int versionOf (const juce::XmlElement& root);
bool isNewerVersion (const juce::XmlElement& root);

enum class ReadResult
{
    ok,
    missing,
    tooLarge,
    unreadable,   // damaged, refused by the XML reader, or another root
    newerVersion, // root is set: a reader may show it, no writer may replace it
};

// Reads the library with the size limit and the root and version rules. A caller that writes
// the file afterwards holds ScopedLock around both.
ReadResult read (const juce::File& file, std::unique_ptr<juce::XmlElement>& root);

// The inter-process lock "TonvikPresetLibrary": a lock file in the settings root, held with
// flock so that it also excludes a second copy of this code in the same host process, plus one
// in-process mutex so that two threads of this copy exclude each other. Released on destruction.
class ScopedLock
{
public:
    // Waits at most timeoutMs for both; isLocked tells whether it got them.
    explicit ScopedLock (int timeoutMs = lockTimeoutMs);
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
