#pragma once

#include <juce_audio_processors/juce_audio_processors.h>

// JUCE's LV2 format reads the description of every LV2 bundle installed as it is made, which
// took long enough to hold up the launch. The application makes it on a thread of its own from
// early in the launch, and the plug-in manager takes it from there.
namespace PluginFormatsAhead
{
// Starts making the LV2 format; once, on the message thread.
void start();

// Adds the formats of the plug-ins Tonvik hosts to `manager` in JUCE's own order (VST3, then
// LV2): the LV2 format made ahead when there is one (waiting for it if it is not ready yet),
// otherwise one made here. Message thread.
void addTo (juce::AudioPluginFormatManager& manager);
} // namespace PluginFormatsAhead
