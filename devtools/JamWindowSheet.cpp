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
#include "ReviewSheet.h"

#include <cmath>
#include <iostream>
#include <vector>

namespace
{
using R = RiffRecorder;
constexpr double rate = 48000.0;

// A take that swells and fades, so its waveform reads as played guitar rather than a block.
void putTake (R& looper, R::Section section, int bars, double bpm, float peak, double cycles)
{
    const auto samples = (int)(rate * 60.0 / bpm * 4.0 * bars);
    std::vector<float> take ((size_t)samples);
    for (int i = 0; i < samples; ++i)
    {
        const auto t = (double)i / samples;
        const auto envelope =
            std::pow (std::abs (std::sin (juce::MathConstants<double>::pi * cycles * t)), 2.0);
        take[(size_t)i] =
            (float)(peak * envelope * std::sin (juce::MathConstants<double>::twoPi * 110.0 * i / rate));
    }
    looper.restoreSectionContent (section, take.data(), take.data(), samples, bars);
}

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

void settle (RiffRecorderComponent& jam)
{
    jam.tick();
    juce::MessageManager::getInstance()->runDispatchLoopUntil (150);
    jam.tick();
}

// Writes the sheets into the folder: 0, or 1 when one was not written.
int renderSheets (const juce::File& folder)
{
    int result = 0;
    {
        R looper;
        Transport transport;
        Metronome metronome;
        looper.prepare (rate, 512, 2);
        transport.prepare (rate);
        metronome.prepare (rate, 512, 2);
        transport.setBpm (96.0);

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
