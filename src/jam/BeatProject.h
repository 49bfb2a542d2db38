#pragma once

#include <juce_core/juce_core.h>

#include <array>
#include <cstdint>

// A custom one-bar drum beat with its fill bar, as made in the beat editor. Every beat text that
// enters the system (files, links, My Beats, jams.xml, the looper) passes parse.
struct BeatProject
{
    static constexpr int numLanes = 9;
    static constexpr int numSteps = 16;
    static constexpr int maxTextBytes = 65536;
    static constexpr int maxLinkBytes = 12000;
    static constexpr int maxLinkDecodedBytes = 8192;
    static constexpr const char* linkPrefix = "tonvik://beats/import?data=";

    using Pattern = std::array<std::array<uint8_t, numSteps>, numLanes>;

    Pattern groove{};
    Pattern fill{};
    double bpm = 120.0;
    double swing = 0.0;
    int32_t fillEvery = 4;
    juce::String title;
    juce::String jsonText;

    static juce::String invalidMessage();

    // Replaces beat wholly on success; leaves it untouched on failure.
    static juce::Result parse (const juce::String& text, BeatProject& beat);
    // Decodes a beat-import link; fills beat only when the link and its text are valid.
    static bool parseLink (const juce::String& link, BeatProject& beat);
};
