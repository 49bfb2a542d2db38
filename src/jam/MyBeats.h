#pragma once

#include "jam/BeatProject.h"

#include <vector>

// The user's own beat folder "My Beats" inside a profile folder: one JSON file per beat, a
// ".favorite" marker beside a favourite. Nothing is cached; every call reads the folder afresh.
class MyBeats
{
public:
    explicit MyBeats (const juce::File& profileFolder);

    juce::File getFolder() const { return folder; }

    std::vector<BeatProject> list() const;
    juce::File path (const BeatProject& beat) const;
    juce::Result save (const BeatProject& beat, bool overwrite) const;
    juce::Result rename (const BeatProject& beat, const juce::String& newName) const;
    juce::Result remove (const BeatProject& beat) const;
    bool isFavorite (const BeatProject& beat) const;
    juce::Result setFavorite (const BeatProject& beat, bool on) const;
    bool hasName (const juce::String& name) const;

    static juce::File markerFor (const juce::File& beatFile);

private:
    struct Entry
    {
        juce::File file;
        BeatProject beat;
    };
    std::vector<Entry> readAll() const;

    juce::File folder;
};
