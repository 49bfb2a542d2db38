/*
 * Forwards to the shared registerAudioFileFormats, so Practice reads its formats.
 */
#include "practice/PracticeAudioFormats.h"

#include "tools/AudioFileFormats.h"

void registerPracticeAudioFormats (juce::AudioFormatManager& manager)
{
    registerAudioFileFormats (manager);
}
