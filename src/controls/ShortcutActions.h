#pragma once

#include <juce_core/juce_core.h>

#include <array>

// The application's command vocabulary: 39 actions with stable ids (the names written in
// shortcuts.xml and midi_settings.xml), display names and categories. Constant data only, so the
// MIDI hub and the key map share it without the key map's UI dependencies.
namespace ShortcutManager
{
enum Action
{
    play,
    stop,
    record,
    loop,
    previousPreset,
    nextPreset,
    savePreset,
    presetBrowser,
    sceneA,
    sceneB,
    sceneC,
    sceneD,
    toggleTuner,
    toggleMetronome,
    toggleRecorder,
    togglePractice,
    toggleJam,
    mute,
    metronomeClick,
    tapTempo,
    openSettings,
    undoLoop,
    clearLoop,
    switchLoopTrack,
    loopTrackA,
    loopTrackB,
    loopTrackAB,
    loopARec,
    loopAPlay,
    loopBRec,
    loopBPlay,
    showPlay,
    toggleMiniMode,
    saveTake,
    openUserGuide,
    toggleKeyHints,
    nextScene,
    previousScene,
    switchControlSet,
    none
};

constexpr int numActions = (int)none;

enum Category
{
    view,
    scenes,
    tools,
    transport,
    jamLooper,
    presets
};

bool isAction (int action);
juce::String getActionId (int action);
juce::String getActionName (int action);
Category getCategory (int action);
juce::String getCategoryName (int category);
// The order in which the controls page lists the actions: category by category.
const std::array<Action, numActions>& listOrder();
// sceneA + scene for 0..3, else none.
Action sceneAction (int scene);
// The action whose id is exactly the text, else none.
Action actionForId (const juce::String& id);
} // namespace ShortcutManager
