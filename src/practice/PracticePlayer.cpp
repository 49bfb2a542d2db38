#include "practice/PracticePlayer.h"

void PracticePlayer::prepare (double, int maximumBlockSize, int numChannels)
{
    monitor.setSize (numChannels < 2 ? 1 : 2, juce::jmax (1, maximumBlockSize));
    monitor.clear();
    monitorChannels.fill (nullptr);
    for (int c = 0; c < monitor.getNumChannels(); ++c)
        monitorChannels[(size_t)c] = monitor.getReadPointer (c);
    produced = false;
}

void PracticePlayer::mixInto (float* const*, int, int, const Transport&)
{
    // Tracks come with the Practice library; until one plays, nothing is added.
    produced = false;
}
