#pragma once

#include <juce_graphics/juce_graphics.h>

// The small line icons of buttons and lists, drawn on a 24-unit grid in the current colour.
namespace ControlIcons
{
enum class Kind
{
    guitarCable = 0,
    tuner,
    metronome,
    settings,
    editPlugin,
    list,
    radar,
    save,
    folder,
    previous,
    next,
    down,
    up,
    minus,
    plus,
    play,
    pause,
    revert,
    undo,
    speaker,
    speakerMuted,
    document,
    documentChart,
    focusFrame,
    acousticGuitar,
    pianoKeys
};

constexpr int kindCount = 26;

// Fits the grid square into area, centred; the caller sets the colour first. The graphics state
// is left as it was found. A value outside the enumeration draws nothing.
void draw (juce::Graphics& g, Kind kind, juce::Rectangle<float> area);
} // namespace ControlIcons
