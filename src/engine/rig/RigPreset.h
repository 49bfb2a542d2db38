#pragma once

#include <juce_audio_processors/juce_audio_processors.h>

#include <array>
#include <functional>

// The whole rig as the user saves it, and its one serialised form: the PRESET element that
// every rig-holding file (library, last session, FX project state) embeds unchanged.
struct RigPreset
{
    struct Slot
    {
        juce::PluginDescription description;
        juce::String displayName;
        juce::String icon;
        juce::MemoryBlock state;
        bool bypassed = false;
        bool midiRouted = false;
        bool scenesEnabled = false;
        std::array<juce::MemoryBlock, 4> sceneStates;
        std::array<bool, 4> sceneBypassed{false, false, false, false};

        // A scene's own settings count only when scenes are on and that scene saved a state;
        // the bypass flag follows the state.
        const juce::MemoryBlock& stateForScene (int scene) const;
        bool bypassedForScene (int scene) const;
    };

    static constexpr int maxSlots = 64;
    static constexpr int maxChildElements = 160;
    static constexpr float minGainDb = -120.0f;
    static constexpr float maxGainDb = 36.0f;

    juce::String name;
    juce::String group;
    float inputGainDb = 0.0f;
    float outputGainDb = 0.0f;
    float guitarGainDb = 0.0f;
    bool guitarBypassed = false;
    float instrumentGainDb = 0.0f;
    bool instrumentEnabled = false;
    juce::String instrumentDevice;
    int instrumentChannel = 0;
    juce::Array<Slot> instrumentSlots;
    juce::StringArray sceneNames;
    int activeScene = 0;
    juce::Array<Slot> slots;

    static juce::String defaultSceneName (int scene);
    static juce::String sanitiseSceneName (const juce::String& name);
    static void ensureSceneNameList (juce::StringArray& names);
    static void ensureSceneNames (RigPreset& preset);
    static bool isScenePopulated (const juce::String& name, int scene);
    static bool hasPopulatedSceneNames (const RigPreset& preset);
    static bool usesScenes (const RigPreset& preset);

    using StateEncoder = std::function<juce::String (const juce::MemoryBlock&)>;

    // Appends one PRESET element to parent; every non-empty state becomes text by encodeState.
    static void writeXml (juce::XmlElement& parent, const RigPreset& preset, const StateEncoder& encodeState);
    // The same with the thread's caching base-64 encoder.
    static void writeXml (juce::XmlElement& parent, const RigPreset& preset);
    // The largest plug-in state a preset may hold, decoded and as base-64 text.
    struct StateLimits
    {
        size_t maxBytes = 134217728;  // 128 MiB
        int maxTextChars = 201326592; // 192 Mi characters
    };

    // Reads one PRESET element; false refuses the whole preset and out must be discarded.
    static bool readXml (const juce::XmlElement& element, RigPreset& out);
    static bool readXml (const juce::XmlElement& element, RigPreset& out, const StateLimits& limits);
};
