// Renders the JAM window in its main states into PNG sheets for review:
//   JamWindowSheet <output folder>
// jam-empty, jam-count-in (recording part A with a count-in), jam-two-parts (both parts
// playing over the drums) and jam-drums-callout (the drums call-out open).
#include "audio_bus/Transport.h"
#include "jam/JamUiPreferences.h"
#include "jam/RiffRecorder.h"
#include "jam_window/RiffRecorderComponent.h"
#include "look/CorvaleLookAndFeel.h"
#include "tools/Metronome.h"
#include "JamSheet.h"
#include "ReviewSheet.h"

#include <cmath>
#include <iostream>
#include <vector>

namespace
{
using R = RiffRecorder;
using JamSheet::putTake;
using JamSheet::rate;
using JamSheet::settle;

// Plays the looper's audio path for a while, as the audio engine would.
void play (R& looper, Transport& transport, double seconds)
{
    constexpr int block = 512;
    std::vector<float> left (block), right (block);
    float* channels[] = {left.data(), right.data()};
    transport.setPlaying (true);
    for (int done = 0; done < (int)(seconds * rate); done += block)
    {
        std::fill (left.begin(), left.end(), 0.0f);
        std::fill (right.begin(), right.end(), 0.0f);
        looper.pushSamples (channels, 2, block, &transport);
        looper.mixInto (channels, 2, block, transport);
        transport.advance (block);
    }
}

// Writes the sheets into the folder: 0, or 1 when one was not written.
int renderSheets (const juce::File& folder)
{
    int result = 0;
    {
        JamSheet::Rig rig;
        auto& looper = rig.looper;
        auto& transport = rig.transport;
        auto& metronome = rig.metronome;

        juce::Component frame;
        RiffRecorderComponent jam (looper, transport, metronome);
        jam.getHostSceneNames = [] { return juce::StringArray{"Clean", "Crunch", "Lead", "Ambient"}; };
        jam.getCurrentHostScene = [] { return 0; };
        jam.refreshHostSceneChoices();
        frame.setSize (1400, jam.getPreferredContentHeight());
        frame.addAndMakeVisible (jam);
        jam.setBounds (frame.getLocalBounds());
        // On the desktop, as the side window is: the call-out needs a showing window.
        frame.addToDesktop (juce::ComponentPeer::windowHasTitleBar);
        frame.setVisible (true);
        settle (jam);
        if (!ReviewSheet::write (frame, folder.getChildFile ("jam-empty.png")))
            result = 1;

        metronome.setCountInBars (1);
        jam.pressSongRec();
        play (looper, transport, 0.9);
        settle (jam);
        if (!ReviewSheet::write (frame, folder.getChildFile ("jam-count-in.png")))
            result = 1;

        jam.handleStop();
        jam.setFormHasSectionB (true);
        jam.setSceneAssignment (R::sectionA, 0);
        jam.setSceneAssignment (R::sectionB, 2);
        looper.setBars (R::sectionA, 2);
        looper.setBars (R::sectionB, 4);
        putTake (looper, R::sectionA, 2, 96.0, 0.6f, 8.0);
        putTake (looper, R::sectionB, 4, 96.0, 0.8f, 11.0);
        jam.handlePlay();
        play (looper, transport, 1.6);
        settle (jam);
        if (!ReviewSheet::write (frame, folder.getChildFile ("jam-two-parts.png")))
            result = 1;

        jam.showDrumsPopover();
        juce::MessageManager::getInstance()->runDispatchLoopUntil (300);
        settle (jam);
        if (!ReviewSheet::write (frame, folder.getChildFile ("jam-drums-callout.png")))
            result = 1;
        jam.handleStop();
    }
    return result;
}
} // namespace

int main (int argc, char* argv[])
{
    // The window reads the profile's preferences and My Beats: a profile of the sheet's own.
    return ReviewSheet::run (argc, argv, "JamWindowSheet", renderSheets);
}
