#pragma once

#include "core/UiFlags.h"

#include <juce_core/juce_core.h>
#include <juce_graphics/juce_graphics.h>

#include <optional>

class Metronome;
class Transport;

// The per-profile store of small interface preferences: every preference is one attribute of
// the root element UiSettings in ui_settings.xml of the current profile folder. No cache: each
// load reads the file, each save reads it, changes its attributes and writes it back atomically
// only when something changed. Also the window-scale arithmetic the windows share.
namespace UiScale
{
constexpr float minFactor = 0.75f;
constexpr float maxFactor = 1.75f;

struct WindowScale
{
    int baseWidth = 1;
    int baseHeight = 1;
    float scale = 1.0f;

    void setBaseSize (int width, int height);
    void setScale (float factor);
    int getScaledWidth() const;
    int getScaledHeight() const;
};

struct FeedbackState
{
    int launches = 0;
    bool dontAsk = false;
    bool answered = false;
};

juce::File settingsFile();
bool settingsFileExists();
float clamp (float factor);
// The largest factor at which a window of the base size fits the primary display's user area
// (16 points of width and 48 of height to spare), within 0.75..1.75.
float maxFactorForBaseSize (int baseWidth, int baseHeight);
// The same rule for a given user area (none: 1.75).
float maxFactorForArea (int baseWidth, int baseHeight, juce::Rectangle<int> userArea);

float load();
void save (float factor);
float loadJamScale();
void saveJamScale (float factor);
float loadPracticeScale();
void savePracticeScale (float factor);
float loadJamSidebarScale();
void saveJamSidebarScale (float factor);

juce::Point<int> loadJamWindowSize (int defaultWidth, int defaultHeight);
void saveJamWindowSize (int width, int height);
juce::Point<int> loadPracticeWindowSize (int defaultWidth, int defaultHeight);
void savePracticeWindowSize (int width, int height);
// The main window's place at the last quit: the top-left corner of its frame, in logical pixels.
// None until a place was saved.
std::optional<juce::Point<int>> loadMainWindowPlace();
void saveMainWindowPlace (juce::Point<int> frameTopLeft);

bool loadKeysRigEnabled (bool defaultValue);
void saveKeysRigEnabled (bool enabled);

// Any flag of the table; fallback stands in for a default the caller decides.
bool loadFlag (const UiFlags::Flag& flag, bool fallback);
void saveFlag (const UiFlags::Flag& flag, bool value);
// Connects the Jam window's preferences to this store (at start-up).
void installJamPreferences();
// Gives the update checker its preferences in this file (automatic checks, last check, skipped).
void installUpdatePreferences();

// The flags with a fixed default, one load and one save each.
#define TONVIK_UI_FLAG(name, attribute, defaultValue)                                                        \
    bool load##name();                                                                                       \
    void save##name (bool value);
#include "core/UiFlags.inc"
#undef TONVIK_UI_FLAG

void loadMetronomePreferences (Metronome& metronome, Transport& transport);
void saveMetronomePreferences (const Metronome& metronome, const Transport& transport);

juce::Array<int> loadDrumFavorites();
void saveDrumFavorites (const juce::Array<int>& favourites);

juce::String loadJamLoopFolder();
void saveJamLoopFolder (const juce::String& folder);

void saveJamWorkspace (int workspace);

bool hasOnboardingState();

juce::int64 loadLastUpdateCheckMs();
void saveLastUpdateCheckMs (juce::int64 milliseconds);
juce::String loadSkippedUpdateVersion();
void saveSkippedUpdateVersion (const juce::String& version);

FeedbackState loadFeedbackState();
void saveFeedbackState (const FeedbackState& state);
} // namespace UiScale
