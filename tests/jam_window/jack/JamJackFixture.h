#pragma once

#include "engine/AudioEngine.h"
#include "jam/JamUiPreferences.h"
#include "jam_window/JamShortcuts.h"
#include "jam_window/RiffRecorderComponent.h"
#include "look/CorvaleLookAndFeel.h"
#include "support/TestSupport.h"

class RiffManager;

// The Jam window over the running audio engine (started on the JACK dummy server by the test), in
// its own top-level window under Xvfb. No keys are installed; a test that presses them installs
// its own after SetUp.
class JamJackTest : public TempHomeTest
{
protected:
    void SetUp() override
    {
        TempHomeTest::SetUp();
        JamUiPreferences::resetToMemory();
        JamShortcuts::install ({});
        juce::LookAndFeel::setDefaultLookAndFeel (&look);
    }

    void TearDown() override
    {
        window.reset();
        juce::LookAndFeel::setDefaultLookAndFeel (nullptr);
        TempHomeTest::TearDown();
    }

    // The window on the engine's looper, transport and metronome, with the jam library if given.
    RiffRecorderComponent& open (AudioEngine& engine, RiffManager* library = nullptr, int width = 1400,
                                 int height = 672)
    {
        window = std::make_unique<juce::DocumentWindow> ("Jam", CorvaleLookAndFeel::background, 0);
        jam = new RiffRecorderComponent (engine.getRiffRecorder(), engine.getTransport(),
                                         engine.getMetronome());
        if (library != nullptr)
            jam->attachLibrary (*library);
        jam->setSize (width, height);
        window->setContentOwned (jam, true);
        window->setUsingNativeTitleBar (true);
        window->setVisible (true);
        return *jam;
    }

    CorvaleLookAndFeel look;
    std::unique_ptr<juce::DocumentWindow> window;
    RiffRecorderComponent* jam = nullptr;
};
