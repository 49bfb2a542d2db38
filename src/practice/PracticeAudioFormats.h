#pragma once

#include <juce_audio_formats/juce_audio_formats.h>

// The formats the Practice library reads: the application's one list, nothing of its own.
void registerPracticeAudioFormats (juce::AudioFormatManager& manager);
