#pragma once

#include <juce_audio_formats/juce_audio_formats.h>

// The one list of audio formats the application reads, in the order a manager tries them: WAV
// (the default), AIFF, FLAC, Ogg Vorbis, the system decoder (everything else it reads, never
// MP3) and MP3 without its decoder delay. Appends to what the manager holds, so fill each
// manager once.
void registerAudioFileFormats (juce::AudioFormatManager& manager);
