#pragma once

#include "engine/rig/PluginChain.h"
#include "engine/rig/RigPreset.h"

#include <functional>

// The one way a saved rig slot becomes a chain slot: a live plug-in with its state restored, or a
// placeholder that keeps everything the preset says, with a short reason and a sentence for the user.
namespace RigChainLoader
{
struct Options
{
    std::function<bool (const juce::PluginDescription&)> isDisabled;
    std::function<juce::String (const juce::PluginDescription&)> unsupportedReason;
    std::function<juce::PluginDescription (const juce::PluginDescription&)> resolveDescription;
    bool deferLoad = false;
};

struct Result
{
    bool loaded = false;
    juce::String reason;
    juce::String message;
};

// Adds exactly one slot at the chain's end (an instrument of an instrument chain goes first).
Result appendSlot (PluginChain& chain, juce::AudioPluginFormatManager& formatManager,
                   const RigPreset::Slot& slot, const juce::MemoryBlock& state, bool bypassed,
                   const Options& options);

// "Not installed", "Wrong slot" or "Could not load". Whether an LV2 plug-in is still installed is
// asked of the LV2 world of the formats that create the plug-ins.
juce::String unavailableReason (const juce::PluginDescription& description, const juce::String& errorText,
                                juce::AudioPluginFormatManager& formatManager);

juce::String describeUnavailable (const juce::PluginDescription& description, const juce::String& reason,
                                  const juce::String& errorText);
} // namespace RigChainLoader
