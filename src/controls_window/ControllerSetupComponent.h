#pragma once

#include "controls/MidiManager.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>
#include <vector>

// The guided footswitch setup of one MIDI controller: thirteen steps, each naming an action and
// learning the next full switch press for it, with SKIP, BACK and DONE. The learned mappings are
// the manager's at once; DONE also merges unused control sets and selects set 1.
class ControllerSetupComponent : public juce::Component, private juce::Timer
{
public:
    struct Step
    {
        ShortcutManager::Action action;
        juce::String prompt;
        int set;
    };

    ControllerSetupComponent (MidiManager& midi, const juce::String& deviceId,
                              const juce::String& deviceName);
    ~ControllerSetupComponent() override;

    // A footswitch worth offering the setup to unasked: an FBV's first port.
    static bool isKnownController (const juce::String& deviceName);
    static bool isKnownController (const MidiManager::Device& device,
                                   const std::vector<MidiManager::Device>& devices);

    std::function<void()> onFinished;

    juce::String assignmentFor (int step) const;
    // Ends the setup without touching the manager again: for a profile switch, after which the
    // manager holds another profile's devices and mappings.
    void abandon();

    // For tests and the review sheets.
    static const std::vector<Step>& steps();
    int currentStep() const { return current; }
    bool isSkipped (int step) const { return skipped[(size_t)step]; }
    juce::String promptText() const { return prompt.getText(); }
    juce::String statusText() const { return status.getText(); }
    juce::String titleText() const { return title.getText(); }
    juce::TextButton& skipButton() { return skip; }
    juce::TextButton& backButton() { return back; }
    juce::TextButton& doneButton() { return done; }
    juce::TextButton& holdButton() { return hold; }

    void paint (juce::Graphics& g) override;
    void resized() override;
    void visibilityChanged() override;

private:
    void timerCallback() override;
    int learnSet (int step) const;
    void startStep();
    void advance();
    void cancelLearn();
    void releaseExtraPorts();
    bool isSameDevice (const juce::String& id) const;

    MidiManager& midi;
    juce::String deviceId, deviceKey;
    int current = 0;
    std::vector<bool> skipped;
    bool learning = false, abandoned = false;
    juce::uint32 pauseUntil = 0;
    juce::StringArray extraPorts;
    juce::Rectangle<int> listArea;

    juce::Label title, intro, prompt, status;
    juce::TextButton skip{"SKIP"}, back{"BACK"}, done{"DONE"}, hold{"HOLD"};

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (ControllerSetupComponent)
};
