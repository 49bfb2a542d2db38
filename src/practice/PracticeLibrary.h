#pragma once

#include "practice/PracticeWebImport.h"

#include <vector>

class SetlistManager;

// One section marker of a song, in seconds of the source track; scene -1 is none, 0..3 are A..D.
struct PracticeSection
{
    juce::String name;
    double start = 0.0;
    int scene = -1;
};

// A practice song: its texts and links, backing track, last tempo, key and loop, markers, web
// loops and practice time. Setlist songs of the same id are the same song.
struct PracticeSong
{
    juce::String id = juce::Uuid().toString();
    juce::String title;
    juce::String artist;
    juce::String setlist; // display text of the setlists holding the song
    juce::String preset;
    juce::String audio;
    juce::String pdf;
    juce::String youtubeUrl;
    juce::String tabUrl;
    juce::String notes;
    juce::String sourceEntry;
    int status = 0;
    int rating = 0;
    int key = 0;
    double speed = 1.0;
    double position = 0.0;
    double loopA = 0.0;
    double loopB = 0.0;
    double practicedSeconds = 0.0;
    double viewZoom = 1.0;
    double viewStart = 0.0;
    bool looping = false;
    juce::String tuning;
    juce::String catalogId;
    juce::StringArray setlists;
    bool favorite = false;
    std::vector<PracticeSection> sections;
    std::vector<PracticeWebLoop> webLoops;
};

// The practice library on practice.xml. A file that fails to read leaves loadError set, and
// then nothing is ever written over it by this instance. Message thread only.
class PracticeLibrary
{
public:
    static constexpr int fileVersion = 6;
    static constexpr juce::int64 maximumFileBytes = 32 * 1024 * 1024;
    static constexpr int maximumSongs = 20000;
    static constexpr int maximumLoopsAndSections = 200000;

    explicit PracticeLibrary (const juce::File& libraryFile);

    void reload();
    bool save();
    void touchRecent (const juce::String& songId);
    // The song with this id, or nullptr.
    PracticeSong* findSong (const juce::String& songId);
    // After the media folder moved: tracks and PDFs inside its media folders point at their new
    // place. True when a song changed.
    bool followMovedMedia (const juce::File& from, const juce::File& to);
    void syncSetlists (SetlistManager& setlistManager);

    std::vector<PracticeSong> songs;
    juce::StringArray recent;
    juce::String selected;
    juce::String loadError;
    bool listCollapsed = false;
    double sidebarScale = 1.0;
    bool sharedListsMigrated = false;
    juce::File file;

private:
    // The first problem of the document, or empty; the songs' web loops, read once, go to webLoops.
    juce::String validate (const juce::XmlElement& root,
                           std::vector<std::vector<PracticeWebLoop>>& webLoops) const;
    void migrateSetlists (SetlistManager& setlistManager);
};
