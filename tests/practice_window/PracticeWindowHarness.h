#pragma once

#include "look/CorvaleLookAndFeel.h"
#include "practice/PracticeAudioFiles.h"
#include "practice_window/PracticeComponent.h"
#include "practice_window/PracticeComponentParts.h"
#include "storage/SetlistManager.h"
#include "support/PointerInput.h"
#include "support/TestSupport.h"

using tonvik::test::clickAt;
using tonvik::test::dragFromTo;
using tonvik::test::xdotool;

// The showing item of an open popup menu whose accessible title is the text, or null.
juce::Component* findMenuItem (const juce::String& text);

// The Practice window in its own top-level window on the test display, over a practice library
// and setlists written into the test's profile folder.
class PracticeWindowTest : public TempHomeTest
{
protected:
    void SetUp() override;
    void TearDown() override;

    // Writes practice.xml with these songs (and the sidebar state) before the window is built.
    void writeLibrary (const std::vector<PracticeSong>& songs, const juce::String& selected = {},
                       double sidebarScale = 1.0, bool collapsed = false);
    // Builds the window as the owner would: callbacks, setlists, full window, initialise.
    void openWindow (PracticePlayer& player, bool bindSetlists = true);
    PracticeComponent& panel() { return *component; }
    PracticeSong& selected() { return *component->song(); }

    // A stereo sine track of the given length (mono tone on the left, quiet right).
    juce::File writeTone (const juce::String& name, double seconds, float frequency = 441.0f,
                          double rate = 44100.0);
    PracticeSong songWithTrack (const juce::String& title, const juce::File& audio);
    // Waits until the player and the waveform both know the track.
    bool waitForTrack();

    // The modal dialog now open (waits for it), and ways to answer it.
    juce::AlertWindow* waitForDialog();
    void answerDialog (int result, const juce::String& text = {});
    void closeDialogs();

    juce::Point<int> waveformPoint (double seconds, int y);

    CorvaleLookAndFeel laf;
    // Outlives the window, whose timer polls it until TearDown closes the window.
    PracticePlayer standalonePlayer;
    std::unique_ptr<SetlistManager> setlists;
    std::unique_ptr<juce::DocumentWindow> window;
    PracticeComponent* component = nullptr;
    juce::Array<int> switchedScenes;
    juce::StringArray loadedPresets;
    juce::StringArray presetNames{"Clean", "Crunch"};
};
