#pragma once

#include <juce_audio_formats/juce_audio_formats.h>

// The one list of audio formats the application reads, in the order a manager tries them: WAV
// (the default), AIFF, FLAC, Ogg Vorbis, the system decoder (everything else it reads, never
// MP3) and MP3 without its decoder delay. Appends to what the manager holds, so fill each
// manager once. A file whose header lies past these caps gets no reader, so no loader sizes a
// buffer from it; loaders still read in blocks, since a length within the caps can be a lie too.
void registerAudioFileFormats (juce::AudioFormatManager& manager);

namespace AudioFileLimits
{
constexpr double minSampleRate = 1000.0;
constexpr double maxSampleRate = 384000.0;
constexpr unsigned int maxChannels = 8;
constexpr unsigned int maxBitsPerSample = 64;
constexpr double maxSeconds = 12.0 * 60.0 * 60.0;

// True when the reader's header is within the caps above (a sample of more bits than any format
// has would make each block read allocate and read megabytes).
bool isPlausible (const juce::AudioFormatReader& reader);
} // namespace AudioFileLimits
