#pragma once

#include <juce_core/juce_core.h>

#include <functional>

// The Jam preferences that the drum pattern chooser and the Jam window read and write (drum
// favourites, the second part, the drums of each part, fills, the sidebar scale). The
// preferences file belongs to the application shell, which installs its store at start; until
// then, and in tests that install none, the values live in memory for the process.
namespace JamUiPreferences
{
struct Store
{
    std::function<juce::Array<int>()> loadDrumFavorites;
    std::function<void (const juce::Array<int>&)> saveDrumFavorites;
    // Flags by their attribute in the interface flag table (core/UiFlags.h), with their default.
    std::function<bool (const juce::String& key, bool fallback)> loadFlag;
    std::function<void (const juce::String& key, bool value)> saveFlag;
    std::function<float()> loadSidebarScale;
    std::function<void (float)> saveSidebarScale;
    std::function<juce::String()> loadLoopFolder;
    std::function<void (const juce::String&)> saveLoopFolder;
};

// Replaces the store (message thread); members left empty keep the in-memory behaviour.
void install (Store store);
// Back to the in-memory store with no values (tests).
void resetToMemory();

juce::Array<int> loadDrumFavorites();
void saveDrumFavorites (const juce::Array<int>& favourites);
bool loadSectionBEnabled();
void saveSectionBEnabled (bool on);
bool loadDrumsEnabled (int section);
void saveDrumsEnabled (int section, bool on);
bool loadDrumFills();
void saveDrumFills (bool on);
float loadSidebarScale();
void saveSidebarScale (float scale);
bool loadSidebarCollapsed();
void saveSidebarCollapsed (bool collapsed);
bool loadSidebarShowsLoops();
void saveSidebarShowsLoops (bool loops);
// The folder at the root of the LOOPS tree; empty means the media root.
juce::String loadLoopFolder();
void saveLoopFolder (const juce::String& folder);
} // namespace JamUiPreferences
