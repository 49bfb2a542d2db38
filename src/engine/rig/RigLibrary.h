#pragma once

#include "engine/rig/RigPreset.h"

// The FX plug-in's read-only view of the application's preset library. It takes what it can
// from the file and reports the rest, and rereads only when the file changed, so clients may
// call refresh often. One instance is shared by every plug-in instance of a host process.
class RigLibrary
{
public:
    struct Entry
    {
        juce::String name;
        juce::String group; // empty = ungrouped
    };

    RigLibrary() = default;

    // Rereads when forced or when the file (path, time or size) changed; true when it reread.
    bool refresh (bool force);

    juce::Array<Entry> getEntries() const;
    juce::StringArray getGroups() const;
    juce::String getUngroupedLabel() const;
    // Copies the first preset of exactly this name; false (out unchanged) when there is none.
    bool getPreset (const juce::String& name, RigPreset& out) const;
    bool contains (const juce::String& name) const;
    // The hash of the first preset of exactly this name; 0 when there is none.
    juce::uint64 getPresetHash (const juce::String& name) const;
    int getNumSkipped() const;
    juce::String getProblem() const;
    juce::File getFile() const;

    // The preset's hash as the FX plug-in's saved projects hold it; never 0.
    static juce::uint64 hashOf (const RigPreset& preset);

private:
    int indexOf (const juce::String& name) const;

    juce::CriticalSection lock;
    juce::File file;
    juce::Time fileTime;
    juce::int64 fileSize = -1;
    juce::Array<RigPreset> presets;
    juce::Array<juce::uint64> hashes;
    juce::StringArray groups;
    juce::String ungroupedLabel{"Ungrouped"};
    int numSkipped = 0;
    juce::String problem;

    JUCE_DECLARE_NON_COPYABLE (RigLibrary)
};
