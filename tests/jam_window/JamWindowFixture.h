#pragma once

#include "audio_bus/Transport.h"
#include "jam/JamUiPreferences.h"
#include "jam/RiffManager.h"
#include "jam/RiffRecorder.h"
#include "jam_window/JamShortcuts.h"
#include "jam_window/RiffRecorderComponent.h"
#include "look/CorvaleLookAndFeel.h"
#include "support/TestSupport.h"
#include "tools/Metronome.h"

#include <functional>
#include <vector>

// The Jam window over a real looper, in its own top-level window under Xvfb. The looper is
// prepared at 48 kHz; tests put takes on parts through its content calls.
class JamWindowTest : public TempHomeTest
{
protected:
    void SetUp() override
    {
        TempHomeTest::SetUp();
        JamUiPreferences::resetToMemory();
        JamShortcuts::install ({});
        looper.prepare (48000.0, 512, 2);
        transport.prepare (48000.0);
        looper.followTransport (&transport); // as the engine links them
        metronome.prepare (48000.0, 512, 2);
        juce::LookAndFeel::setDefaultLookAndFeel (&look);
    }

    void TearDown() override
    {
        window.reset();
        juce::LookAndFeel::setDefaultLookAndFeel (nullptr);
        TempHomeTest::TearDown();
    }

    RiffRecorderComponent& open()
    {
        window = std::make_unique<juce::DocumentWindow> ("Jam", CorvaleLookAndFeel::background, 0);
        jam = new RiffRecorderComponent (looper, transport, metronome);
        jam->setSize (1400, 672);
        window->setContentOwned (jam, true);
        window->setUsingNativeTitleBar (true);
        window->setVisible (true);
        return *jam;
    }

    // Gives the window the library and loads the named jam through the Jam Manager, as its row in
    // the library does; the jam's index, or -1 when the library has none of that name.
    int loadFromLibrary (RiffRecorderComponent& w, RiffManager& library, const juce::String& name)
    {
        w.attachLibrary (library);
        const auto index = library.findJamIndex (name);
        if (index >= 0)
            w.getJamManager()->loadLibraryEntry (true, index);
        return index;
    }

    // A take of the given seconds of a constant level on a part, as a finished take leaves it.
    void putTake (RiffRecorder::Section section, double seconds, float level = 0.5f, int bars = 1)
    {
        std::vector<float> take ((size_t)(48000.0 * seconds), level);
        ASSERT_TRUE (
            looper.restoreSectionContent (section, take.data(), take.data(), (int)take.size(), bars));
    }

    // Runs the looper as the audio device would, with a steady input loud enough to start a take,
    // a block at a time until the condition holds or the samples have passed; false if it never held.
    bool runLooper (int samples, const std::function<bool()>& until = {})
    {
        juce::AudioBuffer<float> in (2, 512), out (2, 512);
        for (int done = 0; done < samples && !(until && until()); done += 512)
        {
            for (int c = 0; c < 2; ++c)
                juce::FloatVectorOperations::fill (in.getWritePointer (c), 0.2f, 512);
            out.clear();
            looper.pushSamples (in.getArrayOfReadPointers(), 2, 512, &transport);
            looper.mixInto (out.getArrayOfWritePointers(), 2, 512, transport);
            transport.advance (512);
        }
        return !until || until();
    }

    CorvaleLookAndFeel look;
    RiffRecorder looper;
    Transport transport;
    Metronome metronome;
    std::unique_ptr<juce::DocumentWindow> window;
    RiffRecorderComponent* jam = nullptr;
};
