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

enum class ReadResult
{
    ok,
    missing,
    tooLarge,
    unreadable
};

// Reads and parses an XML file of at most maxBytes. The size is checked before anything is read,
// and a document that declares a DOCTYPE or entities is refused as unreadable.
ReadResult readDocument (const juce::File& file, juce::int64 maxBytes, std::unique_ptr<juce::XmlElement>& out);

// True when the text declares no DOCTYPE and no entity.
bool isPlainXmlText (const juce::String& text);

// Writes through a temporary sibling that is flushed to disk and renamed over the target in one
// step, so a reader (or a crash) sees either the old or the new file. The writer returns false
// to give up; the target is untouched on every failure.
bool replaceFile (const juce::File& target, const std::function<bool (juce::OutputStream&)>& write,
                  int bufferSize = 16384);
// The same for a text, written as UTF-8 without a byte-order mark.
bool replaceWithText (const juce::File& target, const juce::String& text);
} // namespace RigLibraryFile
